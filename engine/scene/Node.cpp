/*
 * Implements a scene tree in which parents retain their children and children point back with a
 * bare pointer. Adding to a running parent makes the child's subtree enter; removal runs exit,
 * then the optional cleanup, and only then breaks the link. Drawing walks down from visit,
 * combining transforms and opacities on the way. The child list is sorted lazily, behind a dirty
 * flag set by insertion and z changes. Actions and timers live in the Stage's managers, registered
 * under the node's address, so the destructor has to withdraw them.
 */
#include "engine/scene/Node.hpp"

#include <algorithm>

#include "engine/actions/Action.hpp"
#include "engine/actions/ActionManager.hpp"
#include "engine/base/Assert.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/scene/Scheduler.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {
namespace {

// One counter serves all nodes, so a node that is removed and added again gets a higher number and
// lands last among siblings of equal z.
std::uint64_t nextOrderOfArrival() {
    static std::uint64_t counter = 0;
    return ++counter;
}

// The leading control byte keeps this key apart from a timer that a caller names plain "update".
constexpr std::string_view kUpdateKey = "\x01update";

}  // namespace

// Both managers are fetched once and kept as bare pointers, so they must outlive every node.
Node::Node()
    : m_scheduler(&Stage::instance().scheduler()), m_actions(&Stage::instance().actionManager()) {}

Node* Node::create() { return createAutoreleased<Node>(); }

bool Node::init() { return true; }

Node::~Node() {
    // Children outlive nothing of ours: detach them so they do not point back at us.
    for (auto& child : m_children) child->m_parent = nullptr;
    // These registrations hold this node's address; one left behind would be used after the node
    // is freed.
    m_actions->removeAll(this);
    m_scheduler->unscheduleAll(this);
    Stage::instance().touchDispatcher().removeAllFor(this);
}

// --- hierarchy --------------------------------------------------------------------------------

void Node::addChild(Node* child) { addChild(child, child ? child->m_localZ : 0); }

void Node::addChild(Node* child, int localZ) {
    ENG_ASSERT(child != nullptr, "addChild of a null node");
    ENG_ASSERT(child->m_parent == nullptr, "addChild of a node that already has a parent");
    ENG_ASSERT(child != this, "addChild of a node to itself");
    insertChild(child, localZ);
}

// The tag is set after the child is added, so under a running parent the child's onEnter runs
// before the tag is in place.
void Node::addChild(Node* child, int localZ, int tag) {
    addChild(child, localZ);
    child->setTag(tag);
}

void Node::addChild(Node* child, int localZ, std::string_view name) {
    addChild(child, localZ);
    child->setName(name);
}

void Node::insertChild(Node* child, int localZ) {
    child->m_localZ = localZ;
    child->m_orderOfArrival = nextOrderOfArrival();
    child->m_parent = this;
    m_children.emplace_back(child);
    m_childrenDirty = true;
    // Entering comes last, so the child's enter handler already sees its parent, its z order and
    // its place in the list.
    if (m_running) child->onEnter();
}

void Node::removeFromParent(bool cleanup) {
    if (m_parent) m_parent->removeChild(this, cleanup);
}

void Node::removeChild(Node* child, bool cleanup) {
    if (!child || child->m_parent != this) return;
    detachChild(child, cleanup);
}

void Node::detachChild(Node* child, bool cleanup) {
    // Keep the child alive until it has left: exit handlers may run user code.
    RefPtr<Node> keep(child);
    if (child->m_running) child->onExit();
    if (cleanup) child->cleanup();
    child->m_parent = nullptr;
    // Looked up only now, because the exit handler may have changed the list; if the child is no
    // longer in it, nothing is erased. Erasing keeps the others in order, so no new sort is
    // needed.
    auto it = std::find(m_children.begin(), m_children.end(), child);
    if (it != m_children.end()) m_children.erase(it);
}

void Node::removeChildByTag(int tag, bool cleanup) {
    if (Node* child = childByTag(tag)) removeChild(child, cleanup);
}

void Node::removeAllChildren(bool cleanup) {
    // Copy: exit handlers may change the list.
    std::vector<RefPtr<Node>> children = m_children;
    for (auto& child : children) {
        // An exit handler of an earlier child may have removed or moved this one, so its parent is
        // checked again.
        if (child->m_parent == this) detachChild(child.get(), cleanup);
    }
}

// Looks at direct children only and does not sort first; with duplicate tags the first in the
// list's current order wins.
Node* Node::childByTag(int tag) const {
    for (const auto& child : m_children) {
        if (child->m_tag == tag) return child.get();
    }
    return nullptr;
}

Node* Node::childByName(std::string_view name) const {
    for (const auto& child : m_children) {
        if (child->m_name == name) return child.get();
    }
    return nullptr;
}

// The reference is to the live list, so adding or removing children while iterating over it
// invalidates the iteration.
const std::vector<RefPtr<Node>>& Node::children() const {
    sortChildren();
    return m_children;
}

Node* Node::root() const {
    const Node* n = this;
    while (n->m_parent) n = n->m_parent;
    return const_cast<Node*>(n);
}

void Node::setLocalZOrder(int z) {
    if (m_localZ == z) return;
    m_localZ = z;
    // Only marks the parent's list; the move takes effect at the next sortChildren.
    if (m_parent) m_parent->m_childrenDirty = true;
}

void Node::sortChildren() const {
    if (!m_childrenDirty) return;
    std::stable_sort(m_children.begin(), m_children.end(), [](const auto& a, const auto& b) {
        if (a->m_localZ != b->m_localZ) return a->m_localZ < b->m_localZ;
        // Stable sorting alone is not enough: a node whose z went up and back between sorts would
        // otherwise stay behind siblings that were added after it.
        return a->m_orderOfArrival < b->m_orderOfArrival;
    });
    m_childrenDirty = false;
}

// --- transforms -------------------------------------------------------------------------------

Affine Node::nodeToParentTransform() const {
    // translate(position) · rotate(−rotation) · scale · translate(−anchor × size), folded.
    const Affine rs = Affine::rotation(-m_rotation) * Affine::scaling(m_scaleX, m_scaleY);
    const Vec2 anchorPx{m_anchor.x * m_contentSize.width, m_anchor.y * m_contentSize.height};
    Affine t = rs;
    // Places the anchor exactly on the position. With size 100 x 40, anchor (0.5, 0.5), scale 2,
    // no rotation and position (200, 100), the anchor is (50, 20) in local pixels and the
    // translation becomes (100, 60).
    t.tx = m_position.x - (rs.a * anchorPx.x + rs.c * anchorPx.y);
    t.ty = m_position.y - (rs.b * anchorPx.x + rs.d * anchorPx.y);
    return t;
}

Affine Node::nodeToWorldTransform() const {
    Affine t = nodeToParentTransform();
    // Each ancestor multiplies from the left, so the node's own transform applies first and the
    // root's last.
    for (const Node* p = m_parent; p; p = p->m_parent) t = p->nodeToParentTransform() * t;
    return t;
}

Affine Node::worldToNodeTransform() const { return nodeToWorldTransform().inverse(); }

Vec2 Node::convertToNodeSpace(Vec2 world) const { return worldToNodeTransform().apply(world); }

Vec2 Node::convertToWorldSpace(Vec2 local) const { return nodeToWorldTransform().apply(local); }

Rect Node::boundingBox() const {
    return nodeToParentTransform().apply(Rect{0, 0, m_contentSize.width, m_contentSize.height});
}

Rect Node::worldBoundingBox() const {
    return nodeToWorldTransform().apply(Rect{0, 0, m_contentSize.width, m_contentSize.height});
}

// --- life cycle -------------------------------------------------------------------------------

void Node::onEnter() {
    // Set before the children are handled: a child added by an enter handler then enters through
    // insertChild, and the running check below keeps it from entering twice.
    m_running = true;
    // Copy: an enter handler may add or remove siblings.
    std::vector<RefPtr<Node>> children = m_children;
    for (auto& child : children) {
        if (child->m_parent == this && !child->m_running) child->onEnter();
    }
}

void Node::onExit() {
    // Cleared first, so that a child added during an exit handler does not enter.
    m_running = false;
    std::vector<RefPtr<Node>> children = m_children;
    for (auto& child : children) {
        if (child->m_parent == this && child->m_running) child->onExit();
    }
}

void Node::cleanup() {
    stopAllActions();
    unscheduleAllTimers();
    for (auto& child : m_children) child->cleanup();
}

// --- actions ----------------------------------------------------------------------------------

Action* Node::runAction(Action* action) {
    ENG_ASSERT(action != nullptr, "runAction of a null action");
    m_actions->add(action, this);
    return action;
}

void Node::stopAllActions() { m_actions->removeAll(this); }

void Node::stopAction(Action* action) { m_actions->remove(action); }

void Node::stopActionByTag(int tag) { m_actions->removeByTag(tag, this); }

std::size_t Node::numberOfRunningActions() const { return m_actions->count(this); }

// --- timers -----------------------------------------------------------------------------------

void Node::scheduleUpdate() {
    // The callback captures a bare this and relies on the destructor's unscheduleAll to end it.
    m_scheduler->schedule(
        this, kUpdateKey, [this](float dt) { update(dt); }, 0.0, Scheduler::kForever, 0.0);
}

void Node::unscheduleUpdate() { m_scheduler->unschedule(this, kUpdateKey); }

void Node::update(float /*dt*/) {}

void Node::schedule(std::string_view key, TimerCallback fn, double interval, unsigned times,
                    double delay) {
    m_scheduler->schedule(this, key, std::move(fn), interval, times, delay);
}

void Node::scheduleOnce(std::string_view key, TimerCallback fn, double delay) {
    // The wait is carried by the delay; with a single firing the zero interval has no further
    // effect.
    m_scheduler->schedule(this, key, std::move(fn), 0.0, 1, delay);
}

void Node::unschedule(std::string_view key) { m_scheduler->unschedule(this, key); }

void Node::unscheduleAllTimers() { m_scheduler->unscheduleAll(this); }

bool Node::isScheduled(std::string_view key) const { return m_scheduler->isScheduled(this, key); }

// --- drawing ----------------------------------------------------------------------------------

void Node::visit(RenderQueue& queue, const Affine& parentWorld, std::uint8_t parentOpacity) {
    // Children are reached only from here, so a hidden node hides its whole subtree.
    if (!m_visible) return;
    sortChildren();
    const Affine world = parentWorld * nodeToParentTransform();
    const auto displayed =
        static_cast<std::uint8_t>(static_cast<unsigned>(m_opacity) * parentOpacity / 255u);
    // Without cascading, children start again from 255, so an ancestor's fade stops here as well.
    // With it, opacity 128 under a parent's 128 passes on 16384 / 255 = 64.
    const std::uint8_t toChildren = m_cascadeOpacity ? displayed : 255;
    // Drawing only records commands; it never changes the tree, so no copy is needed.
    std::size_t i = 0;
    // Needs the sorted list: negative z goes behind the node's own content, the rest in front.
    // Children at -1, 0 and 3 record as -1, the node itself, 0, 3.
    for (; i < m_children.size() && m_children[i]->m_localZ < 0; ++i) {
        m_children[i]->visit(queue, world, toChildren);
    }
    draw(queue, world, displayed);
    for (; i < m_children.size(); ++i) m_children[i]->visit(queue, world, toChildren);
}

void Node::draw(RenderQueue& /*queue*/, const Affine& /*world*/, std::uint8_t /*opacity*/) {}

}  // namespace eng
