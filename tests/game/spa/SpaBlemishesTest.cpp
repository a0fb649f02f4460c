// The acne remover and the tweezers under a finger: pimples pop on drag events under the probe
// and never at a touch's beginning, one per event in list order; a hair is gripped when the
// probe first finds it and plucked when it finds it again, then falls by 800·scaleY; the probe
// keeps each tool's offset in scaleMin; both tools go back to the tray.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "SpaSupport.hpp"
#include "engine/scene/Sprite.hpp"
#include "game/activities/spa/SpaTouch.hpp"

namespace {

using spatest::Finger;
using test::GameHarness;

constexpr eng::Size kTall{1080, 1920};

// Where the finger goes for the probe of the acne remover to sit on `at`.
eng::Vec2 removerFingerFor(const game::Spa* spa, eng::Vec2 at) {
    return {at.x + 65 * spa->scaleMin, at.y - 70 * spa->scaleMin};
}

eng::Vec2 tweezersFingerFor(const game::Spa* spa, eng::Vec2 at) {
    return {at.x + 50 * spa->scaleMin, at.y - 58 * spa->scaleMin};
}

int popped(const game::Spa* spa) {
    int n = 0;
    for (const eng::Sprite* p : spa->pimples) n += p->tag() == 1;
    return n;
}

TEST(SpaBlemishes, TouchingAndLiftingOverAPimplePopsNothing) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 2);
    eng::Sprite* pimple = spa->pimples[0];
    const eng::Vec2 over = removerFingerFor(spa, pimple->position());

    // Held, then the system takes the touch away: the remover stays held, off the pimples.
    Finger finger(game);
    finger.down(spa->acneRemover);
    EXPECT_EQ(spa->activeTool, game::spaTool::kAcneRemover);
    EXPECT_EQ(spa->acneRemover->imageName(), "acne_remover.png");
    finger.moveExactly({700, 300});
    finger.cancel();
    ASSERT_EQ(popped(spa), 0);

    // A touch that begins with the probe's place on a pimple and lifts without moving.
    finger.down(over);
    finger.up();
    EXPECT_EQ(popped(spa), 0);
    EXPECT_EQ(game.soundStarts("pimple_burst.mp3"), 0);

    // Dragged there, it pops on a move.
    finger.down(spa->acneRemover);
    finger.moveTo(over, 4);
    EXPECT_EQ(pimple->tag(), 1);
    EXPECT_GE(game.soundStarts("pimple_burst.mp3"), 1);
    EXPECT_EQ(game.soundStarts("particle.mp3"), game.soundStarts("pimple_burst.mp3"));
    EXPECT_FALSE(pimple->children().empty()) << "the burst on the pimple";
    game.wait(0.55);
    EXPECT_EQ(pimple->opacity(), 0);
    finger.up();
}

TEST(SpaBlemishes, TwoPimplesUnderTheProbePopOnTwoEventsInListOrder) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 2);
    // Two pimples where no other lies, the second one right under the probe.
    const eng::Vec2 spot = spa->designMin(620, 720);
    spa->pimples[1]->setPosition(spot);
    spa->pimples[0]->setPosition({spot.x + 12 * spa->scaleMin, spot.y});

    Finger finger(game);
    finger.down(spa->acneRemover);
    finger.moveExactly(removerFingerFor(spa, spot));
    EXPECT_EQ(spa->pimples[0]->tag(), 1) << "first in the list";
    EXPECT_EQ(spa->pimples[1]->tag(), 0) << "one per event";
    finger.moveExactly({finger.at().x + 1, finger.at().y});
    EXPECT_EQ(spa->pimples[1]->tag(), 1);
    EXPECT_EQ(game.soundStarts("pimple_burst.mp3"), 2);
    finger.moveExactly({finger.at().x + 1, finger.at().y});
    EXPECT_EQ(game.soundStarts("pimple_burst.mp3"), 2) << "popped ones stay popped";
    finger.up();
}

TEST(SpaBlemishes, AHairIsGrippedOnTheFirstCrossingAndPluckedOnTheSecond) {
    GameHarness game(spatest::sized(kTall));
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 2);
    const float s = spa->scaleMin;
    eng::Sprite* hair = spa->browHairs[0];
    const eng::Vec2 h = hair->position();
    // A fast vertical flick: the probe finds the hair on one event only.
    const auto flick = [&](Finger& finger) {
        for (const float dy : {-60.f, 0.f, 60.f})
            finger.moveExactly(tweezersFingerFor(spa, {h.x - 2 * s, h.y + dy * s}));
    };

    Finger finger(game);
    finger.down(spa->tweezers);
    EXPECT_EQ(spa->activeTool, game::spaTool::kTweezers);
    EXPECT_EQ(spa->tweezers->imageName(), "twizzer_1.png");
    flick(finger);
    EXPECT_EQ(hair->tag(), 1) << "gripped";
    for (std::size_t i = 1; i < spa->browHairs.size(); ++i)
        EXPECT_EQ(spa->browHairs[i]->tag(), 0) << "browHairs" << i + 1;
    finger.up();
    EXPECT_EQ(game.soundStarts("tooth pluck.wav"), 0);

    // Gripped stays gripped across touches: the next crossing plucks it.
    game.wait(0.3);
    finger.down(spa->tweezers);
    flick(finger);
    EXPECT_EQ(hair->tag(), 2);
    EXPECT_EQ(game.soundStarts("tooth pluck.wav"), 1);
    game.wait(1.0);
    EXPECT_NEAR(hair->position().x, h.x, 0.01);
    EXPECT_NEAR(hair->position().y, h.y - 800 * spa->scaleY, 0.01) << "falls by scaleY";
    EXPECT_GT(hair->numberOfRunningActions(), 0u) << "spinning for ever";
    EXPECT_EQ(spa->tweezers->imageName(), "twizzer_1.png") << "the pluck's two frames are over";
    finger.up();
}

TEST(SpaBlemishes, MovingSlowlyOntoAHairGripsItThenPlucksItOnTheNextEvent) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 2);
    eng::Sprite* hair = spa->browHairs[5];
    const eng::Vec2 h = hair->position();
    Finger finger(game);
    finger.down(spa->tweezers);
    // Below the hair, then up onto it a few pixels a frame.
    finger.moveExactly(tweezersFingerFor(spa, {h.x, h.y - 80}));
    std::vector<int> tags;
    for (int i = 0; i < 20 && hair->tag() != 2; ++i) {
        finger.moveExactly({finger.at().x, finger.at().y + 3});
        tags.push_back(hair->tag());
    }
    ASSERT_GE(tags.size(), 2u);
    EXPECT_EQ(tags[tags.size() - 2], 1);
    EXPECT_EQ(tags.back(), 2);
    EXPECT_EQ(std::count(tags.begin(), tags.end(), 1), 1) << "plucked on the event after the grip";
    finger.up();
}

TEST(SpaBlemishes, TheProbeKeepsEachToolsOffsetAndTheToolsGoBackToTheTray) {
    struct Case {
        const char* tool;
        eng::Vec2 offset;  // from the finger, in scaleMin
        eng::Vec2 rest;    // design, y by scaleMin
        const char* restImage;
    };
    const Case cases[] = {
        {"acneRemover", {-65, 70}, {155, 108}, "acne_remover_shadow.png"},
        {"tweezers", {-50, 58}, {615, 100}, "twizzer_shadow.png"},
    };
    for (const eng::Size size : {game::kDesignSize, kTall}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.tool) + " at " + std::to_string(size.width));
            GameHarness game(spatest::sized(size));
            game::Spa* spa = spatest::openSpa(game);
            ASSERT_NE(spa, nullptr);
            spatest::toStep(game, spa, 2);
            eng::Sprite* tool = game.nodeAs<eng::Sprite>(c.tool);
            Finger finger(game);
            finger.down(tool);
            const eng::Vec2 to{size.width * 0.8f, size.height * 0.3f};
            finger.moveTo(to, 6);
            EXPECT_NEAR(tool->position().x, to.x, 0.01);
            EXPECT_NEAR(tool->position().y, to.y, 0.01);
            EXPECT_NEAR(spa->probe->position().x, to.x + c.offset.x * spa->scaleMin, 0.01);
            EXPECT_NEAR(spa->probe->position().y, to.y + c.offset.y * spa->scaleMin, 0.01);
            EXPECT_NEAR(tool->rotation(), 30, 0.01);
            EXPECT_EQ(tool->localZOrder(), 12);
            finger.up();
            EXPECT_EQ(tool->imageName(), c.restImage);
            game.wait(0.25);
            const eng::Vec2 rest = spa->designMin(c.rest.x, c.rest.y);
            EXPECT_NEAR(tool->position().x, rest.x, 0.01);
            EXPECT_NEAR(tool->position().y, rest.y, 0.01);
            EXPECT_NEAR(tool->rotation(), 20, 0.01);
        }
    }
}

TEST(SpaBlemishes, ARemoverPickedUpOnItsWayBackFollowsTheFinger) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spatest::toStep(game, spa, 2);
    Finger finger(game);
    finger.drag(spa->acneRemover, {500, 700}, 8);
    // Halfway home the finger catches it again.
    game.frames(5);
    finger.down(spa->acneRemover);
    EXPECT_EQ(spa->activeTool, game::spaTool::kAcneRemover);
    finger.moveTo({finger.at().x + 8, finger.at().y + 8});
    EXPECT_NEAR(spa->acneRemover->position().x, finger.at().x, 0.01);
    EXPECT_NEAR(spa->acneRemover->position().y, finger.at().y, 0.01);
    game.wait(0.3);
    EXPECT_NEAR(spa->acneRemover->position().x, finger.at().x, 0.01) << "the return is over";
    EXPECT_NEAR(spa->acneRemover->rotation(), 30, 0.01);
    finger.up();
}

}  // namespace
