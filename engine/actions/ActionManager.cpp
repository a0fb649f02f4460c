/*
 * Stores running actions in one entry per node: m_entries owns the entries and fixes their order,
 * m_byTarget finds a node's entry. During update, removals only empty slots or mark entries dead,
 * so the indices of the running loops stay valid. The sweep at the end of update, or right after a
 * removeAll or clear made outside it, drops finished actions and dead entries.
 */
#include "engine/actions/ActionManager.hpp"

#include <algorithm>

#include "engine/actions/Action.hpp"
#include "engine/scene/Node.hpp"

namespace eng {

ActionManager::ActionManager() = default;
ActionManager::~ActionManager() = default;

void ActionManager::add(Action* action, Node* target) {
    Entry*& entry = m_byTarget[target];
    if (!entry) {
        m_entries.push_back(std::make_unique<Entry>());
        // The entry lives on the heap, so this pointer survives m_entries growing.
        entry = m_entries.back().get();
        entry->target = target;
    }
    entry->actions.emplace_back(action);
    action->start(target);
}

void ActionManager::remove(Action* action) {
    if (!action) return;
    auto it = m_byTarget.find(action->target());
    if (it == m_byTarget.end()) return;
    auto& actions = it->second->actions;
    for (auto& a : actions) {
        if (a.get() == action) {
            a->stop();
            // Empty the slot during an update (the sweep compacts): an action stopped and run
            // again in the same update must not stay in its old slot as well as its new one.
            if (m_updating) {
                a.reset();
                m_needsSweep = true;
            } else {
                actions.erase(std::find(actions.begin(), actions.end(), action));
            }
            return;
        }
    }
}

void ActionManager::removeByTag(int tag, Node* target) {
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end()) return;
    for (auto& a : it->second->actions) {
        if (a && !a->isDone() && a->tag() == tag) {
            // Only the first match goes. Returning at once is needed, since remove may erase from
            // the vector this loop walks.
            remove(a.get());
            return;
        }
    }
}

void ActionManager::removeAll(Node* target) {
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end()) return;
    Entry* entry = it->second;
    // Unmapped at once, so a later add for this node, even within the same update, builds a fresh
    // entry.
    m_byTarget.erase(it);
    for (auto& a : entry->actions) {
        if (a) a->stop();
    }
    // The actions stay in the vector because update may be walking it; the flag ends that walk.
    entry->dead = true;
    entry->target = nullptr;
    m_needsSweep = true;
    if (!m_updating) sweep();
}

std::size_t ActionManager::count(const Node* target) const {
    auto it = m_byTarget.find(target);
    if (it == m_byTarget.end()) return 0;
    return static_cast<std::size_t>(std::count_if(it->second->actions.begin(),
                                                  it->second->actions.end(),
                                                  [](const auto& a) { return a && !a->isDone(); }));
}

void ActionManager::update(double dt) {
    m_updating = true;
    // Taken once, so entries created by running actions lie beyond the loop.
    const std::size_t entries = m_entries.size();
    for (std::size_t e = 0; e < entries; ++e) {
        Entry* entry = m_entries[e].get();
        if (entry->dead || !entry->target->isRunning()) continue;  // paused until it enters
        const std::size_t n = entry->actions.size();               // actions added now wait a frame
        for (std::size_t i = 0; i < n && !entry->dead; ++i) {
            // Hold the action: its step may remove it (or its node) from the manager.
            RefPtr<Action> action = entry->actions[i];
            if (!action || action->isDone()) continue;
            action->advance(dt);
            if (action->isDone()) m_needsSweep = true;
        }
    }
    m_updating = false;
    sweep();
}

void ActionManager::sweep() {
    if (!m_needsSweep) return;
    m_needsSweep = false;
    for (auto& entry : m_entries) {
        if (entry->dead) continue;
        std::erase_if(entry->actions, [](const auto& a) { return !a || a->isDone(); });
        if (entry->actions.empty()) {
            // The map holds a raw pointer, so it must forget the entry before the erase below
            // destroys it.
            m_byTarget.erase(entry->target);
            entry->dead = true;
        }
    }
    std::erase_if(m_entries, [](const auto& e) { return e->dead; });
}

void ActionManager::clear() {
    for (auto& entry : m_entries) {
        for (auto& a : entry->actions) {
            if (a) a->stop();
        }
        entry->dead = true;
    }
    m_byTarget.clear();
    m_needsSweep = true;
    if (!m_updating) sweep();
}

}  // namespace eng
