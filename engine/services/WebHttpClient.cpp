// HttpClient in the browser build: each GET is the page's fetch(), in the page's one thread. The
// page's host glue (web/host.js, makeoverFetch) sends it with the browser's same-origin mode, so
// the browser itself refuses any other origin, whatever address filter the run set, and bounds
// it by the client's limits (a total time-out that aborts the fetch, a body size limit); it
// hands the outcome back through makeover_web_http_done, which posts the response to the main
// thread's queue as the desktop's worker does. There is no worker to wait for: waitForAll()
// returns at once (a page cannot block its only thread for the network), so holding responses
// for deterministic frames is not offered here and the page turns it off.
//
// Depends on emscripten's JS glue.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <functional>
#include <map>
#include <optional>

#include "engine/base/Assert.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/Loopback.hpp"

namespace eng {
namespace {

bool isSet(const std::weak_ptr<const void>& w) {
    const std::weak_ptr<const void> empty;
    return w.owner_before(empty) || empty.owner_before(w);
}

// The host of an http(s) address: what lies between "//" and the next '/', '?' or '#',
// or nullopt for another scheme or an authority with user information.
std::optional<std::string> hostOf(std::string_view url) {
    std::string lower(url.substr(0, std::min<std::size_t>(url.size(), 8)));
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    std::size_t start = 0;
    if (lower.starts_with("http://")) {
        start = 7;
    } else if (lower.starts_with("https://")) {
        start = 8;
    } else {
        return std::nullopt;
    }
    const std::size_t end = url.find_first_of("/?#", start);
    std::string authority(
        url.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (authority.empty() || authority.find('@') != std::string::npos) return std::nullopt;
    // The port, digits only.
    std::size_t colon = authority.rfind(':');
    if (colon != std::string::npos && authority.find(']', colon) == std::string::npos) {
        const std::string port = authority.substr(colon + 1);
        if (port.empty() || port.size() > 5 || !std::all_of(port.begin(), port.end(), [](char c) {
                return std::isdigit(static_cast<unsigned char>(c));
            }))
            return std::nullopt;
        authority.resize(colon);
    }
    for (char& c : authority) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return authority;
}

// The page's fetch of `url` for request `id`; its outcome comes back through
// makeover_web_http_done. Defined by the page (web/host.js); a page without it fails the
// request at once. JavaScript: clang-format would split its operators.
// clang-format off
EM_JS(void, makeover_js_fetch, (int id, const char* url, double timeoutSeconds, double maxBytes,
                                int redirects), {
    const address = UTF8ToString(url);
    if (Module.makeoverFetch) {
        Module.makeoverFetch(id, address, timeoutSeconds, maxBytes, redirects);
    } else {
        setTimeout(function() { Module._makeover_web_http_done(id, 0, 0, 0, 0, 0); }, 0);
    }
});
// clang-format on

// What to do with the outcome of each request in flight, by id: the sending client's delivery,
// which does nothing once that client is gone.
std::map<int, std::function<void(HttpResponse)>>& inFlightById() {
    static std::map<int, std::function<void(HttpResponse)>> requests;
    return requests;
}

int g_nextId = 1;

}  // namespace

struct HttpClient::Impl {
    struct Request {
        std::string url;
        std::string tag;
        Callback callback;
        std::weak_ptr<const void> owner;
        bool hasOwner = false;
    };

    Post post;
    HttpLimits limits;
    AddressFilter filter;
    std::shared_ptr<const char> alive = std::make_shared<const char>(0);
    std::size_t inFlight = 0;

    void deliver(Request r, HttpResponse response) {
        response.tag = r.tag;
        response.url = r.url;
        std::weak_ptr<const char> token = alive;
        post([this, token, r = std::move(r), response = std::move(response)]() mutable {
            if (token.expired()) return;
            --inFlight;
            if (r.hasOwner && r.owner.expired()) return;
            if (r.callback) r.callback(response);
        });
    }
};

HttpClient::HttpClient(Post post, HttpLimits limits, Library /*library*/)
    : m_impl(std::make_unique<Impl>()) {
    ENG_ASSERT(post, "HttpClient needs a way to reach the main thread");
    m_impl->post = std::move(post);
    m_impl->limits = limits;
}

// Responses of requests still in flight find the client's token gone and are dropped.
HttpClient::~HttpClient() { m_impl->alive.reset(); }

void HttpClient::get(std::string url, std::string tag, Callback callback,
                     std::weak_ptr<const void> owner) {
    Impl::Request r;
    r.hasOwner = isSet(owner);
    if (r.hasOwner && owner.expired()) return;
    r.url = std::move(url);
    r.tag = std::move(tag);
    r.callback = std::move(callback);
    r.owner = std::move(owner);
    ++m_impl->inFlight;
    if (m_impl->filter) {
        std::optional<std::string> target = m_impl->filter(r.url);
        if (!target) {
            HttpResponse refused;
            refused.error = "refused: " + r.url + " may not be fetched by this run";
            m_impl->deliver(std::move(r), std::move(refused));
            return;
        }
        r.url = std::move(*target);
    }
    const int id = g_nextId++;
    const HttpLimits& lim = m_impl->limits;
    const std::string address = r.url;
    std::weak_ptr<const char> token = m_impl->alive;
    Impl* impl = m_impl.get();
    inFlightById()[id] = [impl, token, r = std::move(r)](HttpResponse response) mutable {
        if (!token.expired()) impl->deliver(std::move(r), std::move(response));
    };
    makeover_js_fetch(id, address.c_str(), lim.totalTimeout, static_cast<double>(lim.maxBodyBytes),
                      lim.maxRedirects);
}

void HttpClient::waitForAll() {}

std::size_t HttpClient::inFlight() const { return m_impl->inFlight; }

// Nothing is held: each response is taken as it comes (see the top of the file).
void HttpClient::setHoldResponses(bool /*on*/) {}

std::uint64_t HttpClient::nextGeneration() { return 0; }

void HttpClient::releaseSentBefore(std::uint64_t /*generation*/) {}

void HttpClient::setLimits(const HttpLimits& limits) { m_impl->limits = limits; }

void HttpClient::setAddressFilter(AddressFilter filter) { m_impl->filter = std::move(filter); }

// The browser decides where a connection goes; the page's own origin is the only one it lets
// the game's fetch reach.
void HttpClient::setLoopbackOnly(bool /*on*/) {}

HttpLimits HttpClient::limits() const { return m_impl->limits; }

bool HttpClient::isLoopbackAddress(std::string_view url) {
    const std::optional<std::string> host = hostOf(url);
    return host && isLoopbackHost(*host);
}

}  // namespace eng

// The page's answer to makeover_js_fetch: `status` the HTTP status (0 when none came), `ok`
// non-zero for a complete 2xx body of `size` bytes at `body`, else `error` says why; both are
// the page's malloc, freed here.
extern "C" EMSCRIPTEN_KEEPALIVE void makeover_web_http_done(int id, int status, int ok,
                                                            std::uint8_t* body, int size,
                                                            char* error) {
    eng::HttpResponse response;
    response.status = status;
    response.succeeded = ok != 0;
    if (ok && body && size > 0) response.body.assign(body, body + size);
    if (!ok) response.error = error && *error ? error : "the page's fetch failed";
    std::free(body);
    std::free(error);
    auto& requests = eng::inFlightById();
    const auto it = requests.find(id);
    if (it == requests.end()) return;
    std::function<void(eng::HttpResponse)> deliver = std::move(it->second);
    requests.erase(it);
    deliver(std::move(response));
}
