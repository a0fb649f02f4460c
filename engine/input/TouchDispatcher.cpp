/*
 * Keeps touch and key listeners tied to scene nodes and delivers input to them in reverse drawing
 * order. A dispatch ranks the scene tree afresh, copies the eligible listeners into a sorted list
 * and runs the handlers from that copy. Three maps keyed by touch id carry state from a begin to
 * its end: the touch, its claims and whether it was swallowed. A begin must come first for an id,
 * as later phases that find no stored touch are dropped.
 */
#include "engine/input/TouchDispatcher.hpp"

#include <algorithm>
#include <unordered_map>

#include "engine/scene/Node.hpp"

namespace eng {

OneByOneTouchListener* OneByOneTouchListener::create() {
    return createAutoreleased<OneByOneTouchListener>();
}

AllAtOnceTouchListener* AllAtOnceTouchListener::create() {
    return createAutoreleased<AllAtOnceTouchListener>();
}

KeyListener* KeyListener::create() { return createAutoreleased<KeyListener>(); }

TouchDispatcher::TouchDispatcher() = default;
TouchDispatcher::~TouchDispatcher() = default;

// A null listener or node is ignored. Clearing the flag lets a listener that was removed earlier
// be added again. The list is not searched for duplicates, so add a listener once.
void TouchDispatcher::add(TouchListener* listener, Node* node) {
    if (!listener || !node) return;
    listener->m_node = node;
    listener->m_removed = false;
    m_touchListeners.emplace_back(listener);
}

void TouchDispatcher::add(KeyListener* listener, Node* node) {
    if (!listener || !node) return;
    listener->m_node = node;
    listener->m_removed = false;
    m_keyListeners.emplace_back(listener);
}

void TouchDispatcher::remove(TouchListener* listener) {
    if (!listener) return;
    // Flag and node are set before the erase, because the list may hold the last reference to the
    // listener.
    listener->m_removed = true;
    listener->m_node = nullptr;
    std::erase_if(m_touchListeners, [&](const auto& l) { return l.get() == listener; });
}

void TouchDispatcher::remove(KeyListener* listener) {
    if (!listener) return;
    listener->m_removed = true;
    listener->m_node = nullptr;
    std::erase_if(m_keyListeners, [&](const auto& l) { return l.get() == listener; });
}

void TouchDispatcher::removeAllFor(const Node* node) {
    // Dispatch works on copies of the lists, so erasing here is safe at any time; the flag
    // stops a copy from calling into a listener whose node is gone.
    std::erase_if(m_touchListeners, [&](const auto& l) {
        if (l->m_node != node) return false;
        l->m_removed = true;
        l->m_node = nullptr;
        return true;
    });
    std::erase_if(m_keyListeners, [&](const auto& l) {
        if (l->m_node != node) return false;
        l->m_removed = true;
        l->m_node = nullptr;
        return true;
    });
}

// The flags are set before the lists are emptied, so a dispatch still running skips the listeners
// it has not reached yet. Suspension is lifted as well.
void TouchDispatcher::clear() {
    for (auto& l : m_touchListeners) l->m_removed = true;
    for (auto& l : m_keyListeners) l->m_removed = true;
    m_touchListeners.clear();
    m_keyListeners.clear();
    m_touches.clear();
    m_claims.clear();
    m_swallowed.clear();
    m_suspended = false;
}

void TouchDispatcher::setSuspended(bool on) {
    m_suspended = on;
    // Turning it off restores nothing: a finger held down since before has no stored touch, so its
    // moves stay ignored until it begins again.
    if (!on) return;
    m_touches.clear();
    m_claims.clear();
    m_swallowed.clear();
}

namespace {

struct Rank {
    float globalZ = 0.f;
    std::size_t order = 0;
};

// Drawing order of every node under `node` (hidden ones too: visibility is the widgets' call).
void rankNodes(const Node* node, std::size_t& counter,
               std::unordered_map<const Node*, Rank>& ranks) {
    // The loops below need the children in local z order, since the first one stops at the first
    // child that is not negative.
    node->sortChildren();
    const auto& children = node->children();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) {
        rankNodes(children[i].get(), counter, ranks);
    }
    // The node takes its number between its negative children and the rest. Children with local z
    // -1, 0 and 2 give: first child 0, the node 1, the others 2 and 3.
    ranks[node] = {node->globalZOrder(), counter++};
    for (; i < children.size(); ++i) rankNodes(children[i].get(), counter, ranks);
}

// Returns the listeners whose nodes are running and lie under `root`. A null root ranks nothing,
// so the result is empty. The RefPtr copies keep the listeners alive while handlers run.
template <class L>
std::vector<RefPtr<L>> byPriority(const std::vector<RefPtr<L>>& listeners, Node* root) {
    std::unordered_map<const Node*, Rank> ranks;
    std::size_t counter = 0;
    if (root) rankNodes(root, counter, ranks);
    std::vector<std::pair<Rank, RefPtr<L>>> ranked;
    for (const auto& l : listeners) {
        Node* node = l->node();
        if (!node || !node->isRunning()) continue;
        auto it = ranks.find(node);
        if (it == ranks.end()) continue;  // not in the scene being shown
        ranked.emplace_back(it->second, l);
    }
    // Drawn last = asked first: higher global z, then later in drawing order.
    std::stable_sort(ranked.begin(), ranked.end(), [](const auto& a, const auto& b) {
        // Nodes drawn 0, 1, 2 with global z 0, 5, 0 are asked in the order 1, 2, 0. Listeners of
        // one node compare equal and keep the order they were added in.
        if (a.first.globalZ != b.first.globalZ) return a.first.globalZ > b.first.globalZ;
        return a.first.order > b.first.order;
    });
    std::vector<RefPtr<L>> out;
    out.reserve(ranked.size());
    for (auto& [rank, l] : ranked) out.push_back(std::move(l));
    return out;
}

// Tested again right before a call, since an earlier handler may have disabled the listener or
// stopped its node.
bool live(const TouchListener* l) { return l->isEnabled() && l->node() && l->node()->isRunning(); }

}  // namespace

void TouchDispatcher::dispatchTouch(Node* root, TouchPhase phase, int id, Vec2 view) {
    if (m_suspended) {
        m_touches.clear();
        m_claims.clear();
        m_swallowed.clear();
        return;
    }
    if (phase == TouchPhase::Began) {
        // A begin for an id still in use replaces the old touch and drops its claims.
        m_touches[id] = std::make_unique<Touch>(id, view);
        m_claims[id].clear();
        m_swallowed[id] = false;
    } else {
        auto it = m_touches.find(id);
        if (it == m_touches.end()) return;  // began while touches were ignored
        // Ends and cancels move the touch too, so their handlers see the final position.
        it->second->moveTo(view);
    }
    // Hold the touch: a handler may start another dispatch-affecting change.
    Touch touch = *m_touches[id];

    // Split the listeners of the running tree by kind, in priority order.
    std::vector<RefPtr<OneByOneTouchListener>> oneByOne;
    std::vector<RefPtr<AllAtOnceTouchListener>> allAtOnce;
    for (const auto& l : m_touchListeners) {
        if (auto* o = dynamic_cast<OneByOneTouchListener*>(l.get()))
            oneByOne.emplace_back(o);
        else if (auto* a = dynamic_cast<AllAtOnceTouchListener*>(l.get()))
            allAtOnce.emplace_back(a);
    }
    oneByOne = byPriority(oneByOne, root);
    allAtOnce = byPriority(allAtOnce, root);

    // Starting from the stored value keeps a touch swallowed at its begin hidden in later phases,
    // even when the listener that claimed it is gone.
    bool swallowed = m_swallowed[id];
    if (phase == TouchPhase::Began) {
        for (auto& l : oneByOne) {
            if (l->m_removed || !live(l.get()) || !l->onBegan) continue;
            if (l->onBegan(touch)) {
                // A claim without swallowing lets the next listener be asked too, so one touch can
                // have several claims.
                m_claims[id].emplace_back(l.get());
                if (l->swallowTouches) {
                    swallowed = true;
                    break;
                }
            }
        }
    } else {
        // A copy, because a handler may suspend or clear the dispatcher, which empties m_claims
        // during the loop.
        std::vector<WeakRef<OneByOneTouchListener>> claims = m_claims[id];
        for (auto& weak : claims) {
            OneByOneTouchListener* l = weak.get();
            if (!l || l->m_removed || !live(l)) continue;
            // The claim is only a weak reference; this one holds the listener until its handler
            // has returned.
            RefPtr<OneByOneTouchListener> keep(l);
            if (phase == TouchPhase::Moved && l->onMoved) l->onMoved(touch);
            if (phase == TouchPhase::Ended && l->onEnded) l->onEnded(touch);
            if (phase == TouchPhase::Cancelled && l->onCancelled) l->onCancelled(touch);
            if (l->swallowTouches) swallowed = true;
        }
    }
    m_swallowed[id] = swallowed;

    if (!swallowed) {
        // The list holds one touch per dispatch and points at the local copy, so handlers must not
        // keep the pointer.
        std::vector<Touch*> touches{&touch};
        for (auto& l : allAtOnce) {
            if (l->m_removed || !live(l.get())) continue;
            const auto& handler = phase == TouchPhase::Began   ? l->onBegan
                                  : phase == TouchPhase::Moved ? l->onMoved
                                  : phase == TouchPhase::Ended ? l->onEnded
                                                               : l->onCancelled;
            if (handler) {
                auto fn = handler;  // the handler may remove its own listener
                fn(touches);
            }
        }
    }

    if (phase == TouchPhase::Ended || phase == TouchPhase::Cancelled) {
        m_touches.erase(id);
        m_claims.erase(id);
        m_swallowed.erase(id);
    }
}

// Nothing stops at the first taker: the release goes on to the other enabled listeners that have a
// handler.
void TouchDispatcher::dispatchKeyRelease(Node* root, KeyCode key) {
    if (m_suspended) return;
    for (auto& l : byPriority(m_keyListeners, root)) {
        if (l->m_removed || !l->isEnabled() || !l->onReleased) continue;
        auto fn = l->onReleased;
        fn(key);
    }
}

}  // namespace eng
