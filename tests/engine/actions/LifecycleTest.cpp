// Actions and the life of their node: they wait while the node is off stage, stop where they
// are when stopped, and a node removing itself (or being removed by a callback) in the middle
// of the frame's update leaves nothing dangling.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "ActionStage.hpp"
#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"

namespace {

using actions_test::ActionStage;
using eng::Node;

eng::DelayTime* delay(double s) { return eng::DelayTime::create(s); }

// Checks that time off stage isn't counted against an action, and that the whole duration is still
// owed once the node runs.
TEST_F(ActionStage, ActionsOfANodeNotYetOnStageWaitUntilItRuns) {
    Node* node = Node::create();
    // The test keeps its own references until the releases at the end, because no node on stage
    // holds either of these while the first frames run.
    node->retain();
    Node* detachedParent = Node::create();
    detachedParent->retain();
    detachedParent->addChild(node);
    node->runAction(eng::MoveBy::create(0.5, {100, 0}));
    // Sixty frames are a full second, twice the length of the move, so any time counted off stage
    // would carry the node away from 0.
    frames(60);
    EXPECT_FLOAT_EQ(node->position().x, 0);
    EXPECT_EQ(node->numberOfRunningActions(), 1u);

    m_scene->addChild(detachedParent);
    // All of the 0.5 s is still to come: 29 updates of 1/60 s leave the move just short of 100,
    // and the 30th ends it.
    frames(29);
    EXPECT_LT(node->position().x, 100);
    frames(1);
    EXPECT_FLOAT_EQ(node->position().x, 100);
    node->release();
    detachedParent->release();
}

TEST_F(ActionStage, RemovedWithoutCleanupPausesAndResumesWhereItWas) {
    Node* node = addNode();
    // Removal takes away the scene's reference, so this one has to carry the node through the
    // frames it spends without a parent.
    node->retain();
    node->runAction(eng::MoveBy::create(0.5, {100, 0}));
    frames(15);
    // Passing false keeps the actions with the node, paused. The table in the next test passes
    // true, which ends them.
    node->removeFromParent(false);
    frames(60);
    EXPECT_FLOAT_EQ(node->position().x, 50);
    m_scene->addChild(node);
    // The move had used 15 of its 30 updates before the pause, and these 15 take it from 50 to
    // 100.
    frames(15);
    EXPECT_FLOAT_EQ(node->position().x, 100);
    node->release();
}

TEST_F(ActionStage, StoppingLeavesTheNodeWhereItIsAndRunsNoLaterStep) {
    struct Case {
        const char* name;
        // Receives both the node and the action, since some ways of stopping go through the node
        // alone and others need the pointer.
        std::function<void(Node*, eng::Action*)> stop;
    };
    const Case cases[] = {
        {"stop all", [](Node* n, eng::Action*) { n->stopAllActions(); }},
        {"stop the action", [](Node* n, eng::Action* a) { n->stopAction(a); }},
        {"stop by tag", [](Node* n, eng::Action*) { n->stopActionByTag(7); }},
        {"removed with cleanup", [](Node* n, eng::Action*) { n->removeFromParent(true); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Node* node = addNode();
        // The case that removes the node takes away its parent's reference, yet the checks below
        // still read the node and put it back on stage.
        node->retain();
        bool later = false;
        eng::Action* action =
            eng::Sequence::create({eng::MoveBy::create(0.5, {100, 0}),
                                   eng::CallFunc::create([&later] { later = true; })});
        // Only the stop by tag looks at this value. It has to match the 7 in the table, or that
        // case would stop nothing.
        action->setTag(7);
        node->runAction(action);
        // Half of the move's 30 updates, so every case stops the node at x = 50.
        frames(15);
        c.stop(node, action);
        EXPECT_EQ(node->numberOfRunningActions(), 0u);
        if (!node->parent()) m_scene->addChild(node);  // back on stage: nothing may resume
        // The move had 15 updates left, so 30 more would be enough to finish it and run the
        // callback if anything had survived the stop.
        frames(30);
        EXPECT_FLOAT_EQ(node->position().x, 50);
        EXPECT_FALSE(later);
        node->removeFromParent();
        node->release();
    }
}

TEST_F(ActionStage, CallbackStoppingItsOwnNodeHaltsEveryActionThatFrame) {
    Node* node = addNode();
    bool later = false;
    node->runAction(eng::MoveBy::create(1.0, {60, 0}));
    // The last call is due in the same update as the stop, since instant steps don't wait for the
    // next frame. It stays unrun only if the sequence notices that it was stopped from inside one
    // of its own steps.
    node->runAction(eng::Sequence::create(
        {delay(0.25), eng::CallFunc::create([node] { node->stopAllActions(); }),
         eng::CallFunc::create([&later] { later = true; })}));
    frames(60);
    EXPECT_FALSE(later);
    // The move covers 60 in 1 s and is cut off at 0.25 s, so the node stays at 60 * 0.25 = 15 for
    // the other 45 frames.
    EXPECT_NEAR(node->position().x, 15, 1e-3);
}

TEST_F(ActionStage, CallbackRestartingItsOwnSequenceStartsItAfresh) {
    // Stopping one action or all of them, then running the same sequence again: it runs once
    // per frame from its start, never from both its old slot and its new one.
    for (bool stopAll : {true, false}) {
        SCOPED_TRACE(stopAll ? "stop all" : "stop that action");
        Node* node = addNode();
        bool later = false;
        // Declared before the sequence is built because the callback captures it by reference. The
        // callback first runs in a later update, when the pointer has been set.
        eng::Action* sequence = nullptr;
        sequence =
            eng::Sequence::create({eng::MoveBy::create(0.25, {10, 0}), eng::CallFunc::create([&] {
                                       if (stopAll) {
                                           node->stopAllActions();
                                       } else {
                                           node->stopAction(sequence);
                                       }
                                       // From here the sequence is at its first step again, so the
                                       // interrupted run must not go on to the call that sets the
                                       // flag.
                                       node->runAction(sequence);
                                   }),
                                   eng::CallFunc::create([&later] { later = true; })});
        node->runAction(sequence);
        // The 0.25 s move ends on the 15th update and the callback restarts the sequence in that
        // same update. One action must be left: none would mean the restart was lost, two that the
        // old run is still listed.
        frames(15);
        EXPECT_FLOAT_EQ(node->position().x, 10);
        EXPECT_EQ(node->numberOfRunningActions(), 1u);
        // The second round moves by 10 from where the first one ended, so x goes from 10 to 20. An
        // action stepped twice per frame would overshoot.
        frames(15);
        EXPECT_FLOAT_EQ(node->position().x, 20);
        EXPECT_FALSE(later);
        // The sequence restarts itself every round and its callbacks refer to locals of this loop
        // body, so it has to be stopped before they go out of scope.
        node->stopAllActions();
    }
}

TEST_F(ActionStage, RemoveSelfDuringTheUpdateIsSafe) {
    using After = std::function<void()>;
    struct Case {
        const char* name;
        // Builds the action that takes the node away at 1.5 s. The callback it is given marks work
        // due after the removal and must not run.
        std::function<eng::Action*(Node* self, After after)> make;
    };
    const Case cases[] = {
        {"in a sequence",
         [](Node*, After after) {
             return eng::Sequence::create(
                 {delay(1.5), eng::RemoveSelf::create(), eng::CallFunc::create(after)});
         }},
        {"in a spawn",
         [](Node*, After after) {
             // Here the callback sits in another branch and is due 0.1 s after the removal, so the
             // whole spawn has to die with the node, not just the branch that removed it.
             return eng::Spawn::create(
                 {eng::Sequence::create({delay(1.5), eng::RemoveSelf::create()}),
                  eng::Sequence::create({delay(1.6), eng::CallFunc::create(after)})});
         }},
        {"in a loop",
         [](Node*, After after) {
             // Restarting the round would read the node's position: it must not, it is gone.
             return eng::RepeatForever::create(
                 eng::Sequence::create({eng::MoveBy::create(1.5, {1, 1}), eng::RemoveSelf::create(),
                                        eng::CallFunc::create(after)}));
         }},
        {"by a callback",
         [](Node* self, After after) {
             return eng::Sequence::create(
                 {delay(1.5), eng::CallFunc::create([self] { self->removeFromParent(); }),
                  eng::CallFunc::create(after)});
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A sparkle held only by its parent, with a child running actions of its own, and a
        // sibling added after it whose actions come later in the same update.
        Node* holder = addNode();
        Node* sparkle = Node::create();
        holder->addChild(sparkle);
        Node* child = Node::create();
        sparkle->addChild(child);
        // Keeps an action running on a node that is destroyed along with its parent, not removed
        // by itself.
        child->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.1, 10)));
        Node* sibling = addNode();
        // Ends at 2.0 s, within the 2.5 s each case runs. It falls short of 100 if the removal
        // makes the update skip actions that come after it.
        sibling->runAction(eng::MoveBy::create(2.0, {100, 0}));
        bool after = false;
        sparkle->runAction(c.make(sparkle, [&after] { after = true; }));
        // A second action on the node itself, still unfinished at 1.5 s, so the node goes while
        // its own list has more to step.
        sparkle->runAction(eng::MoveBy::create(3.0, {10, 0}));
        // Watches the node without keeping it alive, so expiry means it was really destroyed and
        // not just detached.
        eng::WeakRef<Node> weak(sparkle);

        frames(89);
        ASSERT_FALSE(weak.expired());
        frames(1);  // 1.5 s: the sparkle goes in this update
        EXPECT_TRUE(weak.expired());
        // Another second takes in the spawn's 1.6 s callback and the last 0.5 s of the sibling's
        // move.
        frames(60);
        EXPECT_FALSE(after);
        EXPECT_TRUE(holder->children().empty());
        EXPECT_FLOAT_EQ(sibling->position().x, 100);
        holder->removeFromParent();
        sibling->removeFromParent();
    }
}

// A screen-like owner whose member is bound into an action on another node.
class Counter : public Node {
public:
    static Counter* create() { return eng::createAutoreleased<Counter>(); }
    void hit() { ++hits; }
    int hits = 0;
};

TEST_F(ActionStage, BoundMemberDoesNothingOnceItsOwnerIsGone) {
    Counter* owner = Counter::create();
    m_scene->addChild(owner);
    eng::WeakRef<Node> weak(owner);
    Node* node = addNode();
    // Both actions run on a node that outlives the owner, so their calls still come due after the
    // owner is gone. One is due once at 0.5 s, the other every 0.25 s.
    node->runAction(eng::Sequence::create(
        {delay(0.5), eng::CallFunc::create(eng::bind(owner, &Counter::hit))}));
    node->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {delay(0.25), eng::CallFunc::create(eng::bind(owner, &Counter::hit))})));
    // At 0.25 s only the repeating action has made its call, hence one hit.
    frames(15);
    EXPECT_EQ(owner->hits, 1);
    // The scene held the last reference, so the owner is destroyed here and the raw pointer must
    // not be used afterwards.
    owner->removeFromParent();
    ASSERT_TRUE(weak.expired());
    frames(60);  // both calls come due with no owner: nothing happens
    // The single sequence has still run to its end although its call did nothing. The endless one
    // is what remains.
    EXPECT_EQ(node->numberOfRunningActions(), 1u);
}

TEST_F(ActionStage, MissingActionsAreLeftOutAndTheRestRuns) {
    std::string logged;
    // The sink writes to a local string, so the previous sink has to be back in place before this
    // test returns.
    eng::LogSink previous = eng::setLogSink([&logged](std::string_view tag, std::string_view text) {
        logged += std::string(tag) + ": " + std::string(text) + "\n";
    });
    Node* node = addNode();
    int calls = 0;
    // The nulls are the first and third entries. The log counts from 1, so it names actions 1 and
    // 3.
    node->runAction(eng::Sequence::create({nullptr, eng::MoveBy::create(0.25, {40, 0}), nullptr,
                                           eng::CallFunc::create([&calls] { ++calls; })}));
    // These three have nothing left to run once the null is dropped. Running their results must be
    // harmless and add nothing to the node's count.
    node->runAction(eng::Spawn::create({nullptr}));
    node->runAction(eng::RepeatForever::create(nullptr));
    node->runAction(eng::EaseBounceOut::create(nullptr));
    frames(15);
    eng::setLogSink(std::move(previous));
    EXPECT_FLOAT_EQ(node->position().x, 40);
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(node->numberOfRunningActions(), 0u);
    EXPECT_NE(logged.find("sequence: action 1 is missing"), std::string::npos) << logged;
    EXPECT_NE(logged.find("sequence: action 3 is missing"), std::string::npos) << logged;
    EXPECT_NE(logged.find("repeat"), std::string::npos) << logged;
    EXPECT_NE(logged.find("easing"), std::string::npos) << logged;
}

}  // namespace
