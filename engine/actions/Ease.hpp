// Easing: an interpolated action played through a curve that reshapes its progress t. The
// game needs the bounce-out curve (a fall that bounces three times, shrinking, onto the
// target); EaseAction is the base for any other curve. Depends on Action.
#pragma once

#include "engine/actions/Action.hpp"

namespace eng {

// The bounce-out curve of the standard easing family over t in [0, 1]: 7.5625·t² up to
// 1/2.75, then three smaller parabolas touching 1 at 1/2.75, 2/2.75 and 2.5/2.75.
// Exactly 0 at t ≤ 0 and 1 at t ≥ 1.
[[nodiscard]] float bounceOut(float t);

// Plays `inner` (an interpolated action, not a composite) with its progress mapped through
// ease(t). Lasts as long as `inner`.
class EaseAction : public IntervalAction {
public:
    void start(Node* target) override;
    void update(float t) override;
    void stop() override;
    [[nodiscard]] IntervalAction* inner() const { return m_inner.get(); }

protected:
    // A missing `inner` (its factory failed) logs one line and makes an action that ends at
    // once and does nothing.
    bool initEase(IntervalAction* inner);
    [[nodiscard]] virtual float ease(float t) const = 0;

private:
    RefPtr<IntervalAction> m_inner;
};

// Bounce-out easing of `inner`: EaseBounceOut::create(MoveTo::create(1.0, {516, 305})).
class EaseBounceOut final : public EaseAction {
public:
    [[nodiscard]] static EaseBounceOut* create(IntervalAction* inner);
    bool init(IntervalAction* inner) { return initEase(inner); }

protected:
    [[nodiscard]] float ease(float t) const override { return bounceOut(t); }
};

}  // namespace eng
