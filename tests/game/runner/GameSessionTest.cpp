// A headless game session: what it records for checks and dumps, the data folder shared by
// two launches, and HTTP kept on this machine with the feed address replaced.
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "apps/DemoFeed.hpp"
#include "apps/GameSession.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/services/SqliteStore.hpp"
#include "game/app/AdmobHelper.hpp"

namespace {
namespace fs = std::filesystem;

// The tests create game sessions inside the test process and check what a session records, what it
// keeps on disk and which addresses it lets the game fetch. This function gives the common
// configuration with a fixed seed, to which a test adds a data folder, a feed address or a window;
// with no data folder the session makes a temporary one. A session is ended, by leaving a scope or
// by reset, before its folder is checked or removed. Some tests reach the running game through
// eng::Stage::instance() once a session exists.
app::SessionConfig headless(const fs::path& data = {}) {
    app::SessionConfig c;
    c.dataDir = data;
    c.assetsDir = MAKEOVER_SOURCE_ASSETS;
    c.seed = 1;
    return c;
}

// A failure is recorded here with its reason but does not stop the test, and null is returned, so
// callers still assert on the result before using it.
std::unique_ptr<app::GameSession> make(const app::SessionConfig& c) {
    std::string error;
    auto s = app::GameSession::create(c, error);
    EXPECT_TRUE(s) << error;
    return s;
}

TEST(GameSession, RecordsWhatTheGameDid) {
    // Declared outside the scope so that the path is still known after the session has been
    // destroyed.
    fs::path data;
    {
        auto session = make(headless());
        ASSERT_TRUE(session);
        data = session->dataDir();
        EXPECT_TRUE(fs::is_directory(data));  // a fresh temporary folder of its own
        ASSERT_TRUE(session->launch());
        session->runSeconds(1);
        const app::RunRecords r = session->records();
        EXPECT_TRUE(std::any_of(r.host.begin(), r.host.end(),
                                [](const auto& h) { return h.method == "hideAd"; }));
        EXPECT_TRUE(std::any_of(r.audio.begin(), r.audio.end(), [](const auto& a) {
            return a.call == "playBackgroundMusic" && a.file == "salon_game_bg3.mp3" && a.loop;
        }));
        EXPECT_EQ(r.music, "playing");
        EXPECT_TRUE(std::any_of(r.log.begin(), r.log.end(),
                                [](const auto& l) { return l.text == "Portrait"; }));
        const auto var = [&](const char* name) {
            // The name must be among the recorded variables, since the result of the search is
            // dereferenced directly.
            return *std::find_if(r.variables.begin(), r.variables.end(),
                                 [&](const auto& v) { return v.name == name; });
        };
        // Values are recorded as text whatever their type; isString tells a number from a string.
        EXPECT_EQ(var("deviceOrientation").value, "2");
        EXPECT_FALSE(var("deviceOrientation").isString);
        EXPECT_TRUE(var("webPosterURL").isString);
        // The key-value store's own files are not the game's files.
        EXPECT_TRUE(r.files.empty());
        EXPECT_TRUE(session->store().getBool("isFirstTime"));
    }
    EXPECT_FALSE(fs::exists(data));  // removed with the session
}

TEST(GameSession, TwoLaunchesOnOneDataFolderShareTheirKeys) {
    const fs::path data =
        fs::temp_directory_path() / ("session-shared-" + std::to_string(::getpid()));
    fs::remove_all(data);
    {
        auto first = make(headless(data));
        ASSERT_TRUE(first && first->launch());
        // The scope ends the first session before the second opens the same folder, so the value
        // has to come from disk.
        first->store().setInt("getPosterTurnIndex", 4);
    }
    {
        auto second = make(headless(data));
        ASSERT_TRUE(second && second->launch());
        EXPECT_EQ(second->store().getInt("getPosterTurnIndex"), 4);  // not reset by launch
    }
    EXPECT_TRUE(fs::exists(data));  // a folder it was given stays
    fs::remove_all(data);
}

TEST(GameSession, TheFeedAddressIsReplacedAndOtherHostsAreRefused) {
    const fs::path folder =
        fs::temp_directory_path() / ("session-feed-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // The temporary stream closes at the end of the statement, so the file is complete before the
    // feed is started.
    std::ofstream(folder / "banner.json") << R"({"banner1":[]})";
    auto feed = app::DemoFeed::start(folder);
    ASSERT_TRUE(feed);
    app::SessionConfig c = headless();
    c.feedUrl = feed->feedUrl();
    c.online = true;
    auto session = make(c);
    ASSERT_TRUE(session);

    std::vector<eng::HttpResponse> got;
    eng::HttpClient& http = eng::Stage::instance().http();
    // The game's own address is requested here; the session sends it to the demo feed because
    // feedUrl is set.
    http.get(game::bannerFeedUrl, "feed", [&](const eng::HttpResponse& r) { got.push_back(r); });
    // Names under .invalid never resolve, so this request could fail for that reason alone. The
    // check for the word refused below tells the session's refusal from a failed lookup.
    http.get("http://example.invalid/poster.png", "far",
             [&](const eng::HttpResponse& r) { got.push_back(r); });
    // The callbacks run while frames are run, and both replies must have come within these two.
    session->runFrames(2);
    ASSERT_EQ(got.size(), 2u);
    // The replies are told apart by their tags, so the order in which they arrive does not matter.
    const auto& feedReply = got[0].tag == "feed" ? got[0] : got[1];
    const auto& farReply = got[0].tag == "far" ? got[0] : got[1];
    EXPECT_TRUE(feedReply.succeeded) << feedReply.error;
    EXPECT_EQ(std::string(feedReply.body.begin(), feedReply.body.end()), R"({"banner1":[]})");
    EXPECT_FALSE(farReply.succeeded);
    EXPECT_NE(farReply.error.find("refused"), std::string::npos) << farReply.error;
    // One request only: the refused one did not reach the demo feed.
    EXPECT_EQ(feed->requestsServed(), 1);
    session.reset();
    fs::remove_all(folder);
}

// In the window nothing waits for the network: the feed's and the poster's responses are
// handed over as they come, so the demo feed's poster shows (SDL's dummy video driver).
TEST(GameSession, TheWindowGetsItsHttpResponses) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    auto feed = app::DemoFeed::start(fs::path(MAKEOVER_SOURCE_ASSETS) / "demo-feed");
    ASSERT_TRUE(feed);
    app::SessionConfig c = headless();
    c.window = true;
    c.online = true;
    c.feedUrl = feed->feedUrl();
    std::string error;
    // Called directly and not through make, which would record a failure: a machine where the
    // dummy driver gives no window skips this test.
    auto session = app::GameSession::create(c, error);
    if (!session) GTEST_SKIP() << "no window on SDL's dummy driver: " << error;
    ASSERT_TRUE(session->launch());
    eng::Node* poster = nullptr;
    // The replies come in real time, so frames are run with a pause of 5 ms each until the poster
    // shows. After 600 rounds, at least 3 seconds of pauses, the loop gives up and the checks
    // below fail.
    for (int i = 0; i < 600 && !(poster && poster->isVisible()); ++i) {
        session->runFrames(1);
        ::usleep(5000);
        // Scene and poster are looked up anew after each frame, because the current scene can
        // change and a node kept from an earlier one might be gone.
        eng::Scene* scene = eng::Stage::instance().currentScene();
        poster = scene ? eng::findNode(scene, "poster") : nullptr;
    }
    ASSERT_NE(poster, nullptr);
    EXPECT_TRUE(poster->isVisible());
    EXPECT_EQ(feed->requestsServed(), 2);  // the feed and turn 1's image
}

// A data folder whose store can be read but not written: headless stops (status 3 in main)
// naming the folder; the window plays on with the player's values and says so once.
TEST(GameSession, AnUnwritableDataFolderStopsHeadlessAndTheWindowPlaysOn) {
    const fs::path data =
        fs::temp_directory_path() / ("session-unwritable-" + std::to_string(::getpid()));
    fs::remove_all(data);
    fs::create_directories(data);
    eng::SqliteStore::open((data / "store.db").string())->setBool("isSound", false);
    // A folder under the name of SQLite's write-ahead log hinders writing, while store.db keeps
    // the value set above.
    fs::create_directory(data / "store.db-wal");

    std::string error;
    // No session may come back here, and the error must name the folder. The obstacle stays in
    // place for the window's turn.
    EXPECT_FALSE(app::GameSession::create(headless(data), error));
    EXPECT_NE(error.find("cannot use the data folder " + data.string()), std::string::npos)
        << error;

    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    app::SessionConfig window = headless(data);
    window.window = true;
    // Emptied so that the text examined below can come only from the second attempt.
    error.clear();
    auto session = app::GameSession::create(window, error);
    ::unsetenv("SDL_VIDEODRIVER");
    // Only an error that mentions the window skips the test; any other reason for a missing
    // session fails at the assertion that follows.
    if (!session && error.find("window") != std::string::npos)
        GTEST_SKIP() << "no SDL dummy video driver: " << error;
    ASSERT_TRUE(session) << error;
    // Checked before the value is read, so that the false below is known to be the stored setting
    // and not a default for an absent key.
    EXPECT_TRUE(session->store().contains("isSound"));
    EXPECT_FALSE(session->store().getBool("isSound"));
    // The session is ended before the folder holding its store is removed.
    session.reset();
    fs::remove_all(data);
}

}  // namespace
