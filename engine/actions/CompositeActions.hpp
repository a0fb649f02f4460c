// Actions made of actions: one after another (Sequence), together (Spawn) and over and over
// (RepeatForever). They pass time on exactly: what one step does not use of an update goes to
// the next step in the same update, so long chains and loops do not drift from the clock.
// Depends on Action.
//
// Composites retain their actions; factories hand back an autoreleased composite. A null one
// (a factory that failed) is left out with a log line, so a broken asset never takes the rest
// of the animation down with it.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <span>
#include <vector>

#include "engine/actions/Action.hpp"

namespace eng {

// Runs its actions one after another. Each is started when the one before it ends, so it
// picks up the node as that one left it; instant actions run in the update in which the
// action before them ends. Lasts the sum of its steps.
class Sequence final : public Action {
public:
    // Sequence::create({MoveTo::create(...), CallFunc::create(...)}).
    [[nodiscard]] static Sequence* create(std::initializer_list<Action*> actions);
    [[nodiscard]] static Sequence* create(std::span<Action* const> actions);
    bool init(std::span<Action* const> actions);

    void start(Node* target) override;
    double advance(double dt) override;
    void stop() override;
    [[nodiscard]] double duration() const override;

private:
    std::vector<RefPtr<Action>> m_actions;
    std::size_t m_current = 0;
};

// Runs its actions together on the same node; done when the longest is done.
class Spawn final : public Action {
public:
    [[nodiscard]] static Spawn* create(std::initializer_list<Action*> actions);
    [[nodiscard]] static Spawn* create(std::span<Action* const> actions);
    bool init(std::span<Action* const> actions);

    void start(Node* target) override;
    double advance(double dt) override;
    void stop() override;
    [[nodiscard]] double duration() const override;

private:
    std::vector<RefPtr<Action>> m_actions;
};

// Restarts its action each time it ends, carrying the time left over into the new round. A
// round that takes no time (only instant actions, say) runs once per update rather than
// spinning within one. Never ends by itself; stop it or its node.
class RepeatForever final : public Action {
public:
    [[nodiscard]] static RepeatForever* create(Action* action);
    bool init(Action* action);

    void start(Node* target) override;
    double advance(double dt) override;
    void stop() override;
    // Infinite.
    [[nodiscard]] double duration() const override;
    [[nodiscard]] Action* inner() const { return m_inner.get(); }

    // Rounds per update at most; only absurdly short rounds (well under a millisecond at
    // 60 updates per second) ever reach it, and they then lose the rest of that update.
    static constexpr int kMaxRoundsPerUpdate = 1000;

private:
    RefPtr<Action> m_inner;
};

}  // namespace eng
