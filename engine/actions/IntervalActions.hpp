// Actions that change one property of a node over a duration: move, jump, scale, rotate, fade
// and wait. Each captures its start values when it starts (so a repeat picks up from wherever
// the node is then) and is applied at t = min(1, elapsed / duration); at t = 1 the node sits
// exactly on the end value. Depends on Action and Node.
//
// All factories hand back an autoreleased action (released at the end of the frame unless
// something, usually Node::runAction or a composite, retained it). Durations are in seconds;
// negative durations count as 0.
#pragma once

#include <cstdint>

#include "engine/actions/Action.hpp"
#include "engine/base/Math.hpp"

namespace eng {

// Moves the node's position in a straight line to `position`.
class MoveTo : public IntervalAction {
public:
    [[nodiscard]] static MoveTo* create(double duration, Vec2 position);
    bool init(double duration, Vec2 position);
    void start(Node* target) override;
    void update(float t) override;

protected:
    Vec2 m_from;
    Vec2 m_to;
};

// Moves the node's position by `delta` from wherever it is when the action starts.
class MoveBy final : public MoveTo {
public:
    [[nodiscard]] static MoveBy* create(double duration, Vec2 delta);
    bool init(double duration, Vec2 delta);
    void start(Node* target) override;

private:
    Vec2 m_delta;
};

// Travels to `position` in `jumps` hops of `height` pixels: x and y move linearly and y adds
// height · 4 · f · (1 − f), f being the fractional part of t · jumps. It lands exactly on
// `position`. Zero jumps is a plain move.
class JumpTo : public IntervalAction {
public:
    [[nodiscard]] static JumpTo* create(double duration, Vec2 position, float height, int jumps);
    bool init(double duration, Vec2 position, float height, int jumps);
    void start(Node* target) override;
    void update(float t) override;

protected:
    Vec2 m_from;
    Vec2 m_to;
    float m_height = 0.f;
    int m_jumps = 0;
};

// A jump that lands `delta` away from where the node is when the action starts.
class JumpBy final : public JumpTo {
public:
    [[nodiscard]] static JumpBy* create(double duration, Vec2 delta, float height, int jumps);
    bool init(double duration, Vec2 delta, float height, int jumps);
    void start(Node* target) override;

private:
    Vec2 m_delta;
};

// Scales linearly from the node's scale at start to (sx, sy).
class ScaleTo final : public IntervalAction {
public:
    // Uniform scale `s` on both axes.
    [[nodiscard]] static ScaleTo* create(double duration, float s);
    [[nodiscard]] static ScaleTo* create(double duration, float sx, float sy);
    bool init(double duration, float sx, float sy);
    void start(Node* target) override;
    void update(float t) override;

private:
    float m_fromX = 1.f, m_fromY = 1.f;
    float m_toX = 1.f, m_toY = 1.f;
};

// Turns to `degrees` the short way: the difference to the start rotation is brought into
// (−180°, 180°] first, so the node may end on an equivalent angle (350° → 10° ends at 370°).
class RotateTo final : public IntervalAction {
public:
    [[nodiscard]] static RotateTo* create(double duration, float degrees);
    bool init(double duration, float degrees);
    void start(Node* target) override;
    void update(float t) override;

private:
    float m_angle = 0.f;
    double m_from = 0.0;
    double m_delta = 0.0;
};

// Turns by `degrees` (positive = clockwise): rotation = start + degrees · t.
class RotateBy final : public IntervalAction {
public:
    [[nodiscard]] static RotateBy* create(double duration, float degrees);
    bool init(double duration, float degrees);
    void start(Node* target) override;
    void update(float t) override;

private:
    double m_from = 0.0;
    double m_delta = 0.0;
};

// Changes the node's own opacity: floor(start + (target − start) · t).
class FadeTo : public IntervalAction {
public:
    [[nodiscard]] static FadeTo* create(double duration, std::uint8_t opacity);
    bool init(double duration, std::uint8_t opacity);
    void start(Node* target) override;
    void update(float t) override;

private:
    int m_from = 255;
    int m_to = 255;
};

// Fades to full opacity from wherever the node is.
class FadeIn final : public FadeTo {
public:
    [[nodiscard]] static FadeIn* create(double duration);
    bool init(double duration) { return FadeTo::init(duration, 255); }
};

// Fades to opacity 0 from wherever the node is; the node stays visible (and hit-testable).
class FadeOut final : public FadeTo {
public:
    [[nodiscard]] static FadeOut* create(double duration);
    bool init(double duration) { return FadeTo::init(duration, 0); }
};

// Does nothing for its duration: the pause between steps of a sequence.
class DelayTime final : public IntervalAction {
public:
    [[nodiscard]] static DelayTime* create(double duration);
    bool init(double duration);
    void update(float) override {}
};

}  // namespace eng
