/*
 * Delivers touches and key releases to listeners attached to scene nodes. Each dispatch ranks the
 * listeners anew by walking the scene from its root, then works through ref-counted copies and
 * checks m_removed before a call, so handlers may change the lists. What is known of a touch sits
 * in four maps keyed by its id: a begin fills them, moves and ends rely on them, and the end
 * erases them. Suspending empties the maps without telling anyone, so cancelAll has to come before
 * setSuspended(true) if listeners are to hear the end.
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

void TouchDispatcher::add(TouchListener* listener, Node* node) {
    if (!listener || !node) return;
    listener->m_node = node;
    // Resetting the flag lets a listener that was removed earlier be attached again.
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
    // The flag and node are written before the erase because dropping the list's reference may
    // destroy the listener. The flag also reaches a dispatch in progress, whose copy of the list
    // still holds it.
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

void TouchDispatcher::clear() {
    for (auto& l : m_touchListeners) l->m_removed = true;
    for (auto& l : m_keyListeners) l->m_removed = true;
    m_touchListeners.clear();
    m_keyListeners.clear();
    m_touches.clear();
    m_claims.clear();
    m_began.clear();
    m_swallowed.clear();
    // Clearing also lifts a suspension, so touches are accepted again straight away.
    m_suspended = false;
}

void TouchDispatcher::setSuspended(bool on) {
    m_suspended = on;
    if (!on) return;
    m_touches.clear();
    m_claims.clear();
    m_began.clear();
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
    // The two loops below need children in local z order, with the negative ones in front.
    // Children at -1, 0 and 2 rank as: the -1 child, the node itself, then 0 and 2.
    node->sortChildren();
    const auto& children = node->children();
    std::size_t i = 0;
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) {
        rankNodes(children[i].get(), counter, ranks);
    }
    ranks[node] = {node->globalZOrder(), counter++};
    for (; i < children.size(); ++i) rankNodes(children[i].get(), counter, ranks);
}

// Returns the listeners whose nodes are running and reachable from root, topmost first. The
// RefPtrs in the result keep listeners alive while handlers remove them from the dispatcher. A
// null root ranks nothing, so the result is empty.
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
        if (a.first.globalZ != b.first.globalZ) return a.first.globalZ > b.first.globalZ;
        return a.first.order > b.first.order;
    });
    std::vector<RefPtr<L>> out;
    out.reserve(ranked.size());
    for (auto& [rank, l] : ranked) out.push_back(std::move(l));
    return out;
}

// Deliberately ignores isEnabled: a listener disabled in mid-touch must still be reached so that
// it can hear the cancel. live() adds that test for begins.
bool attached(const TouchListener* l) { return l->node() && l->node()->isRunning(); }
bool live(const TouchListener* l) { return l->isEnabled() && attached(l); }

bool ends(TouchPhase phase) { return phase == TouchPhase::Ended || phase == TouchPhase::Cancelled; }

}  // namespace

void TouchDispatcher::dispatchTouch(Node* root, TouchPhase phase, int id, Vec2 view) {
    if (m_suspended) {
        m_touches.clear();
        m_claims.clear();
        m_began.clear();
        m_swallowed.clear();
        return;
    }
    if (phase == TouchPhase::Began) {
        // A begin for an id still in progress starts afresh: the old touch and its claims are
        // replaced, and their holders are not told.
        m_touches[id] = std::make_unique<Touch>(id, view);
        m_claims[id].clear();
        m_began[id].clear();
        m_swallowed[id] = false;
    } else {
        auto it = m_touches.find(id);
        if (it == m_touches.end()) return;  // began while touches were ignored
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
    // Both orders are fixed before the first handler runs, so a listener added by a handler first
    // hears the next event.
    oneByOne = byPriority(oneByOne, root);
    allAtOnce = byPriority(allAtOnce, root);

    // Starts from what earlier phases found, so a touch swallowed at its begin stays hidden from
    // the all-at-once listeners through its moves and end.
    bool swallowed = m_swallowed[id];
    if (phase == TouchPhase::Began) {
        for (auto& l : oneByOne) {
            // Tested again for each listener, since a handler called just before may have removed,
            // disabled or detached this one.
            if (l->m_removed || !live(l.get()) || !l->onBegan) continue;
            if (l->onBegan(touch)) {
                m_claims[id].emplace_back(l.get());
                if (l->swallowTouches) {
                    swallowed = true;
                    // Listeners further down are not asked at all. Those above that claimed
                    // without swallowing keep their claims and go on hearing the touch.
                    break;
                }
            }
        }
    } else {
        // A copy, because a handler can empty m_claims, for instance by suspending the dispatcher.
        // The references are weak, so a claim does not keep a removed listener alive.
        std::vector<WeakRef<OneByOneTouchListener>> claims = m_claims[id];
        for (auto& weak : claims) {
            OneByOneTouchListener* l = weak.get();
            if (!l || l->m_removed || !attached(l)) continue;
            if (l->swallowTouches) swallowed = true;
            // Locked out meanwhile: no moves, and the end comes as a cancel.
            if (!l->isEnabled() && !ends(phase)) continue;
            const TouchPhase heard = l->isEnabled() ? phase : TouchPhase::Cancelled;
            // Holds the listener through its own handler, which may drop the last other reference
            // to it.
            RefPtr<OneByOneTouchListener> keep(l);
            if (heard == TouchPhase::Moved && l->onMoved) l->onMoved(touch);
            if (heard == TouchPhase::Ended && l->onEnded) l->onEnded(touch);
            if (heard == TouchPhase::Cancelled && l->onCancelled) l->onCancelled(touch);
        }
    }
    m_swallowed[id] = swallowed;

    if (!swallowed) {
        std::vector<Touch*> touches{&touch};
        const std::vector<WeakRef<AllAtOnceTouchListener>> began = m_began[id];
        const auto gotBeginning = [&began](const AllAtOnceTouchListener* l) {
            return std::any_of(began.begin(), began.end(),
                               [l](const auto& weak) { return weak.get() == l; });
        };
        for (auto& l : allAtOnce) {
            if (l->m_removed || !attached(l.get())) continue;
            TouchPhase heard = phase;
            if (!l->isEnabled()) {
                // A listener disabled now hears nothing but the end, and only if it got the
                // beginning. Disabled between begin and lift, it gets onCancelled; disabled since
                // before the begin, nothing.
                if (!ends(phase) || !gotBeginning(l.get())) continue;
                heard = TouchPhase::Cancelled;
            }
            // Noted whether or not onBegan is set, so a listener with only onCancelled still
            // counts as having taken part.
            if (phase == TouchPhase::Began) m_began[id].emplace_back(l.get());
            const auto& handler = heard == TouchPhase::Began   ? l->onBegan
                                  : heard == TouchPhase::Moved ? l->onMoved
                                  : heard == TouchPhase::Ended ? l->onEnded
                                                               : l->onCancelled;
            if (handler) {
                auto fn = handler;  // the handler may remove its own listener
                fn(touches);
            }
        }
    }

    if (ends(phase)) {
        m_touches.erase(id);
        m_claims.erase(id);
        m_began.erase(id);
        m_swallowed.erase(id);
    }
}

void TouchDispatcher::cancelAll(Node* root) {
    // dispatchTouch erases entries from m_touches, so the ids and positions are gathered before
    // the first cancel is sent.
    std::vector<std::pair<int, Vec2>> inProgress;
    inProgress.reserve(m_touches.size());
    for (const auto& [id, touch] : m_touches) inProgress.emplace_back(id, touch->locationInView());
    // By id: fingers cancelled together end in the same order every run.
    std::sort(inProgress.begin(), inProgress.end(),
              [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& [id, at] : inProgress) {
        // A handler for an earlier cancel may have cleared the remaining touches, so each id is
        // checked again.
        if (m_touches.contains(id)) dispatchTouch(root, TouchPhase::Cancelled, id, at);
    }
}

// Keys cannot be claimed or swallowed: each enabled listener in the running scene that has a
// handler hears the release, topmost first.
void TouchDispatcher::dispatchKeyRelease(Node* root, KeyCode key) {
    if (m_suspended) return;
    for (auto& l : byPriority(m_keyListeners, root)) {
        if (l->m_removed || !l->isEnabled() || !l->onReleased) continue;
        // The copy keeps the function alive if the handler replaces its own onReleased.
        auto fn = l->onReleased;
        fn(key);
    }
}

}  // namespace eng
