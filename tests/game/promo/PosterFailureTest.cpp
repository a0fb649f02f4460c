// Bad input from the network, against real servers on 127.0.0.1: every failure of the feed or
// of the image, a response that comes after the title screen has gone among them, ends the
// poster with its log lines, leaves the title usable and touches no key or file it should not;
// images of odd sizes and store links show a poster that touches only its own turn; every file
// of the JSON test suite served as the feed ends the poster too.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "engine/host/DesktopHost.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/Menu.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/promo/BannerFeed.hpp"
#include "game/screens/Splash.hpp"
#include "tests/game/promo/PosterSupport.hpp"

namespace {

using namespace promo_test;
using test::GameHarness;
using Reply = test::LoopbackHttpServer::Reply;

// A megabyte past the body limit.
constexpr std::size_t kOverLimit = eng::HttpLimits{}.maxBodyBytes + (1u << 20);

// What a returning player has before the launch: turn 2 was shown, closed and cached, and an
// older feed file is there. A failure may change none of it.
constexpr const char* kOldFeed = R"({"banner2":[{"bannerportrait":"http://127.0.0.1/old.png"}]})";
constexpr const char* kOldLink2 = "https://play.example/store/apps/details?id=old2";
// What the files were drawn for: the screen of these runs (768 x 1024, scaleMin 1).
const std::string kDrawnHere = game::posterDrawnFor(false, 1.f);

void seedEarlierVisit(GameHarness& game, const std::string& oldPoster) {
    game.store().setBool("isFirstTime", true);
    game.store().setBool("isSound", true);
    game.store().setInt("getPosterTurnIndex", 1);
    game.store().setString("webPosterGameLink2", kOldLink2);
    game.store().setBool("isWebPosterLoadedInCache2", true);
    game.store().setString("webPosterDrawnFor2", kDrawnHere);
    std::filesystem::create_directories(writable(game, ""));
    std::ofstream(writable(game, "bannerFile.json"), std::ios::binary) << kOldFeed;
    std::ofstream(writable(game, "webPoster2.png"), std::ios::binary) << oldPoster;
}

// How far a pass got, which decides what it may have written: nothing; the feed file (the feed
// came but does not offer turn 1); the feed file and turn 1's link (the feed was read, the image
// failed); all of turn 1 (its poster showed and was closed: its link, flag, record and file, and
// the turn moved on).
enum class Reached { Nothing, FeedStored, FeedRead, Closed };

void expectOnlyWhatWasReached(const GameHarness& game, Reached reached,
                              const std::optional<std::string>& servedFeed,
                              const std::string& oldPoster, const std::string& link1) {
    const bool closed = reached == Reached::Closed;
    EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), closed ? 2 : 1);
    EXPECT_EQ(game.store().getString("webPosterGameLink2"), kOldLink2);
    EXPECT_TRUE(game.store().getBool("isWebPosterLoadedInCache2"));
    EXPECT_EQ(game.store().getString("webPosterDrawnFor2"), kDrawnHere);
    EXPECT_EQ(readFile(writable(game, "webPoster2.png")), oldPoster);
    const bool read = reached == Reached::FeedRead || closed;
    EXPECT_EQ(game.store().contains("webPosterGameLink1"), read);
    if (read) {
        EXPECT_EQ(game.store().getString("webPosterGameLink1"), link1);
    }
    EXPECT_EQ(game.store().contains("isWebPosterLoadedInCache1"), closed);
    if (closed) {
        EXPECT_TRUE(game.store().getBool("isWebPosterLoadedInCache1"));
        EXPECT_EQ(game.store().getString("webPosterDrawnFor1"), kDrawnHere);
    }
    EXPECT_EQ(game.store().contains("webPosterDrawnFor1"), closed);
    EXPECT_EQ(std::filesystem::exists(writable(game, "webPoster1.png")), closed);
    const std::optional<std::string> feedFile = readFile(writable(game, "bannerFile.json"));
    if (reached == Reached::Nothing) {
        EXPECT_EQ(feedFile, kOldFeed);
    } else {
        EXPECT_EQ(feedFile, servedFeed);
    }
    for (int turn = 3; turn <= 5; ++turn) {
        const std::string n = std::to_string(turn);
        EXPECT_FALSE(game.store().contains("isWebPosterLoadedInCache" + n));
        EXPECT_FALSE(game.store().contains("webPosterDrawnFor" + n));
        EXPECT_FALSE(std::filesystem::exists(writable(game, "webPoster" + n + ".png")));
        EXPECT_FALSE(game.store().contains("webPosterGameLink" + n));
    }
    // Only the files named above: no temporary left from a write that did not happen.
    for (const auto& entry : std::filesystem::directory_iterator(writable(game, ""))) {
        const std::string name = entry.path().filename().string();
        EXPECT_TRUE(name == "bannerFile.json" || name == "webPoster2.png" ||
                    (closed && name == "webPoster1.png"))
            << name;
    }
}

// Every way the feed or the poster image can fail, against a server on 127.0.0.1 that
// misbehaves on purpose. Each case: no poster, the lines that say what happened, the title
// unlocked as without a poster, and no key or file changed beyond what the pass had reached.
// The network's faults hit the feed and the image alike, so each is a row for both; the
// faults of content are rows of their own. So are the contents a real feed serves that the demo
// feed never has (images of odd sizes, a store link): the poster shows, its close button in
// view, its tap opens the link, its close moves the turn on, and only turn 1 is written.
TEST(PosterFailure, TheFaultMatrix) {
    enum class Target { Feed, Image };
    struct Fault {
        std::string name;
        Target target;
        // Sets the fault up on the server (`path` is the target's) or in the options.
        std::function<void(FeedServer&, test::GameOptions&, const std::string& path)> setUp;
        std::vector<std::string> logs = {};  // parts of the RingAlert lines it must leave
        Reached reached = Reached::Nothing;
        double totalTimeout = 0;   // seconds a request may take, when not the default
        bool titleLeaves = false;  // the title goes while the request is held back
        // What the earlier visits left beyond the usual (seedEarlierVisit), when anything.
        std::function<void(GameHarness&)> seed = {};
        std::string link1 = FeedServer::link(1);  // turn 1's link once the feed was read
    };
    const auto reply = [](Reply r) {
        return [r](FeedServer& f, test::GameOptions&, const std::string& path) {
            f.server.route(path, r);
        };
    };
    // The target's good body: the feed, or turn 1's image.
    const std::string png = pngOf(700, 960, 0xff102031u);
    const auto body = [png](const FeedServer& f, const std::string& path) {
        return path == FeedServer::kFeedPath ? f.feed : png;
    };
    const std::string refusedUrl =
        "http://127.0.0.1:" + std::to_string(test::LoopbackHttpServer::closedPort());

    struct Network {
        std::string name;
        std::function<void(FeedServer&, test::GameOptions&, const std::string& path)> setUp;
        std::vector<std::string> logs;
        double totalTimeout = 0;
        bool titleLeaves = false;
    };
    const Network network[] = {
        {"404", reply({404, "not here", {}}), {"Response code: 404", "Response failed"}},
        {"500", reply({500, "oops", {}}), {"Response code: 500", "Response failed"}},
        {"connection refused",
         [refusedUrl](FeedServer& f, test::GameOptions& o, const std::string& path) {
             if (path == FeedServer::kFeedPath) {
                 o.feedUrl = refusedUrl + path;
             } else {
                 std::string feed = f.feed;
                 const std::string image = f.server.url(path);
                 feed.replace(feed.find(image), image.size(), refusedUrl + path);
                 f.setFeed(feed);
             }
         },
         {"Response code: 0", "Response failed", "Couldn't connect to server"}},
        {"reset mid-body",
         [body](FeedServer& f, test::GameOptions&, const std::string& path) {
             Reply r{200, body(f, path), {}};
             r.resetAfter = 40;
             f.server.route(path, r);
         },
         {"Response code: 200", "Response failed", "Error buffer: "}},
        {"a body cut short of its length",
         [body](FeedServer& f, test::GameOptions&, const std::string& path) {
             f.server.route(
                 path,
                 Reply{200, body(f, path).substr(0, 40), {{"Content-Length", "4000"}}, 0, false});
         },
         {"Response failed", "Error buffer: "}},
        {"a stall longer than the time-out",
         [body](FeedServer& f, test::GameOptions&, const std::string& path) {
             f.server.route(path, Reply{200, body(f, path), {}, 5.0});
         },
         {"Response code: 0", "Response failed", "Error buffer: "},
         0.3},
        {"a body over the limit without a length",
         [](FeedServer& f, test::GameOptions&, const std::string& path) {
             f.server.route(path, [](const std::string&) {
                 return Reply{200, std::string(kOverLimit, '['), {}, 0, false};
             });
         },
         {"Response failed", "larger than"}},
        {"a body over the limit, announced",
         [](FeedServer& f, test::GameOptions&, const std::string& path) {
             f.server.route(path, [](const std::string&) {
                 return Reply{200, std::string(kOverLimit, ' '), {}};
             });
         },
         {"Response failed", "larger than"}},
        {"a redirect loop",
         [](FeedServer& f, test::GameOptions&, const std::string& path) {
             f.server.route(path, Reply{302, "", {{"Location", f.server.url(path)}}});
         },
         {"Response code: 302", "Response failed", "Error buffer: Maximum"}},
        {"a redirect to a file address",
         reply({302, "", {{"Location", "file:///etc/passwd"}}}),
         {"Response code: 302", "Response failed", "Error buffer: "}},
        {"a redirect to another scheme",
         reply({302, "", {{"Location", "ftp://127.0.0.1/x"}}}),
         {"Response code: 302", "Response failed", "Error buffer: "}},
        {"a response after the title was left",
         [](FeedServer&, test::GameOptions&, const std::string&) {},
         {"the title screen went before the poster came: dropped"},
         0,
         true},
    };
    std::vector<Fault> faults;
    for (const Network& n : network) {
        faults.push_back({n.name + ", feed", Target::Feed, n.setUp, n.logs, Reached::Nothing,
                          n.totalTimeout, n.titleLeaves});
        faults.push_back({n.name + ", image", Target::Image, n.setUp, n.logs, Reached::FeedRead,
                          n.totalTimeout, n.titleLeaves});
    }
    const auto feedBody = [](std::string text) {
        return [text](FeedServer& f, test::GameOptions&, const std::string&) { f.setFeed(text); };
    };
    const Fault content[] = {
        {"a 200 with an HTML body, feed",
         Target::Feed,
         feedBody("<html><body>Sign in</body></html>"),
         {"no poster: the feed is not JSON"},
         Reached::FeedStored},
        {"a 200 with an HTML body, image",
         Target::Image,
         reply({200, "<html><body>Sign in</body></html>", {{"Content-Type", "text/html"}}}),
         {"not a usable PNG or JPEG"},
         Reached::FeedRead},
        {"malformed JSON",
         Target::Feed,
         feedBody(R"({"banner1":[{"bannerportrait":)"),
         {"not JSON"},
         Reached::FeedStored},
        {"no member for the turn",
         Target::Feed,
         feedBody(R"({"banner2":[]})"),
         {"no \"banner1\""},
         Reached::FeedStored},
        {"a number where a string belongs",
         Target::Feed,
         feedBody(R"({"banner1":[{"bannerportrait":12,"ituneslink":"https://x"}]})"),
         {"not a string"},
         Reached::FeedStored},
        {"an object where an array belongs",
         Target::Feed,
         feedBody(R"({"banner1":{"bannerportrait":"http://127.0.0.1/x","ituneslink":"l"}})"),
         {"not an array"},
         Reached::FeedStored},
        {"nesting 100,000 deep",
         Target::Feed,
         feedBody(R"({"banner1":[)" + std::string(100000, '[') + std::string(100000, ']') + "]}"),
         {"not an object"},
         Reached::FeedStored},
        {"an image address that is a file",
         Target::Feed,
         feedBody(R"({"banner1":[{"bannerportrait":"file:///etc/passwd","ituneslink":"l"}]})"),
         {"not an http(s) address"},
         Reached::FeedStored},
        {"a corrupt PNG",
         Target::Image,
         reply({200, png.substr(0, 30) + std::string(500, 'x'), {}}),
         {"not a usable PNG"},
         Reached::FeedRead},
        {"an image too large",
         Target::Image,
         reply({200, pngOf(3000, 16, 0xffffffffu), {}}),
         {"not a usable PNG"},
         Reached::FeedRead},
        {.name = "a changed link whose image fails",
         .target = Target::Image,
         .setUp = reply({404, "not here", {}}),
         .logs = {"Response code: 404"},
         .reached = Reached::FeedRead,
         // Turn 1 was shown and closed before, for another game: its picture must not be
         // left for the new link.
         .seed =
             [png](GameHarness& game) {
                 game.store().setString("webPosterGameLink1", "https://play.example/old1");
                 game.store().setBool("isWebPosterLoadedInCache1", true);
                 game.store().setString("webPosterDrawnFor1", kDrawnHere);
                 std::ofstream(writable(game, "webPoster1.png"), std::ios::binary) << png;
             }},
        {.name = "a small image",
         .target = Target::Image,
         .setUp = reply({200, pngOf(35, 48, 0xff102031u), {}}),
         .reached = Reached::Closed},
        {.name = "the largest image allowed",
         .target = Target::Image,
         .setUp = reply({200, pngOf(2048, 2048, 0xff102031u), {}}),
         .reached = Reached::Closed},
        {.name = "an image too wide for the poster",
         .target = Target::Image,
         .setUp = reply({200, pngOf(2048, 100, 0xff102031u), {}}),
         .reached = Reached::Closed},
        {.name = "an image too tall for the poster",
         .target = Target::Image,
         .setUp = reply({200, pngOf(90, 2048, 0xff102031u), {}}),
         .reached = Reached::Closed},
        {.name = "a store link",
         .target = Target::Feed,
         .setUp =
             [](FeedServer& f, test::GameOptions&, const std::string&) {
                 f.setFeed(feedJson(
                     {{f.server.url(FeedServer::imagePath(1)), "", "market://details?id=game1"}}));
             },
         .logs = {"Request to: market://details?id=game1"},
         .reached = Reached::Closed,
         .link1 = "market://details?id=game1"},
    };
    faults.insert(faults.end(), std::begin(content), std::end(content));

    const std::string oldPoster = pngOf(350, 480, 0xff204060u);
    for (const Fault& f : faults) {
        SCOPED_TRACE(f.name);
        FeedServer feed;
        const std::string path =
            f.target == Target::Feed ? FeedServer::kFeedPath : FeedServer::imagePath(1);
        test::GameOptions options = feed.options();
        f.setUp(feed, options, path);
        std::optional<Gate> gate;
        if (f.titleLeaves) {
            gate.emplace();
            feed.server.route(path, gate->hold(Reply{200, body(feed, path), {}}));
        }
        GameHarness game(options);
        seedEarlierVisit(game, oldPoster);
        if (f.seed) f.seed(game);
        if (f.totalTimeout > 0) {
            eng::HttpLimits limits;
            limits.totalTimeout = f.totalTimeout;
            eng::Stage::instance().http().setLimits(limits);
        }
        if (f.titleLeaves) {
            respondAsTheyCome();
            game.launch();
            game.wait(0.2);
            // Responses come as they come here, so wait (in real time, on a loaded machine too)
            // until the held request has reached the server: the feed's, or the image's once
            // the feed was read.
            const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
            while (feed.server.hits(path) == 0 && std::chrono::steady_clock::now() < deadline) {
                game.frames(1);
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            ASSERT_EQ(feed.server.hits(path), 1);
            ASSERT_NE(game.node("poster"), nullptr);
            // (The navigator takes one change at a time: the launch's fade ends first.)
            while (eng::Stage::instance().isChangingScene()) game.frames(1);
            game::ScreenManager::onLevelSelect();
            game.wait(1.0);
            ASSERT_EQ(game.screen(), "LevelSelect");
            gate->open();
            eng::Stage::instance().http().waitForAll();
            game.frames(3);
            EXPECT_EQ(feed.server.hits(path), 1);
        } else if (f.reached == Reached::Closed) {
            game.launch();
            ASSERT_TRUE(untilPosterShows(game));
            game.wait(1.0);
            const eng::Rect view(0, 0, 768, 1024);
            const eng::Rect close = game.node("closeButton")->worldBoundingBox();
            EXPECT_TRUE(view.contains(close.origin) && view.contains({close.maxX(), close.maxY()}));
            game.tapScene({384, 512});  // the poster's middle, whatever its shape
            EXPECT_EQ(game.hostCalls("showMoreApps"), 1);
            if (!game.host().calls().empty()) {
                EXPECT_EQ(game.host().calls().back().args, std::vector<std::string>{f.link1});
            }
            game.tap("closeButton");
            game.wait(1.1);
        } else {
            game.launch();
            game.frames(6);
        }
        EXPECT_EQ(game.node("poster"), nullptr);
        EXPECT_EQ(AlertIndex, 0);
        EXPECT_EQ(isWebPosterLoaded, 3);
        const std::vector<std::string> lines = game.logLines("RingAlert");
        std::string said;
        for (const std::string& line : lines) said += line + " | ";
        RecordProperty(f.name, said);
        for (const std::string& part : f.logs) {
            EXPECT_TRUE(std::any_of(
                lines.begin(), lines.end(),
                [&](const std::string& l) { return l.find(part) != std::string::npos; }))
                << "no line with \"" << part << "\" in: " << said;
        }
        expectOnlyWhatWasReached(game, f.reached, feed.feed, oldPoster, f.link1);
        if (f.titleLeaves) {
            EXPECT_EQ(RingIndex, 0);
            EXPECT_EQ(game.screen(), "LevelSelect");
            continue;
        }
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

// No turn's link, flag or cache file, and the turn still 1 (a fresh launch that found no poster).
void expectNoPosterKeys(const GameHarness& game) {
    EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), 1);
    for (int turn = 1; turn <= 5; ++turn) {
        const std::string n = std::to_string(turn);
        EXPECT_FALSE(game.store().contains("isWebPosterLoadedInCache" + n));
        EXPECT_FALSE(game.store().contains("webPosterGameLink" + n));
        EXPECT_FALSE(std::filesystem::exists(writable(game, "webPoster" + n + ".png")));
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
        expectNoPosterKeys(game);
        auto* title = game.screenAs<game::Splash>();
        ASSERT_NE(title, nullptr);
        EXPECT_FALSE(title->overlayHolds());
    }
}

}  // namespace
