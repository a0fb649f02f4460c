/*
 * Each job is decoded at most once, by whichever thread claims it first: a decoder thread popping
 * the queue, or a caller of take() or error(). The claim is the change from Queued to Running
 * under the job's own mutex, so a job may sit in the queue after someone else has run or cancelled
 * it. Later askers sleep on m_done until the state is Done. The queue's mutex covers the pending
 * list and the stop flag, and is released before a job runs.
 */
#include "engine/render/DecodeQueue.hpp"

#include <atomic>
#include <utility>

#include "engine/base/Assert.hpp"
#include "engine/base/WorkerPool.hpp"
#include "engine/render/ImageCodecs.hpp"

namespace eng {

DecodeJob::DecodeJob(std::vector<std::uint8_t> bytes, std::string file, int width, int height,
                     int maxSide)
    : m_bytes(std::move(bytes)),
      m_file(std::move(file)),
      m_width(width),
      m_height(height),
      m_maxSide(maxSide) {}

bool DecodeJob::runIfQueued() {
    {
        std::lock_guard lock(m_mutex);
        if (m_state != State::Queued) return false;
        m_state = State::Running;
    }
    // Runs without the mutex, so cancel() can return at once during a long decode; the Running
    // state keeps other threads off the bytes and the result.
    decode();
    std::lock_guard lock(m_mutex);
    m_state = State::Done;
    m_done.notify_all();
    return true;
}

std::unique_lock<std::mutex> DecodeJob::awaitDone() {
    runIfQueued();
    std::unique_lock lock(m_mutex);
    // Cancelled never turns into Done, so the wait below would not end.
    ENG_ASSERT(m_state != State::Cancelled, "a cancelled decode job has no result");
    m_done.wait(lock, [this] { return m_state == State::Done; });
    return lock;
}

DecodeJob::Result DecodeJob::take() {
    const auto lock = awaitDone();
    return {std::move(m_result.image), m_result.measure, m_result.error};
}

std::string DecodeJob::error() {
    const auto lock = awaitDone();
    return m_result.error;
}

void DecodeJob::cancel() {
    std::lock_guard lock(m_mutex);
    // Once Running, the bytes are being read by the decoding thread and must not be freed here.
    if (m_state != State::Queued) return;
    m_state = State::Cancelled;
    // The queue may hold the job a while yet; the file need not wait with it.
    std::vector<std::uint8_t>().swap(m_bytes);
}

void DecodeJob::decode() {
    std::string error;
    std::optional<Image> image = codec::decodePng(m_bytes, m_maxSide, error);
    std::vector<std::uint8_t>().swap(m_bytes);
    // A mismatch counts as a failure: a job given as 64 × 64 that decodes to 32 × 32 yields a
    // blank 64 × 64 image and an error.
    if (image && (image->width() != m_width || image->height() != m_height)) {
        error = "decoded size differs from the header";
        image.reset();
    }
    if (!image) {
        // The texture keeps the size it was given at once, with nothing to draw.
        m_result.error = error.empty() ? std::string("cannot decode") : std::move(error);
        image.emplace(m_width, m_height);
    }
    m_result.measure = Texture::measure(*image);
    m_result.image = std::move(*image);
}

DecodeQueue& DecodeQueue::instance() {
    static DecodeQueue queue;
    return queue;
}

DecodeQueue::~DecodeQueue() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
        m_jobs.clear();
    }
    m_wake.notify_all();
    // Joined with the mutex released, since each worker needs it to wake and see m_stop.
    for (std::thread& t : m_threads) t.join();
}

namespace {
std::atomic<bool> g_onDemand{false};
}  // namespace

bool DecodeQueue::enabled() { return WorkerPool::defaultThreads() > 1; }

void DecodeQueue::setDecodeOnDemand(bool on) { g_onDemand.store(on); }

bool DecodeQueue::decodesOnDemand() { return g_onDemand.load(); }

void DecodeQueue::push(const std::shared_ptr<DecodeJob>& job) {
    if (decodesOnDemand()) return;
    // With four default threads this gives three decoders; with one it gives none, and the job
    // runs in the caller below.
    const auto wanted = static_cast<std::size_t>(WorkerPool::defaultThreads() - 1);
    bool queued = false;
    {
        std::lock_guard lock(m_mutex);
        if (!m_stop && wanted > 0) {
            while (m_threads.size() < wanted) m_threads.emplace_back([this] { work(); });
            m_jobs.push_back(job);
            queued = true;
        }
    }
    if (queued) {
        m_wake.notify_one();
    } else {
        job->runIfQueued();
    }
}

void DecodeQueue::work() {
    for (;;) {
        std::shared_ptr<DecodeJob> job;
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stop || !m_jobs.empty(); });
            if (m_stop) return;
            job = std::move(m_jobs.front());
            m_jobs.pop_front();
        }
        // One its texture decoded itself, or dropped, is left as it is.
        job->runIfQueued();
    }
}

}  // namespace eng
