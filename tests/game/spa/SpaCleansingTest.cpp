// The spa's touch pipeline and cleansing tools under a finger: one touch on the overlap of the
// soap bar and its applier running both rows, the shower's washing area and resting places,
// the applier's release jump and the puff's hint at two screen shapes, the puff and steamer
// locking touches for their return, a cancelled touch, a second finger, the pot and the hints'
// clicks.
#include <gtest/gtest.h>

#include <string>

#include "SpaSupport.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/Menu.hpp"
#include "game/activities/spa/SpaTouch.hpp"
#include "game/app/GameState.hpp"

namespace {

using spatest::centre;
using spatest::Finger;
using test::GameHarness;

// On this shape scaleY is larger than scaleMin, so a place computed with the wrong one of the two
// lands visibly elsewhere. At the design size both give the same place and such a mix-up would
// pass.
constexpr eng::Size kTall{1080, 1920};

// Compares each axis on its own with non-fatal checks, so a failure reports both coordinates and
// the test goes on. The default tolerance suits a tool that is at rest or under the finger;
// callers widen it to 4 when an action has already run for a frame.
void expectAt(const eng::Node* node, eng::Vec2 at, const char* what, float within = 0.01f) {
    EXPECT_NEAR(node->position().x, at.x, within) << what;
    EXPECT_NEAR(node->position().y, at.y, within) << what;
}

// A press has to run both rows it hits: the bar's hint, which starts a hop on the applier, and the
// applier's pick-up, which prepares the canvas. The rest of the test checks that the hop does not
// fight the finger for the applier's position.
TEST(SpaCleansing, OneTouchOnTheSoapBarAndItsApplierGivesTheHintAndPicksUp) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    // Where the bar's top edge runs under the applier.
    const eng::Rect bar = spa->soapBar->boundingBox();
    // The point is centred on the applier, halfway between its lower edge and the bar's upper
    // edge. It is inside both boxes only while the two really overlap, which the assertion below
    // checks before anything depends on it.
    const eng::Rect applier = spa->soapApplier->boundingBox();
    const eng::Vec2 overlap{applier.midX(),
                            (applier.origin.y + bar.origin.y + bar.size.height) / 2};
    ASSERT_TRUE(bar.contains(overlap) && applier.contains(overlap));

    const int clicks = game.soundStarts(game::kClick);
    Finger finger(game);
    finger.down(overlap);
    EXPECT_EQ(game.soundStarts(game::kClick), clicks + 2) << "the hint's click and the pick-up's";
    EXPECT_EQ(spa->activeTool, game::spaTool::kSoapApplier);
    EXPECT_TRUE(spa->canvasReady);
    EXPECT_TRUE(spa->soapLayer->isVisible());
    EXPECT_TRUE(spa->closedEyes->isVisible());
    EXPECT_EQ(spa->soapApplier->localZOrder(), 15);
    EXPECT_EQ(spa->shower->localZOrder(), 14);

    // The hint's hop gives way to the finger at its first move.
    finger.moveTo({overlap.x + 4, overlap.y + 4});
    expectAt(spa->soapApplier, finger.at(), "applier under the finger at once");
    finger.moveTo({overlap.x + 60, overlap.y + 300});
    expectAt(spa->soapApplier, finger.at(), "applier under the finger");
    // Long enough for a hop that was still running to show: it would have carried the applier away
    // from the finger, which stays still during the wait.
    game.wait(0.6);
    expectAt(spa->soapApplier, finger.at(), "applier still under the finger");
    EXPECT_NEAR(spa->soapApplier->rotation(), 20, 0.01);
    // At least one rather than exactly one, because the throttle on the rubbing sound may run out
    // during the hold and let a further move start it again.
    EXPECT_GE(game.soundStarts("rubbing_soap.mp3"), 1);
    finger.up();
    EXPECT_FALSE(spa->closedEyes->isVisible());
    EXPECT_EQ(spa->soapApplier->localZOrder(), 12);
    EXPECT_EQ(spa->shower->localZOrder(), 13);
    EXPECT_EQ(spa->activeTool, game::spaTool::kNone);
}

// The release sets the applier down at one height and the hop ends at another, so the start, the
// middle and the end of the hop are each checked. The design size covers the case where the two
// heights coincide.
TEST(SpaCleansing, TheSoapApplierIsPutDownByScaleYAndHopsHomeByScaleMin) {
    for (const eng::Size size : {game::kDesignSize, kTall}) {
        SCOPED_TRACE(std::to_string(size.width) + "x" + std::to_string(size.height));
        GameHarness game(spatest::sized(size));
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        Finger(game).drag(spa->soapApplier, {size.width / 2, size.height / 2}, 6);
        // One frame into the hop that starts there (the two places lie 119 px apart on the
        // tall screen).
        expectAt(spa->soapApplier, {260 * spa->scaleX, 145 * spa->scaleY}, "put down", 4);
        // Releasing the soap applier turns both it and its brush back to 0, unlike the mask
        // applier, whose brush keeps its 20 degrees.
        EXPECT_EQ(spa->soapApplier->rotation(), 0);
        EXPECT_EQ(spa->soapBrush->rotation(), 0);
        game.wait(0.25);
        // The lower of the two heights is the bound. At the design size both are equal, so only
        // the arc of a hop can put the applier above it; on the tall screen the applier is coming
        // down from the higher one.
        EXPECT_GT(spa->soapApplier->position().y,
                  std::min(145 * spa->scaleY, 145 * spa->scaleMin) + 0.5f)
            << "hopping";
        game.wait(0.3);
        expectAt(spa->soapApplier, {260 * spa->scaleX, 145 * spa->scaleMin}, "home");
    }
}

// The shower washes through soapBrush, which is kept at the finger while the picture is drawn
// 10·scaleMin to the right. Whether the dirt fades depends on the brush's box and not on the
// picture's.
TEST(SpaCleansing, TheShowerWashesWithTheBrushAreaAndRestsByStep) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    const float s = spa->scaleMin;
    Finger finger(game);
    finger.down(spa->shower);
    EXPECT_EQ(spa->activeTool, game::spaTool::kShower);
    EXPECT_EQ(spa->shower->imageName(), "shower_back.png");
    ASSERT_NE(spa->showerSpray, nullptr);
    EXPECT_EQ(spa->showerSpray->parent(), spa->shower);

    // Below the dirt the picture still overlaps the layer, the brush's area does not: no wash.
    const eng::Vec2 below{379 * spa->scaleX, 180 * s};
    finger.moveTo(below, 5);
    // Without this overlap the unchanged opacity on the next line would prove nothing about which
    // box is used.
    ASSERT_TRUE(spa->shower->boundingBox().intersects(spa->dirtLayer->boundingBox()));
    EXPECT_EQ(spa->dirtLayer->opacity(), 255);
    expectAt(spa->shower, {below.x + 10 * s, below.y}, "the picture right of the finger");
    expectAt(spa->soapBrush, below, "the washing area under the finger");
    EXPECT_EQ(game.soundStarts("spa_shower.mp3"), 1);
    EXPECT_TRUE(spa->closedEyes->isVisible());

    // On the face: 2 of 255 per move.
    finger.moveTo({379 * spa->scaleX, 493 * s}, 5);
    // Read only after the drag onto the face, since the moves of that drag may already have washed
    // some of the dirt.
    const int before = spa->dirtLayer->opacity();
    // The finger steps 3 left, then 3 right, so it stays over the same spot and ends where it
    // began. Ten moves at 2 each lower the opacity by 20.
    for (int i = 0; i < 10; ++i)
        finger.moveExactly({finger.at().x + (i % 2 ? 3.f : -3.f), finger.at().y});
    EXPECT_EQ(spa->dirtLayer->opacity(), before - 20);
    EXPECT_EQ(game.soundStarts("spa_shower.mp3"), 1) << "the loop starts once per drag";
    finger.up();
    // No wait comes before this check: the shower is put at its resting place by the release
    // itself, with no trip home as the puff and steamer have.
    expectAt(spa->shower, spa->designMin(550, 170), "rests 25 above its first place in step 1");
    EXPECT_EQ(spa->showerSpray, nullptr);
    EXPECT_EQ(spa->shower->imageName(), "shower.png");
    EXPECT_FALSE(spa->closedEyes->isVisible());

    spatest::toStep(game, spa, 3);
    finger.drag(spa->shower, {400 * spa->scaleX, 500 * s});
    expectAt(spa->shower, spa->designMin(590, 145), "in step 3");
}

// The hint leaves the puff at a height scaled by scaleY, while a release brings it to one scaled
// by scaleMin. Only a screen where these differ can show that the puff moves from the first to the
// second.
TEST(SpaCleansing, ThePuffHintLandsByScaleYAndTheNextReleaseTakesItHome) {
    GameHarness game(spatest::sized(kTall));
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 4);
    const int clicks = game.soundStarts(game::kClick);
    game.tap("puffBottle");
    EXPECT_EQ(game.soundStarts(game::kClick), clicks + 1);
    EXPECT_EQ(spa->activeTool, game::spaTool::kNone) << "a hint picks nothing up";
    game.wait(1.6);
    expectAt(spa->puffApplier, spa->design(220, 98), "hint's landing place");
    // Guards the test itself: the landing and resting places must be more than 40 px apart, or the
    // two position checks could not tell them from each other.
    ASSERT_GT(std::abs(spa->design(220, 98).y - spa->designMin(220, 98).y), 40.f);

    Finger finger(game);
    finger.down(spa->puffApplier);
    EXPECT_EQ(spa->activeTool, game::spaTool::kPuff);
    ASSERT_NE(spa->toolParticle, nullptr);
    EXPECT_EQ(spa->toolParticle->parent(), spa->puffApplier);
    finger.moveTo(spa->blemishLayer, 8);
    EXPECT_LT(spa->blemishLayer->opacity(), 255);
    finger.up();
    EXPECT_EQ(spa->toolParticle, nullptr);
    game.wait(0.35);
    expectAt(spa->puffApplier, spa->designMin(220, 98), "resting place");
}

// Both the touch listener and the menu are off from the release until the tool is home. A touch
// that begins in that time must stay ignored after the lock ends, even when it goes on moving.
TEST(SpaCleansing, ThePuffAndTheSteamerLockTouchesWhileTheyReturn) {
    struct Case {
        const char* tool;
        eng::Vec2 home;  // design, y by scaleMin
    };
    for (const Case& c : {Case{"puffApplier", {220, 98}}, Case{"steamer", {560, 125}}}) {
        SCOPED_TRACE(c.tool);
        GameHarness game;
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        spatest::toStep(game, spa, 4);
        eng::Node* tool = game.node(c.tool);
        Finger finger(game);
        finger.drag(tool, {384, 500});
        EXPECT_EQ(game.audioCalls("stopAllEffects") > 0, true);
        EXPECT_FALSE(spa->touchListener->isEnabled());
        EXPECT_FALSE(spa->menu->isEnabled());

        // A touch begun during the return is not the spa's: it picks up nothing, then or later.
        game.wait(0.1);
        const int clicks = game.soundStarts(game::kClick);
        Finger other(game, 1);
        other.down(spa->steamer);
        // With the 0.1 before it this makes 0.35 s since the release, enough for the return to
        // finish and the lock to be lifted while the second finger is still down.
        game.wait(0.25);
        EXPECT_TRUE(spa->touchListener->isEnabled());
        EXPECT_TRUE(spa->menu->isEnabled());
        expectAt(tool, spa->designMin(c.home.x, c.home.y), "home");
        other.moveTo({300, 600});
        other.up();
        // A pick-up or a hint would have clicked, so an unchanged count shows that the late moves
        // were not taken for a new touch.
        EXPECT_EQ(game.soundStarts(game::kClick), clicks);
        expectAt(spa->steamer, spa->designMin(560, 125), "the steamer never followed");
    }
}

// The steamer uses the same toolParticle field as the puff, so the release has to clear it. Unlike
// the puff and the shower, it leaves the opacity of both face layers at 255.
TEST(SpaCleansing, TheSteamerSteamsWithALoopAndChangesNothingOnTheFace) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 4);
    Finger finger(game);
    finger.down(spa->steamer);
    EXPECT_EQ(spa->steamer->imageName(), "stremer.png");
    EXPECT_EQ(game.soundStarts("p3_steam face.mp3"), 1);
    ASSERT_NE(spa->toolParticle, nullptr);
    EXPECT_EQ(spa->toolParticle->parent(), spa->steamer);
    finger.moveTo(spa->model, 8);
    EXPECT_TRUE(spa->closedEyes->isVisible());
    EXPECT_EQ(spa->blemishLayer->opacity(), 255);
    EXPECT_EQ(spa->dirtLayer->opacity(), 255);
    finger.up();
    EXPECT_EQ(spa->steamer->imageName(), "stremer_shadow.png");
    EXPECT_EQ(spa->toolParticle, nullptr);
    EXPECT_FALSE(spa->closedEyes->isVisible());
}

TEST(SpaCleansing, ACancelledTouchPutsTheToolBackAsALiftDoes) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    Finger finger(game);
    finger.down(spa->shower);
    finger.moveTo({400, 500});
    ASSERT_TRUE(spa->closedEyes->isVisible());
    // Counted before the cancel because effects may have been stopped earlier; only the increase
    // belongs to this touch.
    const int stops = game.audioCalls("stopAllEffects");
    finger.cancel();
    EXPECT_EQ(spa->activeTool, game::spaTool::kNone);
    expectAt(spa->shower, spa->designMin(550, 170), "put back");
    EXPECT_EQ(spa->showerSpray, nullptr);
    EXPECT_FALSE(spa->closedEyes->isVisible());
    EXPECT_GT(game.audioCalls("stopAllEffects"), stops) << "the shower's loop stopped";

    // Nothing is held: the soap hint clicks and hops.
    const int clicks = game.soundStarts(game::kClick);
    game.tap("soapBar");
    EXPECT_EQ(game.soundStarts(game::kClick), clicks + 1);
    EXPECT_GT(spa->soapApplier->numberOfRunningActions(), 0u) << "the hint's hop";

    // Picked up again after a cancel: one spray, not two.
    finger.down(spa->shower);
    finger.cancel();
    finger.down(spa->shower);
    int sprays = 0;
    // Counts the children by name, since the showerSpray pointer can hold only one spray and would
    // not reveal an older one still attached to the shower.
    for (const auto& child : spa->shower->children()) sprays += child->name() == "showerSpray";
    EXPECT_EQ(sprays, 1);
    finger.up();
}

// The hold belongs to the touch that started it. Moves and lifts of another finger are tried in
// between, and the shower must go on answering to the first one alone.
TEST(SpaCleansing, WithTwoFingersTheOneThatTookTheToolSteersAndEndsTheHold) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    Finger first(game, 0);
    Finger second(game, 1);
    first.down(spa->shower);
    first.moveTo({400, 500});
    // A second finger on another tool takes nothing and moves nothing.
    second.down(spa->soapApplier);
    EXPECT_EQ(spa->activeTool, game::spaTool::kShower);
    second.moveTo({650, 750});
    expectAt(spa->shower, {400 + 10 * spa->scaleMin, 500}, "the second finger does not steer");
    expectAt(spa->soapApplier, spa->designMin(260, 145), "nor moves the soap applier");
    second.up();
    EXPECT_EQ(spa->activeTool, game::spaTool::kShower) << "its lift ends nothing";
    first.moveTo({380, 480});
    expectAt(spa->shower, {380 + 10 * spa->scaleMin, 480}, "the first still steers");
    first.up();
    EXPECT_EQ(spa->activeTool, game::spaTool::kNone);
    expectAt(spa->shower, spa->designMin(550, 170), "put back by its own finger's lift");
}

TEST(SpaCleansing, ThePotOnlyClicks) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 3);
    const eng::Vec2 pot = centre(spa->maskPot);
    // A point of the pot that the mask applier, drawn over it, does not cover.
    const eng::Vec2 at{spa->maskPot->boundingBox().origin.x + 6, pot.y};
    ASSERT_FALSE(spa->maskApplier->boundingBox().contains(at));
    const int clicks = game.soundStarts(game::kClick);
    Finger finger(game);
    finger.down(at);
    EXPECT_EQ(game.soundStarts(game::kClick), clicks + 1);
    EXPECT_EQ(spa->activeTool, game::spaTool::kNone);
    EXPECT_FALSE(spa->canvasReady);
    finger.moveTo({400, 500});
    expectAt(spa->maskPot, spa->designMin(155, 100), "the pot stays");
    finger.up();
}

// Picking up the mask applier prepares the canvas in mode 2 and shows the mask layer at full
// opacity at once; the moves then rub and sound.
TEST(SpaCleansing, TheMaskApplierRubsTheMaskOnAndHopsHome) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 3);
    Finger finger(game);
    finger.down(spa->maskApplier);
    EXPECT_EQ(spa->activeTool, game::spaTool::kMaskApplier);
    EXPECT_EQ(spa->brushMode, 2);
    EXPECT_TRUE(spa->faceMaskLayer->isVisible());
    EXPECT_EQ(spa->faceMaskLayer->opacity(), 255);
    EXPECT_TRUE(spa->canvas->isVisible());
    finger.moveTo(spa->faceMaskLayer, 6);
    // Exactly one, although the drag has several moves: the throttle holds back further sounds for
    // a second after the first.
    EXPECT_EQ(game.soundStarts("drag.mp3"), 1);
    finger.up();
    expectAt(spa->maskApplier, spa->designMin(220, 145), "put down, one frame into its hop", 4);
    EXPECT_EQ(spa->maskApplier->rotation(), 25);
    EXPECT_NEAR(spa->maskBrush->rotation(), 20, 0.01) << "the brush keeps its turn";
    game.wait(0.3);
    expectAt(spa->maskApplier, spa->designMin(220, 145), "home after the hop");
}

}  // namespace
