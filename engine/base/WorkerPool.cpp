/*
 * Runs a job's parts on the calling thread and on workers kept between calls. While a call is
 * shared with workers, run holds m_busy, so the job fields describe one call at a time; m_mutex
 * guards each short step on them. run publishes the job, raises m_generation, wakes the workers
 * and takes parts through doParts as they do, then waits until m_done reaches m_parts.
 */
#include "engine/base/WorkerPool.hpp"

#include "engine/base/Assert.hpp"

#include <algorithm>
#include <atomic>
#include <utility>

namespace eng {
namespace {

// One thread per core, up to 8: past that a tablet-sized frame's bands are too thin to gain.
int machineThreads() {
    // hardware_concurrency may return 0 when the count is unknown; the clamp makes that 1, while
    // 12 cores give 8.
    const unsigned cores = std::thread::hardware_concurrency();
    return std::clamp(static_cast<int>(cores), 1, WorkerPool::kDefaultThreadsMax);
}

std::atomic<int> g_defaultThreads{machineThreads()};

// The pool whose part this thread is doing, if any: a call on that pool from inside the part
// must not wait for the call it belongs to.
thread_local const WorkerPool* t_inPartOf = nullptr;

}  // namespace

WorkerPool& WorkerPool::instance() {
    static WorkerPool pool(WhenBusy::DoPartsAlone);
    return pool;
}

WorkerPool& WorkerPool::encoding() {
    static WorkerPool pool(WhenBusy::Wait);
    return pool;
}

WorkerPool::~WorkerPool() {
    {
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads) t.join();
}

void WorkerPool::setDefaultThreads(int threads) {
    ENG_ASSERT(threads >= 1 && threads <= kMaxThreads,
               "a default thread count from 1 to WorkerPool::kMaxThreads");
    g_defaultThreads = threads;
}

int WorkerPool::defaultThreads() { return g_defaultThreads; }

void WorkerPool::run(int parts, int helpers, const std::function<void(int)>& job) {
    std::unique_lock busy(m_busy, std::defer_lock);
    if (parts > 1 && helpers > 0 && t_inPartOf != this) {
        if (m_whenBusy == WhenBusy::Wait) {
            busy.lock();
        } else {
            (void)busy.try_lock();
        }
    }
    // Without m_busy the job fields may belong to another call, so the parts run here in order and
    // leave those fields alone.
    if (!busy.owns_lock()) {
        for (int part = 0; part < parts; ++part) job(part);
        return;
    }
    helpers = std::min(helpers, kMaxThreads - 1);
    {
        std::lock_guard lock(m_mutex);
        while (static_cast<int>(m_threads.size()) < helpers) {
            m_threads.emplace_back([this] { work(); });
        }
        m_job = &job;
        m_parts = parts;
        m_next = 0;
        m_done = 0;
        ++m_generation;
    }
    m_wake.notify_all();
    doParts();
    std::unique_lock lock(m_mutex);
    // All parts being claimed is not enough: a worker may still be inside job, which must outlive
    // its last part.
    m_finished.wait(lock, [this] { return m_done == m_parts; });
    m_job = nullptr;
}

void WorkerPool::doParts() {
    std::unique_lock lock(m_mutex);
    while (m_job && m_next < m_parts) {
        const int part = m_next++;
        const std::function<void(int)>* job = m_job;
        lock.unlock();
        const WorkerPool* outer = std::exchange(t_inPartOf, this);
        (*job)(part);
        t_inPartOf = outer;
        lock.lock();
        if (++m_done == m_parts) m_finished.notify_one();
    }
}

void WorkerPool::work() {
    std::uint64_t seen = 0;
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            // Comparing generations lets a worker that was busy during the notification, or was
            // just made with seen at 0, still pick up the current call.
            m_wake.wait(lock, [&] { return m_stop || m_generation != seen; });
            if (m_stop) return;
            seen = m_generation;
        }
        doParts();
    }
}

}  // namespace eng
