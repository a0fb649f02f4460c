/*
 * Passes frames from the calling thread to one background thread through a single slot, m_job,
 * guarded by m_mutex. The slot is filled by write() and emptied by loop() only once the file write
 * has returned, so an empty slot means nothing is pending. Both sides wait on the same condition
 * variable with different conditions, hence notify_all after each change.
 */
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

namespace {

// One spelling for one place: the folders resolved as far as they exist, the rest as written.
std::string placeOf(const std::string& path) {
    std::error_code ec;
    const std::filesystem::path place =
        std::filesystem::weakly_canonical(std::filesystem::absolute(path, ec), ec);
    return ec ? path : place.string();
}

}  // namespace

void GrabWriter::write(std::string folder, std::string name, eng::Image frame, int line,
                       std::string what) {
    std::string path = folder.empty() ? name : (std::filesystem::path(folder) / name).string();
    // Resolved before the lock is taken, so that slow folder lookups do not hold up the writing
    // thread.
    std::string place = placeOf(path);
    std::unique_lock lock(m_mutex);
    if (!m_thread.joinable()) m_thread = std::thread([this] { loop(); });
    m_changed.wait(lock, [this] { return !m_job; });
    m_job = Job{std::move(folder), std::move(name),  std::move(path),
                std::move(place),  std::move(frame), line,
                std::move(what)};
    m_changed.notify_all();
}

void GrabWriter::waitFor(const std::string& path) {
    const std::string place = placeOf(path);
    std::unique_lock lock(m_mutex);
    m_changed.wait(lock, [&] { return !m_job || m_job->place != place; });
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
        // The slot is tested rather than m_stop, so a grab still pending at shutdown is written
        // first.
        if (!m_job) return;
        // The reference stays good while unlocked: write() does not touch a full slot, and only
        // this thread empties it.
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
        // An untaken spare is kept, and this frame is then freed with its job.
        if (m_spare.empty()) m_spare = std::move(m_job->frame);
        m_job.reset();
        m_changed.notify_all();
    }
}

}  // namespace app
