// Bad input from the network, against real servers on 127.0.0.1: every failure of the feed or
// of the image ends the poster with a log line, leaves the title usable and touches no key or
// file it should not; every file of the JSON test suite served as the feed does the same; and
// a response that comes after the title screen has gone is dropped.
#include <gtest/gtest.h>

#include <thread>

#include <chrono>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/services/HttpClient.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/Menu.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/screens/Splash.hpp"
#include "tests/game/promo/PosterSupport.hpp"

namespace {

using namespace promo_test;
using test::GameHarness;
using Reply = test::LoopbackHttpServer::Reply;

constexpr std::size_t k100MB = 100u << 20;

// The keys and files a pass without a poster may leave: the feed file, and the turn's link
// once the feed has been read.
void expectNothingButTheLink(const GameHarness& game, bool linkStored) {
    EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), 1);
    EXPECT_EQ(game.store().contains("webPosterGameLink1"), linkStored);
    for (int turn = 1; turn <= 5; ++turn) {
        const std::string n = std::to_string(turn);
        EXPECT_FALSE(game.store().contains("isWebPosterLoadedInCache" + n));
        if (turn > 1) {
            EXPECT_FALSE(game.store().contains("webPosterGameLink" + n));
        }
        EXPECT_FALSE(std::filesystem::exists(writable(game, "webPoster" + n + ".png")));
    }
}

TEST(PosterFailure, EachEndsThePosterAndLeavesTheTitleUsable) {
    struct Case {
        const char* name;
        std::function<void(FeedServer&, test::GameOptions&)> setUp;
        const char* log;          // the line that says what happened
        bool linkStored;          // the feed was read before the failure
        double totalTimeout = 0;  // seconds a request may take, when not the default
    };
    const auto feedReply = [](Reply r) {
        return [r](FeedServer& f, test::GameOptions&) { f.server.route(FeedServer::kFeedPath, r); };
    };
    const auto imageReply = [](Reply r) {
        return
            [r](FeedServer& f, test::GameOptions&) { f.server.route(FeedServer::imagePath(1), r); };
    };
    const auto redirectTo = [](std::string target) {
        return [target](FeedServer& f, test::GameOptions&) {
            f.server.route(FeedServer::imagePath(1), Reply{302, "", {{"Location", target}}});
        };
    };
    const std::string png = pngOf(700, 960, 0xff102031u);
    const Case cases[] = {
        {"feed 404", feedReply({404, "not here", {}}), "Response failed", false},
        {"feed 500", feedReply({500, "oops", {}}), "Response code: 500", false},
        {"connection refused",
         [](FeedServer&, test::GameOptions& o) {
             o.feedUrl =
                 "http://127.0.0.1:" + std::to_string(test::LoopbackHttpServer::closedPort()) +
                 "/feed";
         },
         "Response failed", false},
        {"a server that stalls",
         [](FeedServer& f, test::GameOptions&) {
             f.server.route(FeedServer::kFeedPath, Reply{200, f.feed, {}, 5.0});
         },
         "Response failed", false, 0.3},
        {"a body cut mid-way",
         [](FeedServer& f, test::GameOptions&) {
             f.server.route(
                 FeedServer::kFeedPath,
                 Reply{200, f.feed.substr(0, 40), {{"Content-Length", "4000"}}, 0, false});
         },
         "Response failed", false},
        {"a 100 MB feed, announced",
         [](FeedServer& f, test::GameOptions&) {
             f.server.route(FeedServer::kFeedPath, [](const std::string&) {
                 return Reply{200, std::string(k100MB, ' '), {}};
             });
         },
         "larger than", false},
        {"a 100 MB feed, unannounced",
         [](FeedServer& f, test::GameOptions&) {
             f.server.route(FeedServer::kFeedPath, [](const std::string&) {
                 return Reply{200, std::string(k100MB, '['), {}, 0, false};
             });
         },
         "larger than", false},
        {"malformed JSON", feedReply({200, R"({"banner1":[{"bannerportrait":)", {}}), "not JSON",
         false},
        {"no member for the turn", feedReply({200, R"({"banner2":[]})", {}}), "no \"banner1\"",
         false},
        {"a number where a string belongs",
         feedReply({200, R"({"banner1":[{"bannerportrait":12,"ituneslink":"https://x"}]})", {}}),
         "not a string", false},
        {"an object where an array belongs",
         feedReply(
             {200, R"({"banner1":{"bannerportrait":"http://127.0.0.1/x","ituneslink":"l"}})", {}}),
         "not an array", false},
        {"nesting 100,000 deep",
         feedReply({200,
                    R"({"banner1":[)" + std::string(100000, '[') + std::string(100000, ']') + "]}",
                    {}}),
         "not an object", false},
        {"image 404", imageReply({404, "gone", {}}), "Response code: 404", true},
        {"a corrupt PNG", imageReply({200, png.substr(0, 30) + std::string(500, 'x'), {}}),
         "not a usable PNG", true},
        {"a 200 with an HTML body",
         imageReply({200, "<html><body>Sign in</body></html>", {{"Content-Type", "text/html"}}}),
         "not a usable PNG", true},
        {"an image too large", imageReply({200, pngOf(3000, 16, 0xffffffffu), {}}),
         "not a usable PNG", true},
        {"a redirect to a file", redirectTo("file:///etc/passwd"), "Response failed", true},
        {"a redirect to another scheme", redirectTo("ftp://127.0.0.1/poster.png"),
         "Response failed", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedServer feed;
        test::GameOptions options = feed.options();
        c.setUp(feed, options);
        GameHarness game(options);
        if (c.totalTimeout > 0) {
            eng::HttpLimits limits;
            limits.totalTimeout = c.totalTimeout;
            eng::Stage::instance().http().setLimits(limits);
        }
        game.launch();
        game.frames(6);
        EXPECT_EQ(game.node("poster"), nullptr);
        EXPECT_EQ(AlertIndex, 0);
        EXPECT_TRUE(game.logged(c.log));
        EXPECT_EQ(isWebPosterLoaded, 3);
        expectNothingButTheLink(game, c.linkStored);
        auto* title = game.screenAs<game::Splash>();
        ASSERT_NE(title, nullptr);
        EXPECT_FALSE(title->overlayHolds());
        game.wait(8.5);  // the bar full and PlayEnable: the title unlocks as without a poster
        EXPECT_TRUE(title->menu->isEnabled());
        game.tap("playButton");
        game.wait(1.2);
        EXPECT_EQ(game.screen(), "LevelSelect");
    }
}

// Every parser test of JSONTestSuite (accepted, refused and undecided inputs alike) served as
// the feed, one launch each: none holds a poster, so each ends the overlay cleanly.
TEST(PosterFailure, EveryFileOfTheJsonTestSuiteAsTheFeed) {
    const char* shared = std::getenv("MAKEOVER_SHARED");
    ASSERT_NE(shared, nullptr);
    const std::filesystem::path folder =
        std::filesystem::path(shared) / "corpora" / "json" / "test_parsing";
    // The corpus is read from the shared folder beside the checkout, never copied.
    if (!std::filesystem::is_directory(folder)) GTEST_SKIP() << "no JSON corpus at " << folder;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    ASSERT_GT(files.size(), 300u);
    FeedServer feed;
    for (const auto& file : files) {
        SCOPED_TRACE(file.filename().string());
        const std::optional<std::string> body = readFile(file);
        ASSERT_TRUE(body);
        feed.server.route(FeedServer::kFeedPath, Reply{200, *body, {}});
        GameHarness game(feed.options());
        game.launch();
        game.frames(3);
        EXPECT_EQ(game.node("poster"), nullptr);
        EXPECT_EQ(AlertIndex, 0);
        EXPECT_EQ(RingIndex, 0);  // set to 20 and taken by the title's poll
        EXPECT_TRUE(game.logged("no poster: "));
        EXPECT_EQ(readFile(writable(game, "bannerFile.json")), body);
        expectNothingButTheLink(game, false);
        auto* title = game.screenAs<game::Splash>();
        ASSERT_NE(title, nullptr);
        EXPECT_FALSE(title->overlayHolds());
    }
}

// The title leaves (here the navigator is asked directly: while the poster waits the title is
// held) before an answer comes; the answers that come afterwards are dropped, whatever they
// say, without touching keys or files.
TEST(PosterFailure, AResponseAfterTheTitleHasGoneIsDropped) {
    for (const bool holdTheFeed : {true, false}) {
        SCOPED_TRACE(holdTheFeed ? "the feed" : "the image");
        Gate gate;
        FeedServer feed;
        const std::string path = holdTheFeed ? FeedServer::kFeedPath : FeedServer::imagePath(1);
        const Reply reply =
            holdTheFeed ? Reply{200, feed.feed, {}} : Reply{200, pngOf(700, 960, 0xff102031u), {}};
        feed.server.route(path, gate.hold(reply));
        GameHarness game(feed.options());
        respondAsTheyCome();
        game.launch();
        game.wait(0.2);
        // Responses come as they come here, so wait (in real time, on a loaded machine too)
        // until the held request has reached the server: the feed's, or the image's once the
        // feed was read.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (feed.server.hits(path) == 0 && std::chrono::steady_clock::now() < deadline) {
            game.frames(1);
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        ASSERT_EQ(feed.server.hits(path), 1);
        ASSERT_NE(game.node("poster"), nullptr);
        game::ScreenManager::onLevelSelect();
        game.wait(1.0);
        ASSERT_EQ(game.screen(), "LevelSelect");
        EXPECT_EQ(game.node("poster"), nullptr);
        EXPECT_TRUE(game.logged("the title screen went before the poster came"));
        EXPECT_EQ(AlertIndex, 0);
        gate.open();
        eng::Stage::instance().http().waitForAll();
        game.frames(3);
        EXPECT_EQ(feed.server.hits(path), 1);
        EXPECT_EQ(std::filesystem::exists(writable(game, "bannerFile.json")), !holdTheFeed);
        expectNothingButTheLink(game, !holdTheFeed);
        EXPECT_EQ(isWebPosterLoaded, 3);
        EXPECT_EQ(RingIndex, 0);
        EXPECT_EQ(game.screen(), "LevelSelect");
    }
}

}  // namespace
