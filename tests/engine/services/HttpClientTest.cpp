// HttpClient against a real server on 127.0.0.1: outcomes per kind of reply, the owner rule,
// delivery through the main-thread queue only, and shutdown with requests in flight. And without
// libcurl: requests fail through their callbacks.
#include "engine/services/HttpClient.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "engine/base/Ref.hpp"
#include "engine/scene/Node.hpp"
#include "engine/services/CurlLibrary.hpp"
#include "support/LoopbackHttpServer.hpp"

namespace {

using eng::HttpClient;
using eng::HttpLimits;
using eng::HttpResponse;
using test::LoopbackHttpServer;

// The frame loop's main-thread queue, drained by the test thread.
class MainQueue {
public:
    // The returned function keeps a pointer to this queue, so the queue has to outlive the client
    // it is given to. The lock is there because the client may post from a thread other than the
    // one that calls run().
    HttpClient::Post post() {
        return [this](std::function<void()> fn) {
            std::lock_guard lock(m_mutex);
            m_fns.push_back(std::move(fn));
        };
    }
    // Runs what was posted so far and returns how many functions that was. The count is of queued
    // functions, which need not equal the callbacks that ran.
    int run() {
        std::vector<std::function<void()>> fns;
        {
            std::lock_guard lock(m_mutex);
            // The batch is taken out under the lock and run after it is released, so a callback
            // may send another request, and so post again, without a deadlock. Anything posted
            // meanwhile waits for the next run().
            fns.swap(m_fns);
        }
        for (auto& fn : fns) fn();
        return static_cast<int>(fns.size());
    }

private:
    std::mutex m_mutex;
    std::vector<std::function<void()>> m_fns;
};

std::string text(const std::vector<std::uint8_t>& body) { return {body.begin(), body.end()}; }

// Short timeouts keep a failing test from hanging. The body limit is 64 * 1024 = 65536 bytes, the
// number that the over-limit cases look for in the error text.
HttpLimits quickLimits() {
    HttpLimits limits;
    limits.connectTimeout = 2.0;
    limits.totalTimeout = 5.0;
    limits.maxBodyBytes = 64 * 1024;
    return limits;
}

class HttpClientTest : public ::testing::Test {
protected:
    // Sends one request, waits for it and runs the queue; the response the callback saw.
    std::optional<HttpResponse> fetch(const std::string& url, const std::string& tag = "t",
                                      std::weak_ptr<const void> owner = {}) {
        // Stays empty when the callback never runs, so a caller can tell silence from a failed
        // response.
        std::optional<HttpResponse> seen;
        const auto mainThread = std::this_thread::get_id();
        client.get(
            url, tag,
            [&](const HttpResponse& r) {
                EXPECT_EQ(std::this_thread::get_id(), mainThread) << "callback off the main thread";
                EXPECT_FALSE(seen.has_value()) << "callback ran twice";
                seen = r;
            },
            std::move(owner));
        // Waiting comes first so that the response is already queued when the queue runs. In the
        // other order the callback could stay queued, holding references to locals of a call that
        // has returned.
        client.waitForAll();
        queue.run();
        return seen;
    }

    LoopbackHttpServer server;
    MainQueue queue;
    // Declared last because it is built from the queue's post function and must be destroyed
    // before the queue and the server, which go in reverse order of declaration.
    HttpClient client{queue.post(), quickLimits()};
};

// One row of the table below: what the server replies and what the callback must then be told. A
// status of 0 means that no HTTP reply was received.
struct OutcomeCase {
    const char* name;
    LoopbackHttpServer::Reply reply;
    bool succeeded;
    long status;
    std::string bodyOrError;  // the body on success, a piece of the error text otherwise
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes, so it has to stay in the namespace of OutcomeCase.
void PrintTo(const OutcomeCase& c, std::ostream* os) { *os << c.name; }

class HttpOutcomeTest : public HttpClientTest, public ::testing::WithParamInterface<OutcomeCase> {};

TEST_P(HttpOutcomeTest, ReportsWhatTheServerDid) {
    const OutcomeCase& c = GetParam();
    server.route("/it", c.reply);
    server.route("/target", LoopbackHttpServer::Reply{200, "arrived", {}, 0, true});
    HttpLimits limits = quickLimits();
    // Cuts off the "stall" case, whose reply is held back for 30 seconds, after half a second. The
    // other cases, the large bodies included, have to finish within the same time.
    limits.totalTimeout = 0.5;
    client.setLimits(limits);

    // The query is not part of the registered route, so this also needs the server to match on the
    // path alone. The tag holds a space and must come back unchanged.
    const auto r = fetch(server.url("/it?q=1"), "GET test1");
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(r->succeeded, c.succeeded);
    EXPECT_EQ(r->status, c.status);
    EXPECT_EQ(r->tag, "GET test1");
    if (c.succeeded) {
        EXPECT_EQ(text(r->body), c.bodyOrError);
        EXPECT_TRUE(r->error.empty());
    } else {
        // Only a fragment is compared. Pieces such as "rotocol" and "imed out" leave off the first
        // letter, so they match whether or not the message capitalises the word.
        EXPECT_NE(r->error.find(c.bodyOrError), std::string::npos) << r->error;
    }
}

std::string big(std::size_t n) { return std::string(n, 'x'); }

// The limit is inclusive: 65536 bytes arrive whole, while 65537 announced bytes fail, as do 204800
// that the server does not announce and that must be counted as they come in. A refused redirect
// keeps the status of the redirect itself, 302 or 301, as no later reply replaces it. The names
// become part of the test names, so they must be unique and free of spaces and dashes.
INSTANTIATE_TEST_SUITE_P(
    Replies, HttpOutcomeTest,
    ::testing::Values(
        OutcomeCase{"ok", {200, "hello", {}, 0, true}, true, 200, "hello"},
        OutcomeCase{"created", {201, "made", {}, 0, true}, true, 201, "made"},
        OutcomeCase{"emptyBody", {204, "", {}, 0, true}, true, 204, ""},
        OutcomeCase{"notFound", {404, "nope", {}, 0, true}, false, 404, "404"},
        OutcomeCase{"serverError", {500, "oops", {}, 0, true}, false, 500, "500"},
        OutcomeCase{"redirectFollowed",
                    {302, "", {{"Location", "/target"}}, 0, true},
                    true,
                    200,
                    "arrived"},
        OutcomeCase{"redirectToFile",
                    {302, "", {{"Location", "file:///etc/passwd"}}, 0, true},
                    false,
                    302,
                    "rotocol"},
        OutcomeCase{"redirectToFtp",
                    {301, "", {{"Location", "ftp://127.0.0.1/x"}}, 0, true},
                    false,
                    301,
                    "rotocol"},
        OutcomeCase{"stall", {200, "late", {}, 30.0, true}, false, 0, "imed out"},
        OutcomeCase{"announcedBodyOverLimit",
                    {200, big(64 * 1024 + 1), {}, 0, true},
                    false,
                    200,
                    "larger than 65536"},
        OutcomeCase{"unannouncedBodyOverLimit",
                    {200, big(200 * 1024), {}, 0, false},
                    false,
                    200,
                    "larger than 65536"},
        OutcomeCase{"bodyAtLimit", {200, big(64 * 1024), {}, 0, false}, true, 200, big(64 * 1024)}),
    [](const auto& p) { return std::string(p.param.name); });

// No reply means no status, so the error text is all the callback has to go on.
TEST_F(HttpClientTest, RefusedConnectionFailsWithoutStatus) {
    const auto r =
        fetch("http://127.0.0.1:" + std::to_string(LoopbackHttpServer::closedPort()) + "/");
    ASSERT_TRUE(r.has_value());
    EXPECT_FALSE(r->succeeded);
    EXPECT_EQ(r->status, 0);
    EXPECT_FALSE(r->error.empty());
}

// A refused scheme still answers through the callback, and the empty body shows that nothing of
// the local file was handed over.
TEST_F(HttpClientTest, OnlyHttpAndHttpsAddressesAreFetched) {
    for (const char* url : {"file:///etc/passwd", "ftp://127.0.0.1/", "gopher://127.0.0.1/"}) {
        SCOPED_TRACE(url);
        const auto r = fetch(url);
        ASSERT_TRUE(r.has_value());
        EXPECT_FALSE(r->succeeded);
        EXPECT_TRUE(r->body.empty());
    }
}

TEST(HttpClient, LoopbackAddressesAreTheOnesOnThisMachine) {
    struct Case {
        const char* url;
        bool local;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/feed", true},
        {"http://127.1.2.3/x", true},
        {"https://localhost/x", true},
        {"http://localhost:1", true},
        {"http://[::1]:9/x", true},
        {"http://127.0.0.1", true},
        {"http://127.0.0.1.example.com/x", false},
        {"http://127.0.0.1@example.com/x", false},
        {"http://example.com/127.0.0.1", false},
        {"http://localhost.example/x", false},
        {"http://[::2]/x", false},
        {"ftp://127.0.0.1/x", false},
        {"file:///etc/passwd", false},
        {"127.0.0.1", false},
        // What follows the host must be a port and nothing else.
        {"http://[::1]evil/", false},
        {"http://[::1]:8080/feed", true},
        {"http://127.0.0.1:80abc/", false},
        {"http://localhost:99999/", false},
        {"http://localhost.:80/", false},
        {"http://user@localhost/", false},
        {"http://:pw@127.0.0.1/", false},
        {"http://127.0.0.1 .example.com/", false},
        {"HTTP://LOCALHOST/x", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(eng::HttpClient::isLoopbackAddress(c.url), c.local);
    }
}

TEST_F(HttpClientTest, ManyRequestsAllArriveBeforeWaitReturns) {
    server.route("/n", [](const std::string&) {
        return LoopbackHttpServer::Reply{200, "n", {}, 0.05, true};
    });
    // Needs no lock, since the callbacks run only inside queue.run() on this thread.
    std::vector<std::string> tags;
    for (int i = 0; i < 8; ++i)
        client.get(server.url("/n"), "tag" + std::to_string(i),
                   [&](const HttpResponse& r) { tags.push_back(r.tag); });
    client.waitForAll();
    EXPECT_EQ(client.inFlight(), 0u);
    EXPECT_TRUE(tags.empty()) << "a callback ran outside the main-thread queue";
    EXPECT_EQ(queue.run(), 8);
    // Sorted because the responses may finish in any order. With single-digit suffixes, text order
    // is also number order.
    std::sort(tags.begin(), tags.end());
    EXPECT_EQ(tags, (std::vector<std::string>{"tag0", "tag1", "tag2", "tag3", "tag4", "tag5",
                                              "tag6", "tag7"}));
}

// The owner rule: a live owner hears back; once it is gone, never, whether it went before the
// response arrived, or after the response was queued but before the queue ran.
TEST_F(HttpClientTest, OwnerDecidesWhetherTheCallbackRuns) {
    // The 0.3 second delay leaves time to drop the owner before the response comes.
    server.route("/slow", LoopbackHttpServer::Reply{200, "slow", {}, 0.3, true});
    server.route("/fast", LoopbackHttpServer::Reply{200, "fast", {}, 0, true});

    {
        SCOPED_TRACE("live owner");
        auto* owner = new eng::Ref();
        EXPECT_TRUE(fetch(server.url("/fast"), "t", owner->lifeToken()).has_value());
        owner->release();
    }
    {
        SCOPED_TRACE("owner removed while the request is in flight");
        auto* owner = new eng::Ref();
        bool called = false;
        client.get(
            server.url("/slow"), "t", [&](const HttpResponse&) { called = true; },
            owner->lifeToken());
        owner->release();
        client.waitForAll();
        queue.run();
        EXPECT_FALSE(called);
    }
    {
        SCOPED_TRACE("owner removed after the response was queued");
        auto* owner = new eng::Ref();
        bool called = false;
        client.get(
            server.url("/fast"), "t", [&](const HttpResponse&) { called = true; },
            owner->lifeToken());
        // Here the response is already queued when the owner goes, so checking the owner only at
        // posting time would not be enough: the queued function has to check again as it runs.
        client.waitForAll();
        owner->release();
        queue.run();
        EXPECT_FALSE(called);
    }
    {
        SCOPED_TRACE("a node removed from its parent while its request is in flight");
        eng::RefPtr<eng::Node> parent(eng::Node::create());
        eng::Node* node = eng::Node::create();
        parent->addChild(node);
        // Without this the autorelease pool would still hold the node, and removing it from its
        // parent would not end its life.
        eng::AutoreleasePool::current().drain();  // the parent now holds the only reference
        bool called = false;
        client.get(
            server.url("/slow"), "t", [&](const HttpResponse&) { called = true; },
            node->lifeToken());
        node->removeFromParent();
        client.waitForAll();
        queue.run();
        EXPECT_FALSE(called);
    }
    {
        SCOPED_TRACE("owner gone before sending");
        auto* owner = new eng::Ref();
        // Taken while the owner still exists. An expired token differs from the empty one that
        // fetch() passes by default: with the empty one the callback runs, so the client must tell
        // them apart although expired() is true for both.
        const auto token = owner->lifeToken();
        owner->release();
        bool called = false;
        client.get(
            server.url("/fast"), "t", [&](const HttpResponse&) { called = true; }, token);
        // Checked before any waiting: a request whose owner is already gone is not started.
        EXPECT_EQ(client.inFlight(), 0u);
        client.waitForAll();
        queue.run();
        EXPECT_FALSE(called);
    }
}

TEST_F(HttpClientTest, NothingCallsBackAfterTheClientIsGone) {
    server.route("/fast", LoopbackHttpServer::Reply{200, "fast", {}, 0, true});
    server.route("/stall", LoopbackHttpServer::Reply{200, "late", {}, 30.0, true});
    int called = 0;
    {
        HttpClient local(queue.post(), quickLimits());
        local.get(server.url("/fast"), "queued", [&](const HttpResponse&) { ++called; });
        // Puts the first response in the queue before the second request is sent, so the client
        // goes away with one response queued and one request in flight.
        local.waitForAll();
        // Still in flight when the client goes: abandoned, not waited for.
        local.get(server.url("/stall"), "abandoned", [&](const HttpResponse&) { ++called; });
    }
    // The queue outlives the client, so the function left in it still runs and must notice that
    // the client is gone without touching it.
    queue.run();
    EXPECT_EQ(called, 0);
}

// A client whose libcurl cannot be had sends nothing: each request, the first and the next,
// fails on the main thread with a reason naming the library, and nothing is left in flight.
TEST_F(HttpClientTest, WithoutLibcurlEveryRequestFailsThroughItsCallback) {
    server.route("/ok", LoopbackHttpServer::Reply{200, "ok", {}, 0, true});
    // The third argument supplies the library; returning null stands for a machine where it cannot
    // be loaded.
    HttpClient offline(queue.post(), quickLimits(),
                       []() -> const eng::CurlLibrary* { return nullptr; });
    std::vector<HttpResponse> seen;
    for (const char* tag : {"first", "second"}) {
        offline.get(server.url("/ok"), tag, [&](const HttpResponse& r) { seen.push_back(r); });
        // Must return even though no transfer was started. The failure is by then in the queue,
        // like an ordinary response.
        offline.waitForAll();
        EXPECT_EQ(offline.inFlight(), 0u);
    }
    EXPECT_TRUE(seen.empty()) << "a callback ran outside the main-thread queue";
    EXPECT_EQ(queue.run(), 2);
    ASSERT_EQ(seen.size(), 2u);
    for (const HttpResponse& r : seen) {
        SCOPED_TRACE(r.tag);
        EXPECT_FALSE(r.succeeded);
        EXPECT_EQ(r.status, 0);
        EXPECT_NE(r.error.find(eng::CurlLibrary::kName), std::string::npos) << r.error;
    }
    // The server was up and had the route, so zero hits shows that the failures came from the
    // client itself.
    EXPECT_EQ(server.hits("/ok"), 0);
}

}  // namespace
