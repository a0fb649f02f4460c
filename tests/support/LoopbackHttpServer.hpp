// A small HTTP/1.1 server on 127.0.0.1 (ephemeral port) for tests: fixed or computed replies per
// path, optional delays (a stalling server), bodies with or without an announced length, and a
// count of requests per path. One thread per connection; every connection is closed after its
// reply (or reset mid-body, when asked). Stopping (the destructor) wakes delayed replies and joins
// every thread. Depends on POSIX sockets only.
#pragma once

#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace test {

class LoopbackHttpServer {
public:
    struct Reply {
        int status = 200;
        std::string body;
        std::vector<std::pair<std::string, std::string>> headers;
        double delaySeconds = 0;     // wait before sending anything (a stall if long)
        bool announceLength = true;  // false: no Content-Length, the body ends at close
        // When set, only this many bytes of the body go out and the connection is then reset
        // (RST), as a server or a middlebox that dies mid-transfer does.
        std::optional<std::size_t> resetAfter{};
    };
    using Handler = std::function<Reply(const std::string& path)>;

    // Binds and starts listening; the test fails (ADD_FAILURE) when no port can be had.
    LoopbackHttpServer();
    ~LoopbackHttpServer();
    LoopbackHttpServer(const LoopbackHttpServer&) = delete;
    LoopbackHttpServer& operator=(const LoopbackHttpServer&) = delete;

    // Replies for an exact path (the query is ignored); unknown paths get 404.
    void route(std::string path, Reply reply);
    void route(std::string path, Handler handler);

    [[nodiscard]] int port() const { return m_port; }
    // "http://127.0.0.1:PORT" followed by `path`.
    [[nodiscard]] std::string url(std::string_view path) const;
    // Requests received for `path` so far.
    [[nodiscard]] int hits(std::string_view path) const;

    // A port on 127.0.0.1 that nothing listens on (bound, then closed).
    [[nodiscard]] static int closedPort();

private:
    void acceptLoop();
    void serve(int fd);

    int m_listen = -1;
    int m_wake[2] = {-1, -1};
    int m_port = 0;
    mutable std::mutex m_mutex;
    std::condition_variable m_stopped;
    bool m_stop = false;
    std::map<std::string, Handler, std::less<>> m_routes;
    std::map<std::string, int, std::less<>> m_hits;
    std::vector<std::thread> m_connections;
    std::thread m_acceptor;
};

}  // namespace test
