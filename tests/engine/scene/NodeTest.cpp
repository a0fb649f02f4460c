// Scene graph: transforms, bounding boxes, conversions, drawing order, running state and
// ownership.
#include <gtest/gtest.h>

#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/Stage.hpp"

namespace {

using eng::Node;
using eng::Rect;
using eng::Vec2;

// Builds small node trees under a HeadlessRuntime and checks what the scene graph derives from
// them: boxes and converted points, child order, running state, name lookups and lifetimes. Each
// test constructs its runtime before its first node. Nodes from Node::create() hold only an
// autorelease reference until a parent takes them or a test retains them, so tests that run frames
// attach their nodes to a running scene. makeNode sets position, size and anchor together for the
// geometry tests, whose expected numbers all follow from those three plus scale and rotation.
Node* makeNode(Vec2 pos, eng::Size size, Vec2 anchor = {0.5f, 0.5f}) {
    Node* n = Node::create();
    n->setPosition(pos);
    n->setContentSize(size);
    n->setAnchorPoint(anchor);
    return n;
}

// Compares the minimum corner and the size with an absolute tolerance of 0.001, because rotated
// boxes pass through sine and cosine and rarely come out exact.
void expectRect(const Rect& r, float x, float y, float w, float h) {
    EXPECT_NEAR(r.minX(), x, 1e-3);
    EXPECT_NEAR(r.minY(), y, 1e-3);
    EXPECT_NEAR(r.size.width, w, 1e-3);
    EXPECT_NEAR(r.size.height, h, 1e-3);
}

TEST(NodeTransform, BoundingBoxUnderScaleRotationAndAnchor) {
    eng::HeadlessRuntime rt;
    struct Case {
        const char* what;
        float sx, sy, rotation;
        Vec2 anchor;
        Rect expected;
    };
    // A 100 × 50 node at (200, 300).
    const Case cases[] = {
        {"centre anchor", 1, 1, 0, {0.5f, 0.5f}, {150, 275, 100, 50}},
        {"bottom-left anchor", 1, 1, 0, {0, 0}, {200, 300, 100, 50}},
        {"anchor (0.5, 0)", 1, 1, 0, {0.5f, 0}, {150, 300, 100, 50}},
        {"scaled 2 × 0.5", 2, 0.5f, 0, {0.5f, 0.5f}, {100, 287.5f, 200, 25}},
        {"rotated 90 about centre", 1, 1, 90, {0.5f, 0.5f}, {175, 250, 50, 100}},
        {"rotated 45 about centre",
         1,
         1,
         45,
         {0.5f, 0.5f},
         {200 - 53.033f, 300 - 53.033f, 106.066f, 106.066f}},
        {"mirrored by negative scale", -1, 1, 0, {0.5f, 0.5f}, {150, 275, 100, 50}},
    };
    // The expected minimum corner is the position less anchor times scaled size. Scaled 2 × 0.5,
    // the node is 200 × 25, so x is 200 − 100 = 100 and y is 300 − 12.5 = 287.5. At 45 degrees
    // both sides become (100 + 50) × 0.7071 = 106.066, and half of that, 53.033, comes off the
    // centre. A negative scale must still yield a positive width.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Node* n = makeNode({200, 300}, {100, 50}, c.anchor);
        n->setScale(c.sx, c.sy);
        n->setRotation(c.rotation);
        const Rect b = n->boundingBox();
        expectRect(b, c.expected.minX(), c.expected.minY(), c.expected.size.width,
                   c.expected.size.height);
    }
}

TEST(NodeTransform, PositiveRotationTurnsClockwiseOnScreen) {
    eng::HeadlessRuntime rt;
    // With a zero size the anchor offset is zero too, so the node's origin sits at its position
    // and only the rotation can move the converted point.
    Node* n = makeNode({0, 0}, {0, 0});
    n->setRotation(90);
    // The node's +x axis points down the screen (−y in scene space) after a clockwise turn.
    const Vec2 p = n->convertToWorldSpace({10, 0});
    EXPECT_NEAR(p.x, 0, 1e-4);
    EXPECT_NEAR(p.y, -10, 1e-4);
}

TEST(NodeTransform, WorldAndNodeSpaceRoundTripThroughAChain) {
    eng::HeadlessRuntime rt;
    // The centre anchor puts the root's bottom-left corner at the world origin: 384 − 0.5 × 768 =
    // 0 and 512 − 0.5 × 1024 = 0.
    Node* root = makeNode({384, 512}, {768, 1024});
    // The root has no parent, so the test holds its own reference to keep the whole tree alive
    // until the release at the end.
    root->retain();
    Node* mid = makeNode({100, 50}, {200, 100}, {0, 0});
    // Unequal scales above a rotated child give a sheared world transform, so the round trip holds
    // only if the full matrix is inverted; undoing angles and scales separately would not be
    // enough.
    mid->setScale(0.5f, 2.f);
    mid->setRotation(30);
    Node* leaf = makeNode({40, 20}, {10, 10});
    leaf->setRotation(-75);
    leaf->setScale(3);
    root->addChild(mid);
    mid->addChild(leaf);

    for (Vec2 local : {Vec2{0, 0}, Vec2{5, 5}, Vec2{-20, 37.5f}}) {
        const Vec2 world = leaf->convertToWorldSpace(local);
        const Vec2 back = leaf->convertToNodeSpace(world);
        EXPECT_NEAR(back.x, local.x, 1e-3);
        EXPECT_NEAR(back.y, local.y, 1e-3);
    }
    // The child's anchor point in the parent's space is the child's position.
    const Vec2 anchorWorld = leaf->convertToWorldSpace({5, 5});
    // The leaf is 10 × 10 with a centre anchor, so (5, 5) is the point its own scale and rotation
    // turn about. Both drop out, leaving its position (40, 20).
    const Vec2 inMid = mid->convertToNodeSpace(anchorWorld);
    EXPECT_NEAR(inMid.x, 40, 1e-3);
    EXPECT_NEAR(inMid.y, 20, 1e-3);
    // The world box of a child of an unrotated, unscaled parent is its box shifted.
    const Rect wb = mid->worldBoundingBox();
    const Rect pb = mid->boundingBox();
    const Vec2 origin = root->convertToWorldSpace({0, 0});
    EXPECT_NEAR(wb.minX(), pb.minX() + origin.x, 1e-3);
    EXPECT_NEAR(wb.minY(), pb.minY() + origin.y, 1e-3);
    root->release();
}

TEST(NodeTree, ChildrenOrderByLocalZThenOrderOfAdding) {
    eng::HeadlessRuntime rt;
    Node* parent = Node::create();
    Node* a = Node::create();
    Node* b = Node::create();
    Node* c = Node::create();
    Node* d = Node::create();
    parent->addChild(a, 5);
    parent->addChild(b, -1);
    parent->addChild(c, 5);
    parent->addChild(d, 0);
    std::vector<Node*> order;
    // No frame runs between adding and reading, so children() has to be in order already at this
    // point.
    for (auto& child : parent->children()) order.push_back(child.get());
    EXPECT_EQ(order, (std::vector<Node*>{b, d, a, c}));
    // Reordering keeps the order of adding among equals: a was added before b.
    a->setLocalZOrder(-1);
    order.clear();
    for (auto& child : parent->children()) order.push_back(child.get());
    // Now a and b share −1, and a goes in front although b held that place first; d at 0 and c at
    // 5 stay behind them.
    EXPECT_EQ(order, (std::vector<Node*>{a, b, d, c}));
}

TEST(NodeTree, EnterAndExitFollowTheRunningTree) {
    eng::HeadlessRuntime rt;
    eng::Scene* scene = eng::Scene::create();
    rt.stage().runWithScene(scene);
    rt.runFrames(1);
    ASSERT_TRUE(scene->isRunning());

    Node* branch = Node::create();
    Node* leaf = Node::create();
    branch->addChild(leaf);
    EXPECT_FALSE(leaf->isRunning());
    scene->addChild(branch);
    EXPECT_TRUE(branch->isRunning());
    EXPECT_TRUE(leaf->isRunning());

    // The extra reference keeps branch, and through it leaf, readable after the scene lets go of
    // it.
    branch->retain();
    branch->removeFromParent(false);
    EXPECT_FALSE(branch->isRunning());
    EXPECT_FALSE(leaf->isRunning());
    EXPECT_EQ(branch->parent(), nullptr);
    branch->release();
}

TEST(NodeOwnership, AutoreleasedNodesDieAtFrameEndUnlessHeld) {
    eng::HeadlessRuntime rt;
    eng::Scene* scene = eng::Scene::create();
    rt.stage().runWithScene(scene);
    // A WeakRef watches a node without keeping it alive, so the autorelease reference is all that
    // loose has.
    eng::WeakRef<Node> loose(Node::create());
    Node* heldNode = Node::create();
    scene->addChild(heldNode);
    eng::WeakRef<Node> held(heldNode);
    rt.runFrames(1);
    EXPECT_EQ(loose.get(), nullptr);
    EXPECT_NE(held.get(), nullptr);
    // The frame has already dropped the autorelease reference, so the scene's is the last one and
    // the removal destroys the node at once, with no further frame.
    heldNode->removeFromParent();
    EXPECT_EQ(held.get(), nullptr);
}

TEST(NodeOwnership, BoundMemberDoesNothingOnceItsObjectIsGone) {
    eng::HeadlessRuntime rt;
    struct Counter : Node {
        int calls = 0;
        void hit() { ++calls; }
    };
    // An object made with new is not autoreleased: the test owns its single reference, and the
    // release below destroys it immediately.
    auto* c = new Counter();
    auto fn = eng::bind(c, &Counter::hit);
    fn();
    EXPECT_EQ(c->calls, 1);
    c->release();
    fn();  // must not touch freed memory (the sanitizer build checks)
}

TEST(NodeTree, RemovingTheNodeWhoseTimerIsRunningIsSafe) {
    eng::HeadlessRuntime rt;
    eng::Scene* scene = eng::Scene::create();
    rt.stage().runWithScene(scene);
    Node* doomed = Node::create();
    scene->addChild(doomed);
    // A timer with interval 0 fires every frame, so three frames would count 3 if the removal did
    // not stop it. The callback counts before it removes the node and uses none of its captures
    // afterwards.
    int fired = 0;
    doomed->schedule(
        "bye",
        [&fired, doomed](float) {
            ++fired;
            doomed->removeFromParent();  // last reference: the node dies inside its own timer
        },
        0.f);
    rt.runFrames(3);
    EXPECT_EQ(fired, 1);
}

}  // namespace

#include "engine/scene/NodeQuery.hpp"

namespace {

TEST(NodeQuery, FindsByNameInDrawingOrderPreferringVisibleNodes) {
    eng::HeadlessRuntime rt;
    Node* root = Node::create();
    Node* behind = Node::create();
    Node* front = Node::create();
    Node* hiddenParent = Node::create();
    Node* hiddenChild = Node::create();
    // hiddenParent gets no name, so its branch contributes only hiddenChild to the results.
    for (Node* n : {behind, front, hiddenChild}) n->setName("item");
    // The nodes are added in a different order from their z values, so the expected −2, −1, 1
    // sequence cannot come from the order of adding.
    root->addChild(front, 1);
    root->addChild(hiddenParent, -2);
    hiddenParent->addChild(hiddenChild);
    root->addChild(behind, -1);
    // Only the parent is hidden; hiddenChild's own flag is untouched, so the lookup has to take
    // ancestors into account to pass it over.
    hiddenParent->setVisible(false);

    EXPECT_EQ(eng::findNodes(root, "item"), (std::vector<Node*>{hiddenChild, behind, front}));
    EXPECT_EQ(eng::findNode(root, "item"), behind);  // the hidden one comes first but loses
    behind->setVisible(false);
    front->setVisible(false);
    EXPECT_EQ(eng::findNode(root, "item"), hiddenChild);  // nothing visible: the first
    EXPECT_EQ(eng::findNode(root, "none"), nullptr);
}

}  // namespace

namespace {

TEST(NodeTransform, NothingUnderACollapsedNodeCanBeHit) {
    eng::HeadlessRuntime rt;
    Node* frame = makeNode({384, 512}, {200, 200});
    frame->retain();
    Node* child = makeNode({100, 100}, {50, 50});
    frame->addChild(child);
    frame->setScale(0);  // like the photo frame before it grows in
    // A scale of 0 has no inverse, yet the conversion must still return a point that lies outside
    // the child's box.
    const Vec2 local = child->convertToNodeSpace({384, 512});
    EXPECT_FALSE(eng::Rect(0, 0, 50, 50).contains(local));
    frame->setScale(1);
    // At full scale the frame's corner is at (284, 412), so the world point is (100, 100) inside
    // it. The child's corner is at (75, 75), which leaves (25, 25), the middle of its 50 × 50 box.
    EXPECT_TRUE(eng::Rect(0, 0, 50, 50).contains(child->convertToNodeSpace({384, 512})));
    frame->release();
}

}  // namespace
