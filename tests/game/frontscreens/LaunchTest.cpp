// The start and the launch sequence (a second run in the process starts as the first, nothing
// off this machine is asked for), the first-run keys and the trips to the background.
#include <gtest/gtest.h>

#include <filesystem>

#include <string>
#include <vector>

#include "engine/host/NativeCallbacks.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "support/GameHarness.hpp"
#include "support/TempDir.hpp"

namespace {

using test::GameHarness;
using test::GameOptions;

TEST(Launch, ASecondRunInTheProcessStartsAsANewProcess) {
    {
        GameHarness first;
        first.launch();
        first.wait(0.6);
        // What a run may leave behind: overlay variables, the plain compositor of a comparison
        // cut short, a callback.
        RingIndex = game::overlay::kClosed;
        AlertIndexEx = game::overlay::kExitAlert;
        eng::Stage::instance().renderContext().setOptimised(false);
    }
    eng::NativeCallbacks::setHandler(game::kInternetMessageCallback, [] {});
    GameHarness second;
    EXPECT_EQ(RingIndex, 0);
    EXPECT_EQ(AlertIndexEx, game::overlay::kNone);
    EXPECT_TRUE(eng::Stage::instance().renderContext().optimised());
    EXPECT_FALSE(eng::NativeCallbacks::invoke(game::kInternetMessageCallback));
    EXPECT_FALSE(game::ScreenManager::row(game::ScreenId::Spa).factory);
    second.launch();
    second.wait(0.6);
    EXPECT_EQ(second.screen(), "Splash");
    eng::Stage::instance().renderContext().setOptimised(true);
}

TEST(Launch, NothingOffThisMachineIsAskedFor) {
    GameHarness game;
    game.launch();
    std::vector<eng::HttpResponse> got;
    eng::HttpClient& http = eng::Stage::instance().http();
    // Without a feed of the test's, the built-in feed address is refused as any other.
    for (const std::string& url :
         {std::string(game::bannerFeedUrl), std::string("http://example.invalid/poster.png")}) {
        http.get(url, url, [&](const eng::HttpResponse& r) { got.push_back(r); });
    }
    game.frames(2);
    ASSERT_EQ(got.size(), 2u);
    for (const eng::HttpResponse& r : got) {
        SCOPED_TRACE(r.tag);
        EXPECT_FALSE(r.succeeded);
        EXPECT_NE(r.error.find("may not be fetched"), std::string::npos) << r.error;
        EXPECT_TRUE(game.logged("refused " + r.tag));
    }
}

TEST(Launch, OrientationFollowsTheVisibleSize) {
    struct Case {
        eng::Size size;
        int orientation;
        const char* logLine;
    };
    for (const Case& c : {Case{{1024, 768}, 1, "Landscape"}, Case{{768, 1024}, 2, "Portrait"},
                          Case{{800, 800}, 2, "Portrait"}}) {
        SCOPED_TRACE(c.logLine);
        GameOptions options;
        options.size = c.size;
        GameHarness game(options);
        game.launch();
        EXPECT_EQ(deviceOrientation, c.orientation);
        EXPECT_TRUE(game.logged(c.logLine));
        EXPECT_TRUE(eng::Stage::instance().hasView());
        EXPECT_EQ(eng::Stage::instance().viewName(), "My Game");
        game.wait(0.6);
        EXPECT_EQ(game.screen(), "Splash");
    }
}

TEST(Launch, FirstRunKeysAreWrittenOnceAndNeverAgain) {
    // Two launches on one device: the second harness reopens the first one's data folder.
    // A folder of its own: a fixed name is shared with every other run of the suite on the
    // machine (the other builds, other checkouts) and one run would reset another's store.
    const test::TempDir folder("makeover-first-run");
    const std::string data = folder.path();
    {
        GameOptions options;
        options.dataDir = data;
        GameHarness first(options);
        EXPECT_FALSE(first.store().contains("isFirstTime"));
        first.launch();
        EXPECT_TRUE(first.store().getBool("isFirstTime"));
        EXPECT_TRUE(first.store().getBool("isSound"));
        EXPECT_EQ(first.store().getInt("getPosterTurnIndex"), 1);
        // What a player's later choices leave behind.
        first.store().setBool("isSound", false);
        first.store().setInt("getPosterTurnIndex", 4);
        first.store().setBool("V4VC_PlayVideo2", true);
    }
    {
        GameOptions again;
        again.dataDir = data;
        GameHarness second(again);
        second.launch();
        EXPECT_FALSE(second.store().getBool("isSound"));
        EXPECT_EQ(second.store().getInt("getPosterTurnIndex"), 4);
        EXPECT_TRUE(second.store().getBool("V4VC_PlayVideo2"));
    }
}

TEST(Launch, BackgroundAndForegroundFollowTheSoundSetting) {
    struct Case {
        const char* what;
        bool presetFirstRun;  // "isFirstTime" stored before launch
        bool presetSound;     // and "isSound" with it
        bool soundOn;         // what the launch leaves
    };
    const Case cases[] = {
        {"sound on", false, false, true},
        {"sound off", true, true, false},
        {"first time stored but no sound key", true, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness game;
        if (c.presetFirstRun) game.store().setBool("isFirstTime", true);
        if (c.presetSound) game.store().setBool("isSound", false);
        game.launch();
        game.wait(0.1);
        EXPECT_EQ(game.music() == "playing", c.soundOn);
        EXPECT_EQ(game.effectsVolume(), c.soundOn ? 1.f : 0.f);

        const int playsBefore = game.audioCalls("playBackgroundMusic");
        game.rt().enterBackground();
        EXPECT_NE(game.music(), "playing");
        EXPECT_GE(game.audioCalls("pauseAllEffects"), 1);
        const auto framesBefore = eng::Stage::instance().frameCount();
        game.frames(10);  // the loop is stopped: nothing runs
        EXPECT_EQ(eng::Stage::instance().frameCount(), framesBefore);
        game.rt().enterForeground();
        game.frames(1);
        if (c.soundOn) {
            // Paused reads as not playing, so the tune starts again from its beginning.
            EXPECT_EQ(game.music(), "playing");
            EXPECT_EQ(game.audioCalls("playBackgroundMusic"), playsBefore + 1);
        } else {
            EXPECT_NE(game.music(), "playing");
            EXPECT_EQ(game.audioCalls("playBackgroundMusic"), playsBefore);
        }
    }
}

TEST(Launch, ForegroundWithSoundOffPausesMusicAScreenStarted) {
    GameHarness game;
    game.launch();
    game.wait(0.1);
    game.store().setBool("isSound", false);  // turned off behind the screen's back
    game.rt().enterBackground();
    game.rt().enterForeground();
    EXPECT_NE(game.music(), "playing");
}

}  // namespace
