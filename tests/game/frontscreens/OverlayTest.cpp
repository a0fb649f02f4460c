// The loading screen and the exit alert.
#include <gtest/gtest.h>

#include "engine/scene/Node.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "game/app/GameState.hpp"
#include "game/screens/LevelSelect.hpp"
#include "game/screens/RingAlertExtra.hpp"
#include "game/screens/Splash.hpp"
#include "support/GameHarness.hpp"

namespace {

using test::GameHarness;
using test::toLevelSelect;

// Opens the loading screen towards `target` as the activity select's Next_Wait does.
void openLoading(GameHarness& game, int target, int chartboost) {
    auto* select = game.screenAs<game::LevelSelect>();
    // A failed ASSERT leaves only this helper, not the calling test, so callers that need the
    // overlay check overlayOf for null themselves.
    ASSERT_NE(select, nullptr);
    // Both globals are set before the overlay opens because it acts on them later: loadChartboost
    // picks the ad step on tick 101, loadingScreenTag the screen opened when the bar is full.
    loadingScreenTag = target;
    loadChartboost = chartboost;
    select->TouchStatus(false);
    select->Next_Wait();
}

// Looks only at direct children of the current screen layer and returns the first match, or null.
// The pointer is borrowed: don't use it once the screen has changed.
game::RingAlertExtra* overlayOf(GameHarness& game) {
    eng::Node* layer = game.screenLayer();
    if (!layer) return nullptr;
    for (const auto& child : layer->children()) {
        if (auto* o = dynamic_cast<game::RingAlertExtra*>(child.get())) return o;
    }
    return nullptr;
}

// The index into screens is the loadingScreenTag value. The two waits bracket the 200th tick: at
// 0.01 s a tick the bar fills at 2 s, so 1.98 s is just short of it and 2.03 s just past.
TEST(LoadingScreen, FillsIn200TicksAndOpensItsTarget) {
    const char* screens[] = {"LevelSelect", "Spa", "Makeup", "Dressup"};
    for (int target = 0; target <= 3; ++target) {
        SCOPED_TRACE(target);
        GameHarness game;
        toLevelSelect(game);
        openLoading(game, target, 0);
        game::RingAlertExtra* loading = overlayOf(game);
        ASSERT_NE(loading, nullptr);
        EXPECT_EQ(loading->progressBar->globalZOrder(), 3.f);
        game.wait(1.98);
        EXPECT_LT(loading->loadingTicks, 200);
        EXPECT_EQ(game.screen(), "LevelSelect");
        game.wait(0.05);
        EXPECT_EQ(game.screen(), screens[target]);
    }
}

TEST(LoadingScreen, AdStepRunsOnThe101stTick) {
    struct Case {
        const char* what;
        int chartboost;
        bool online;
        int videoAds;
        int interstitials;
    };
    const Case cases[] = {
        {"spa to makeup, online", 1, true, 1, 0},
        {"spa to makeup, offline", 1, false, 0, 0},
        {"any other loading screen", 0, true, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness game;
        toLevelSelect(game);
        game.setOnline(c.online);
        // The video call is counted as a difference from here, so that only calls made during
        // loading matter.
        const int videosBefore = game.hostCalls("load_V_Interstital_Ad");
        openLoading(game, 2, c.chartboost);
        game::RingAlertExtra* loading = overlayOf(game);
        ASSERT_NE(loading, nullptr);
        // Step tick by tick up to 100: nothing yet.
        while (loading->loadingTicks < 100) game.frames(1);
        EXPECT_EQ(game.hostCalls("loadAdmob"), 0);
        while (loading->loadingTicks < 101) game.frames(1);
        EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad") - videosBefore, c.videoAds);
        EXPECT_EQ(game.hostCalls("loadAdmob"), c.interstitials);
        EXPECT_EQ(loadChartboost, 0);
        // Runs from about 1 s to 2.5 s, past the 200th tick and into the target screen, to show
        // that the ad step does not repeat.
        game.wait(1.5);
        EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad") - videosBefore, c.videoAds);
        EXPECT_EQ(game.hostCalls("loadAdmob"), c.interstitials);
    }
}

TEST(ExitAlert, NoThenYesCountsOnceAndThePollUnlocksTheOpener) {
    GameHarness game;
    game.launch();
    // By 8.5 s the bar is full (5 s) and the second PlayEnable has run (7.5 s), so only the alert
    // and the poll change the menu's state below.
    game.wait(8.5);
    auto* title = game.screenAs<game::Splash>();
    game.back();
    game.frames(1);
    ASSERT_NE(game.node("noButton"), nullptr);
    EXPECT_FALSE(title->menu->isEnabled());
    game.tap("noButton");
    game.tap("yesButton");  // AlertIndexEx is 0 after the first answer
    EXPECT_FALSE(eng::Stage::instance().hasEnded());
    EXPECT_FALSE(title->menu->isEnabled());  // not unlocked directly
    game.wait(0.3);
    EXPECT_EQ(game.node("alertBox"), nullptr);
    EXPECT_TRUE(title->menu->isEnabled());  // RingIndex 20 and the poll
    // The poll resets the 20 it acted on, so one answer unlocks once.
    EXPECT_EQ(RingIndex, 0);
}

TEST(ExitAlert, TapOutsideTheButtonsChangesNothing) {
    GameHarness game;
    game.launch();
    game.wait(8.5);
    game.back();
    game.frames(1);
    game.tapScene({5, 5});
    game.wait(0.5);
    EXPECT_NE(game.node("alertBox"), nullptr);
    // An answer would have set this to 0; still 51, the alert can be answered.
    EXPECT_EQ(AlertIndexEx, 51);
}

TEST(ExitAlert, YesEndsTheAppOnTheTitleAndOnlyYesStopsEffects) {
    GameHarness game;
    game.launch();
    game.wait(8.5);
    game.back();
    game.frames(1);
    // Counted with the alert already open, so sounds stopped earlier don't matter.
    const int stops = game.audioCalls("stopAllEffects");
    game.tap("noButton");
    EXPECT_EQ(game.audioCalls("stopAllEffects"), stops);
    game.wait(0.3);
    game.back();
    game.frames(1);
    game.tap("yesButton");
    EXPECT_EQ(game.audioCalls("stopAllEffects"), stops + 1);
    EXPECT_TRUE(eng::Stage::instance().hasEnded());
}

TEST(ExitAlert, YesOnAnActivityGoesToTheActivitySelect) {
    GameHarness game;
    toLevelSelect(game);
    openLoading(game, 1, 0);
    // 2 s of loading plus the Spa's 0.3 s fade (18 frames at 60 a second) leave 0.2 s to spare
    // before the back key.
    game.wait(2.5);
    ASSERT_EQ(game.screen(), "Spa");
    game.back();
    game.frames(1);
    ASSERT_NE(game.node("yesButton"), nullptr);
    game.tap("yesButton");
    EXPECT_FALSE(eng::Stage::instance().hasEnded());
    game.wait(0.6);
    EXPECT_EQ(game.screen(), "LevelSelect");
}

}  // namespace
