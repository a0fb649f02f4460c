// The frame every screen carries: the slide-out menu, sound, back key, touch lock and the
// rewarded-video locks, on the activity select.
#include <gtest/gtest.h>

#include <thread>

#include "engine/host/DesktopHost.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/scene/Node.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/services/SqliteStore.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/screens/LevelSelect.hpp"
#include "support/GameHarness.hpp"

namespace {

using test::GameHarness;
using test::toLevelSelect;

TEST(Frame, DoubleTapOnTheMenuOpensItOnce) {
    GameHarness game;
    toLevelSelect(game);
    auto* select = game.screenAs<game::LevelSelect>();
    game.tap("menuButton");
    game.tap("menuButton");  // arrives while the button is disabled
    game.wait(0.5);
    EXPECT_TRUE(select->menuOpen);
    EXPECT_TRUE(select->homeButton->isVisible());
    EXPECT_NEAR(select->homeButton->position().x, 153 * select->scaleX, 0.5);
    EXPECT_NEAR(select->soundButton->position().x, 253 * select->scaleX, 0.5);
}

TEST(Frame, ClosingTheActivitySelectMenuBringsButtonsBackToTheMenuButton) {
    GameHarness game;
    toLevelSelect(game);
    auto* select = game.screenAs<game::LevelSelect>();
    EXPECT_NEAR(select->homeButton->position().x, 68 * select->scaleX, 0.5);  // start
    game.tap("menuButton");
    game.wait(0.5);
    game.tap("menuButton");
    game.wait(0.5);
    EXPECT_FALSE(select->menuOpen);
    EXPECT_FALSE(select->homeButton->isVisible());
    EXPECT_NEAR(select->homeButton->position().x, 53 * select->scaleX, 0.5);
    EXPECT_NEAR(select->soundButton->position().x, 53 * select->scaleX, 0.5);
}

TEST(Frame, SoundOffIsCarriedToTheNextScreen) {
    GameHarness game;
    toLevelSelect(game);
    game.tap("menuButton");
    game.wait(0.5);
    game.tap("soundButton");
    game.wait(0.5);
    EXPECT_FALSE(game.store().getBool("isSound"));
    EXPECT_EQ(game.effectsVolume(), 0.f);
    EXPECT_NE(game.music(), "playing");
    // Home leads to the title, whose sound check keeps the music paused and shows mute.
    game.tap("homeButton");
    game.wait(0.6);
    ASSERT_EQ(game.screen(), "Splash");
    EXPECT_NE(game.music(), "playing");
    auto* sound = game.nodeAs<eng::MenuItemImage>("soundButton");
    ASSERT_NE(sound, nullptr);
    EXPECT_EQ(sound->imageName(), "BT_Mute.png");
    // On again: the tune restarts from its beginning.
    const int plays = game.audioCalls("playBackgroundMusic");
    game.wait(8.5);
    game.tap("soundButton");
    game.frames(2);
    EXPECT_EQ(game.audioCalls("playBackgroundMusic"), plays + 1);
    EXPECT_TRUE(game.store().getBool("isSound"));
}

TEST(Frame, BackKeyIsIgnoredWhileAnOverlayIsUp) {
    GameHarness game;
    toLevelSelect(game);
    game.tap("activityButtons1");  // locks the screen, then the loading screen comes
    game.back();
    game.frames(2);
    EXPECT_EQ(game.screen(), "LevelSelect");
    game.wait(1.1);
    EXPECT_NE(game.node("progressBar"), nullptr);
    game.back();
    game.frames(2);
    EXPECT_EQ(game.screen(), "LevelSelect");
}

TEST(Frame, BackKeyOnTheActivitySelectGoesStraightToTheTitle) {
    GameHarness game;
    toLevelSelect(game);
    game.back();
    game.frames(1);
    EXPECT_EQ(game.screen(), "Splash");
    EXPECT_EQ(game.node("alertBox"), nullptr);
}

TEST(Frame, RewardUnlocksTheLockTappedLast) {
    GameHarness game;
    toLevelSelect(game);
    auto* screen = game.screenAs<game::LevelSelect>();
    game.setOnline(true);
    EXPECT_TRUE(screen->lockStillClosed(2));
    EXPECT_TRUE(screen->lockStillClosed(3));
    EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), 2);
    game.reward();
    game.frames(1);
    EXPECT_FALSE(game.store().getBool("V4VC_PlayVideo2"));
    EXPECT_TRUE(game.store().getBool("V4VC_PlayVideo3"));
    EXPECT_FALSE(screen->lockStillClosed(3));  // opens from now on
}

TEST(Frame, LockedCategoryOfflineShowsTheMessageAndKeepsTheNumber) {
    GameHarness game;
    toLevelSelect(game);
    auto* screen = game.screenAs<game::LevelSelect>();
    game.setOnline(false);
    EXPECT_TRUE(screen->lockStillClosed(5));
    EXPECT_EQ(game.messageBoxes("Please check internet connection"), 1);
    EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), 0);
    EXPECT_EQ(requestVideoItemIndex, 5);
}

TEST(HostBridge, MissingConnectivityMethodReadsOffline) {
    GameHarness game;
    game.launch();
    game.setOnline(true);
    EXPECT_TRUE(game::AdmobHelper::isInternetConnected());
    game.host().removeMethod(game::ConnectivityClassName, "isConnected", "()Z");
    EXPECT_FALSE(game::AdmobHelper::isInternetConnected());
    // Calls that cannot be looked up do nothing.
    game.host().removeMethod(game::AppActivityClassName, "hideAd", "()V");
    game::AdmobHelper::hideAd();
}

TEST(HostBridge, RewardBeforeAnyLockUnlocksLockOne) {
    GameHarness game;
    game.launch();
    game.reward();
    game.frames(1);
    EXPECT_TRUE(game.store().getBool("V4VC_PlayVideo1"));
    game.reward();  // again: nothing changes
    EXPECT_TRUE(game.store().getBool("V4VC_PlayVideo1"));
    for (int lock = 2; lock <= 7; ++lock) {
        EXPECT_FALSE(game.store().contains("V4VC_PlayVideo" + std::to_string(lock)));
    }
}

// The host reports the reward while the video covers the game, that is with the frame loop
// stopped, possibly on its own thread. The unlock must be stored then: the system may kill the
// app before it comes back to the foreground.
TEST(HostBridge, RewardWhileTheLoopIsStoppedIsStoredAtOnce) {
    GameHarness game;
    toLevelSelect(game);
    game.setOnline(true);
    EXPECT_TRUE(game.screenAs<game::LevelSelect>()->lockStillClosed(4));
    game.rt().enterBackground();
    std::thread host([] { EXPECT_TRUE(eng::NativeCallbacks::invokeFromHost("myCppFunction")); });
    host.join();
    EXPECT_TRUE(game.store().getBool("V4VC_PlayVideo4"));
    // On disk, not only in this process's view of the store.
    EXPECT_TRUE(eng::SqliteStore::open(game.dataDir() + "/store.db")->getBool("V4VC_PlayVideo4"));
    game.rt().enterForeground();
    game.frames(1);
    EXPECT_FALSE(game.screenAs<game::LevelSelect>()->lockStillClosed(4));
}

}  // namespace
