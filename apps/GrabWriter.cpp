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

void GrabWriter::write(std::string path, eng::Image frame, int line, std::string what) {
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
    m_changed.wait(lock, [this] { return m_jobs.empty(); });
    m_jobs.push_back({std::move(path), std::move(frame), line, std::move(what)});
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
    m_changed.wait(lock, [this] { return m_jobs.empty(); });
    return m_failure;
}

void GrabWriter::loop() {
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
        if (m_jobs.empty()) return;
        const Job& job = m_jobs.front();
        lock.unlock();
        const std::vector<std::uint8_t> png = job.frame.encodePng(eng::Image::kGrabPngLevel);
        std::string error = png.empty() ? "the frame does not encode" : "";
        // Parent folders inside the shots folder are made on demand.
        std::error_code ec;
        const std::filesystem::path parent = std::filesystem::path(job.path).parent_path();
        if (error.empty() && !parent.empty()) std::filesystem::create_directories(parent, ec);
        const bool written = error.empty() && eng::writeFileAtomically(job.path, png, &error);
        lock.lock();
        if (!written && !m_failure) {
            m_failure = Failure{job.line, job.what + ": cannot write " + job.path + ": " + error};
        }
        if (m_spare.empty()) m_spare = std::move(m_jobs.front().frame);
        m_jobs.pop_front();
        m_changed.notify_all();
    }
}

}  // namespace app
