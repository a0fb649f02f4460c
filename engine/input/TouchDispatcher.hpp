// Touch and key dispatch. Listeners are attached to nodes and asked in scene-graph priority:
// the node drawn on top (later in drawing order, global z included) first. One-at-a-time
// listeners come first; one that claims a touch at its begin gets that touch's moves and end,
// and if it swallows, no later listener sees the touch. All-at-once listeners then get, in
// priority order, the touches nobody swallowed. Disabled listeners and listeners of nodes that
// are not running are skipped; listeners may be added or removed during dispatch.
//
// A touch ends exactly once for every listener that took part in it: one that claimed it, or
// an all-at-once one that got its beginning, hears its end even when it was disabled meanwhile
// (as a cancel then, so that no button fires and no tool is used by a lift it was locked out
// of). Cancelling every touch (the app leaving, a change of scene) ends them all that way.
#pragma once

#include <functional>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.hpp"
#include "engine/input/InputEvents.hpp"

namespace eng {

class Node;

class TouchListener : public Ref {
public:
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    [[nodiscard]] Node* node() const { return m_node; }

protected:
    friend class TouchDispatcher;
    bool m_enabled = true;
    Node* m_node = nullptr;
    bool m_removed = false;
};

class OneByOneTouchListener : public TouchListener {
public:
    [[nodiscard]] static OneByOneTouchListener* create();
    bool init() { return true; }
    // Return true to claim the touch.
    std::function<bool(Touch&)> onBegan;
    std::function<void(Touch&)> onMoved;
    std::function<void(Touch&)> onEnded;
    std::function<void(Touch&)> onCancelled;
    bool swallowTouches = false;
};

class AllAtOnceTouchListener : public TouchListener {
public:
    [[nodiscard]] static AllAtOnceTouchListener* create();
    bool init() { return true; }
    using Handler = std::function<void(const std::vector<Touch*>&)>;
    Handler onBegan;
    Handler onMoved;
    Handler onEnded;
    Handler onCancelled;
};

class KeyListener : public Ref {
public:
    [[nodiscard]] static KeyListener* create();
    bool init() { return true; }
    std::function<void(KeyCode)> onReleased;
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on) { m_enabled = on; }
    [[nodiscard]] Node* node() const { return m_node; }

private:
    friend class TouchDispatcher;
    bool m_enabled = true;
    Node* m_node = nullptr;
    bool m_removed = false;
};

class TouchDispatcher {
public:
    TouchDispatcher();
    ~TouchDispatcher();

    // Attaches `listener` to `node` (retained until removed or the node is destroyed).
    void add(TouchListener* listener, Node* node);
    void add(KeyListener* listener, Node* node);
    void remove(TouchListener* listener);
    void remove(KeyListener* listener);
    // Every listener of `node` (called when a node is destroyed).
    void removeAllFor(const Node* node);
    void clear();

    // Dispatch of one phase for touches (view coordinates); `root` is the running scene.
    void dispatchTouch(Node* root, TouchPhase phase, int id, Vec2 view);
    void dispatchKeyRelease(Node* root, KeyCode key);
    // Ends every touch in progress as cancelled, for each listener taking part in it, and
    // forgets them: what comes of them later reaches nobody.
    void cancelAll(Node* root);
    // Touches ignored while on (scene transitions); begins are dropped, so no claim starts.
    // Turning it on forgets the touches in progress: their moves and ends, after the change
    // of scene, reach no listener of the new one.
    void setSuspended(bool on);
    [[nodiscard]] bool isSuspended() const { return m_suspended; }

private:
    std::vector<TouchListener*> orderedTouchListeners(Node* root) const;

    std::vector<RefPtr<TouchListener>> m_touchListeners;
    std::vector<RefPtr<KeyListener>> m_keyListeners;
    std::unordered_map<int, std::unique_ptr<Touch>> m_touches;
    // Per touch id: the one-at-a-time listeners that claimed it.
    std::unordered_map<int, std::vector<WeakRef<OneByOneTouchListener>>> m_claims;
    // Per touch id: the all-at-once listeners that got its beginning.
    std::unordered_map<int, std::vector<WeakRef<AllAtOnceTouchListener>>> m_began;
    // Per touch id: swallowed (no all-at-once delivery).
    std::unordered_map<int, bool> m_swallowed;
    bool m_suspended = false;
};

}  // namespace eng
