// Threads kept for work split into parts that the caller waits for: the bands of a large frame,
// the bands of a PNG being encoded. The threads are made on first need and then woken per call
// (none is created or joined per call), waiting on a condition variable in between. Parts are
// claimed one at a time by whoever is free, the calling thread included, so a worker the system
// is slow to wake delays nothing: its parts are done by the others.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace eng {

class WorkerPool {
public:
    // Most threads that work on one call, the calling thread included.
    static constexpr int kMaxThreads = 16;
    // The default is one thread per core, at most this many.
    static constexpr int kDefaultThreadsMax = 8;

    // The compositor's pool (frames split into bands).
    static WorkerPool& instance();
    // The encoders' pool (PNG bands): a grab compressed in the background and the frame
    // composed meanwhile each get their own threads instead of one running on a single one.
    // A call made while another runs waits for it (a grab and a photo save compressed at
    // once take turns on all the threads): what it runs waits for nothing in turn.
    static WorkerPool& encoding();
    ~WorkerPool();
    WorkerPool(const WorkerPool&) = delete;
    WorkerPool& operator=(const WorkerPool&) = delete;

    // How many threads the process's parallel work uses by default, the calling thread
    // included (1: everything on the calling thread), up to kMaxThreads; one per core (at most
    // kDefaultThreadsMax) until set.
    static void setDefaultThreads(int threads);
    [[nodiscard]] static int defaultThreads();

    // job(part) for every part in [0, parts), on the calling thread and up to `helpers`
    // workers; returns when every part is done. A call made while another runs (from another
    // thread) does its parts itself, or on the encoders' pool waits for the pool; a call made
    // from inside one of the pool's own parts does its parts itself.
    void run(int parts, int helpers, const std::function<void(int)>& job);

private:
    enum class WhenBusy { DoPartsAlone, Wait };
    explicit WorkerPool(WhenBusy whenBusy) : m_whenBusy(whenBusy) {}
    // Claims and does parts until none is left.
    void doParts();
    void work();

    const WhenBusy m_whenBusy;
    std::mutex m_busy;
    std::mutex m_mutex;
    std::condition_variable m_wake, m_finished;
    std::vector<std::thread> m_threads;
    const std::function<void(int)>* m_job = nullptr;
    int m_parts = 0;
    int m_next = 0;
    int m_done = 0;
    std::uint64_t m_generation = 0;
    bool m_stop = false;
};

}  // namespace eng
