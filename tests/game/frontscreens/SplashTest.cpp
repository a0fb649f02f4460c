// The title screen: the loading overlay, the bounce-in, PlayEnable and the play button.
#include <gtest/gtest.h>

#include "engine/input/TouchDispatcher.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "game/app/GameState.hpp"
#include "game/screens/Splash.hpp"
#include "support/GameHarness.hpp"

namespace {

using test::GameHarness;

// The title is built in the launch; its loading ticks start with the first frame.
game::Splash* launchTitle(GameHarness& game) {
    game.launch();
    game.frames(1);
    return game.screenAs<game::Splash>();
}

TEST(Title, LoadingBarFillsIn500TicksThenTheOverlayGoes) {
    GameHarness game;
    game::Splash* title = launchTitle(game);
    ASSERT_NE(title, nullptr);
    // 0.01 s ticks: 499 of them take 4.99 s; a tick adds 0.2 %.
    game.wait(4.98 - 1.0 / 60);
    EXPECT_LT(title->loadingTicks, 500);
    EXPECT_LT(title->progressBar->percentage(), 100.f);
    EXPECT_NE(game.node("loadingLayer"), nullptr);
    game.wait(0.1);
    EXPECT_EQ(title->loadingTicks, 500);
    EXPECT_EQ(game.node("loadingLayer"), nullptr);
    game.wait(1.0);
    EXPECT_EQ(title->loadingTicks, 500);  // the timer stopped
}

TEST(Title, TouchesAreIgnoredWhileLoading) {
    GameHarness game;
    game::Splash* title = launchTitle(game);
    game.wait(2.6);  // the first PlayEnable has unlocked, the next tick locks again
    game.tap("playButton");
    game.wait(1.0);
    EXPECT_EQ(game.screen(), "Splash");
    EXPECT_FALSE(title->menu->isEnabled());
}

TEST(Title, ButtonsStayBelowTheScreenUntilTheBarIsFull) {
    GameHarness game;
    game::Splash* title = launchTitle(game);
    game.wait(4.9);
    EXPECT_LT(title->soundButton->worldBoundingBox().maxY(), 0.f);
    EXPECT_LT(title->moreGamesButton->worldBoundingBox().maxY(), 0.f);
    game.wait(1.2);  // bar full at 5 s, bounce of 1 s
    EXPECT_NEAR(title->soundButton->position().y, 305 * title->scaleY, 0.5);
    EXPECT_NEAR(title->moreGamesButton->position().x, 707 * title->scaleX, 0.5);
}

TEST(Title, PlayEnableRunsTwiceEachWithItsOwnStars) {
    GameHarness game;
    game::Splash* title = launchTitle(game);
    auto stars = [&] {
        int n = 0;
        for (const auto& child : title->playButton->children()) n += child->tag() == 1;
        return n;
    };
    game.wait(2.45);
    EXPECT_EQ(stars(), 0);
    game.wait(0.1);
    EXPECT_EQ(stars(), 1);  // 2.5 s after creation
    game.wait(5.0);         // bar full at 5 s, 2.5 s later the second run
    EXPECT_EQ(stars(), 2);
    EXPECT_TRUE(title->menu->isEnabled());
}

TEST(Title, PlayTapLeadsToTheActivitySelectAfterItsDelayAndTheFade) {
    GameHarness game;
    game::Splash* title = launchTitle(game);
    game.wait(8.0);
    game.tap("playButton");  // two frames
    EXPECT_FALSE(title->menu->isEnabled());
    EXPECT_NE(game.node("playBurst"), nullptr);
    game.wait(0.6 - 2.0 / 60 - 0.05);
    EXPECT_EQ(game.screen(), "Splash");
    game.wait(0.1);
    EXPECT_EQ(game.screen(), "LevelSelect");  // the screen being faded to
    EXPECT_TRUE(eng::Stage::instance().isInTransition());
    game.wait(0.55);
    EXPECT_FALSE(eng::Stage::instance().isInTransition());
    EXPECT_EQ(isWebPosterLoaded, 3);
}

TEST(Title, TapOutsideThePlayButtonOnlyLogs) {
    GameHarness game;
    launchTitle(game);
    game.wait(8.0);
    game.tapScene({20, 20});
    game.wait(1.0);
    EXPECT_EQ(game.screen(), "Splash");
    EXPECT_TRUE(game.logged("began: X= 20.000000  and  Y=20.000000"));
}

TEST(Title, BackKeyDuringLoadingDoesNothingAndAfterItOpensTheExitAlert) {
    GameHarness game;
    launchTitle(game);
    game.wait(1.0);
    game.back();
    game.frames(1);
    EXPECT_EQ(game.node("alertBox"), nullptr);
    game.wait(7.0);
    game.back();
    game.frames(1);
    EXPECT_NE(game.node("alertBox"), nullptr);
    EXPECT_EQ(AlertIndexEx, 51);
}

// The second PlayEnable comes 2.5 s after the bar is full, at 7.5 s. An exit alert opened
// before it holds the title: PlayEnable still starts the rocking and the stars, but unlocks
// nothing, a second back key stacks no second alert, and only the alert's No gives the title
// back (through the poll).
TEST(Title, AnExitAlertOpenedBeforePlayEnableKeepsTheTitleLocked) {
    GameHarness game;
    game::Splash* title = launchTitle(game);
    game.wait(5.5);
    game.back();
    game.frames(1);
    ASSERT_NE(game.node("alertBox"), nullptr);
    game.wait(2.5);  // through 8 s
    EXPECT_FALSE(title->menu->isEnabled());
    EXPECT_FALSE(title->touchListener->isEnabled());
    EXPECT_NE(game.node("playStars"), nullptr);

    game.back();
    game.frames(1);
    auto alerts = [&] {
        int n = 0;
        for (const auto& child : title->children()) n += child->className() == "RingAlertExtra";
        return n;
    };
    EXPECT_EQ(alerts(), 1);
    game.tap("playButton");
    game.tap("soundButton");
    game.wait(1.5);
    EXPECT_EQ(game.screen(), "Splash");
    EXPECT_EQ(game.hostCalls("showMoreApps"), 0);
    EXPECT_TRUE(game.store().getBool("isSound"));

    game.tap("noButton");
    game.wait(0.3);
    EXPECT_EQ(alerts(), 0);
    EXPECT_TRUE(title->menu->isEnabled());
    EXPECT_TRUE(title->touchListener->isEnabled());
}

}  // namespace
