// Where the spa's behaviours overlap in time: a touch that starts while a tool is hopping home,
// a step change while a finger holds a tool, the back key while the clock runs, a finger still
// down when the loading screen comes, and a return's unlock landing after the next button.
#include <gtest/gtest.h>

#include "SpaSupport.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/Menu.hpp"
#include "game/activities/spa/SpaTouch.hpp"
#include "game/app/GameState.hpp"

namespace {

using spatest::centre;
using spatest::Finger;
using test::GameHarness;

TEST(SpaOverlap, AnApplierCaughtWhileItHopsHomeFollowsTheFinger) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    Finger finger(game);
    finger.drag(spa->soapApplier, {380, 600}, 8);
    game.frames(10);
    ASSERT_GT(spa->soapApplier->numberOfRunningActions(), 0u) << "still hopping";
    finger.down(spa->soapApplier);
    EXPECT_EQ(spa->activeTool, game::spaTool::kSoapApplier);
    for (int i = 0; i < 30; ++i) {
        finger.moveExactly({finger.at().x + 3, finger.at().y + 3});
        ASSERT_NEAR(spa->soapApplier->position().x, finger.at().x, 0.01) << "move " << i;
        ASSERT_NEAR(spa->soapApplier->position().y, finger.at().y, 0.01) << "move " << i;
    }
    finger.up();
}

TEST(SpaOverlap, AStepChangeUnderAHeldToolPutsItBackAndTheTouchMovesNothingAfter) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    Finger first(game, 0);
    first.down(spa->shower);
    first.moveTo(spa->dirtLayer, 6);
    ASSERT_LT(spa->dirtLayer->opacity(), 255);
    const int stops = game.audioCalls("stopAllEffects");

    // A second finger on the tray's next arrow.
    Finger second(game, 1);
    second.down(spa->nextItemButton);
    second.up();
    ASSERT_EQ(spa->currentItem, 2);
    EXPECT_EQ(spa->activeTool, game::spaTool::kNone);
    EXPECT_GT(game.audioCalls("stopAllEffects"), stops) << "the shower's loop stopped";
    EXPECT_EQ(spa->showerSpray, nullptr);
    EXPECT_FALSE(spa->closedEyes->isVisible());
    EXPECT_FALSE(spa->shower->isVisible());

    const int dirt = spa->dirtLayer->opacity();
    first.moveTo({centre(spa->dirtLayer).x + 40, centre(spa->dirtLayer).y}, 4);
    EXPECT_EQ(spa->dirtLayer->opacity(), dirt) << "no washing with a hidden shower";
    EXPECT_FALSE(spa->closedEyes->isVisible());
    EXPECT_EQ(game.soundStarts("spa_shower.mp3"), 1);
    first.up();

    // Back in step 1 the shower is where a release leaves it, and works.
    spatest::toStep(game, spa, 1);
    first.drag(spa->shower, spa->dirtLayer);
    EXPECT_EQ(game.soundStarts("spa_shower.mp3"), 2);
}

TEST(SpaOverlap, ASliceHeldWhenTheStepChangesIsNotPlacedInTheNextStep) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 3);
    game.tap("maskApplier");
    Finger first(game, 0);
    first.down(spa->plateSliceLeft);
    first.moveTo({300, 300}, 6);
    ASSERT_TRUE(spa->eyeSliceLeft->isVisible());
    Finger second(game, 1);
    second.down(spa->nextItemButton);
    second.up();
    ASSERT_EQ(spa->currentItem, 4);
    first.moveTo(spa->cucumberTargetLeft, 4);
    first.up();
    EXPECT_FALSE(spa->eyeSliceLeft->isVisible());
    EXPECT_EQ(spa->cucumberTargetLeft->tag(), 0);
    EXPECT_EQ(spa->plateSliceLeft->tag(), 0);
}

TEST(SpaOverlap, AFingerStillDownWhenTheLoadingScreenComesLosesItsTool) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 4);
    Finger first(game, 0);
    first.down(spa->steamer);
    first.moveTo({400, 500}, 6);
    ASSERT_EQ(game.soundStarts("p3_steam face.mp3"), 1);

    const int stops = game.audioCalls("stopAllEffects");
    Finger second(game, 1);
    second.down(spa->nextButton);
    second.up();
    EXPECT_FALSE(spa->touchListener->isEnabled());
    const eng::Vec2 held = spa->steamer->position();
    first.moveTo({390, 490}, 6);
    EXPECT_EQ(spa->steamer->position().x, held.x) << "locked: the steamer stays";
    game.wait(0.5);
    EXPECT_TRUE(spa->overlayHolds()) << "the loading screen";
    EXPECT_EQ(spa->activeTool, game::spaTool::kNone) << "the loading screen ended the hold";
    EXPECT_EQ(spa->toolParticle, nullptr) << "the steam went with it";
    EXPECT_EQ(spa->steamer->imageName(), "stremer_shadow.png");
    // The next button's stop, then the release's.
    EXPECT_EQ(game.audioCalls("stopAllEffects"), stops + 2) << "and its loop";
    first.moveTo({250, 350}, 6);
    first.up();
    EXPECT_EQ(game.soundStarts("p3_steam face.mp3"), 1);
    game.wait(3.0);
    ASSERT_EQ(game.screen(), "Makeup");
    // A finger the spa held on to is gone with it; the new screen takes new touches.
    first.moveTo({260, 360}, 6);
    first.up();
    EXPECT_EQ(game.screen(), "Makeup");
}

TEST(SpaOverlap, AReturnEndingAfterTheNextButtonLeavesTheSpaLocked) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 4);
    Finger first(game, 0);
    first.down(spa->puffApplier);
    first.moveTo({400, 500}, 6);
    Finger second(game, 1);
    second.down(spa->nextButton);
    // Both fingers lift in one frame: the puff's release first, then the next button.
    game.rt().touchUp(game.rt().viewPoint(first.at()), 0);
    game.rt().touchUp(game.rt().viewPoint(centre(spa->nextButton)), 1);
    game.frames(1);
    ASSERT_FALSE(spa->touchListener->isEnabled());
    game.wait(0.35);  // the puff is home, the next button still pulsing
    EXPECT_FALSE(spa->touchListener->isEnabled());
    EXPECT_FALSE(spa->menu->isEnabled());
    game.wait(0.3);
    EXPECT_TRUE(spa->overlayHolds());
    EXPECT_FALSE(spa->touchListener->isEnabled()) << "no tool works under the loading screen";
    const int clicks = game.soundStarts(game::kClick);
    game.tap("steamer");
    EXPECT_EQ(game.soundStarts(game::kClick), clicks);
    game.wait(3.0);
    EXPECT_EQ(game.screen(), "Makeup");
}

}  // namespace
