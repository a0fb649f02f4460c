// LoopbackHttpServer: accept loop with a self-pipe for stopping, request-line parsing and the
// reply writer. Only what the tests need: GET, no keep-alive, no request bodies.
#include "LoopbackHttpServer.hpp"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include <gtest/gtest.h>

namespace test {
namespace {

// A code not listed still gets a phrase: 503 goes out as "503 Status".
const char* reason(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 201:
            return "Created";
        case 204:
            return "No Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 500:
            return "Internal Server Error";
        default:
            return "Status";
    }
}

// send() may take only part of the data, so the loop drops what went out and retries: if 4 of 10
// bytes are taken, 6 remain. MSG_NOSIGNAL turns a client that hung up into a false result instead
// of a SIGPIPE that would end the test process.
bool sendAll(int fd, std::string_view data) {
    while (!data.empty()) {
        const ssize_t n = ::send(fd, data.data(), data.size(), MSG_NOSIGNAL);
        if (n <= 0) return false;
        data.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

// Reads up to the end of the request head; empty on time-out or a closed connection.
std::string readHead(int fd) {
    std::string head;
    char buf[2048];
    // The whole text is searched each time, so a terminator split across two reads is still found.
    // The size limit ends the loop as well, and then what was read so far is returned.
    while (head.find("\r\n\r\n") == std::string::npos && head.size() < 65536) {
        pollfd p{fd, POLLIN, 0};
        // The five seconds apply to each wait for data, not to the head as a whole.
        if (::poll(&p, 1, 5000) <= 0) return {};
        const ssize_t n = ::recv(fd, buf, sizeof buf, 0);
        if (n <= 0) return {};
        head.append(buf, static_cast<std::size_t>(n));
    }
    return head;
}

}  // namespace

LoopbackHttpServer::LoopbackHttpServer() {
    m_listen = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int yes = 1;
    ::setsockopt(m_listen, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // Port 0 lets the system choose a free port; getsockname() below writes the chosen one back
    // into addr.
    addr.sin_port = 0;
    socklen_t len = sizeof addr;
    if (m_listen < 0 || ::bind(m_listen, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::listen(m_listen, 64) != 0 ||
        ::getsockname(m_listen, reinterpret_cast<sockaddr*>(&addr), &len) != 0 ||
        ::pipe2(m_wake, O_CLOEXEC) != 0) {
        ADD_FAILURE() << "cannot start the loopback HTTP server";
        return;
    }
    m_port = ntohs(addr.sin_port);
    // Started last, because the thread reads the sockets without a lock. After a failure above it
    // is never started, which is why the destructor checks joinable() and the descriptors.
    m_acceptor = std::thread([this] { acceptLoop(); });
}

LoopbackHttpServer::~LoopbackHttpServer() {
    {
        // The flag changes under the mutex so that a delayed reply cannot miss the notification
        // between testing m_stop and going to sleep.
        std::lock_guard lock(m_mutex);
        m_stop = true;
    }
    m_stopped.notify_all();
    if (m_wake[1] >= 0) (void)!::write(m_wake[1], "x", 1);
    // The acceptor is joined before the connection threads are collected, so none can be added
    // afterwards.
    if (m_acceptor.joinable()) m_acceptor.join();
    std::vector<std::thread> connections;
    {
        std::lock_guard lock(m_mutex);
        connections.swap(m_connections);
    }
    // Joined without holding the mutex, since serve() needs it to finish.
    for (auto& t : connections) t.join();
    for (int fd : {m_listen, m_wake[0], m_wake[1]})
        if (fd >= 0) ::close(fd);
}

void LoopbackHttpServer::route(std::string path, Reply reply) {
    route(std::move(path), [reply](const std::string&) { return reply; });
}

void LoopbackHttpServer::route(std::string path, Handler handler) {
    // Routes may be added or replaced while the server runs; a request already being served keeps
    // the handler it copied.
    std::lock_guard lock(m_mutex);
    m_routes[std::move(path)] = std::move(handler);
}

std::string LoopbackHttpServer::url(std::string_view path) const {
    return "http://127.0.0.1:" + std::to_string(m_port) + std::string(path);
}

int LoopbackHttpServer::hits(std::string_view path) const {
    std::lock_guard lock(m_mutex);
    const auto it = m_hits.find(path);
    return it == m_hits.end() ? 0 : it->second;
}

// The zeroed address asks for port 0, so the system picks the number. listen() is never called on
// the socket.
int LoopbackHttpServer::closedPort() {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
    ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len);
    ::close(fd);
    return ntohs(addr.sin_port);
}

void LoopbackHttpServer::acceptLoop() {
    for (;;) {
        pollfd p[2] = {{m_listen, POLLIN, 0}, {m_wake[0], POLLIN, 0}};
        if (::poll(p, 2, -1) < 0) continue;
        // Checked before the listening socket, so stopping wins over a waiting connection. The
        // wake byte is never read, as the loop ends here.
        if (p[1].revents) return;
        if (!(p[0].revents & POLLIN)) continue;
        const int fd = ::accept4(m_listen, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        std::lock_guard lock(m_mutex);
        if (m_stop) {
            ::close(fd);
            return;
        }
        // Finished threads stay in the list until the destructor joins them.
        m_connections.emplace_back([this, fd] { serve(fd); });
    }
}

void LoopbackHttpServer::serve(int fd) {
    const std::string head = readHead(fd);
    // "GET /path?query HTTP/1.1"
    const std::size_t sp1 = head.find(' ');
    // In "GET /a?x=1 HTTP/1.1" the spaces are at 3 and 10, which gives "/a?x=1", cut to "/a"
    // below.
    const std::size_t sp2 = sp1 == std::string::npos ? sp1 : head.find(' ', sp1 + 1);
    if (sp2 == std::string::npos) {
        ::close(fd);
        return;
    }
    std::string path = head.substr(sp1 + 1, sp2 - sp1 - 1);
    if (const std::size_t q = path.find('?'); q != std::string::npos) path.resize(q);

    Handler handler;
    {
        std::lock_guard lock(m_mutex);
        // Counted before the route lookup and the reply, so unknown paths count too, and a client
        // that has its answer is already included.
        ++m_hits[path];
        if (const auto it = m_routes.find(path); it != m_routes.end()) handler = it->second;
    }
    // The handler runs without the lock, so it may call route() or hits(), and a slow one does not
    // hold up other connections.
    Reply reply = handler ? handler(path) : Reply{404, "not found", {}, 0, true};
    if (reply.delaySeconds > 0) {
        std::unique_lock lock(m_mutex);
        // Waiting releases the mutex, so other requests go on. True means the server is stopping,
        // and the connection is then closed without a reply.
        const bool stopped = m_stopped.wait_for(
            lock, std::chrono::duration<double>(reply.delaySeconds), [this] { return m_stop; });
        if (stopped) {
            lock.unlock();
            ::close(fd);
            return;
        }
    }
    std::string out = "HTTP/1.1 " + std::to_string(reply.status) + " " + reason(reply.status) +
                      "\r\nConnection: close\r\n";
    for (const auto& [name, value] : reply.headers) out += name + ": " + value + "\r\n";
    if (reply.announceLength)
        out += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
    out += "\r\n";
    // The announced length is still that of the full body: with "hello" and resetAfter 2, the
    // client is told 5 bytes but is sent "he".
    if (reply.resetAfter) {
        // A zero linger time makes close() send RST instead of FIN.
        if (sendAll(fd, out))
            sendAll(fd, std::string_view(reply.body).substr(0, *reply.resetAfter));
        const linger abort{1, 0};
        ::setsockopt(fd, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
        ::close(fd);
        return;
    }
    if (sendAll(fd, out)) sendAll(fd, reply.body);
    ::shutdown(fd, SHUT_WR);
    ::close(fd);
}

}  // namespace test
