// Base classes of actions: something that changes a node over time. An action is started on
// its target, then advanced by each frame's dt until it is done; an advance that finishes
// the action reports how much of dt it did not use, so composites carry that time on.
#pragma once

#include <cstdint>

#include "engine/base/Ref.hpp"

namespace eng {

class Node;

class Action : public Ref {
public:
    // Binds to `target` and captures start values. Called again when a repeat restarts it.
    virtual void start(Node* target);
    // Advances by dt seconds. Returns the part of dt left over when this call finished the
    // action (0 while it is still running).
    virtual double advance(double dt) = 0;
    // Stops where it is; the target keeps its current state.
    virtual void stop();
    [[nodiscard]] bool isDone() const { return m_done; }
    [[nodiscard]] virtual double duration() const { return 0.0; }
    [[nodiscard]] Node* target() const { return m_target; }
    [[nodiscard]] int tag() const { return m_tag; }
    void setTag(int t) { m_tag = t; }
    // Grows by one at every start. A composite compares it around a child's advance to notice
    // that user code in that child stopped or restarted the composite itself.
    [[nodiscard]] std::uint32_t startCount() const { return m_starts; }

protected:
    void markDone() { m_done = true; }
    Node* m_target = nullptr;

private:
    bool m_done = false;
    int m_tag = -1;
    std::uint32_t m_starts = 0;
};

// An action with a duration, applied at t = min(1, elapsed / duration) on every advance and
// done in the advance where elapsed reaches the duration.
class IntervalAction : public Action {
public:
    void start(Node* target) override;
    double advance(double dt) override;
    [[nodiscard]] double duration() const override { return m_duration; }
    [[nodiscard]] double elapsed() const { return m_elapsed; }
    // Applies the action at progress t in [0, 1]. Easing wrappers call it directly.
    virtual void update(float t) = 0;

protected:
    IntervalAction() = default;
    explicit IntervalAction(double duration) { setDuration(duration); }
    // Negative or NaN durations count as 0 (the action ends at its first advance).
    void setDuration(double duration) { m_duration = duration > 0.0 ? duration : 0.0; }

private:
    double m_duration = 0.0;
    double m_elapsed = 0.0;
};

// An action that happens at once: the first advance runs it and hands back all of dt.
class InstantAction : public Action {
public:
    double advance(double dt) override;

protected:
    virtual void execute() = 0;
};

// Time comparisons in the frame loop tolerate the rounding of summed 1/60 s steps.
inline constexpr double kTimeEpsilon = 1e-9;

}  // namespace eng
