// Actions that need a sprite: the frame animation (each image for its delay, once, the last
// one left up) and the horizontal flip; and how both treat a node that is not a sprite or an
// image that cannot be loaded.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ActionStage.hpp"
#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Sprite.hpp"

namespace {

using actions_test::ActionStage;

// Puts its images straight into the texture cache under the names the animations use, and collects
// the log so that tests can check what was reported.
class SpriteActions : public ActionStage {
protected:
    SpriteActions() {
        // Frames of different sizes, so that the content size tells which one is up.
        put("twizzer.png", 10, 10);
        put("twizzer_1.png", 20, 30);
        put("twizzer_2.png", 40, 50);
        m_sprite = eng::Sprite::create();
        // Position and scale differ from the defaults so that a test can tell whether swapping
        // images disturbs them.
        m_sprite->setPosition(615, 100);
        m_sprite->setScale(0.5f);
        m_scene->addChild(m_sprite);
        // The sink captures this fixture, so the destructor must restore the previous one before
        // the log string goes away.
        m_previousSink = eng::setLogSink([this](std::string_view tag, std::string_view text) {
            m_log += std::string(tag) + ": " + std::string(text) + "\n";
        });
    }
    ~SpriteActions() override { eng::setLogSink(std::move(m_previousSink)); }

    // Registers an image of the given size under a name. A name never put here serves as the
    // missing image.
    void put(const std::string& name, int w, int h) {
        m_rt.stage().textureCache().put(name, eng::Texture::create(eng::Image(w, h), name));
    }

    // Not retained: the scene it was added to keeps it alive.
    eng::Sprite* m_sprite = nullptr;
    std::string m_log;
    eng::LogSink m_previousSink;
};

TEST_F(SpriteActions, TwoFrameAnimationShowsEachImageForItsDelayAndKeepsTheLast) {
    m_sprite->runAction(eng::Animate::create({"twizzer.png", "twizzer_1.png"}, 0.2));
    EXPECT_EQ(m_sprite->imageName(), "") << "nothing changes before the first update";
    struct Step {
        int frames;
        const char* image;
        float width;
    };
    // Each count adds to the ones before, so the checks fall after 1, 11, 12, 23, 24 and 84
    // updates: either side of the swap at 12 and of the end at 24, then long after it.
    const Step steps[] = {{1, "twizzer.png", 10},    {10, "twizzer.png", 10},
                          {1, "twizzer_1.png", 20},  // 0.2 s, 12 updates of 1/60 s
                          {11, "twizzer_1.png", 20}, {1, "twizzer_1.png", 20},
                          {60, "twizzer_1.png", 20}};
    int total = 0;
    for (const Step& s : steps) {
        frames(s.frames);
        total += s.frames;
        SCOPED_TRACE(testing::Message() << "after " << total << " updates");
        EXPECT_EQ(m_sprite->imageName(), s.image);
        EXPECT_FLOAT_EQ(m_sprite->contentSize().width, s.width);
        // Two images of 12 updates each make 24. The last image gets its full delay before the
        // action ends, so the action still counts at 23.
        EXPECT_EQ(m_sprite->numberOfRunningActions(), total < 24 ? 1u : 0u);
    }
    // The swap keeps the sprite's placement.
    EXPECT_FLOAT_EQ(m_sprite->position().x, 615);
    EXPECT_FLOAT_EQ(m_sprite->scale(), 0.5f);
}

TEST_F(SpriteActions, FramesWithTheirOwnDelays) {
    m_sprite->runAction(eng::Animate::create(
        {{"twizzer.png", 0.1}, {"twizzer_1.png", 0}, {"twizzer_2.png", 0.15}}));
    // The first image lasts 6 updates, so it is still up after 5.
    frames(5);
    EXPECT_EQ(m_sprite->imageName(), "twizzer.png");
    frames(1);  // 0.1 s: a zero-delay frame is passed over
    EXPECT_EQ(m_sprite->imageName(), "twizzer_2.png");
    // 0.15 s is 9 updates, so the action ends on the 15th. The zero-delay frame adds no time.
    frames(9);
    EXPECT_EQ(m_sprite->numberOfRunningActions(), 0u);
    EXPECT_EQ(m_sprite->imageName(), "twizzer_2.png");
}

TEST_F(SpriteActions, RepeatedAnimationStartsOverFromItsFirstFrame) {
    m_sprite->runAction(
        eng::RepeatForever::create(eng::Animate::create({"twizzer.png", "twizzer_1.png"}, 0.25)));
    // A round is 0.5 s, or 30 updates. The update that ends it also begins the next round, so the
    // first image is already back.
    frames(30);
    EXPECT_EQ(m_sprite->imageName(), "twizzer.png");
    frames(15);
    EXPECT_EQ(m_sprite->imageName(), "twizzer_1.png");
}

TEST_F(SpriteActions, MissingImageLogsAndThePreviousOneStaysUp) {
    m_sprite->runAction(eng::Animate::create({"twizzer.png", "no_such_frame.png"}, 0.1));
    // Half a second is well past both delays of 0.1 s, so the action has ended even though its
    // second image never loaded.
    frames(30);
    EXPECT_EQ(m_sprite->imageName(), "twizzer.png");
    EXPECT_EQ(m_sprite->numberOfRunningActions(), 0u);
    EXPECT_NE(m_log.find("no_such_frame.png"), std::string::npos) << m_log;
}

TEST_F(SpriteActions, AnimationWithoutFramesIsRefused) {
    // The typed empty lists choose the overload: names sharing one delay here, frames with their
    // own delays below. Both return null instead of an action.
    EXPECT_EQ(eng::Animate::create(std::vector<std::string>{}, 0.2), nullptr);
    EXPECT_EQ(eng::Animate::create(std::vector<eng::AnimationFrame>{}), nullptr);
}

TEST_F(SpriteActions, FlipAndUnflipInALoop) {
    // The fish: swim across, turn round, swim back, turn again.
    m_sprite->setPosition(1400, 716);
    m_sprite->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::MoveTo::create(1, {-400, 716}), eng::FlipX::create(true),
                               eng::MoveTo::create(1, {1400, 716}), eng::FlipX::create(false)})));
    struct Check {
        int frames;
        bool flipped;
    };
    // The checks fall after 59, 60, 119, 120 and 180 updates. Each leg takes 60, and the flip must
    // show in the very update that ends the leg, not one later.
    const Check checks[] = {{59, false}, {1, true}, {59, true}, {1, false}, {60, true}};
    int total = 0;
    for (const Check& c : checks) {
        frames(c.frames);
        total += c.frames;
        SCOPED_TRACE(testing::Message() << "after " << total << " updates");
        EXPECT_EQ(m_sprite->isFlippedX(), c.flipped);
    }
    // 180 updates are three legs: across, back and across again, which ends at -400.
    EXPECT_FLOAT_EQ(m_sprite->position().x, -400);
}

TEST_F(SpriteActions, SpriteOnlyActionsOnAPlainNodeLogAndDoNothing) {
    eng::Node* node = addNode();
    node->setName("notASprite");
    // The move comes last to show that ignored steps don't hold up the rest of the sequence.
    node->runAction(
        eng::Sequence::create({eng::FlipX::create(true), eng::Animate::create({"twizzer.png"}, 0.1),
                               eng::MoveBy::create(0.1, {5, 0})}));
    // Twelve updates are 0.2 s, enough for the animation's 0.1 s and the move's 0.1 s, so the move
    // finishes whether or not the ignored animation uses up its time.
    frames(12);
    EXPECT_FLOAT_EQ(node->position().x, 5);
    EXPECT_NE(m_log.find("flip ignored: \"notASprite\""), std::string::npos) << m_log;
    EXPECT_NE(m_log.find("animation ignored: \"notASprite\""), std::string::npos) << m_log;
}

}  // namespace
