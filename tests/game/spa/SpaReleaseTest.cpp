// What a tool's state starts, the end of that state stops: the tweezers lifted right after a
// pluck, a quick tap on the soap applier, the first soap stamp after the shower, the cucumber
// step visited again right after the hearts. And one tool per finger: a second finger takes
// nothing while one is held, and home pressed with it puts the held tool back before the
// activity select. At the design size and at a tall phone's.
#include <gtest/gtest.h>

#include <string>

#include "SpaSupport.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/activities/spa/SpaTouch.hpp"

namespace {

using spatest::centre;
using spatest::Finger;
using test::GameHarness;

constexpr eng::Size kShapes[] = {{768, 1024}, {1080, 1920}};

std::string nameOf(eng::Size size) {
    return std::to_string(static_cast<int>(size.width)) + "x" +
           std::to_string(static_cast<int>(size.height));
}

TEST(SpaRelease, TweezersLiftedRightAfterAPluckRestOnTheirShadow) {
    for (const eng::Size size : kShapes) {
        SCOPED_TRACE(nameOf(size));
        GameHarness game(spatest::sized(size));
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        spatest::toStep(game, spa, 2);
        const float s = spa->scaleMin;
        const eng::Vec2 h = spa->browHairs[0]->position();
        Finger finger(game);
        finger.down(spa->tweezers);
        // Two crossings: the grip, then the pluck; lifted on the next frame.
        for (const float dy : {-60.f, 0.f, 60.f, 0.f})
            finger.moveExactly({h.x - 2 * s + 50 * s, h.y + dy * s - 58 * s});
        ASSERT_EQ(game.soundStarts("tooth pluck.wav"), 1);
        finger.up();
        game.wait(0.5);
        EXPECT_EQ(spa->tweezers->imageName(), "twizzer_shadow.png");
        EXPECT_NEAR(spa->tweezers->rotation(), 20, 0.01);
    }
}

TEST(SpaRelease, AQuickTapOnTheSoapLeavesItAndItsBrushUnturned) {
    for (const eng::Size size : kShapes) {
        SCOPED_TRACE(nameOf(size));
        GameHarness game(spatest::sized(size));
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        Finger finger(game);
        finger.down(spa->soapApplier);
        ASSERT_EQ(spa->activeTool, game::spaTool::kSoapApplier);
        finger.up();
        game.wait(0.5);
        EXPECT_NEAR(spa->soapApplier->rotation(), 0, 0.01);
        EXPECT_NEAR(spa->soapBrush->rotation(), 0, 0.01);
    }
}

TEST(SpaRelease, TheFirstSoapStampLandsUnderTheFingerNotWhereTheShowerWasLetGo) {
    for (const eng::Size size : kShapes) {
        SCOPED_TRACE(nameOf(size));
        GameHarness game(spatest::sized(size));
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        Finger finger(game);
        finger.drag(spa->shower, spa->model);
        const eng::Vec2 letGo = spa->soapBrush->position();
        game.wait(0.5);
        const eng::Vec2 at = centre(spa->soapApplier);
        finger.down(at);
        EXPECT_NEAR(spa->soapBrush->position().x, at.x, 0.01);
        EXPECT_NEAR(spa->soapBrush->position().y, at.y, 0.01);
        EXPECT_NE(spa->soapBrush->position().x, letGo.x);
        finger.up();
    }
}

TEST(SpaRelease, TheCucumberStepVisitedAgainRightAfterTheHeartsKeepsItsSlices) {
    for (const eng::Size size : kShapes) {
        SCOPED_TRACE(nameOf(size));
        GameHarness game(spatest::sized(size));
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        spatest::toStep(game, spa, 3);
        game.tap("maskApplier");
        Finger finger(game);
        finger.drag(spa->plateSliceLeft, spa->cucumberTargetLeft);
        finger.drag(spa->plateSliceRight, spa->cucumberTargetRight);
        game.wait(3.6);  // the clock's run: the hearts, and the slices start to fade
        ASSERT_EQ(game.soundStarts("fabuslous.mp3"), 1);
        spatest::toStep(game, spa, 4);
        spatest::toStep(game, spa, 3);
        game.wait(1.5);  // past the end of the fade that was under way
        for (const eng::Sprite* slice : {spa->plateSliceLeft, spa->plateSliceRight}) {
            EXPECT_TRUE(slice->isVisible()) << slice->name();
            EXPECT_EQ(slice->opacity(), 255) << slice->name();
        }
    }
}

// The first finger's tool against a second finger on another tool of the same step.
TEST(SpaRelease, ASecondFingerTakesNothingAndTheFirstPutsItsToolBack) {
    struct Case {
        int step;
        eng::Sprite* game::Spa::*first;
        eng::Sprite* game::Spa::*second;
        int held;
    };
    const Case cases[] = {
        {2, &game::Spa::trayPatchLeft, &game::Spa::tweezers, game::spaTool::kPatchLeft},
        {4, &game::Spa::puffApplier, &game::Spa::steamer, game::spaTool::kPuff},
        {4, &game::Spa::steamer, &game::Spa::puffApplier, game::spaTool::kSteamer},
    };
    for (const eng::Size size : kShapes) {
        SCOPED_TRACE(nameOf(size));
        for (const Case& c : cases) {
            SCOPED_TRACE(c.held);
            GameHarness game(spatest::sized(size));
            game::Spa* spa = spatest::openSpa(game);
            ASSERT_NE(spa, nullptr);
            spatest::toStep(game, spa, c.step);
            eng::Sprite* other = spa->*c.second;
            const eng::Vec2 otherAt = other->position();
            Finger first(game, 0);
            Finger second(game, 1);
            first.down(spa->*c.first);
            first.moveTo({centre(spa->model).x + 30, centre(spa->model).y + 80});
            second.down(other);
            second.moveTo(spa->model);
            EXPECT_EQ(spa->activeTool, c.held) << "the second finger took nothing";
            EXPECT_NEAR(other->position().x, otherAt.x, 0.01) << "and moved nothing";
            second.up();
            EXPECT_EQ(spa->activeTool, c.held);
            first.up();
            game.wait(0.6);
            EXPECT_EQ(spa->activeTool, game::spaTool::kNone);
            EXPECT_EQ(spa->toolParticle, nullptr) << "no smoke or powder left behind";
            EXPECT_FALSE(spa->closedEyes->isVisible());
            EXPECT_TRUE(spa->trayPatchLeft->isVisible() || c.step != 2) << "the tray copy back";
            EXPECT_FALSE(spa->wornPatchLeft->isVisible() && c.step == 2);
            EXPECT_TRUE(spa->touchListener->isEnabled());
        }
    }
}

TEST(SpaRelease, HomeWhileTheSteamerIsHeldStopsItsSteamBeforeTheSelect) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 4);
    Finger first(game, 0);
    first.down(spa->steamer);
    first.moveTo(spa->model);
    ASSERT_EQ(game.soundStarts("p3_steam face.mp3"), 1);
    const int stops = game.audioCalls("stopAllEffects");
    Finger second(game, 1);
    second.down(spa->menuButton);
    second.up();
    game.wait(0.5);
    second.down(spa->homeButton);
    second.up();
    // The change of screen has cancelled the touch: the steamer is back, its steam stopped.
    EXPECT_EQ(spa->activeTool, game::spaTool::kNone);
    EXPECT_EQ(spa->toolParticle, nullptr);
    EXPECT_GT(game.audioCalls("stopAllEffects"), stops);
    game.wait(1.0);
    EXPECT_EQ(game.screen(), "LevelSelect");
    first.up();
}

}  // namespace
