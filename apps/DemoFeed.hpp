// The demo cross-promotion feed: a tiny HTTP/1.0 server on 127.0.0.1 (an ephemeral port)
// that serves the files of one folder (assets/demo-feed) for the length of a run, so that a
// newcomer sees the poster without any outside service. The folder is served at the root and
// under its own name; the feed JSON also at the service's path. Only GET and HEAD, only
// regular files inside the folder; `..`, absolute and encoded escapes are refused. In served
// JSON the token "{{base}}", and any http(s) address whose file lies in the folder, become
// this server's address, so the feed's poster links point back here whatever port was chosen.
// The folder may come from anywhere (--assets), so what is read and sent is bounded: the
// request head, the size of a file and of the feed, the clients served at once and the time
// each may take (a client that trickles or stops reading is cut off; the others go on).
//
// Depends on POSIX sockets and one background thread; logs only from the starting thread (a
// log line from the server thread would land in headless records at a racy moment).
#pragma once

#include <atomic>
#include <chrono>
#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <thread>

namespace app {

// What one demo feed server takes and gives. A limit exceeded is answered with its status
// (500 for a file or feed too large, 414 or 431 for a request too long, 408 for one too slow,
// 503 when the server is full) and a line of text saying which limit it was.
struct DemoFeedLimits {
    // A file sent: what the game's HTTP client takes.
    std::size_t maxFileBytes = std::size_t{8} << 20;
    // A JSON file, whose addresses are rewritten.
    std::size_t maxFeedBytes = std::size_t{1} << 20;
    std::chrono::milliseconds requestTime{5000};  // from connecting to the end of the request
    std::chrono::milliseconds replyTime{30000};   // to take the whole reply
    int maxClients = 16;                          // connections served at once
};

class DemoFeed {
public:
    // Serves `folder` on 127.0.0.1; nullptr (and one log line) when the folder is missing or
    // no socket can be had. One more line when its feed JSON is over the limit.
    [[nodiscard]] static std::unique_ptr<DemoFeed> start(const std::filesystem::path& folder,
                                                         const DemoFeedLimits& limits = {});
    ~DemoFeed();
    DemoFeed(const DemoFeed&) = delete;
    DemoFeed& operator=(const DemoFeed&) = delete;

    [[nodiscard]] int port() const { return m_port; }
    // "http://127.0.0.1:PORT"
    [[nodiscard]] std::string baseUrl() const;
    // The feed's address: the service path, which serves the folder's feed JSON.
    [[nodiscard]] std::string feedUrl() const;
    // Requests answered so far; a request counts before its reply is sent (a client cut off
    // for its time or turned away as one too many does not count).
    [[nodiscard]] int requestsServed() const { return m_served.load(); }

    // The path the feed JSON is also served under (as on the maker's service).
    static constexpr const char* kServicePath = "/androidwebservice/api/banner/10";

    struct Reply {
        int status = 200;
        std::string contentType;
        std::string body;
    };
    // The answer to one request line's method and target (no network; tested directly).
    [[nodiscard]] Reply answer(std::string_view method, std::string_view target) const;

private:
    struct Lookup {
        enum Result { Found, Missing, Refused } result;
        std::filesystem::path file;
    };
    // A relative request path to a file of the folder.
    [[nodiscard]] Lookup lookUp(std::string_view rel) const;
    [[nodiscard]] std::string pointAddressesHere(std::string_view body) const;
    // The whole reply (head and body) to the request bytes read from one connection.
    [[nodiscard]] std::string replyTo(std::string_view request);
    DemoFeed(std::filesystem::path folder, std::string feedFile, int listenFd, int port,
             const DemoFeedLimits& limits);
    void serve();

    std::filesystem::path m_folder;  // canonical
    std::string m_feedFile;          // name of the feed JSON inside the folder ("" if none)
    int m_listen = -1;
    int m_wake[2] = {-1, -1};  // a byte on this pipe stops the server thread
    int m_port = 0;
    DemoFeedLimits m_limits;
    std::atomic<int> m_served{0};
    std::thread m_thread;
};

}  // namespace app
