// Timers: catch-up of interval timers, once-timers, order, pausing and removal mid-update.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"

namespace {

using eng::Node;

// Steps a headless stage by whole frames or seconds and counts how often node timers fire. Running
// puts a scene on the stage and runs one frame before a test schedules anything, and add() hangs
// nodes under that scene, so their timers are live from the start. The callbacks write to locals
// of the test by reference and run only inside the runFrames and runSeconds calls.
struct Running {
    eng::HeadlessRuntime rt;
    // Members initialise in order of declaration, so the runtime exists before the scene is
    // created.
    eng::Scene* scene = eng::Scene::create();
    Running() {
        rt.stage().runWithScene(scene);
        rt.runFrames(1);
    }
    Node* add() {
        Node* n = Node::create();
        scene->addChild(n);
        return n;
    }
};

TEST(Scheduler, HundredthOfASecondTimerTicks200TimesIn2SecondsOf60HzFrames) {
    Running s;
    Node* n = s.add();
    int ticks = 0;
    std::vector<int> perFrame;
    // A 1/60 s frame owes 1.67 ticks of 0.01 s. The remainder has to carry over, giving 1, 2, 2
    // and so on: 5 ticks in 3 frames, 200 in 120.
    n->schedule(
        "tick", [&](float) { ++ticks; }, 0.01);
    for (int frame = 0; frame < 120; ++frame) {
        const int before = ticks;
        s.rt.runFrames(1);
        perFrame.push_back(ticks - before);
    }
    EXPECT_EQ(ticks, 200);
    for (int k : perFrame) EXPECT_TRUE(k == 1 || k == 2) << k;
}

TEST(Scheduler, OnceTimerFiresOnceAfterItsDelay) {
    Running s;
    Node* n = s.add();
    std::vector<std::uint64_t> firedAt;
    n->scheduleOnce(
        "once", [&](float) { firedAt.push_back(s.rt.stage().frameCount()); }, 0.5);
    // 29 frames are 0.483 s, just short of the delay. The 40 after them reach 1.15 s, where a
    // repeating timer would have fired twice.
    s.rt.runFrames(29);
    EXPECT_TRUE(firedAt.empty());
    s.rt.runFrames(40);
    ASSERT_EQ(firedAt.size(), 1u);
    EXPECT_FALSE(n->isScheduled("once"));
}

TEST(Scheduler, CountedTimerWithDelayFiresItsNumberOfTimes) {
    Running s;
    Node* n = s.add();
    int fired = 0;
    n->schedule(
        "three", [&](float) { ++fired; }, 0.5, 3, 1.0);
    // The delay of 1.0 s stands in place of the first interval, so the three firings fall at 1.0,
    // 1.5 and 2.0 s.
    s.rt.runSeconds(0.99);
    EXPECT_EQ(fired, 0);
    s.rt.runSeconds(0.02);  // 1.0 s: the first firing
    EXPECT_EQ(fired, 1);
    s.rt.runSeconds(5);
    EXPECT_EQ(fired, 3);
}

TEST(Scheduler, TimersFireInTheOrderTheyWereScheduled) {
    Running s;
    std::string log;
    Node* a = s.add();
    Node* b = s.add();
    // The scene holds a before b, and b owns two timers with a's between them, so neither tree
    // order nor grouping by node could give "bac".
    b->schedule("b", [&](float) { log += 'b'; });
    a->schedule("a", [&](float) { log += 'a'; });
    b->schedule("c", [&](float) { log += 'c'; });
    s.rt.runFrames(2);
    EXPECT_EQ(log, "bacbac");
}

TEST(Scheduler, UnscheduledOrRemovedDuringAnUpdateNeverFiresAgain) {
    Running s;
    Node* first = s.add();
    Node* second = s.add();
    // Holding second makes sure its timer falls silent through the removal, not through the node's
    // destruction.
    second->retain();
    int secondFired = 0, thirdFired = 0;
    Node* third = s.add();
    // Scheduled first, the killer runs ahead of both victims in the very first frame, so counts of
    // 0 show that removal takes effect within the same update.
    first->schedule("killer", [&](float) {
        second->removeFromParent();   // removal with clean-up during the update
        third->unschedule("victim");  // unscheduling during the update
    });
    second->schedule("victim", [&](float) { ++secondFired; });
    third->schedule("victim", [&](float) { ++thirdFired; });
    s.rt.runFrames(5);
    EXPECT_EQ(secondFired, 0);
    EXPECT_EQ(thirdFired, 0);
    second->release();
}

TEST(Scheduler, TimersOfANodeNotYetRunningWaitUntilItEnters) {
    Running s;
    Node* later = Node::create();
    later->retain();
    int ticks = 0;
    later->schedule(
        "t", [&](float) { ++ticks; }, 0.1);
    s.rt.runSeconds(1);
    EXPECT_EQ(ticks, 0);
    s.scene->addChild(later);
    s.rt.runSeconds(1);
    // Ten ticks, not twenty: the second spent outside the scene is not made up for on entering.
    EXPECT_EQ(ticks, 10);
    later->release();
}

TEST(Scheduler, ReschedulingAKeyReplacesTheTimer) {
    Running s;
    Node* n = s.add();
    int a = 0, b = 0;
    n->schedule("k", [&](float) { ++a; });
    n->schedule("k", [&](float) { ++b; });
    s.rt.runFrames(3);
    EXPECT_EQ(a, 0);
    // Without an interval a timer fires once per frame, hence 3 in three frames.
    EXPECT_EQ(b, 3);
}

}  // namespace
