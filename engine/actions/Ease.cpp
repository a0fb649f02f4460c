// Easing curves and the wrapper that applies them.
#include "engine/actions/Ease.hpp"

#include "engine/base/Log.hpp"

namespace eng {

float bounceOut(float t) {
    // The end points are pinned: the last parabola's float arithmetic would otherwise land a
    // hair short of 1 and leave an eased move a fraction of a pixel off its target.
    if (t <= 0.f) return 0.f;
    if (t >= 1.f) return 1.f;
    constexpr float k = 7.5625f;
    constexpr float d = 2.75f;
    if (t < 1.f / d) return k * t * t;
    if (t < 2.f / d) {
        const float u = t - 1.5f / d;
        return k * u * u + 0.75f;
    }
    if (t < 2.5f / d) {
        const float u = t - 2.25f / d;
        return k * u * u + 0.9375f;
    }
    const float u = t - 2.625f / d;
    return k * u * u + 0.984375f;
}

bool EaseAction::initEase(IntervalAction* inner) {
    if (!inner) logLine("actions", "easing: the eased action is missing; nothing moves");
    m_inner = inner;
    setDuration(inner ? inner->duration() : 0.0);
    return true;
}

void EaseAction::start(Node* target) {
    IntervalAction::start(target);
    if (m_inner) m_inner->start(target);
}

void EaseAction::update(float t) {
    if (m_inner) m_inner->update(ease(t));
}

void EaseAction::stop() {
    if (m_inner) m_inner->stop();
    IntervalAction::stop();
}

EaseBounceOut* EaseBounceOut::create(IntervalAction* inner) {
    return createAutoreleased<EaseBounceOut>(inner);
}

}  // namespace eng
