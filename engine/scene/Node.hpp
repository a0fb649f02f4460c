// The scene graph's node: transform, hierarchy, running state, actions and timers.
// Depends on base (Ref, Math), the action manager and scheduler of the current Stage, and the
// render queue for drawing.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.hpp"
#include "engine/base/Ref.hpp"

namespace eng {

class Action;
class ActionManager;
class Scheduler;
class RenderQueue;

class Node : public Ref {
public:
    using TimerCallback = std::function<void(float dt)>;
    static constexpr unsigned kForever = ~0u;

    // Autoreleased empty node, or nullptr.
    [[nodiscard]] static Node* create();
    // Initialisation hook of the factory convention; derived classes chain to it.
    virtual bool init();
    ~Node() override;

    // Class name used by dumps and scripts ("Node", "Sprite", a screen's class, ...).
    [[nodiscard]] virtual std::string className() const { return "Node"; }

    // --- hierarchy ------------------------------------------------------------------------
    // The parent retains the child; adding to a running parent makes the child enter.
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, std::string_view name);
    // Detaches from the parent; with cleanup its actions and timers (and its subtree's) stop.
    void removeFromParent(bool cleanup = true);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    [[nodiscard]] Node* childByTag(int tag) const;
    [[nodiscard]] Node* childByName(std::string_view name) const;
    // Children in drawing order (ascending local z, ties in order of adding).
    [[nodiscard]] const std::vector<RefPtr<Node>>& children() const;
    [[nodiscard]] Node* parent() const { return m_parent; }
    // The scene this node belongs to, or nullptr when it is not under one.
    [[nodiscard]] Node* root() const;

    // --- properties -----------------------------------------------------------------------
    [[nodiscard]] Vec2 position() const { return m_position; }
    void setPosition(Vec2 p) { m_position = p; }
    void setPosition(float x, float y) { m_position = {x, y}; }
    [[nodiscard]] Vec2 anchorPoint() const { return m_anchor; }
    void setAnchorPoint(Vec2 a) { m_anchor = a; }
    [[nodiscard]] Size contentSize() const { return m_contentSize; }
    virtual void setContentSize(Size s) { m_contentSize = s; }
    [[nodiscard]] float scaleX() const { return m_scaleX; }
    [[nodiscard]] float scaleY() const { return m_scaleY; }
    // Uniform scale; reading scale() gives scale x.
    [[nodiscard]] float scale() const { return m_scaleX; }
    void setScale(float s) { m_scaleX = m_scaleY = s; }
    void setScale(float sx, float sy) {
        m_scaleX = sx;
        m_scaleY = sy;
    }
    void setScaleX(float s) { m_scaleX = s; }
    void setScaleY(float s) { m_scaleY = s; }
    // Degrees, positive = clockwise on screen.
    [[nodiscard]] float rotation() const { return m_rotation; }
    void setRotation(float degrees) { m_rotation = degrees; }
    [[nodiscard]] bool isVisible() const { return m_visible; }
    virtual void setVisible(bool v) { m_visible = v; }
    [[nodiscard]] std::uint8_t opacity() const { return m_opacity; }
    virtual void setOpacity(std::uint8_t o) { m_opacity = o; }
    // When on, this node's displayed opacity multiplies into its children's. Off by default.
    [[nodiscard]] bool cascadesOpacity() const { return m_cascadeOpacity; }
    void setCascadeOpacity(bool on) { m_cascadeOpacity = on; }
    [[nodiscard]] int localZOrder() const { return m_localZ; }
    // Reorders among siblings; the node keeps its place among equal z (order of adding).
    void setLocalZOrder(int z);
    [[nodiscard]] float globalZOrder() const { return m_globalZ; }
    void setGlobalZOrder(float z) { m_globalZ = z; }
    [[nodiscard]] int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    [[nodiscard]] const std::string& name() const { return m_name; }
    void setName(std::string_view n) { m_name = n; }

    // --- transforms -----------------------------------------------------------------------
    // translate(position) · rotate(−rotation) · scale(sx, sy) · translate(−anchor × size).
    [[nodiscard]] Affine nodeToParentTransform() const;
    [[nodiscard]] Affine nodeToWorldTransform() const;
    [[nodiscard]] Affine worldToNodeTransform() const;
    [[nodiscard]] Vec2 convertToNodeSpace(Vec2 world) const;
    [[nodiscard]] Vec2 convertToWorldSpace(Vec2 local) const;
    // The content rect under the node-to-parent transform, in the parent's coordinates.
    // Ignores visibility and children.
    [[nodiscard]] Rect boundingBox() const;
    // The content rect in world (scene) coordinates.
    [[nodiscard]] Rect worldBoundingBox() const;

    // --- life cycle -----------------------------------------------------------------------
    [[nodiscard]] bool isRunning() const { return m_running; }
    // Called when the node joins (leaves) a running tree; overrides must chain.
    virtual void onEnter();
    virtual void onExit();
    // Stops every action and timer of this node and its subtree.
    virtual void cleanup();

    // --- actions --------------------------------------------------------------------------
    // Starts `action` on this node (it waits, paused, until the node runs). Returns it.
    Action* runAction(Action* action);
    void stopAllActions();
    void stopAction(Action* action);
    void stopActionByTag(int tag);
    [[nodiscard]] std::size_t numberOfRunningActions() const;

    // --- timers ---------------------------------------------------------------------------
    // Calls update(dt) every frame while the node runs.
    void scheduleUpdate();
    void unscheduleUpdate();
    virtual void update(float dt);
    // Repeating timer under `key` (an existing timer with that key is replaced). interval 0
    // means every frame; `times` counts firings (kForever for no end); `delay` comes first.
    // Times are doubles so that literals like 0.01 keep their exact value over long runs.
    void schedule(std::string_view key, TimerCallback fn, double interval = 0.0,
                  unsigned times = kForever, double delay = 0.0);
    // Fires once after `delay` seconds.
    void scheduleOnce(std::string_view key, TimerCallback fn, double delay);
    void unschedule(std::string_view key);
    void unscheduleAllTimers();
    [[nodiscard]] bool isScheduled(std::string_view key) const;

    // --- drawing --------------------------------------------------------------------------
    // Records this node and its subtree into `queue`. `parentWorld` maps the parent's
    // coordinates to the queue's target; `parentOpacity` is what the parent cascades (255 =
    // nothing). Hidden nodes record nothing.
    virtual void visit(RenderQueue& queue, const Affine& parentWorld, std::uint8_t parentOpacity);
    // Records the node's own content with `world` = node-to-target transform.
    virtual void draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity);

    // Sorts children into drawing order if needed (visit and hit tests call it).
    void sortChildren() const;

    Node();

private:
    void insertChild(Node* child, int localZ);
    void detachChild(Node* child, bool cleanup);

    Vec2 m_position;
    Vec2 m_anchor;
    Size m_contentSize;
    float m_scaleX = 1.f;
    float m_scaleY = 1.f;
    float m_rotation = 0.f;
    float m_globalZ = 0.f;
    int m_localZ = 0;
    int m_tag = -1;
    std::uint8_t m_opacity = 255;
    bool m_visible = true;
    bool m_running = false;
    bool m_cascadeOpacity = false;
    mutable bool m_childrenDirty = false;
    std::uint64_t m_orderOfArrival = 0;
    std::string m_name;
    Node* m_parent = nullptr;
    mutable std::vector<RefPtr<Node>> m_children;
    Scheduler* m_scheduler;
    ActionManager* m_actions;
};

// A member function of a Ref-derived object as a callback that does nothing once the object
// is gone: bind(this, &Splash::updateLines).
template <class T, class R, class... Args>
std::function<void(Args...)> bind(T* object, R (T::*method)(Args...)) {
    WeakRef<T> weak(object);
    return [weak, method](Args... args) {
        if (T* o = weak.get()) (o->*method)(args...);
    };
}

// The same for a member that takes nothing, used where the caller passes an argument
// (a timer's dt) the member does not want.
template <class T, class... Ignored>
std::function<void(Ignored...)> bindIgnoringArgs(T* object, void (T::*method)()) {
    WeakRef<T> weak(object);
    return [weak, method](Ignored...) {
        if (T* o = weak.get()) (o->*method)();
    };
}

}  // namespace eng
