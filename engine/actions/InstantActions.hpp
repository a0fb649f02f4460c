// Actions that happen at once, in the update that reaches them: show, hide, flip a sprite,
// call a function, remove the node. In a sequence they run in the same update as the action
// before them ends. Depends on Action, Node and Sprite.
//
// All factories hand back an autoreleased action.
#pragma once

#include <functional>

#include "engine/actions/Action.hpp"

namespace eng {

// Makes the node visible.
class Show final : public InstantAction {
public:
    [[nodiscard]] static Show* create();
    bool init() { return true; }

protected:
    void execute() override;
};

// Makes the node invisible (it and its children draw nothing).
class Hide final : public InstantAction {
public:
    [[nodiscard]] static Hide* create();
    bool init() { return true; }

protected:
    void execute() override;
};

// Sets a sprite's horizontal flip to `flipped` (true flips, false unflips). On a node that is
// not a sprite it logs one line and does nothing.
class FlipX final : public InstantAction {
public:
    [[nodiscard]] static FlipX* create(bool flipped);
    bool init(bool flipped);

protected:
    void execute() override;

private:
    bool m_flipped = true;
};

// Calls `fn` once. Bind members with eng::bind(this, &Screen::member) so that the call does
// nothing once the object is gone. The function may stop or remove the node it runs on.
class CallFunc final : public InstantAction {
public:
    [[nodiscard]] static CallFunc* create(std::function<void()> fn);
    bool init(std::function<void()> fn);

protected:
    void execute() override;

private:
    std::function<void()> m_fn;
};

// Removes the node from its parent with clean-up, which stops every action of the node
// (including the sequence this one is part of). Safe in the middle of the frame's update.
class RemoveSelf final : public InstantAction {
public:
    [[nodiscard]] static RemoveSelf* create();
    bool init() { return true; }

protected:
    void execute() override;
};

}  // namespace eng
