// The eye patches, cucumber slices and the clock under a finger: pieces placed during the drag
// as soon as the probe touches a target, either piece to either eye, the rest of that touch
// moving nothing; pieces released elsewhere going back; the patches' fade restarting at every
// touch end; the slices' hint before the mask; the clock starting at the touch end, locking
// touches and the back key for 3.5 s with its ticks, then hearts and the voice; and the clock
// running again on a later visit to the step.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "SpaSupport.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/Menu.hpp"
#include "game/activities/spa/SpaTouch.hpp"
#include "game/app/GameState.hpp"

namespace {

using spatest::Finger;
using test::GameHarness;

constexpr const char* kTick = "Tick-Bramblecue-397275646.mp3";

// Sparkles of `file` on the layer.
int sparkles(const game::Spa* spa, const std::string& file) {
    int n = 0;
    for (const auto& child : spa->children()) {
        const auto* p = dynamic_cast<const eng::ParticleSystem*>(child.get());
        // The cast gives null for a child that is no particle system, and && then stops before p
        // is used. The bool adds 0 or 1. find matches part of the path, so a folder before the
        // file name does not matter.
        n += p && child->localZOrder() == 99 && p->sourceFile().find(file) != std::string::npos;
    }
    return n;
}

// Drags the piece `from` onto the centre of `target` and lifts.
void put(GameHarness& game, const char* from, const char* target) {
    // A fresh Finger makes the whole gesture, so the touch has ended when this returns. Fades and
    // the clock start at a touch end, so waits after a put count from here.
    Finger(game).drag(game.node(from), game.node(target));
}

void expectAt(const eng::Node* node, eng::Vec2 at, const char* what) {
    EXPECT_NEAR(node->position().x, at.x, 0.01) << what;
    EXPECT_NEAR(node->position().y, at.y, 0.01) << what;
}

// Each pairing gets its own game, since a placed patch and a claimed eye cannot be used again. One
// touch is followed through pick-up, snap, further movement and release, with the state checked
// between the steps.
TEST(SpaEyes, EitherPatchGoesOnEitherEyeAndStaysForTheRestOfTheTouch) {
    struct Case {
        const char* tray;
        const char* worn;
        const char* target;
        // Design coordinates, scaled by designMin before comparing. They lie 5 above the centres
        // of the targets: 469 against 464 on the left, 466 against 461 on the right.
        eng::Vec2 snap;
        // A patch on its own side lies straight. Crossed over it is turned by 20, negative for the
        // left patch on the right eye.
        float rotation;
    };
    const Case cases[] = {
        {"trayPatchLeft", "wornPatchLeft", "patchTargetLeft", {279, 469}, 0},
        {"trayPatchLeft", "wornPatchLeft", "patchTargetRight", {474, 466}, -20},
        {"trayPatchRight", "wornPatchRight", "patchTargetLeft", {279, 469}, 20},
        {"trayPatchRight", "wornPatchRight", "patchTargetRight", {474, 466}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.tray) + " to " + c.target);
        GameHarness game;
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        spatest::toStep(game, spa, 2);
        auto* tray = game.nodeAs<eng::Sprite>(c.tray);
        auto* worn = game.nodeAs<eng::Sprite>(c.worn);
        eng::Node* target = game.node(c.target);

        Finger finger(game);
        finger.down(tray);
        finger.moveTo({finger.at().x, finger.at().y + 40});
        EXPECT_FALSE(tray->isVisible());
        EXPECT_TRUE(worn->isVisible());
        EXPECT_EQ(worn->opacity(), 255);
        expectAt(worn, finger.at(), "following the finger");
        finger.moveTo(target, 4);
        // The finger stops at the centre of the target, 5 below the snap point, so a patch still
        // following it would fail here.
        expectAt(worn, spa->designMin(c.snap.x, c.snap.y), "snapped");
        EXPECT_NEAR(worn->rotation(), c.rotation, 0.01);
        EXPECT_EQ(target->tag(), 1);
        EXPECT_EQ(tray->tag(), 1);
        EXPECT_EQ(tray->opacity(), 0);
        EXPECT_EQ(spa->activeTool, game::spaTool::kPlaced);
        EXPECT_EQ(sparkles(spa, "flowershine3.plist"), 1);
        // The finger leaves the eye without lifting. With activeTool at kPlaced the patch must
        // neither follow it nor go back at the release.
        finger.moveTo({600, 800}, 8);
        expectAt(worn, spa->designMin(c.snap.x, c.snap.y), "the rest of the touch moves nothing");
        finger.up();
        EXPECT_TRUE(worn->isVisible()) << "the release does not put it back";
        EXPECT_FALSE(tray->isVisible());

        // A placed patch cannot be picked up again.
        const int clicks = game.soundStarts(game::kClick);
        game.tap(c.tray);
        EXPECT_EQ(game.soundStarts(game::kClick), clicks);
    }
}

// Tries a release away from the eyes, over a free eye and over a claimed one, all in one game. The
// order matters: the right-hand patch is refused because the left one already holds that eye.
TEST(SpaEyes, APieceReleasedElsewhereGoesBackAndAClaimedEyeTakesNoOther) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 2);
    Finger finger(game);
    // Along the bottom of the face, clear of both eyes.
    finger.drag(spa->trayPatchLeft, {700, 250});
    // Going back means the tray sprite is shown again with tag 0, ready for the second drag below.
    EXPECT_TRUE(spa->trayPatchLeft->isVisible());
    EXPECT_FALSE(spa->wornPatchLeft->isVisible());
    EXPECT_EQ(spa->trayPatchLeft->tag(), 0);

    put(game, "trayPatchLeft", "patchTargetLeft");
    // The right-hand patch dragged over the claimed eye and lifted there is not placed.
    put(game, "trayPatchRight", "patchTargetLeft");
    EXPECT_TRUE(spa->trayPatchRight->isVisible());
    EXPECT_FALSE(spa->wornPatchRight->isVisible());
    // The refused patch must leave the other eye free, or the next drag would have nowhere to put
    // it.
    EXPECT_EQ(spa->patchTargetRight->tag(), 0);
    put(game, "trayPatchRight", "patchTargetRight");
    EXPECT_EQ(spa->patchTargetRight->tag(), 1);
}

TEST(SpaEyes, BothPatchesFadeWithTheDarkCirclesAndEveryTouchEndRestartsTheFade) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 2);
    put(game, "trayPatchRight", "patchTargetLeft");
    game.wait(1.0);
    EXPECT_EQ(spa->darkCircles->opacity(), 255) << "one patch on: no fade";
    put(game, "trayPatchLeft", "patchTargetRight");
    game.wait(1.5);
    const int halfway = spa->darkCircles->opacity();
    // The fade lasts 3 s, so half of it takes 255 down to about 127. The margin of 6 allows for
    // some 0.07 s of frame time.
    EXPECT_NEAR(halfway, 127, 6);
    // A touch that ends anywhere starts the three fades again from where they are.
    game.tapScene({700, 600});
    game.wait(1.5);
    // About 3 s have passed since the fade began, so without the restart the opacity would be 0.
    // Restarted from about 127 over a new 3 s, it is near 64 after 1.5 s.
    EXPECT_GT(spa->darkCircles->opacity(), 20) << "restarted, not finished";
    EXPECT_EQ(spa->wornPatchLeft->opacity(), spa->darkCircles->opacity());
    game.wait(1.6);
    for (const eng::Sprite* s : {spa->wornPatchLeft, spa->wornPatchRight, spa->darkCircles})
        EXPECT_EQ(s->opacity(), 0) << s->name();
}

// Before the mask is on, a slice answers with a click and a hint, and the touch goes on with no
// tool in hand. The hint differs by slice in where the applier stops and in the shower's z-order.
TEST(SpaEyes, ASliceTouchedBeforeTheMaskMakesTheApplierHopAndPicksUpNothing) {
    struct Case {
        const char* slice;
        // Design x of the applier after the hop. It is laid down at 220, so the right-hand slice
        // leaves it 15 further left.
        float hopEndsAt;
        int showerZ;
    };
    for (const Case& c : {Case{"plateSliceLeft", 220, 12}, Case{"plateSliceRight", 205, 13}}) {
        SCOPED_TRACE(c.slice);
        GameHarness game;
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        spatest::toStep(game, spa, 3);
        auto* slice = game.nodeAs<eng::Sprite>(c.slice);
        const int clicks = game.soundStarts(game::kClick);
        Finger finger(game);
        finger.down(slice);
        EXPECT_EQ(game.soundStarts(game::kClick), clicks + 1);
        EXPECT_EQ(spa->activeTool, game::spaTool::kNone);
        EXPECT_EQ(spa->shower->localZOrder(), c.showerZ);
        // Raised from the 12 it is created with, which puts it above the shower in both cases.
        EXPECT_EQ(spa->maskApplier->localZOrder(), 14);
        finger.moveTo(spa->cucumberTargetLeft, 6);
        EXPECT_TRUE(slice->isVisible()) << "nothing follows the finger";
        EXPECT_FALSE(spa->eyeSliceLeft->isVisible());
        EXPECT_FALSE(spa->eyeSliceRight->isVisible());
        EXPECT_EQ(spa->cucumberTargetLeft->tag(), 0);
        finger.up();
        game.wait(0.6);
        expectAt(spa->maskApplier, spa->designMin(c.hopEndsAt, 145), "where the hop left it");
    }
}

TEST(SpaEyes, BothSlicesRunTheClockFromTheTouchEndThenHeartsAndTheVoice) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 3);
    game.tap("maskApplier");
    // Without the mask a slice only gives its hint, so the drags below depend on this.
    ASSERT_TRUE(spa->canvasReady);
    game.wait(0.3);

    // Either slice to either eye: the right-hand one to the left eye first.
    put(game, "plateSliceRight", "cucumberTargetLeft");
    // eyeSliceRight is created on the right eye at (467, 502), so standing here shows that the
    // placement moved it.
    expectAt(spa->eyeSliceRight, spa->designMin(276, 507), "on the left eye");
    EXPECT_EQ(spa->plateSliceRight->tag(), 1);
    EXPECT_FALSE(spa->clockFace->isVisible());

    Finger finger(game);
    finger.down(spa->plateSliceLeft);
    EXPECT_EQ(spa->activeTool, game::spaTool::kSliceLeft);
    finger.moveTo(spa->cucumberTargetRight, 4);
    expectAt(spa->eyeSliceLeft, spa->designMin(467, 502), "on the right eye");
    game.wait(0.5);
    EXPECT_FALSE(spa->clockFace->isVisible()) << "not while the touch lasts";
    EXPECT_TRUE(spa->touchListener->isEnabled());
    finger.up();

    // The clock: in at once, touches, menu and the back key locked for 3.5 s.
    EXPECT_EQ(spa->cucumberTargetLeft->tag(), 2);
    EXPECT_EQ(spa->cucumberTargetRight->tag(), 2);
    EXPECT_TRUE(spa->clockFace->isVisible());
    EXPECT_FALSE(spa->touchListener->isEnabled());
    EXPECT_FALSE(spa->menu->isEnabled());
    const int ticksBefore = game.soundStarts(kTick);
    // No tick sounds at the start. The first comes after 0.5 s, which makes six by the end: at
    // 0.5, 1.0, 1.5, 2.0, 2.5 and 3.0 s.
    EXPECT_EQ(ticksBefore, 0);
    game.wait(0.6);
    expectAt(spa->clockFace, spa->designMin(670, 670), "slid in");
    game.back();
    game.tap("nextItemButton");
    game.wait(2.75);  // 3.38 s since the touch end
    EXPECT_FALSE(spa->overlayHolds()) << "the back key did nothing";
    EXPECT_EQ(spa->currentItem, 3) << "the arrow did nothing";
    EXPECT_FALSE(spa->touchListener->isEnabled());
    EXPECT_EQ(game.node("toolParticle"), nullptr);
    EXPECT_EQ(game.soundStarts("fabuslous.mp3"), 0);

    // Takes the time to about 3.53 s, just past the lock. The waits add up from the touch end, so
    // changing an earlier one shifts these checks.
    game.wait(0.15);
    EXPECT_TRUE(spa->touchListener->isEnabled());
    EXPECT_TRUE(spa->menu->isEnabled());
    EXPECT_EQ(game.soundStarts(kTick), 6) << "one every 0.5 s until the hearts";
    EXPECT_EQ(game.soundStarts("fabuslous.mp3"), 1);
    ASSERT_NE(spa->toolParticle, nullptr);
    ASSERT_NE(spa->heartsRight, nullptr);
    EXPECT_EQ(spa->toolParticle->parent(), spa);
    EXPECT_EQ(spa->toolParticle->localZOrder(), 11);
    // The slices were crossed over, so the left one lies on the right eye. The hearts go by the
    // slice, not by the side of the face.
    expectAt(spa->toolParticle, spa->eyeSliceLeft->position(), "hearts on the left slice");
    expectAt(spa->heartsRight, spa->eyeSliceRight->position(), "hearts on the right slice");
    EXPECT_NEAR(spa->minuteHand->rotation(), 33, 0.01);
    game.wait(1.0);
    EXPECT_EQ(game.soundStarts(kTick), 6) << "the ticks stopped";
    for (const eng::Sprite* s : {spa->eyeSliceLeft, spa->eyeSliceRight, spa->plateSliceLeft,
                                 spa->plateSliceRight, spa->clockFace, spa->secondHand})
        EXPECT_EQ(s->opacity(), 0) << s->name();
    // The left slice stays visible at opacity 0 while the right one is hidden, so visibility alone
    // does not tell whether a slice can be seen.
    EXPECT_TRUE(spa->eyeSliceLeft->isVisible());
    EXPECT_FALSE(spa->eyeSliceRight->isVisible());
    EXPECT_FALSE(spa->plateSliceRight->isVisible());
    EXPECT_FALSE(spa->clockFace->isVisible());
}

// The first run leaves the slices and the clock at opacity 0 and the plate slices used. Coming
// back has to undo this, so opacity and tags are checked before the clock runs a second time.
TEST(SpaEyes, LeavingTheStepAndComingBackRunsTheClockAgainOverOpaqueSlices) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 3);
    game.tap("maskApplier");
    put(game, "plateSliceLeft", "cucumberTargetLeft");
    put(game, "plateSliceRight", "cucumberTargetRight");
    // Covers 3.5 s of clock and 1 s of fading with a little over, so the step is left with the
    // slices already transparent.
    game.wait(4.6);
    ASSERT_EQ(game.soundStarts("fabuslous.mp3"), 1);

    spatest::toStep(game, spa, 4);
    EXPECT_FALSE(spa->eyeSliceLeft->isVisible());
    spatest::toStep(game, spa, 3);
    for (const eng::Sprite* s : {spa->plateSliceLeft, spa->plateSliceRight}) {
        EXPECT_TRUE(s->isVisible()) << s->name();
        EXPECT_EQ(s->opacity(), 255) << s->name();
        EXPECT_EQ(s->tag(), 0) << s->name();
    }
    EXPECT_FALSE(spa->canvasReady) << "the mask goes on afresh";
    game.tap("maskApplier");
    game.wait(0.3);
    Finger finger(game);
    finger.down(spa->plateSliceLeft);
    finger.moveTo({300, 300}, 6);
    EXPECT_TRUE(spa->eyeSliceLeft->isVisible()) << "draggable";
    EXPECT_EQ(spa->eyeSliceLeft->opacity(), 255) << "and covers the eye";
    // Lifted away from both eyes, so the slice goes back and the next drag can take it from the
    // plate again.
    finger.up();
    put(game, "plateSliceLeft", "cucumberTargetRight");
    put(game, "plateSliceRight", "cucumberTargetLeft");
    EXPECT_FALSE(spa->touchListener->isEnabled());
    EXPECT_TRUE(spa->clockFace->isVisible());
    EXPECT_EQ(spa->clockFace->opacity(), 255);
    game.wait(3.6);
    // Six for each run. Ticks still going from the first visit would push the count above 12.
    EXPECT_EQ(game.soundStarts(kTick), 12);
    EXPECT_EQ(game.soundStarts("fabuslous.mp3"), 2);
    EXPECT_TRUE(spa->touchListener->isEnabled());
}

}  // namespace
