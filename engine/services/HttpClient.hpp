// Asynchronous HTTP GET on libcurl. One worker thread runs every transfer (curl multi); each
// response is handed to the "post to main thread" function given at construction, so callbacks
// always run on the main thread through the frame loop's queue. A request tied to an owner (a
// node's life token) never calls back once the owner is gone. Only http and https are spoken,
// also on redirects; every request is bounded by a connect time-out, a total time-out and a body
// size limit. libcurl is loaded with the first request that is sent (CurlLibrary), and the
// worker starts then; without it every request fails through its callback. Depends on libcurl
// (loaded, not linked) and engine/base/Log.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

struct CurlLibrary;

struct HttpResponse {
    bool succeeded = false;  // the transfer completed and the status is 2xx
    long status = 0;         // the last HTTP status seen; 0 when no response came
    std::string error;       // why it did not succeed; empty on success
    std::vector<std::uint8_t> body;
    std::string tag;  // the request's tag
    std::string url;  // the address asked for
};

struct HttpLimits {
    double connectTimeout = 10.0;  // seconds
    double totalTimeout = 30.0;    // seconds, the whole transfer including redirects
    std::size_t maxBodyBytes = 8u << 20;
    int maxRedirects = 5;
};

class HttpClient {
public:
    using Post = std::function<void(std::function<void()>)>;
    using Callback = std::function<void(const HttpResponse&)>;

    // The libcurl a client sends with, asked for by its first request: null when it cannot be
    // had. Null as an argument: the process's own (CurlLibrary::get).
    using Library = const CurlLibrary* (*)();

    // `post` must queue its argument for the main thread (Stage::runOnMainThread); it is
    // called from the worker thread.
    explicit HttpClient(Post post, HttpLimits limits = {}, Library library = nullptr);
    // Stops the worker and abandons the transfers in flight: no callback runs afterwards, not
    // even one already queued.
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Sends a GET without blocking. `callback` runs once on the main thread with the response,
    // unless `owner` was given and has expired by then (an owner already gone sends nothing).
    void get(std::string url, std::string tag, Callback callback,
             std::weak_ptr<const void> owner = {});
    // Blocks until every request sent so far has completed or failed and its response has been
    // handed to `post` (headless frames call it before running the main-thread queue).
    void waitForAll();
    // Requests sent so far whose response has not been handed over yet.
    [[nodiscard]] std::size_t inFlight() const;

    // Deterministic frames (headless runs): with holding on, finished responses are kept
    // instead of posted. Each request remembers the generation current when it was sent;
    // nextGeneration() starts a new one (at the start of each frame) and releaseSentBefore(g)
    // posts, in send order, every held response of a request sent before generation g. So a
    // response is handled on the frame after its request was sent, however fast it came.
    void setHoldResponses(bool on);
    std::uint64_t nextGeneration();
    void releaseSentBefore(std::uint64_t generation);

    // Limits for the requests sent from now on.
    void setLimits(const HttpLimits& limits);
    // Decides, before anything is sent, the address a request really fetches: the address to
    // use, or nullopt to refuse it (the request then fails without touching the network).
    // Runs on the calling thread of get(). Empty: every address as given.
    using AddressFilter = std::function<std::optional<std::string>(const std::string& url)>;
    void setAddressFilter(AddressFilter filter);
    // Connections only to this machine (127.0.0.0/8, ::1): any other address is refused at
    // connect time, whatever name, redirect or proxy led there. For runs that must stay off
    // the network.
    void setLoopbackOnly(bool on);
    [[nodiscard]] HttpLimits limits() const;

    // Whether an address is on this machine: http(s) on 127.0.0.1 (any 127.x.y.z), [::1] or
    // localhost, with an optional port and nothing else in the authority. Parsed by libcurl's
    // URL parser, the one that would fetch it; false without libcurl.
    [[nodiscard]] static bool isLoopbackAddress(std::string_view url);

private:
    struct Impl;
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
