// The demo feed server: what it serves, what it refuses, the JSON address rewriting, its
// limits, and real round trips over 127.0.0.1, also beside clients that hold their connection.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "apps/DemoFeed.hpp"
#include "engine/base/Log.hpp"

namespace {
namespace fs = std::filesystem;

class DemoFeedTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id and the test name keep the folders of parallel runs and of different
        // tests apart.
        m_root = fs::temp_directory_path() /
                 ("demo-feed-test-" + std::to_string(::getpid()) + "-" +
                  ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(m_root);
        fs::create_directories(m_root / "feed" / "sub");
        // The feed holds three kinds of address: the {{base}} placeholder, a loopback address with
        // a fixed port whose path names a file in the folder, and a store link that matches no
        // file. The address rewriting test expects the first two to change and the third to stay.
        write("feed/banner.json", R"({"banner1":[{"bannerportrait":"{{base}}/poster1.png",)"
                                  R"("bannerlandscape":"http://127.0.0.1:8765/feed/sub/inner.png",)"
                                  R"("ituneslink":"https://store.example/app/1"}]})");
        write("feed/poster1.png", "PNGDATA");
        write("feed/sub/inner.png", "INNER");
        write("secret.txt", "SECRET");
        // The link itself lies inside feed and only its target is outside, so checking the text of
        // the path is not enough to refuse it.
        fs::create_symlink(m_root / "secret.txt", m_root / "feed" / "link.txt");
        m_feed = app::DemoFeed::start(m_root / "feed");
        // A fatal failure here keeps the test body from running, so no test dereferences an empty
        // m_feed.
        ASSERT_TRUE(m_feed);
    }
    void TearDown() override {
        // The server goes before the folder it serves.
        m_feed.reset();
        fs::remove_all(m_root);
    }
    void write(const std::string& name, const std::string& text) {
        // The temporary stream closes at the end of the statement, so the text is in the file
        // before the next step. It creates no folders: the parent must exist already.
        std::ofstream(m_root / name, std::ios::binary) << text;
    }

    fs::path m_root;
    std::unique_ptr<app::DemoFeed> m_feed;
};

TEST_F(DemoFeedTest, AnswersRequestsInsideTheFolderOnly) {
    struct Case {
        const char* method;
        const char* target;
        int status;
        const char* body;  // nullptr: not checked
    };
    // Paths are judged after percent decoding: %2F acts as a slash and %2e%2e as two dots. Leaving
    // the folder gives 403, as with /sub/../../secret.txt, which goes down one level and up two. A
    // path that stays inside but names no file gives 404, folders included. Targets that are
    // malformed, with bad hex digits, a NUL or no leading slash, give 400.
    const Case cases[] = {
        {"GET", "/poster1.png", 200, "PNGDATA"},
        {"HEAD", "/poster1.png", 200, "PNGDATA"},  // the body is dropped when sending
        {"GET", "/poster1.png?x=1#top", 200, "PNGDATA"},
        {"GET", "/sub/inner.png", 200, "INNER"},
        {"GET", "/sub%2Finner.png", 200, "INNER"},
        {"GET", "/feed/poster1.png", 200, "PNGDATA"},  // the folder under its own name
        {"GET", "/feed/../secret.txt", 403, nullptr},
        {"GET", "/missing.png", 404, nullptr},
        {"GET", "/", 404, nullptr},
        {"GET", "/sub", 404, nullptr},
        {"GET", "/../secret.txt", 403, nullptr},
        {"GET", "/sub/../../secret.txt", 403, nullptr},
        {"GET", "/%2e%2e/secret.txt", 403, nullptr},
        {"GET", "/..%5csecret.txt", 403, nullptr},
        {"GET", "/link.txt", 403, nullptr},  // a link out of the folder
        {"GET", "//etc/passwd", 404, nullptr},
        {"GET", "/bad%zz", 400, nullptr},
        {"GET", "/nul%00", 400, nullptr},
        {"GET", "relative", 400, nullptr},
        {"POST", "/poster1.png", 405, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.method) + " " + c.target);
        const auto reply = m_feed->answer(c.method, c.target);
        EXPECT_EQ(reply.status, c.status);
        // The refusals have a null body, which must not reach the comparison, as it would be read
        // as a C string.
        if (c.body) {
            EXPECT_EQ(reply.body, c.body);
        }
    }
}

TEST_F(DemoFeedTest, TheFeedPointsItsPostersBackAtThisServer) {
    const auto reply = m_feed->answer("GET", app::DemoFeed::kServicePath);
    ASSERT_EQ(reply.status, 200);
    EXPECT_EQ(reply.contentType, "application/json");
    const std::string base = m_feed->baseUrl();
    EXPECT_NE(reply.body.find("\"bannerportrait\":\"" + base + "/poster1.png\""), std::string::npos)
        << reply.body;
    // Only the host and port are replaced; the path keeps its /feed prefix, which works because
    // the server also answers for the folder under its own name.
    EXPECT_NE(reply.body.find("\"bannerlandscape\":\"" + base + "/feed/sub/inner.png\""),
              std::string::npos)
        << reply.body;
    // A link to a file this folder does not hold is left alone.
    EXPECT_NE(reply.body.find("https://store.example/app/1"), std::string::npos);
    EXPECT_EQ(m_feed->feedUrl(), base + app::DemoFeed::kServicePath);
}

// Addresses are found however long they are (one of 60 KB used to overflow the stack), and
// only whole http(s) addresses with a host and a path are taken for one.
TEST_F(DemoFeedTest, PointsAddressesOfAnyLengthBackHere) {
    const std::string longPath(60000, 'p'), longHost(60000, 'h');
    std::string manyBases, manyBasesHere;
    for (int i = 0; i < 2000; ++i) {
        manyBases += "\"{{base}}/sub/inner.png\",";
        manyBasesHere += "\"BASE/sub/inner.png\",";
    }
    struct Case {
        const char* name;
        std::string feed;
        std::string served;  // BASE stands for the server's address
    };
    const Case cases[] = {
        {"a long address of a file elsewhere, then a poster",
         "[\"http://far.example/" + longPath + "\",\"http://h:1/poster1.png\"]",
         "[\"http://far.example/" + longPath + "\",\"BASE/poster1.png\"]"},
        {"a long host", "[\"http://" + longHost + "/poster1.png\"]", "[\"BASE/poster1.png\"]"},
        {"an address running to the end of the text", "http://h/" + longPath,
         "http://h/" + longPath},
        {"many bases", manyBases, manyBasesHere},
        {"query, fragment and blank end the path",
         "https://h/poster1.png?v=2#t http://h/sub/inner.png\tx",
         "BASE/poster1.png?v=2#t BASE/sub/inner.png\tx"},
        {"no path, no host, no scheme",
         "\"http://h\" http:///poster1.png httpss://h/poster1.png ftp://h/poster1.png",
         "\"http://h\" http:///poster1.png httpss://h/poster1.png ftp://h/poster1.png"},
        {"two back to back", "http://h/poster1.png\"http://h/sub/inner.png",
         "BASE/poster1.png\"BASE/sub/inner.png"},
    };
    const std::string base = m_feed->baseUrl();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write("feed/banner.json", c.feed);
        const auto reply = m_feed->answer("GET", app::DemoFeed::kServicePath);
        ASSERT_EQ(reply.status, 200);
        std::string served = c.served;
        for (std::size_t at; (at = served.find("BASE")) != std::string::npos;) {
            served.replace(at, 4, base);
        }
        EXPECT_TRUE(reply.body == served) << reply.body.substr(0, 200);
    }
}

// A client socket connected to the server, with reads that give up after 20 s (a server that
// never answers fails the test instead of hanging it); -1 when it cannot connect.
int connectTo(int port, int receiveBuffer = 0) {
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    const timeval patience{20, 0};
    ::setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &patience, sizeof patience);
    if (receiveBuffer > 0) {
        ::setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &receiveBuffer, sizeof receiveBuffer);
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Everything the server sends until it closes (or the reads give up).
std::string readToEnd(int fd) {
    std::string reply;
    char buf[4096];
    for (ssize_t n; (n = ::recv(fd, buf, sizeof buf, 0)) > 0;)
        reply.append(buf, static_cast<std::size_t>(n));
    return reply;
}

std::string fetch(int port, const std::string& request) {
    const int fd = connectTo(port);
    if (fd < 0) return {};
    ::send(fd, request.data(), request.size(), MSG_NOSIGNAL);
    std::string reply = readToEnd(fd);
    ::close(fd);
    return reply;
}

TEST_F(DemoFeedTest, ServesOverLoopback) {
    EXPECT_GT(m_feed->port(), 0);
    const std::string ok = fetch(m_feed->port(), "GET /poster1.png HTTP/1.1\r\nHost: x\r\n\r\n");
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    EXPECT_EQ(ok.rfind("HTTP/1.0 200 OK\r\n", 0), 0u) << ok;
    EXPECT_NE(ok.find("Content-Type: image/png"), std::string::npos);
    EXPECT_NE(ok.find("Content-Length: 7\r\n"), std::string::npos);
    EXPECT_EQ(ok.substr(ok.size() - 7), "PNGDATA");

    const std::string head = fetch(m_feed->port(), "HEAD /poster1.png HTTP/1.0\r\n\r\n");
    EXPECT_EQ(head.substr(head.size() - 4), "\r\n\r\n");  // headers only

    const std::string bad = fetch(m_feed->port(), "garbage\r\n\r\n");
    EXPECT_EQ(bad.rfind("HTTP/1.0 400", 0), 0u) << bad;
    // The malformed request counts too: GET, HEAD and garbage make three.
    EXPECT_EQ(m_feed->requestsServed(), 3);
}

// Past each limit the answer is its status and a line saying so; up to it, the file.
TEST(DemoFeed, RefusesWhatIsOverItsLimits) {
    const fs::path folder =
        fs::temp_directory_path() / ("demo-feed-limits-" + std::to_string(::getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    const auto write = [&](const char* name, std::size_t size) {
        std::ofstream(folder / name, std::ios::binary) << std::string(size, 'x');
    };
    write("a-feed.json", 41);  // the feed: the first JSON file by name
    write("b.json", 40);
    write("fits.png", 64);
    write("big.png", 65);
    app::DemoFeedLimits limits;
    limits.maxFileBytes = 64;
    limits.maxFeedBytes = 40;
    std::vector<std::string> log;
    const eng::LogSink previous =
        eng::setLogSink([&](std::string_view, std::string_view text) { log.emplace_back(text); });
    auto feed = app::DemoFeed::start(folder, limits);
    eng::setLogSink(previous);
    ASSERT_TRUE(feed);
    ASSERT_EQ(log.size(), 2u);  // the feed's size, then where it is served
    EXPECT_NE(log[0].find("a-feed.json is 41 bytes"), std::string::npos) << log[0];

    const struct {
        const char* target;
        int status;
        const char* body;  // a text the body holds
    } cases[] = {
        {"/fits.png", 200, "xxxx"},
        {"/big.png", 500, "big.png is 65 bytes, over the 64"},
        {"/b.json", 200, "xxxx"},
        {app::DemoFeed::kServicePath, 500, "a-feed.json is 41 bytes, over the 40"},
        {"/a-feed.json", 500, "a-feed.json is 41 bytes"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.target);
        const auto reply = feed->answer("GET", c.target);
        EXPECT_EQ(reply.status, c.status);
        EXPECT_NE(reply.body.find(c.body), std::string::npos) << reply.body;
    }

    // A request head that does not end within 8 KiB: its line too long, or its fields.
    const std::string longLine = fetch(feed->port(), "GET /" + std::string(9000, 'a'));
    EXPECT_EQ(longLine.rfind("HTTP/1.0 414", 0), 0u) << longLine.substr(0, 100);
    const std::string longHead =
        fetch(feed->port(), "GET /fits.png HTTP/1.0\r\nX: " + std::string(9000, 'a'));
    EXPECT_EQ(longHead.rfind("HTTP/1.0 431", 0), 0u) << longHead.substr(0, 100);
    feed.reset();
    fs::remove_all(folder);
}

// A client that holds its connection (trickling its request, or not reading its reply) holds
// only itself: another is answered while it holds, and the holder is cut off at its deadline.
// With no room for one more client, the newcomer is told so at once.
TEST_F(DemoFeedTest, AClientThatHoldsItsConnectionHoldsNoOtherOne) {
    // Larger than the socket buffers take between a server and a client that reads nothing.
    write("feed/large.bin", std::string(std::size_t{6} << 20, 'L'));
    enum class Holder { Trickles, DoesNotRead };
    const struct {
        const char* name;
        Holder holder;
        int maxClients;
        const char* other;  // how the other client's answer starts
    } cases[] = {
        {"trickles", Holder::Trickles, 16, "HTTP/1.0 200 OK"},
        {"does not read", Holder::DoesNotRead, 16, "HTTP/1.0 200 OK"},
        {"trickles, no room for another", Holder::Trickles, 1, "HTTP/1.0 503"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        app::DemoFeedLimits limits;
        limits.requestTime = std::chrono::seconds(2);
        limits.replyTime = std::chrono::seconds(2);
        limits.maxClients = c.maxClients;
        m_feed.reset();
        m_feed = app::DemoFeed::start(m_root / "feed", limits);
        ASSERT_TRUE(m_feed);
        const int held = connectTo(m_feed->port(), 4096);
        ASSERT_GE(held, 0);
        std::atomic<bool> otherAnswered{false};
        std::atomic<bool> endedFirst{false};  // the holder's connection ended before the other's
        std::string heldGot;
        std::thread holder([&] {
            if (c.holder == Holder::DoesNotRead) {
                const std::string request = "GET /large.bin HTTP/1.0\r\n\r\n";
                ::send(held, request.data(), request.size(), MSG_NOSIGNAL);
                while (!otherAnswered) std::this_thread::sleep_for(std::chrono::milliseconds(10));
                std::this_thread::sleep_for(limits.replyTime + std::chrono::seconds(1));
                heldGot = readToEnd(held);
                return;
            }
            // A request head that never ends, a byte at a time, until the server answers or
            // closes (20 s at most).
            const std::string slow =
                "GET /poster1.png HTTP/1.0\r\nX-Slow: " + std::string(200, 's');
            for (std::size_t i = 0; i < slow.size(); ++i) {
                pollfd p{held, POLLIN, 0};
                if (::poll(&p, 1, 100) > 0) break;
                ::send(held, slow.data() + i, 1, MSG_NOSIGNAL);
            }
            endedFirst = !otherAnswered;
            heldGot = readToEnd(held);
        });
        const std::string other = fetch(m_feed->port(), "GET /sub/inner.png HTTP/1.0\r\n\r\n");
        otherAnswered = true;
        holder.join();
        ::close(held);
        EXPECT_EQ(other.rfind(c.other, 0), 0u) << other.substr(0, 100);
        EXPECT_FALSE(endedFirst) << "the holder was let go before the other was answered";
        if (c.holder == Holder::Trickles) {
            EXPECT_EQ(heldGot.rfind("HTTP/1.0 408", 0), 0u) << heldGot.substr(0, 100);
        } else {
            // Cut off: the reply ended before the whole file was sent.
            EXPECT_LT(heldGot.size(), std::size_t{6} << 20);
        }
    }
}

TEST(DemoFeed, TheShippedFeedsPostersAllComeFromTheServer) {
    auto feed = app::DemoFeed::start(fs::path(MAKEOVER_SOURCE_ASSETS) / "demo-feed");
    ASSERT_TRUE(feed);
    const auto reply = feed->answer("GET", app::DemoFeed::kServicePath);
    ASSERT_EQ(reply.status, 200);
    int posters = 0;
    // The search also stops at turn keys such as "banner1", which the key check below skips.
    // Stepping at by one moves past the quote just matched, so the same key is not found again.
    for (std::size_t at = 0; (at = reply.body.find("\"banner", at)) != std::string::npos; ++at) {
        const auto open = reply.body.find("\"http", at + 1);
        // The key is the text between its quotes. With the opening quote of "bannerportrait" at
        // 10, the closing one is at 25, and 25 - 10 - 1 gives its 14 letters.
        const auto key = reply.body.substr(at + 1, reply.body.find('"', at + 1) - at - 1);
        if (key != "bannerlandscape" && key != "bannerportrait") continue;
        const auto close = reply.body.find('"', open + 1);
        const std::string url = reply.body.substr(open + 1, close - open - 1);
        SCOPED_TRACE(url);
        // The added slash makes the port match in full: a base ending in :876 must not accept an
        // address on :8765. The check is fatal because the next step cuts the base off by length.
        ASSERT_EQ(url.rfind(feed->baseUrl() + "/", 0), 0u);
        // What remains after the cut begins with the slash that answer() requires.
        const auto image = feed->answer("GET", url.substr(feed->baseUrl().size()));
        EXPECT_EQ(image.status, 200);
        EXPECT_EQ(image.contentType, "image/png");
        // A PNG file starts with a non-ASCII byte followed by these three letters.
        EXPECT_EQ(image.body.substr(1, 3), "PNG");
        ++posters;
    }
    // Without this count the test would pass on a feed in which the loop found no posters.
    EXPECT_EQ(posters, 10);  // two per turn, five turns
}

TEST(DemoFeed, AMissingFolderGivesNoServer) {
    EXPECT_FALSE(app::DemoFeed::start("/nonexistent/demo-feed"));
}

}  // namespace
