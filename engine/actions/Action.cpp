/*
 * Keeps the clock and done flag of actions and turns each dt into a progress value or one
 * execution.
 */
#include "engine/actions/Action.hpp"

#include <algorithm>

namespace eng {

void Action::start(Node* target) {
    m_target = target;
    m_done = false;
    ++m_starts;
}

void Action::stop() { m_done = true; }

void IntervalAction::start(Node* target) {
    Action::start(target);
    m_elapsed = 0.0;
}

double IntervalAction::advance(double dt) {
    if (isDone()) return dt;
    m_elapsed += dt;
    const bool finished = m_elapsed + kTimeEpsilon >= m_duration;
    const double t = (m_duration <= 0.0 || finished) ? 1.0 : std::min(1.0, m_elapsed / m_duration);
    update(static_cast<float>(t));
    if (!finished) return 0.0;
    markDone();
    // With duration 1.0 and elapsed reaching 1.05, the caller gets 0.05 back.
    return std::max(0.0, m_elapsed - m_duration);
}

double InstantAction::advance(double dt) {
    if (isDone()) return dt;
    // Marked before execute, so that a restart made by that code is not overwritten.
    markDone();
    execute();
    return dt;
}

}  // namespace eng
