// Interpolated actions at chosen points of their progress: the formulas for move, jump,
// scale, rotate (the short way), fade (rounded down) and bounce-out easing, each driven by
// advancing the action directly on a node.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "engine/actions/Actions.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Node.hpp"

namespace {

using eng::Node;
using eng::Vec2;

// The probes give every property the same shape, so one table and one comparison serve them all.
// Single values go into x and leave y at 0, which is why their expected samples end in 0.
Vec2 position(const Node& n) { return n.position(); }
Vec2 scale(const Node& n) { return {n.scaleX(), n.scaleY()}; }
Vec2 rotation(const Node& n) { return {n.rotation(), 0}; }
// Opacity is a whole number, so the 1e-3 tolerance of the comparison still tells rounding down
// from rounding up: FadeIn from 100 is at 177.5 half way and must read 177.
Vec2 opacity(const Node& n) { return {static_cast<float>(n.opacity()), 0}; }

struct Sample {
    double t;  // progress; every action below lasts 1 s, so also seconds
    Vec2 expected;
};

struct InterpolationCase {
    std::string name;
    std::function<void(Node&)> setup;
    // A factory rather than a finished action: the table is built during static initialization,
    // before any test has its runtime, and the action is made only inside the test.
    std::function<eng::Action*()> make;
    std::function<Vec2(const Node&)> probe;
    std::vector<Sample> samples;  // in increasing t
};

// GoogleTest finds this overload by its name and prints the case name instead of the raw bytes of
// the struct.
void PrintTo(const InterpolationCase& c, std::ostream* os) { *os << c.name; }

std::function<void(Node&)> at(Vec2 p) {
    return [p](Node& n) { n.setPosition(p); };
}
std::function<void(Node&)> scaled(float sx, float sy) {
    return [sx, sy](Node& n) { n.setScale(sx, sy); };
}
std::function<void(Node&)> turned(float degrees) {
    return [degrees](Node& n) { n.setRotation(degrees); };
}
std::function<void(Node&)> faded(std::uint8_t o) {
    return [o](Node& n) { n.setOpacity(o); };
}

// The values half and end are raw angles, not wrapped into one turn. From 170 to -170 the
// difference of -340 becomes +20, so the node passes 180 and stops at 190. An exact half turn goes
// the positive way: 90 to -90 ends at 270.
InterpolationCase rotateTo(std::string name, float from, float to, float half, float end) {
    return {std::move(name),
            turned(from),
            [to] { return eng::RotateTo::create(1, to); },
            rotation,
            {{0, {from, 0}}, {0.5, {half, 0}}, {1, {end, 0}}}};
}

const std::vector<InterpolationCase> kCases = {
    {"MoveTo",
     at({10, 20}),
     [] {
         return eng::MoveTo::create(1, {110, -20});
     },
     position,
     {{0, {10, 20}}, {0.5, {60, 0}}, {1, {110, -20}}}},
    {"MoveByFromWhereItStarts",
     at({10, 20}),
     [] {
         // The offset counts from the position at start, so the end is (10 + 30, 20 - 40) = (40,
         // -20).
         return eng::MoveBy::create(1, {30, -40});
     },
     position,
     {{0, {10, 20}}, {0.5, {25, 0}}, {1, {40, -20}}}},
    // One hop: the apex (height above the straight line) is half way.
    {"JumpToOneHop",
     at({0, 0}),
     [] {
         // The hop adds 4·50·t·(1 − t) to the straight line. At t = 0.25 that is 37.5 above a line
         // height of 10; at 0.5 it is the full 50 above 20.
         return eng::JumpTo::create(1, {100, 40}, 50, 1);
     },
     position,
     {{0, {0, 0}}, {0.25, {25, 10 + 37.5f}}, {0.5, {50, 20 + 50}}, {1, {100, 40}}}},
    // Two hops in place, as the spa's hints do: apexes at ¼ and ¾, touching down at ½.
    {"JumpByTwoHopsInPlace",
     at({10, 10}),
     [] {
         return eng::JumpBy::create(1, {0, 0}, 20, 2);
     },
     position,
     {{0, {10, 10}}, {0.25, {10, 30}}, {0.5, {10, 10}}, {0.75, {10, 30}}, {1, {10, 10}}}},
    {"JumpWithoutHopsIsAMove",
     at({0, 0}),
     [] {
         // With no hops the height of 30 must not show at all: y stays 0 half way.
         return eng::JumpTo::create(1, {80, 0}, 30, 0);
     },
     position,
     {{0.5, {40, 0}}, {1, {80, 0}}}},
    {"ScaleToUniformFromUnevenStart",
     scaled(1, 3),
     [] { return eng::ScaleTo::create(1, 2.f); },
     scale,
     {{0, {1, 3}}, {0.5, {1.5f, 2.5f}}, {1, {2, 2}}}},
    {"ScaleToPerAxis",
     scaled(2, 2),
     [] { return eng::ScaleTo::create(1, 1.f, 0.9f); },
     scale,
     {{0, {2, 2}}, {0.5, {1.5f, 1.45f}}, {1, {1, 0.9f}}}},
    {"RotateByAFullTurn",
     turned(30),
     [] { return eng::RotateBy::create(1, 360); },
     rotation,
     {{0, {30, 0}}, {0.5, {210, 0}}, {1, {390, 0}}}},
    rotateTo("RotateToDirect", 10, 20, 15, 20),
    rotateTo("RotateToAcrossPlus180", 170, -170, 180, 190),
    rotateTo("RotateToAcrossMinus180", -170, 170, -180, -190),
    rotateTo("RotateToAcrossZero", 350, 10, 360, 370),
    rotateTo("RotateToOppositeGoesClockwise", 90, -90, 180, 270),
    rotateTo("RotateToMinus180FromZero", 0, -180, 90, 180),
    rotateTo("RotateToWrapsWholeTurns", 0, 735, 7.5f, 15),
    // Opacity is rounded down: 127.5 shows as 127.
    {"FadeToZero",
     faded(255),
     [] { return eng::FadeTo::create(1, 0); },
     opacity,
     {{0, {255, 0}}, {0.5, {127, 0}}, {1, {0, 0}}}},
    {"FadeToPartial",
     faded(0),
     [] { return eng::FadeTo::create(1, 145); },
     opacity,
     {{0.25, {36, 0}}, {0.5, {72, 0}}, {1, {145, 0}}}},
    {"FadeInFromWhereItIs",
     faded(100),
     [] { return eng::FadeIn::create(1); },
     opacity,
     {{0, {100, 0}}, {0.5, {177, 0}}, {1, {255, 0}}}},
    {"FadeOut",
     faded(255),
     [] { return eng::FadeOut::create(1); },
     opacity,
     {{0.25, {191, 0}}, {1, {0, 0}}}},
    // b(t) = (2.75·t − c)² + offset on each piece.
    {"EaseBounceOutMove",
     at({0, 0}),
     [] {
         // At t = 0.5 the second piece applies, with c = 1.5 and offset 0.75: (1.375 − 1.5)² +
         // 0.75 = 0.765625, hence x = 76.5625 of 100.
         return eng::EaseBounceOut::create(eng::MoveTo::create(1, {100, 0}));
     },
     position,
     {{0, {0, 0}},
      {0.25, {47.265625f, 0}},
      {0.5, {76.5625f, 0}},
      {0.75, {97.265625f, 0}},
      {0.95, {98.453125f, 0}},
      {1, {100, 0}}}},
    {"DelayLeavesTheNodeAlone",
     at({5, 6}),
     [] { return eng::DelayTime::create(1); },
     position,
     {{0.5, {5, 6}}, {1, {5, 6}}}},
};

class Interpolation : public ::testing::TestWithParam<InterpolationCase> {
protected:
    // GoogleTest builds a new fixture for each case, so every case gets its own runtime, which
    // outlives the test body.
    eng::HeadlessRuntime m_rt;
};

TEST_P(Interpolation, MatchesTheFormulaAtEachSample) {
    const InterpolationCase& c = GetParam();
    Node* node = Node::create();
    c.setup(*node);
    eng::Action* action = c.make();
    ASSERT_NE(action, nullptr);
    // The samples use seconds as progress, which holds only for a duration of 1. For the eased
    // case this also checks that the wrapper takes over the duration of the move inside it.
    EXPECT_DOUBLE_EQ(action->duration(), 1.0);
    action->start(node);
    double elapsed = 0;
    for (const Sample& s : c.samples) {
        SCOPED_TRACE(testing::Message() << "t = " << s.t);
        // advance takes a step, not a time, so the previous sample is subtracted: samples 0, 0.5
        // and 1 give steps of 0, 0.5 and 0.5. The zero step checks that the start value is kept.
        action->advance(s.t - elapsed);
        elapsed = s.t;
        const Vec2 got = c.probe(*node);
        EXPECT_NEAR(got.x, s.expected.x, 1e-3);
        EXPECT_NEAR(got.y, s.expected.y, 1e-3);
        // The action must be unfinished at every sample before the end, even at 0.95, and done at
        // 1.
        EXPECT_EQ(action->isDone(), s.t >= 1.0);
    }
}

// The case names become part of the test names, so they must be unique and hold no spaces or
// punctuation.
INSTANTIATE_TEST_SUITE_P(Actions, Interpolation, ::testing::ValuesIn(kCases),
                         [](const auto& p) { return p.param.name; });

TEST(BounceOut, KnownPointsOfTheCurve) {
    struct Point {
        float t, b;
    };
    // The three fractions of 2.75 are the edges between pieces, where the curve touches 1. The
    // others lie inside pieces: at 0.8 the third gives (2.2 − 2.25)² + 0.9375 = 0.94.
    const Point points[] = {
        {0.f, 0.f},          {0.1f, 0.075625f},    {1.f / 2.75f, 1.f},
        {0.5f, 0.765625f},   {2.f / 2.75f, 1.f},   {0.8f, 0.94f},
        {2.5f / 2.75f, 1.f}, {0.95f, 0.98453125f}, {1.f, 1.f},
    };
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << "t = " << p.t);
        EXPECT_NEAR(eng::bounceOut(p.t), p.b, 1e-5);
    }
}

TEST(BounceOut, PinnedEndsContinuousPiecesAndNeverPastOne) {
    // An eased move must start and end exactly where the uneased one does.
    EXPECT_EQ(eng::bounceOut(0.f), 0.f);
    EXPECT_EQ(eng::bounceOut(1.f), 1.f);
    // Progress outside 0 to 1 is held at the nearer end. The bare formula would give about 1.89 at
    // -0.5 and 3.23 at 1.5.
    EXPECT_EQ(eng::bounceOut(-0.5f), 0.f);
    EXPECT_EQ(eng::bounceOut(1.5f), 1.f);
    for (const float edge : {1.f / 2.75f, 2.f / 2.75f, 2.5f / 2.75f}) {
        SCOPED_TRACE(testing::Message() << "piece edge " << edge);
        // The curve has a corner at each edge, so the two sides differ slightly even when the
        // pieces meet: about 0.99945 and 0.99973 at the first. The tolerance admits that, but not
        // a wrong offset.
        EXPECT_NEAR(eng::bounceOut(edge - 1e-4f), eng::bounceOut(edge + 1e-4f), 2e-3);
    }
    for (int i = 0; i <= 1000; ++i) {
        const float b = eng::bounceOut(static_cast<float>(i) / 1000.f);
        ASSERT_GE(b, 0.f);
        ASSERT_LE(b, 1.f);
    }
}

// Neither 0.7 nor 1/60 is exact in binary, so the summed frames need not meet the duration
// exactly. The final frame has to put the node on the target itself.
TEST(ActionEnd, LandsExactlyOnTargetAfterManyUnevenFrames) {
    eng::HeadlessRuntime rt;
    // From (524.472168, 3.3) a naive start + (end − start)·1 misses −978.47699 by a bit.
    const Vec2 from{524.472168f, 3.3f};
    struct Case {
        const char* name;
        std::function<eng::Action*()> make;
        std::function<Vec2(const Node&)> probe;
        Vec2 target;
    };
    const Case cases[] = {
        {"move",
         [] {
             return eng::MoveTo::create(0.7, {-978.47699f, 145.7f});
         },
         position,
         {-978.47699f, 145.7f}},
        {"jump",
         [] {
             return eng::JumpTo::create(0.7, {-978.47699f, 98.1f}, 15.3f, 2);
         },
         position,
         {-978.47699f, 98.1f}},
        {"jump in place",
         [] {
             // Here the target is the start, so after three hops the node must come down on the
             // very same floats.
             return eng::JumpBy::create(0.7, {0.f, 0.f}, 15.3f, 3);
         },
         position, from},
        {"scale",
         [] { return eng::ScaleTo::create(0.7, 0.9123f, 0.3377f); },
         scale,
         {0.9123f, 0.3377f}},
        {"eased move",
         [] {
             // This lands only if the easing gives exactly 1 at the end, as the pinned-ends test
             // demands.
             return eng::EaseBounceOut::create(eng::MoveTo::create(0.7, {-978.47699f, 305.3f}));
         },
         position,
         {-978.47699f, 305.3f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = Node::create();
        // Position and scale are both set for every case, so that moves, jumps and scaling can
        // share one loop.
        node->setPosition(from);
        node->setScale(1.37f);
        eng::Action* action = c.make();
        action->start(node);
        while (!action->isDone()) action->advance(1.0 / 60.0);
        const Vec2 got = c.probe(*node);
        // The comparison is exact on purpose: a tolerance would hide the last-bit miss this test
        // looks for.
        EXPECT_EQ(got.x, c.target.x);
        EXPECT_EQ(got.y, c.target.y);
    }
}

}  // namespace
