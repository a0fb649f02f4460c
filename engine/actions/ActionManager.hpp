// Runs every action of every node once per frame, in the order they were started, skipping
// (pausing) those whose node is not running. Owned by the Stage.
#pragma once

#include <cstddef>
#include <memory>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.hpp"

namespace eng {

class Action;
class Node;

class ActionManager {
public:
    ActionManager();
    ~ActionManager();
    ActionManager(const ActionManager&) = delete;
    ActionManager& operator=(const ActionManager&) = delete;

    // Retains `action` and starts it on `target` now.
    void add(Action* action, Node* target);
    void remove(Action* action);
    void removeByTag(int tag, Node* target);
    void removeAll(Node* target);
    [[nodiscard]] std::size_t count(const Node* target) const;
    // Advances every action whose target runs. Actions added during the update wait for
    // the next one; actions removed during it never advance again.
    void update(double dt);
    // Drops everything (a fresh runtime).
    void clear();

private:
    struct Entry {
        Node* target = nullptr;
        std::vector<RefPtr<Action>> actions;
        bool dead = false;
    };
    void sweep();

    std::vector<std::unique_ptr<Entry>> m_entries;  // in order of first action
    std::unordered_map<const Node*, Entry*> m_byTarget;
    bool m_updating = false;
    bool m_needsSweep = false;
};

}  // namespace eng
