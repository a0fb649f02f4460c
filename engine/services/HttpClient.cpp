// HttpClient: the worker thread's curl multi loop, per-transfer options (protocols, time-outs,
// size limit) and the hand-over of responses to the main thread.
//
// Lifetime rules: user callbacks are only ever run or destroyed on the main thread (a callback
// may hold references whose release is not thread-safe), so even a dropped request posts its
// callback back to be destroyed there. Every posted closure also checks a token of the client,
// so nothing reaches the game after the client is gone.
//
// libcurl is loaded with the first request (CurlLibrary), not linked, and the worker starts
// then: a run that sends nothing never maps it. When it cannot be loaded, every request fails
// through its callback as any failed transfer does.
#include "engine/services/HttpClient.hpp"

#include <arpa/inet.h>
#include <curl/curl.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <condition_variable>
#include <cstdlib>
#include <deque>
#include <mutex>
#include <optional>
#include <thread>

#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/services/CurlLibrary.hpp"
#include "engine/services/Loopback.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "http";

// expired() is true both for a default-constructed pointer and for one whose object is gone, so it
// cannot tell "no owner given" from "owner already dead". owner_before compares control blocks:
// only a pointer that never had one is equivalent to the empty one in both directions.
bool isSet(const std::weak_ptr<const void>& w) {
    const std::weak_ptr<const void> empty;
    return w.owner_before(empty) || empty.owner_before(w);
}

// Rounds to the nearest millisecond: 0.0126 s becomes 12.6 + 0.5, cut to 13. Zero and negative
// limits become 1 ms because libcurl does not take a time-out of 0 as "at once" but as no limit or
// its own default.
long toMillis(double seconds) {
    if (seconds <= 0) return 1;
    return static_cast<long>(seconds * 1000.0 + 0.5);
}

// Loopback never goes through a proxy: a proxy from the environment must not carry requests
// meant for this machine elsewhere. The user's own exceptions are kept.
std::string noProxyList() {
    std::string list = "127.0.0.1,localhost,::1";
    for (const char* var : {"no_proxy", "NO_PROXY"}) {
        if (const char* v = std::getenv(var); v && *v) {
            list += ',';
            list += v;
            break;
        }
    }
    return list;
}

}  // namespace

// State shared by the calling threads and the worker. `mutex` guards the queue, the counters, the
// flags `stop` and `hold`, the held jobs, the limits and the filter. It is not recursive, so
// hand(), done() and deliver() must be called without it.
struct HttpClient::Impl {
    struct Request {
        std::string url;
        std::string tag;
        Callback callback;
        std::weak_ptr<const void> owner;
        bool hasOwner = false;
        // Copied when the request is sent, so a later setLimits() does not alter a request that is
        // queued or running.
        HttpLimits limits;
        std::uint64_t generation = 0;
        std::uint64_t sequence = 0;
    };
    // A finished job waiting for release. The job is an opaque closure, so the two numbers needed
    // to select and order it are kept beside it.
    struct Held {
        std::uint64_t generation;
        std::uint64_t sequence;
        std::function<void()> job;
    };
    // libcurl keeps raw pointers to this object and to its error buffer. It therefore lives behind
    // a unique_ptr, whose target stays put when the vector grows, and must outlive its easy
    // handle.
    struct Transfer {
        Request request;
        CURL* easy = nullptr;
        std::vector<std::uint8_t> body;
        std::size_t limit = 0;
        // Set when onBody stops the transfer itself; libcurl then reports only a general write
        // error, and finish() needs this to give the real cause.
        bool overLimit = false;
        char error[CURL_ERROR_SIZE] = {};
    };

    Post post;
    Library library;
    const CurlLibrary* curl = nullptr;  // set by the first request
    // The only strong reference to the token. Posted closures hold weak ones, so resetting it in
    // the destructor silences those still queued.
    std::shared_ptr<const char> alive = std::make_shared<const char>(0);
    std::string noProxy = noProxyList();

    mutable std::mutex mutex;
    std::condition_variable idle;
    std::deque<Request> incoming;
    // Requests accepted by get() and not yet passed to hand(), including refused and unsendable
    // ones. Each path that raises it must end in exactly one done(), or waitForAll() would block.
    std::size_t inFlight = 0;
    bool stop = false;
    bool hold = false;
    std::uint64_t generation = 0;
    std::uint64_t sequence = 0;
    std::vector<Held> held;
    HttpLimits limits;
    AddressFilter filter;
    // Atomic because the worker reads it in start() without taking the mutex.
    std::atomic<bool> loopbackOnly{false};

    std::once_flag started;
    std::string notRunning;  // why requests cannot be sent, once started without a worker
    // Written once inside the call_once. Non-null also means that a worker was started, which
    // get() and the destructor rely on.
    CURLM* multi = nullptr;
    std::vector<std::unique_ptr<Transfer>> transfers;  // worker thread only
    std::vector<Callback> abandoned;                   // destroyed by the destructor
    std::thread worker;

    void startWorker();

    void run();
    void start(Request request);
    void finish(Transfer& t, CURLcode result);
    void deliver(Request request, HttpResponse response);
    void hand(const Request& request, std::function<void()> job);
    void dropped(Request request);
    void done();

    static std::size_t onBody(char* data, std::size_t size, std::size_t n, void* user);
    static curl_socket_t openLoopbackSocket(void* user, curlsocktype purpose,
                                            curl_sockaddr* address);
};

std::size_t HttpClient::Impl::onBody(char* data, std::size_t size, std::size_t n, void* user) {
    auto* t = static_cast<Transfer*>(user);
    const std::size_t bytes = size * n;
    // The size limit only catches announced lengths; chunked or unannounced bodies are
    // counted here. Returning less than given aborts the transfer.
    if (t->body.size() + bytes > t->limit) {
        t->overLimit = true;
        return 0;
    }
    const auto* p = reinterpret_cast<const std::uint8_t*>(data);
    t->body.insert(t->body.end(), p, p + bytes);
    return bytes;
}

// Turns a queued request into a running transfer, on the worker thread. Each early return goes
// through dropped() or deliver(), so the callback still reaches the main thread and inFlight still
// falls.
void HttpClient::Impl::start(Request request) {
    // The owner was alive in get() but may have gone while the request sat in the queue.
    if (request.hasOwner && request.owner.expired()) {
        dropped(std::move(request));
        return;
    }
    auto t = std::make_unique<Transfer>();
    t->request = std::move(request);
    t->limit = t->request.limits.maxBodyBytes;
    t->easy = curl->easy_init();
    if (!t->easy) {
        HttpResponse r;
        r.error = "cannot create a transfer";
        deliver(std::move(t->request), std::move(r));
        return;
    }
    CURL* e = t->easy;
    const HttpLimits& lim = t->request.limits;
    curl->easy_setopt(e, CURLOPT_URL, t->request.url.c_str());
    curl->easy_setopt(e, CURLOPT_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl->easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl->easy_setopt(e, CURLOPT_MAXREDIRS, static_cast<long>(lim.maxRedirects));
    curl->easy_setopt(e, CURLOPT_CONNECTTIMEOUT_MS, toMillis(lim.connectTimeout));
    curl->easy_setopt(e, CURLOPT_TIMEOUT_MS, toMillis(lim.totalTimeout));
    curl->easy_setopt(e, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(lim.maxBodyBytes));
    // Keeps libcurl from using signals for its time-outs, which are process-wide and unsuitable
    // for a transfer on a worker thread.
    curl->easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl->easy_setopt(e, CURLOPT_NOPROXY, noProxy.c_str());
    curl->easy_setopt(e, CURLOPT_ACCEPT_ENCODING, "");
    curl->easy_setopt(e, CURLOPT_USERAGENT, "makeover/1.0");
    curl->easy_setopt(e, CURLOPT_WRITEFUNCTION, &Impl::onBody);
    curl->easy_setopt(e, CURLOPT_WRITEDATA, t.get());
    // libcurl writes to this buffer until the handle is cleaned up, so every path cleans up the
    // handle before the Transfer is destroyed.
    curl->easy_setopt(e, CURLOPT_ERRORBUFFER, t->error);
    curl->easy_setopt(e, CURLOPT_PRIVATE, t.get());
    if (loopbackOnly) {
        curl->easy_setopt(e, CURLOPT_OPENSOCKETFUNCTION, &Impl::openLoopbackSocket);
        curl->easy_setopt(e, CURLOPT_OPENSOCKETDATA, nullptr);
    }
    // On failure the transfer is not in `transfers` yet, so run() would never clean it up; the
    // handle has to be released here.
    if (curl->multi_add_handle(multi, e) != CURLM_OK) {
        curl->easy_cleanup(e);
        HttpResponse r;
        r.error = "cannot start the transfer";
        deliver(std::move(t->request), std::move(r));
        return;
    }
    transfers.push_back(std::move(t));
}

void HttpClient::Impl::finish(Transfer& t, CURLcode result) {
    HttpResponse r;
    curl->easy_getinfo(t.easy, CURLINFO_RESPONSE_CODE, &r.status);
    // Tested first because a transfer stopped by onBody also carries an error code, and the
    // general branch below would report that instead of the size.
    if (t.overLimit || result == CURLE_FILESIZE_EXCEEDED) {
        r.error = "response body larger than " + std::to_string(t.limit) + " bytes";
    } else if (result != CURLE_OK) {
        // The buffer holds the more specific text when libcurl wrote one; it starts zeroed, so an
        // empty buffer falls back to the generic text for the code.
        r.error = t.error[0] ? t.error : curl->easy_strerror(result);
    } else if (r.status < 200 || r.status >= 300) {
        r.error = "HTTP status " + std::to_string(r.status);
    } else {
        r.succeeded = true;
        r.body = std::move(t.body);
    }
    if (!r.succeeded) {
        // An error page is still handed over (it may say why); an oversized body is not.
        if (result == CURLE_OK && !t.overLimit) r.body = std::move(t.body);
        logf(kTag, "GET %s failed: %s", t.request.url.c_str(), r.error.c_str());
    }
    // Moves the request out of the transfer, so the log line above has to come first and the
    // caller may afterwards use only the handle.
    deliver(std::move(t.request), std::move(r));
}

// Wraps callback and response in one closure for the main thread. Both expiry checks run inside
// it, at the moment of the call, because the owner or the client can go away while the closure is
// queued or held.
void HttpClient::Impl::deliver(Request request, HttpResponse response) {
    response.tag = request.tag;
    response.url = request.url;
    hand(request, [token = std::weak_ptr<const char>(alive), owner = request.owner,
                   hasOwner = request.hasOwner, callback = std::move(request.callback),
                   response = std::move(response)] {
        if (token.expired()) return;
        if (hasOwner && owner.expired()) return;
        if (callback) callback(response);
    });
    // Comes after hand(), so when waitForAll() sees zero, every response is already posted or
    // held.
    done();
}

void HttpClient::Impl::dropped(Request request) {
    // The closure does nothing when run; it only carries the callback to the main thread so that
    // its captures are released there.
    hand(request, [callback = std::move(request.callback)] {});
    done();
}

void HttpClient::Impl::hand(const Request& request, std::function<void()> job) {
    {
        std::lock_guard lock(mutex);
        if (hold) {
            held.push_back({request.generation, request.sequence, std::move(job)});
            return;
        }
    }
    // Called after the lock is released, since `post` is the caller's own code and may take locks
    // of its own.
    post(std::move(job));
}

void HttpClient::Impl::done() {
    std::lock_guard lock(mutex);
    // The test keeps the unsigned count from wrapping below zero.
    if (inFlight > 0) --inFlight;
    idle.notify_all();
}

// Each round takes the new requests, advances all transfers, finishes the completed ones, drops
// those without an owner and then sleeps in the poll.
void HttpClient::Impl::run() {
    for (;;) {
        std::deque<Request> fresh;
        {
            std::lock_guard lock(mutex);
            if (stop) break;
            // Takes the whole queue in one step so the lock is free again before start(), which
            // may lock the same mutex through hand() and done().
            fresh.swap(incoming);
        }
        for (Request& r : fresh) start(std::move(r));

        int running = 0;
        curl->multi_perform(multi, &running);
        int left = 0;
        while (CURLMsg* msg = curl->multi_info_read(multi, &left)) {
            if (msg->msg != CURLMSG_DONE) continue;
            // Both values are copied out now because the message is no longer valid once the
            // handle is removed from the multi handle.
            CURL* e = msg->easy_handle;
            const CURLcode result = msg->data.result;
            for (auto it = transfers.begin(); it != transfers.end(); ++it) {
                if ((*it)->easy != e) continue;
                curl->multi_remove_handle(multi, e);
                // Must come before the cleanup: finish() still reads the status from the easy
                // handle.
                finish(**it, result);
                curl->easy_cleanup(e);
                transfers.erase(it);
                break;
            }
        }
        // A transfer whose owner went away is not worth finishing.
        for (auto it = transfers.begin(); it != transfers.end();) {
            Transfer& t = **it;
            if (t.request.hasOwner && t.request.owner.expired()) {
                curl->multi_remove_handle(multi, t.easy);
                curl->easy_cleanup(t.easy);
                dropped(std::move(t.request));
                it = transfers.erase(it);
            } else {
                ++it;
            }
        }
        // New requests and stopping wake the poll at once; the short wait while transfers run
        // bounds how long a transfer whose owner went away keeps going.
        curl->multi_poll(multi, nullptr, 0, transfers.empty() ? 1000 : 100, nullptr);
    }
    std::lock_guard lock(mutex);
    for (auto& t : transfers) {
        curl->multi_remove_handle(multi, t->easy);
        curl->easy_cleanup(t->easy);
        // Moved aside rather than destroyed, because this is still the worker thread; the
        // callbacks go with Impl after the join.
        abandoned.push_back(std::move(t->request.callback));
    }
    transfers.clear();
    inFlight = 0;
    idle.notify_all();
}

// Runs once, inside the call_once of get(). Both failure paths leave `multi` null and put the
// reason in notRunning, which get() copies into every later response.
void HttpClient::Impl::startWorker() {
    curl = library ? library() : CurlLibrary::get();
    if (!curl) {
        // The library has said why; each request says it cannot be sent.
        notRunning = std::string("no HTTP: ") + CurlLibrary::kName + " cannot be loaded";
        return;
    }
    multi = curl->multi_init();
    if (!multi) {
        logLine(kTag, "cannot start the HTTP client: every request will fail");
        notRunning = "the HTTP client is not running";
        return;
    }
    // Last step, since run() uses `curl` and `multi` at once without checking them.
    worker = std::thread([this] { run(); });
}

HttpClient::HttpClient(Post post, HttpLimits limits, Library library)
    : m_impl(std::make_unique<Impl>()) {
    ENG_ASSERT(post, "HttpClient needs a way to reach the main thread");
    m_impl->post = std::move(post);
    m_impl->library = library;
    m_impl->limits = limits;
}

// The order matters: set the flag, wake the poll so it is seen at once, and join. Only then is the
// multi handle unused and emptied of transfers, so that it can be cleaned up.
HttpClient::~HttpClient() {
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->stop = true;
    }
    if (m_impl->multi) m_impl->curl->multi_wakeup(m_impl->multi);
    if (m_impl->worker.joinable()) m_impl->worker.join();
    m_impl->alive.reset();
    if (m_impl->multi) m_impl->curl->multi_cleanup(m_impl->multi);
}

void HttpClient::get(std::string url, std::string tag, Callback callback,
                     std::weak_ptr<const void> owner) {
    Impl::Request r;
    r.hasOwner = isSet(owner);
    if (r.hasOwner && owner.expired()) return;
    r.url = std::move(url);
    r.tag = std::move(tag);
    r.callback = std::move(callback);
    r.owner = std::move(owner);
    AddressFilter filter;
    {
        std::lock_guard lock(m_impl->mutex);
        // Copied so that the filter runs without the lock; it may then call back into this client
        // without a deadlock.
        filter = m_impl->filter;
    }
    if (filter) {
        std::optional<std::string> target = filter(r.url);
        if (!target) {
            HttpResponse refused;
            refused.error = "refused: " + r.url + " may not be fetched by this run";
            {
                std::lock_guard lock(m_impl->mutex);
                // Counted although nothing is sent, because deliver() ends in done(), which takes
                // one off again.
                ++m_impl->inFlight;
            }
            m_impl->deliver(std::move(r), std::move(refused));
            return;
        }
        r.url = std::move(*target);
    }
    // The first request to be sent loads libcurl and starts the worker.
    std::call_once(m_impl->started, [impl = m_impl.get()] { impl->startWorker(); });
    std::optional<Impl::Request> notSent;
    {
        // Numbering, counting and queueing share one lock, so sequence numbers follow queue order
        // and the worker cannot finish a request before it is counted.
        std::lock_guard lock(m_impl->mutex);
        r.limits = m_impl->limits;
        r.generation = m_impl->generation;
        r.sequence = m_impl->sequence++;
        ++m_impl->inFlight;
        if (m_impl->multi)
            m_impl->incoming.push_back(std::move(r));
        else
            notSent = std::move(r);
    }
    // Delivered outside the block above because deliver() takes the same mutex.
    if (notSent) {
        HttpResponse failed;
        failed.error = m_impl->notRunning;
        m_impl->deliver(std::move(*notSent), std::move(failed));
        return;
    }
    m_impl->curl->multi_wakeup(m_impl->multi);
}

// Waits for the hand-over only: callbacks have not necessarily run on return, and held responses
// count as handed over.
void HttpClient::waitForAll() {
    std::unique_lock lock(m_impl->mutex);
    m_impl->idle.wait(lock, [this] { return m_impl->inFlight == 0; });
}

void HttpClient::setHoldResponses(bool on) {
    std::vector<Impl::Held> release;
    {
        std::lock_guard lock(m_impl->mutex);
        m_impl->hold = on;
        if (!on) release.swap(m_impl->held);
    }
    // These go out in the order they were handed over, without the sorting by send order that
    // releaseSentBefore() does.
    for (auto& h : release) m_impl->post(std::move(h.job));
}

std::uint64_t HttpClient::nextGeneration() {
    std::lock_guard lock(m_impl->mutex);
    // Returns the new number. Starting from 0, the first call gives 1, and releaseSentBefore(1)
    // then covers the requests stamped 0.
    return ++m_impl->generation;
}

void HttpClient::releaseSentBefore(std::uint64_t generation) {
    // Waits for requests of the current generation too, so which responses are released does not
    // depend on network speed.
    waitForAll();
    std::vector<Impl::Held> release;
    {
        std::lock_guard lock(m_impl->mutex);
        // Moves the jobs to keep to the front. For generation 3, held jobs B (generation 2,
        // sequence 5), C (3, 6) and A (2, 4) become C, B, A; B and A are taken out, and the sort
        // posts A before B.
        auto keep =
            std::stable_partition(m_impl->held.begin(), m_impl->held.end(),
                                  [&](const Impl::Held& h) { return h.generation >= generation; });
        release.assign(std::make_move_iterator(keep), std::make_move_iterator(m_impl->held.end()));
        m_impl->held.erase(keep, m_impl->held.end());
    }
    // In send order, whatever order the transfers finished in.
    std::sort(release.begin(), release.end(),
              [](const Impl::Held& a, const Impl::Held& b) { return a.sequence < b.sequence; });
    for (auto& h : release) m_impl->post(std::move(h.job));
}

std::size_t HttpClient::inFlight() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->inFlight;
}

void HttpClient::setLimits(const HttpLimits& limits) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->limits = limits;
}

// libcurl calls this with the resolved address before it connects, so the check sees the real
// target and not a name. A family other than IPv4 or IPv6 is refused as well.
curl_socket_t HttpClient::Impl::openLoopbackSocket(void* /*user*/, curlsocktype /*purpose*/,
                                                   curl_sockaddr* address) {
    bool loopback = false;
    if (address->family == AF_INET) {
        const auto* in = reinterpret_cast<const sockaddr_in*>(&address->addr);
        loopback = (ntohl(in->sin_addr.s_addr) >> 24) == 127;
    } else if (address->family == AF_INET6) {
        const auto* in6 = reinterpret_cast<const sockaddr_in6*>(&address->addr);
        loopback = IN6_IS_ADDR_LOOPBACK(&in6->sin6_addr) ||
                   (IN6_IS_ADDR_V4MAPPED(&in6->sin6_addr) && in6->sin6_addr.s6_addr[12] == 127);
    }
    if (!loopback) {
        logLine("http", "refused a connection to an address off this machine");
        return CURL_SOCKET_BAD;
    }
    return ::socket(address->family, address->socktype, address->protocol);
}

// Read when the worker starts a transfer, so set it before sending; transfers already started keep
// their setting.
void HttpClient::setLoopbackOnly(bool on) { m_impl->loopbackOnly = on; }

void HttpClient::setAddressFilter(AddressFilter filter) {
    std::lock_guard lock(m_impl->mutex);
    m_impl->filter = std::move(filter);
}

bool HttpClient::isLoopbackAddress(std::string_view url) {
    // Without libcurl (its loading has said why) nothing could fetch the address anyway.
    const CurlLibrary* curl = CurlLibrary::get();
    if (!curl) return false;
    CURLU* parsed = curl->url();
    if (!parsed) return false;
    // libcurl needs a terminated string, which a string_view does not promise.
    const std::string text(url);
    bool local = false;
    // No guessing of a scheme: "127.0.0.1" alone is not an address.
    if (curl->url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        // Returns a copy because the text belongs to libcurl and must be released with its own
        // free function. A part absent from the address gives nullopt.
        const auto part = [curl, parsed](CURLUPart which) -> std::optional<std::string> {
            char* value = nullptr;
            if (curl->url_get(parsed, which, &value, 0) != CURLUE_OK) return std::nullopt;
            std::string out(value);
            curl->free(value);
            return out;
        };
        const auto scheme = part(CURLUPART_SCHEME);
        const auto host = part(CURLUPART_HOST);
        // User information could make "127.0.0.1@elsewhere" look local.
        const bool credentials =
            part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_OPTIONS);
        local = scheme && (*scheme == "http" || *scheme == "https") && host && !credentials &&
                isLoopbackHost(*host);
    }
    curl->url_cleanup(parsed);
    return local;
}

HttpLimits HttpClient::limits() const {
    std::lock_guard lock(m_impl->mutex);
    return m_impl->limits;
}

}  // namespace eng
