// Decoding PNG art ahead, off the thread that builds a screen. The texture cache reads and
// checks a file at once and hands its bytes to a DecodeJob, which a few decoder threads take
// from a queue in order; a texture whose pixels are wanted before a decoder took its job decodes
// it on the asking thread instead (Texture::awaitPixels); the cache says a few frames later
// which did not decode, waiting for those still on their way (TextureCache::settle), so that
// when a broken file is said never depends on the thread count. A job holds plain data only,
// never a Texture or any Ref (their counts are not atomic), so any thread may run it; the
// texture, the cache and the queue share it. Depends on the PNG codec and the worker pool's
// thread count.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/render/Image.hpp"
#include "engine/render/Texture.hpp"

namespace eng {

class DecodeJob {
public:
    // `bytes` hold a PNG file that codec::checkPng accepted as width × height.
    DecodeJob(std::vector<std::uint8_t> bytes, std::string file, int width, int height,
              int maxSide = Image::kDefaultMaxSide);

    struct Result {
        Image image;  // width × height; transparent when the data did not decode
        Texture::Measure measure;
        std::string error;  // why it did not decode; empty when it did
    };

    [[nodiscard]] const std::string& file() const { return m_file; }
    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }

    // Decodes on the calling thread unless another thread has started or the job was
    // cancelled; true when it ran here.
    bool runIfQueued();
    // The result, decoded here when no thread has started on it, else once the thread that
    // has is done. Taken once; the error stays for error().
    [[nodiscard]] Result take();
    // Why the file did not decode (empty when it did), decoded or waited for as take() does.
    [[nodiscard]] std::string error();
    // An unstarted job is dropped (its texture is gone); a running one finishes unseen.
    void cancel();

private:
    enum class State : std::uint8_t { Queued, Running, Done, Cancelled };
    void decode();
    // Decodes here or waits until done; the lock held.
    std::unique_lock<std::mutex> awaitDone();

    std::mutex m_mutex;
    std::condition_variable m_done;
    State m_state = State::Queued;
    // Read and written by the one thread that moved the state to Running, until Done.
    std::vector<std::uint8_t> m_bytes;
    Result m_result;
    const std::string m_file;
    const int m_width;
    const int m_height;
    const int m_maxSide;
};

class DecodeQueue {
public:
    static DecodeQueue& instance();
    // Joins the decoder threads once their running jobs are done; queued jobs are dropped
    // (a texture still holding one decodes it itself if asked).
    ~DecodeQueue();
    DecodeQueue(const DecodeQueue&) = delete;
    DecodeQueue& operator=(const DecodeQueue&) = delete;

    // Whether PNG art is decoded ahead: not when the process works on one thread
    // (WorkerPool::defaultThreads() == 1), where everything stays on the calling thread.
    [[nodiscard]] static bool enabled();
    // On: PNG art is read and checked at once as ever, but its pixels are decoded only when
    // first wanted (a draw, a render target, a measure), by whoever wants them, and push()
    // queues nothing. For runs that look at few of the pixels they load (random play); the
    // pixels, when wanted, are the same. Set before the first texture is loaded.
    static void setDecodeOnDemand(bool on);
    [[nodiscard]] static bool decodesOnDemand();
    // Queues `job` for the decoder threads, one fewer than the default thread count, started
    // on first need; with none it runs here. Decoding on demand, it is left to its texture.
    void push(const std::shared_ptr<DecodeJob>& job);

private:
    DecodeQueue() = default;
    void work();

    std::mutex m_mutex;
    std::condition_variable m_wake;
    std::deque<std::shared_ptr<DecodeJob>> m_jobs;
    std::vector<std::thread> m_threads;
    bool m_stop = false;
};

}  // namespace eng
