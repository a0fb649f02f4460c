// Costs of the services the game touches on button presses and screen changes: a durable store
// write (WAL, synchronous=FULL: one fsync per write) and a read, an atomic file write (the
// feed file's size), and one HTTP GET round trip on loopback through the worker thread and the
// main-thread hand-over. The store and file figures depend on the disk under /tmp.
#include <arpa/inet.h>
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/services/Files.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/SqliteStore.hpp"

namespace {

std::string freshDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "makeover-bench-XXXXXX").string();
    // mkdtemp writes the chosen name over the six trailing X's in the string's own buffer, so
    // pattern cannot be const. An empty result means that no directory was made.
    return ::mkdtemp(pattern.data()) ? pattern : std::string{};
}

void BM_StoreSetInt(benchmark::State& state) {
    const std::string dir = freshDir();
    auto store = eng::SqliteStore::open(dir + "/store.db");
    int i = 0;
    // The pre-increment gives each iteration a new value (1, 2, 3 and so on), so no write repeats
    // the one before it.
    for (auto _ : state) store->setInt("getPosterTurnIndex", ++i);
    // The store is let go before its directory is deleted, so that SQLite does not still hold the
    // database files open.
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreSetInt)->Unit(benchmark::kMicrosecond);

void BM_StoreGetBool(benchmark::State& state) {
    const std::string dir = freshDir();
    auto store = eng::SqliteStore::open(dir + "/store.db");
    // Written once, outside the timing, so that the reads find a stored value and not a missing
    // key.
    store->setBool("isSound", true);
    for (auto _ : state) benchmark::DoNotOptimize(store->getBool("isSound"));
    store.reset();
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_StoreGetBool)->Unit(benchmark::kMicrosecond);

void BM_FilesAtomicWrite(benchmark::State& state) {
    const std::string dir = freshDir();
    eng::Files files(dir);
    const std::string body(static_cast<std::size_t>(state.range(0)), 'j');
    for (auto _ : state)
        benchmark::DoNotOptimize(files.writeFileAtomically("bannerFile.json", body));
    // Adds a throughput figure to the time per write: with the argument 2 << 10, 1000 iterations
    // count as 2,048,000 bytes.
    state.SetBytesProcessed(state.iterations() * state.range(0));
    std::filesystem::remove_all(dir);
}
BENCHMARK(BM_FilesAtomicWrite)->Arg(2 << 10)->Arg(512 << 10)->Unit(benchmark::kMicrosecond);

// The smallest server that answers every connection with one fixed reply.
class FixedReplyServer {
public:
    FixedReplyServer() {
        m_fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        // Zeroed, so sin_port is 0 and bind picks a free port; getsockname then reads back which
        // one, for url() to use.
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
        ::listen(m_fd, 16);
        ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len);
        m_port = ntohs(addr.sin_port);
        // Started last, when the socket is set up and m_port is known.
        m_thread = std::thread([this] { serve(); });
    }
    // An idle serve() sees the flag when its 50 ms poll runs out. The join comes before the close,
    // so the thread never polls a closed descriptor.
    ~FixedReplyServer() {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    [[nodiscard]] std::string url() const {
        return "http://127.0.0.1:" + std::to_string(m_port) + "/androidwebservice/api/banner/10";
    }

private:
    void serve() {
        // Content-Length counts the body with its newline: 16 characters of JSON and 1 for \n make
        // 17. Change both together.
        static constexpr std::string_view kReply =
            "HTTP/1.1 200 OK\r\nContent-Length: 17\r\nConnection: "
            "close\r\n\r\n{\"banner1\":[{}]}\n";
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (::poll(&p, 1, 50) != 1) continue;
            const int c = ::accept4(m_fd, nullptr, nullptr, SOCK_CLOEXEC);
            if (c < 0) continue;
            char buf[4096];
            std::string head;
            // The request head may arrive in pieces, so the search runs over all that has been
            // gathered and finds a blank line split between two reads. A closed or failed
            // connection ends the wait too.
            while (head.find("\r\n\r\n") == std::string::npos) {
                const ssize_t n = ::recv(c, buf, sizeof buf, 0);
                if (n <= 0) break;
                head.append(buf, static_cast<std::size_t>(n));
            }
            (void)!::send(c, kReply.data(), kReply.size(), MSG_NOSIGNAL);
            ::close(c);
        }
    }

    int m_fd = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

void BM_HttpGetRoundTrip(benchmark::State& state) {
    FixedReplyServer server;
    // Declared before the client, so that the queue and the mutex its hand-over lambda refers to
    // are destroyed after it.
    std::vector<std::function<void()>> queue;
    std::mutex mutex;
    eng::HttpClient client([&](std::function<void()> fn) {
        std::lock_guard lock(mutex);
        queue.push_back(std::move(fn));
    });
    const std::string url = server.url();
    int ok = 0;
    for (auto _ : state) {
        client.get(url, "GET test1", [&](const eng::HttpResponse& r) { ok += r.succeeded; });
        client.waitForAll();
        std::vector<std::function<void()>> run;
        {
            // The lock covers only the swap: a callback that led to another hand-over while it was
            // held would deadlock on this non-recursive mutex.
            std::lock_guard lock(mutex);
            run.swap(queue);
        }
        for (auto& fn : run) fn();
    }
    // Each iteration makes one request and adds 1 on success, so any shortfall marks the run as
    // failed.
    if (ok != state.iterations()) state.SkipWithError("a request failed");
}
BENCHMARK(BM_HttpGetRoundTrip)->Unit(benchmark::kMicrosecond);

}  // namespace
