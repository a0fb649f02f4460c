// The demo feed server: one background thread polls the listening socket and every client's
// non-blocking socket, so no client waits on another; each connection reads one request,
// sends one reply and closes, within its deadlines. Files are read whole (the demo posters
// are small, and a file is bounded).
#include "apps/DemoFeed.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <optional>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/services/Files.hpp"

namespace app {
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A request head (line and header fields) longer than this is not one the game sends.
constexpr std::size_t kMaxRequest = 8192;
// After its reply a connection is given this long to close its end, so that what it sent
// after its request cannot make the close reset the reply away.
constexpr std::chrono::milliseconds kClosingTime{2000};

std::string contentTypeFor(const fs::path& file) {
    std::string ext = file.extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    if (ext == ".json") return "application/json";
    if (ext == ".png") return "image/png";
    if (ext == ".jpg" || ext == ".jpeg") return "image/jpeg";
    return "application/octet-stream";
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Percent-decoding; nullopt for a malformed escape or an encoded NUL.
std::optional<std::string> percentDecode(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '%') {
            out += s[i];
            continue;
        }
        // Both digits must lie inside the text. For "%41" at index 0, 2 is below the size 3 and
        // the result is 4 * 16 + 1 = 65, "A"; "%4" has size 2 and is refused.
        if (i + 2 >= s.size()) return std::nullopt;
        const int hi = hexValue(s[i + 1]);
        const int lo = hexValue(s[i + 2]);
        if (hi < 0 || lo < 0 || (hi == 0 && lo == 0)) return std::nullopt;
        out += static_cast<char>(hi * 16 + lo);
        // Lands on the second digit, and the loop's own step moves past it. Decoded characters are
        // not looked at again, so "%252e" becomes the text "%2e" and not a dot.
        i += 2;
    }
    return out;
}

const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 400:
            return "Bad Request";
        case 403:
            return "Forbidden";
        case 404:
            return "Not Found";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        default:
            return "Error";
    }
}

std::string replyText(int status, std::string_view type, std::string_view body, bool withBody) {
    std::string out = eng::format(
        "HTTP/1.0 %d %s\r\nContent-Type: %.*s\r\nContent-Length: %zu\r\n"
        "Connection: close\r\n\r\n",
        status, reason(status), static_cast<int>(type.size()), type.data(), body.size());
    if (withBody) out += body;
    return out;
}

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// An http(s) address in served text: from `begin` to `end`, its path (what follows the
// host's slash, up to a query, a fragment, a quote or a blank) from `path`.
struct Address {
    std::size_t begin, path, end;
};

// The first address at or after `from`. One pass over the text, whatever the length of an
// address (a regex here recurses once a character and overflows the stack on a long one).
std::optional<Address> nextAddress(std::string_view text, std::size_t from) {
    for (std::size_t at = text.find("http", from); at != std::string_view::npos;
         at = text.find("http", at + 1)) {
        std::size_t i = at + 4;
        if (i < text.size() && text[i] == 's') ++i;
        if (text.substr(i, 3) != "://") continue;
        i += 3;
        // The host runs to the next slash at the latest, so a failed scan ends at the next
        // "://" and the whole search stays linear.
        const std::size_t host = i;
        while (i < text.size() && text[i] != '/' && text[i] != '"' && !isBlank(text[i])) ++i;
        if (i == host || i == text.size() || text[i] != '/') continue;
        const std::size_t path = ++i;
        while (i < text.size() && text[i] != '"' && text[i] != '?' && text[i] != '#' &&
               !isBlank(text[i])) {
            ++i;
        }
        return Address{at, path, i};
    }
    return std::nullopt;
}

// One connection of the server thread: it reads the request, sends the reply, then waits for
// the client to close its end (closing first with bytes unread would reset the connection,
// and the reply with it), each phase against its own deadline.
struct Client {
    enum class Phase { Reading, Replying, Closing };
    int fd = -1;
    Phase phase = Phase::Reading;
    Clock::time_point deadline;
    std::string request;
    std::string reply;
    std::size_t sent = 0;

    [[nodiscard]] bool open() const { return fd >= 0; }
    void close() {
        ::close(fd);
        fd = -1;
    }
    // Closed with a reset: the unsent rest of the reply is dropped, not left to the kernel.
    void abort() {
        const linger now{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
        close();
    }
    void startReply(std::string text, Clock::time_point deadlineToSend) {
        reply = std::move(text);
        sent = 0;
        phase = Phase::Replying;
        deadline = deadlineToSend;
        sendSome();
    }
    // Sends what the socket takes now; once all is sent, waits for the client's end.
    void sendSome() {
        while (sent < reply.size()) {
            const ssize_t n =
                ::send(fd, reply.data() + sent, reply.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n < 0) return close();
            sent += static_cast<std::size_t>(n);
        }
        ::shutdown(fd, SHUT_WR);
        phase = Phase::Closing;
        deadline = std::min(deadline, Clock::now() + kClosingTime);
        reply = {};
    }
    // Reads and drops what the client still sends, a bounded amount at a time; closes once
    // the client has closed its end.
    void drain() {
        char buf[4096];
        for (int i = 0; i < 16; ++i) {
            const ssize_t n = ::recv(fd, buf, sizeof buf, MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
            if (n <= 0) return close();
        }
    }
    // Reads what has come of the request; true once it is complete, too long, or the client
    // has closed its end (what it sent is answered).
    [[nodiscard]] bool readRequest() {
        char buf[4096];
        while (request.size() < kMaxRequest && request.find("\r\n\r\n") == std::string::npos) {
            const ssize_t n =
                ::recv(fd, buf, std::min(sizeof buf, kMaxRequest - request.size()), MSG_DONTWAIT);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return false;
            if (n < 0) {
                close();
                return false;
            }
            if (n == 0) return true;
            request.append(buf, static_cast<std::size_t>(n));
        }
        return true;
    }
};

}  // namespace

std::unique_ptr<DemoFeed> DemoFeed::start(const fs::path& folder, const DemoFeedLimits& limits) {
    std::error_code ec;
    const fs::path canonical = fs::canonical(folder, ec);
    if (ec || !fs::is_directory(canonical)) {
        eng::logf("demo-feed", "no demo feed: %s is not a folder", folder.string().c_str());
        return nullptr;
    }
    // The feed is the folder's JSON file (the first by name when there are several).
    std::vector<fs::path> json;
    for (const auto& entry : fs::directory_iterator(canonical, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".json") {
            json.push_back(entry.path());
        }
    }
    std::sort(json.begin(), json.end());
    if (json.empty()) eng::logf("demo-feed", "%s holds no feed JSON", canonical.string().c_str());
    // Said here, once: the server thread does not log.
    if (!json.empty()) {
        const std::size_t most = std::min(limits.maxFeedBytes, limits.maxFileBytes);
        const std::uintmax_t size = fs::file_size(json.front(), ec);
        if (!ec && size > most) {
            eng::logf("demo-feed",
                      "%s is %ju bytes, over the %zu a feed may have: it is answered 500",
                      json.front().string().c_str(), size, most);
        }
    }

    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0) {
        eng::logLine("demo-feed", "no demo feed: cannot create a socket");
        return nullptr;
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || ::listen(fd, 16) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        ::close(fd);
        eng::logLine("demo-feed", "no demo feed: cannot listen on 127.0.0.1");
        return nullptr;
    }
    std::unique_ptr<DemoFeed> feed(
        new DemoFeed(canonical, json.empty() ? "" : json.front().filename().string(), fd,
                     ntohs(addr.sin_port), limits));
    if (::pipe2(feed->m_wake, O_CLOEXEC) != 0) {
        eng::logLine("demo-feed", "no demo feed: cannot create its wake-up pipe");
        return nullptr;
    }
    feed->m_thread = std::thread([f = feed.get()] { f->serve(); });
    eng::logf("demo-feed", "serving %s at %s", canonical.string().c_str(), feed->baseUrl().c_str());
    return feed;
}

DemoFeed::DemoFeed(fs::path folder, std::string feedFile, int listenFd, int port,
                   const DemoFeedLimits& limits)
    : m_folder(std::move(folder)),
      m_feedFile(std::move(feedFile)),
      m_listen(listenFd),
      m_port(port),
      m_limits(limits) {}

DemoFeed::~DemoFeed() {
    // Not joinable when start() gave up on the pipe. Otherwise the byte ends the poll in serve(),
    // and the join must come before the closes: a descriptor closed too early could be reused
    // elsewhere while the thread still polls it.
    if (m_thread.joinable()) {
        const char byte = 0;
        [[maybe_unused]] const ssize_t n = ::write(m_wake[1], &byte, 1);
        m_thread.join();
    }
    for (int fd : {m_listen, m_wake[0], m_wake[1]}) {
        if (fd >= 0) ::close(fd);
    }
}

std::string DemoFeed::baseUrl() const { return "http://127.0.0.1:" + std::to_string(m_port); }

std::string DemoFeed::feedUrl() const { return baseUrl() + kServicePath; }

void DemoFeed::serve() {
    std::vector<Client> clients;
    std::vector<pollfd> fds;
    const auto maxClients = static_cast<std::size_t>(std::max(1, m_limits.maxClients));
    for (;;) {
        fds.clear();
        fds.push_back({m_wake[0], POLLIN, 0});
        fds.push_back({m_listen, POLLIN, 0});
        std::optional<Clock::time_point> soonest;
        for (const Client& c : clients) {
            const short wanted = c.phase == Client::Phase::Replying ? POLLOUT : POLLIN;
            fds.push_back({c.fd, wanted, 0});
            soonest = soonest ? std::min(*soonest, c.deadline) : c.deadline;
        }
        int timeout = -1;
        if (soonest) {
            const auto left =
                std::chrono::ceil<std::chrono::milliseconds>(*soonest - Clock::now()).count();
            timeout = static_cast<int>(std::clamp<std::int64_t>(left, 0, 60000));
        }
        if (::poll(fds.data(), fds.size(), timeout) < 0 && errno != EINTR) break;
        if (fds[0].revents != 0) break;

        const Clock::time_point now = Clock::now();
        for (std::size_t i = 0; i < clients.size(); ++i) {
            Client& c = clients[i];
            if (fds[i + 2].revents != 0) {
                switch (c.phase) {
                    case Client::Phase::Reading:
                        if (c.readRequest())
                            c.startReply(replyTo(c.request), now + m_limits.replyTime);
                        break;
                    case Client::Phase::Replying:
                        c.sendSome();
                        break;
                    case Client::Phase::Closing:
                        c.drain();
                        break;
                }
            }
            if (!c.open() || now < c.deadline) continue;
            switch (c.phase) {
                case Client::Phase::Reading:  // too slow to send its request: told so
                    c.startReply(
                        replyText(408, "text/plain", "request not complete in time\n", true),
                        now + m_limits.replyTime);
                    break;
                case Client::Phase::Replying:  // too slow to take its reply
                    c.abort();
                    break;
                case Client::Phase::Closing:
                    c.close();
                    break;
            }
        }
        std::erase_if(clients, [](const Client& c) { return !c.open(); });

        if ((fds[1].revents & POLLIN) == 0) continue;
        for (;;) {
            Client c;
            c.fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
            if (!c.open()) break;
            c.deadline = now + m_limits.requestTime;
            const auto busy = std::count_if(clients.begin(), clients.end(), [](const Client& o) {
                return o.phase != Client::Phase::Closing;
            });
            if (static_cast<std::size_t>(busy) >= maxClients) {
                // Turned away at once, but still closed gently (closing ones are bounded too).
                if (clients.size() >= 2 * maxClients) {
                    c.close();
                    continue;
                }
                c.startReply(replyText(503, "text/plain", "too many clients at once\n", true),
                             now + kClosingTime);
            }
            if (c.open()) clients.push_back(std::move(c));
        }
    }
    for (Client& c : clients) c.close();
}

std::string DemoFeed::replyTo(std::string_view request) {
    const auto lineEnd = request.find("\r\n");
    const std::string_view line =
        request.substr(0, lineEnd == std::string_view::npos ? 0 : lineEnd);
    const auto sp1 = line.find(' ');
    const auto sp2 = sp1 == std::string_view::npos ? sp1 : line.find(' ', sp1 + 1);
    Reply reply;
    std::string_view method;
    if (lineEnd == std::string_view::npos && request.size() >= kMaxRequest) {
        reply = {414, "text/plain", eng::format("request line over %zu bytes\n", kMaxRequest)};
    } else if (request.size() >= kMaxRequest &&
               request.find("\r\n\r\n") == std::string_view::npos) {
        reply = {431, "text/plain", eng::format("request head over %zu bytes\n", kMaxRequest)};
    } else if (sp2 == std::string_view::npos) {
        reply = {400, "text/plain", "bad request\n"};
    } else {
        method = line.substr(0, sp1);
        reply = answer(method, line.substr(sp1 + 1, sp2 - sp1 - 1));
    }
    // Counted before the reply goes out: a client that has its answer may read the count at
    // once, before this thread is scheduled again.
    m_served.fetch_add(1);
    return replyText(reply.status, reply.contentType, reply.body, method != "HEAD");
}

DemoFeed::Lookup DemoFeed::lookUp(std::string_view rel) const {
    // Refuse every way out of the folder before touching the file system.
    if (rel.find('\\') != std::string_view::npos) return {Lookup::Refused, {}};
    for (const auto& part : fs::path(rel)) {
        if (part == "..") return {Lookup::Refused, {}};
    }
    // Joining an absolute path with / would discard the folder, as for a request of "//x". An
    // empty path comes from "/" and from the service path when there is no feed JSON.
    if (rel.empty() || rel.front() == '/') return {Lookup::Missing, {}};
    // The folder may be served at the root or under its own name ("/demo-feed/x.png", as the
    // sample feed's addresses have it).
    const std::string prefix = m_folder.filename().string() + "/";
    std::vector<std::string_view> candidates{rel};
    if (rel.starts_with(prefix)) candidates.push_back(rel.substr(prefix.size()));
    // The closing slash keeps a neighbour such as "/a/demo-feed2" from passing as "/a/demo-feed".
    const std::string root = m_folder.string() + "/";
    for (std::string_view candidate : candidates) {
        std::error_code ec;
        const fs::path file = fs::canonical(m_folder / candidate, ec);
        if (ec) continue;
        // A link out of the folder is refused like `..`.
        if (!file.string().starts_with(root)) return {Lookup::Refused, {}};
        if (fs::is_regular_file(file, ec)) return {Lookup::Found, file};
    }
    return {Lookup::Missing, {}};
}

std::string DemoFeed::pointAddressesHere(std::string_view body) const {
    const std::string base = baseUrl();
    std::string text;
    text.reserve(body.size());
    for (std::size_t at = 0;;) {
        const std::size_t token = body.find("{{base}}", at);
        text.append(body.substr(at, token == std::string_view::npos ? token : token - at));
        if (token == std::string_view::npos) break;
        text += base;
        at = token + 8;
    }
    // Addresses of files that this folder holds point back to this server, whatever host and
    // port they were written with.
    std::string out;
    out.reserve(text.size());
    std::size_t last = 0;
    for (auto a = nextAddress(text, 0); a; a = nextAddress(text, a->end)) {
        const std::string_view path = std::string_view(text).substr(a->path, a->end - a->path);
        out.append(text, last, a->begin - last);
        if (lookUp(path).result == Lookup::Found) {
            out += base;
            out += '/';
            out += path;
        } else {
            out.append(text, a->begin, a->end - a->begin);
        }
        last = a->end;
    }
    out.append(text, last);
    return out;
}

DemoFeed::Reply DemoFeed::answer(std::string_view method, std::string_view target) const {
    if (method != "GET" && method != "HEAD") return {405, "text/plain", "GET or HEAD only\n"};
    if (const auto q = target.find_first_of("?#"); q != std::string_view::npos) {
        target = target.substr(0, q);
    }
    const auto decoded = percentDecode(target);
    if (!decoded || decoded->empty() || decoded->front() != '/') {
        return {400, "text/plain", "bad path\n"};
    }
    const std::string rel = *decoded == kServicePath ? m_feedFile : decoded->substr(1);
    const Lookup found = lookUp(rel);
    if (found.result == Lookup::Refused) return {403, "text/plain", "refused\n"};
    if (found.result == Lookup::Missing) return {404, "text/plain", "not found\n"};
    const std::string type = contentTypeFor(found.file);
    const bool json = type == "application/json";
    // Rewriting makes JSON longer ("{{base}}", 8 bytes, becomes an address of up to 22), so
    // its file is held to the feed's own, smaller limit.
    const std::size_t limit =
        json ? std::min(m_limits.maxFeedBytes, m_limits.maxFileBytes) : m_limits.maxFileBytes;
    std::string error;
    auto bytes = eng::readRegularFile(found.file.string(), limit, error);
    if (!bytes) {
        std::error_code ec;
        const std::uintmax_t size = fs::file_size(found.file, ec);
        if (!ec && size > limit) {
            return {500, "text/plain",
                    eng::format("%s is %ju bytes, over the %zu this server sends\n",
                                found.file.filename().string().c_str(), size, limit)};
        }
        return {404, "text/plain", "not found\n"};
    }
    std::string body(bytes->begin(), bytes->end());
    if (json) body = pointAddressesHere(body);
    return {200, type, std::move(body)};
}

}  // namespace app
