#include "apps/GrabWriter.hpp"

#include <filesystem>
#include <utility>
#include <vector>

#include "engine/services/Files.hpp"

namespace app {

GrabWriter::~GrabWriter() {
    (void)finish();
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_changed.notify_all();
    if (m_thread.joinable()) m_thread.join();
}

void GrabWriter::write(std::string folder, std::string name, eng::Image frame, int line,
                       std::string what) {
    std::string path = folder.empty() ? name : (std::filesystem::path(folder) / name).string();
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
    m_changed.wait(lock, [this] { return !m_job; });
    m_job = Job{std::move(folder), std::move(name), std::move(path), std::move(frame), line,
                std::move(what)};
    m_changed.notify_all();
}

eng::Image GrabWriter::takeSpare() {
    std::lock_guard lock(m_mutex);
    return std::exchange(m_spare, eng::Image());
}

std::optional<GrabWriter::Failure> GrabWriter::failed() {
    std::lock_guard lock(m_mutex);
    return m_failure;
}

std::optional<GrabWriter::Failure> GrabWriter::finish() {
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [this] { return !m_job; });
    return m_failure;
}

void GrabWriter::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || m_job; });
        if (!m_job) return;
        const Job& job = *m_job;
        lock.unlock();
        const std::vector<std::uint8_t> png = job.frame.encodePng(eng::Image::kGrabPngLevel);
        std::string error = png.empty() ? "the frame does not encode" : "";
        const bool written =
            error.empty() &&
            eng::writeFileInFolder(job.folder, job.name, png, &error, eng::Durability::Unsynced);
        lock.lock();
        if (!written && !m_failure) {
            m_failure = Failure{job.line, job.what + ": cannot write " + job.path + ": " + error};
        }
        if (m_spare.empty()) m_spare = std::move(m_job->frame);
        m_job.reset();
        m_changed.notify_all();
    }
}

}  // namespace app
