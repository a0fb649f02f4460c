// Time through the frame loop: actions end in the update where their time is up, sequences
// and spawns hand the unused part of an update on, instant steps run in the update that
// reaches them, and endless loops keep in step with the clock.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ActionStage.hpp"
#include "engine/actions/Actions.hpp"
#include "engine/scene/Sprite.hpp"

namespace {

using actions_test::ActionStage;
using actions_test::EighthSecondStage;
using eng::Action;
using eng::Node;

struct HalfSecondCase {
    std::string name;
    std::function<Action*()> make;
};

void PrintTo(const HalfSecondCase& c, std::ostream* os) { *os << c.name; }

eng::DelayTime* delay(double s) { return eng::DelayTime::create(s); }

const std::vector<HalfSecondCase> kHalfSecond = {
    {"MoveBy",
     [] {
         return eng::MoveBy::create(0.5, {100, 0});
     }},
    {"JumpBy",
     [] {
         return eng::JumpBy::create(0.5, {0, 0}, 10, 2);
     }},
    {"RotateTo", [] { return eng::RotateTo::create(0.5, 30); }},
    {"FadeOut", [] { return eng::FadeOut::create(0.5); }},
    {"Delay", [] { return delay(0.5); }},
    {"EasedMove",
     [] {
         return eng::EaseBounceOut::create(eng::MoveTo::create(0.5, {9, 9}));
     }},
    {"SequenceOfWholeFrames",
     [] {
         return eng::Sequence::create({delay(0.1), delay(0.15), delay(0.25)});
     }},
    // 0.11 s is 6.6 frames: only carrying the unused 0.4 frame on makes this end at 30.
    {"SequenceOfSplitFrames",
     [] {
         return eng::Sequence::create({delay(0.11), delay(0.39)});
     }},
    {"SequenceEndingInAnInstant",
     [] {
         return eng::Sequence::create({delay(0.5), eng::CallFunc::create([] {})});
     }},
    {"SpawnLastsAsLongAsItsLongest",
     [] {
         return eng::Spawn::create(
             {eng::RotateBy::create(0.2, 90), delay(0.5), eng::Show::create()});
     }},
    {"SequenceOfSpawns",
     [] {
         return eng::Sequence::create(
             {eng::Spawn::create({delay(0.13), delay(0.07)}), eng::Spawn::create({delay(0.37)})});
     }},
};

class HalfSecondAction : public ActionStage,
                         public ::testing::WithParamInterface<HalfSecondCase> {};

TEST_P(HalfSecondAction, EndsAfterExactly30UpdatesOfOneSixtieth) {
    Node* node = addNode();
    node->runAction(GetParam().make());
    frames(29);
    EXPECT_EQ(node->numberOfRunningActions(), 1u) << "ended early";
    frames(1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u) << "still running after 0.5 s";
}

INSTANTIATE_TEST_SUITE_P(Actions, HalfSecondAction, ::testing::ValuesIn(kHalfSecond),
                         [](const auto& p) { return p.param.name; });

using Leftover = EighthSecondStage;

TEST_F(Leftover, CarriesFromOneStepOfASequenceIntoTheNext) {
    Node* node = addNode();
    node->runAction(eng::Sequence::create({delay(0.3), eng::MoveBy::create(0.5, {100, 0})}));
    // 0.375 s in: the delay ended 0.075 s ago, and the move has had those 0.075 s.
    frames(3);
    EXPECT_FLOAT_EQ(node->position().x, 15);
    frames(1);
    EXPECT_FLOAT_EQ(node->position().x, 40);
    frames(3);
    EXPECT_FLOAT_EQ(node->position().x, 100);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
}

TEST_F(Leftover, OfASpawnIsWhatItsLongestActionLeft) {
    Node* node = addNode();
    node->runAction(
        eng::Sequence::create({eng::Spawn::create({delay(0.1), delay(0.35), delay(0.3)}),
                               eng::MoveBy::create(1.0, {100, 0})}));
    // 0.375 s: two of its actions end in this update and the spawn with the later one, at 0.35 s.
    frames(3);
    EXPECT_FLOAT_EQ(node->position().x, 2.5);
}

TEST_F(ActionStage, InstantStepsRunInTheUpdateThePreviousStepEnds) {
    Node* node = addNode();
    int calls = 0;
    auto* sprite = eng::Sprite::create();
    m_scene->addChild(sprite);
    sprite->runAction(eng::Sequence::create(
        {eng::MoveBy::create(0.5, {10, 0}), eng::Hide::create(), eng::FlipX::create(true),
         eng::CallFunc::create([&calls] { ++calls; }), delay(0.1), eng::Show::create()}));
    // An action whose first step is instant runs it in its first update, not at runAction.
    node->runAction(eng::Sequence::create({eng::Hide::create(), delay(1)}));
    EXPECT_TRUE(node->isVisible());
    frames(1);
    EXPECT_FALSE(node->isVisible());

    frames(28);
    EXPECT_EQ(calls, 0);
    EXPECT_TRUE(sprite->isVisible());
    frames(1);
    EXPECT_EQ(calls, 1);
    EXPECT_FALSE(sprite->isVisible());
    EXPECT_TRUE(sprite->isFlippedX());
    frames(6);
    EXPECT_TRUE(sprite->isVisible());
    EXPECT_EQ(calls, 1);
}

TEST_F(ActionStage, RepeatForeverKeepsInStepWithTheClockOver1000Rounds) {
    Node* node = addNode();
    int rounds = 0;
    // 0.36 s legs are 21.6 frames: a loop that rounded each leg up to whole frames would
    // lose 0.04 s a round and be 19 rounds behind by the end.
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveBy::create(0.36, {100, 0}), eng::MoveBy::create(0.36, {-100, 0}),
         eng::CallFunc::create([&rounds] { ++rounds; })})));
    frames(43200 + 6);  // 1000 rounds of 0.72 s, then 0.1 s into the next
    EXPECT_EQ(rounds, 1000);
    EXPECT_NEAR(node->position().x, 100 * 0.1 / 0.36, 1e-2);
}

TEST_F(ActionStage, RepeatedRoundThatTakesNoTimeRunsOncePerUpdate) {
    struct Case {
        const char* name;
        std::function<Action*(std::function<void()>)> make;
    };
    const Case cases[] = {
        {"a call", [](auto fn) { return eng::CallFunc::create(std::move(fn)); }},
        {"a call and a zero delay",
         [](auto fn) {
             return eng::Sequence::create({eng::CallFunc::create(std::move(fn)), delay(0)});
         }},
        {"a spawn of a call",
         [](auto fn) { return eng::Spawn::create({eng::CallFunc::create(std::move(fn))}); }},
        {"a call and a negative delay",
         [](auto fn) {
             return eng::Sequence::create({delay(-1), eng::CallFunc::create(std::move(fn))});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        int calls = 0;
        node->runAction(eng::RepeatForever::create(c.make([&calls] { ++calls; })));
        frames(10);
        EXPECT_EQ(calls, 10);
        node->removeFromParent();
    }
}

TEST_F(ActionStage, VeryShortRepeatedRoundIsBoundedPerUpdate) {
    Node* node = addNode();
    int calls = 0;
    node->runAction(eng::RepeatForever::create(
        eng::Sequence::create({delay(1e-6), eng::CallFunc::create([&calls] { ++calls; })})));
    frames(1);
    EXPECT_GE(calls, 1);
    EXPECT_LE(calls, eng::RepeatForever::kMaxRoundsPerUpdate);
}

TEST_F(ActionStage, NextStepStartsFromWhereThePreviousLeftTheNode) {
    Node* node = addNode({0, 0});
    // Built before anything moves: the second move must still start at (100, 0), not (0, 0).
    node->runAction(eng::Sequence::create(
        {eng::MoveTo::create(0.25, {100, 0}), eng::MoveBy::create(0.25, {0, 50})}));
    frames(30);
    EXPECT_FLOAT_EQ(node->position().x, 100);
    EXPECT_FLOAT_EQ(node->position().y, 50);
}

TEST_F(ActionStage, DurationsOfComposites) {
    EXPECT_DOUBLE_EQ(
        eng::Sequence::create({delay(0.25), eng::Show::create(), delay(0.5)})->duration(), 0.75);
    EXPECT_DOUBLE_EQ(eng::Spawn::create({delay(0.25), delay(0.5)})->duration(), 0.5);
    EXPECT_DOUBLE_EQ(eng::EaseBounceOut::create(eng::MoveTo::create(1.5, {}))->duration(), 1.5);
    EXPECT_TRUE(std::isinf(eng::RepeatForever::create(delay(1))->duration()));
}

}  // namespace
