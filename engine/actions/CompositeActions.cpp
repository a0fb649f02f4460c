// Composite actions. Every step of a composite may run user code (a CallFunc) that stops the
// composite, restarts it, or removes its node, after which the target may be gone: after each
// child's advance the composite checks whether it was interrupted and, if so, returns without
// touching anything.
#include "engine/actions/CompositeActions.hpp"

#include <algorithm>
#include <limits>

#include "engine/base/Log.hpp"

namespace eng {

namespace {

std::vector<RefPtr<Action>> collect(std::span<Action* const> actions, const char* what) {
    std::vector<RefPtr<Action>> out;
    out.reserve(actions.size());
    for (std::size_t i = 0; i < actions.size(); ++i) {
        if (actions[i]) {
            out.emplace_back(actions[i]);
        } else {
            logf("actions", "%s: action %zu is missing and is left out", what, i + 1);
        }
    }
    return out;
}

// True when `action` was stopped or started anew since the caller saw start number `run`.
bool interrupted(const Action& action, std::uint32_t run) {
    return action.isDone() || action.startCount() != run;
}

}  // namespace

// --- Sequence -------------------------------------------------------------------------------

Sequence* Sequence::create(std::initializer_list<Action*> actions) {
    return create(std::span<Action* const>(actions.begin(), actions.size()));
}

Sequence* Sequence::create(std::span<Action* const> actions) {
    return createAutoreleased<Sequence>(actions);
}

bool Sequence::init(std::span<Action* const> actions) {
    m_actions = collect(actions, "sequence");
    return true;
}

void Sequence::start(Node* target) {
    Action::start(target);
    m_current = 0;
    if (!m_actions.empty()) m_actions.front()->start(target);
}

double Sequence::advance(double dt) {
    if (isDone()) return dt;
    const std::uint32_t run = startCount();
    double remaining = dt;
    while (m_current < m_actions.size()) {
        Action& step = *m_actions[m_current];
        const double left = step.advance(remaining);
        if (interrupted(*this, run)) return 0.0;
        if (!step.isDone()) return 0.0;
        remaining = left;
        // Started only now, so that it captures the node as the previous step left it.
        if (++m_current < m_actions.size()) m_actions[m_current]->start(m_target);
    }
    markDone();
    return remaining;
}

void Sequence::stop() {
    if (m_current < m_actions.size()) m_actions[m_current]->stop();
    Action::stop();
}

double Sequence::duration() const {
    double total = 0.0;
    for (const auto& a : m_actions) total += a->duration();
    return total;
}

// --- Spawn ----------------------------------------------------------------------------------

Spawn* Spawn::create(std::initializer_list<Action*> actions) {
    return create(std::span<Action* const>(actions.begin(), actions.size()));
}

Spawn* Spawn::create(std::span<Action* const> actions) {
    return createAutoreleased<Spawn>(actions);
}

bool Spawn::init(std::span<Action* const> actions) {
    m_actions = collect(actions, "spawn");
    return true;
}

void Spawn::start(Node* target) {
    Action::start(target);
    for (auto& a : m_actions) a->start(target);
}

double Spawn::advance(double dt) {
    if (isDone()) return dt;
    const std::uint32_t run = startCount();
    // The spawn ends with the action that needed the most of this update: the smallest
    // leftover among those finishing now. Actions that ended in earlier updates are idle.
    double leftover = dt;
    bool allDone = true;
    for (auto& member : m_actions) {
        if (member->isDone()) continue;
        const double left = member->advance(dt);
        if (interrupted(*this, run)) return 0.0;
        if (member->isDone()) {
            leftover = std::min(leftover, left);
        } else {
            allDone = false;
        }
    }
    if (!allDone) return 0.0;
    markDone();
    return leftover;
}

void Spawn::stop() {
    for (auto& a : m_actions) {
        if (!a->isDone()) a->stop();
    }
    Action::stop();
}

double Spawn::duration() const {
    double longest = 0.0;
    for (const auto& a : m_actions) longest = std::max(longest, a->duration());
    return longest;
}

// --- RepeatForever --------------------------------------------------------------------------

RepeatForever* RepeatForever::create(Action* action) {
    return createAutoreleased<RepeatForever>(action);
}

bool RepeatForever::init(Action* action) {
    if (!action) logLine("actions", "repeat: the repeated action is missing; nothing repeats");
    m_inner = action;
    return true;
}

void RepeatForever::start(Node* target) {
    Action::start(target);
    if (m_inner) m_inner->start(target);
}

double RepeatForever::advance(double dt) {
    if (isDone()) return dt;
    if (!m_inner) {
        markDone();
        return dt;
    }
    const std::uint32_t run = startCount();
    double remaining = dt;
    for (int round = 1;; ++round) {
        const double left = m_inner->advance(remaining);
        if (interrupted(*this, run)) return 0.0;
        if (!m_inner->isDone()) return 0.0;
        m_inner->start(m_target);
        // A round that used no time would come straight back here within this update.
        const bool madeProgress = remaining - left > kTimeEpsilon;
        if (!madeProgress || round >= kMaxRoundsPerUpdate) return 0.0;
        remaining = left;
    }
}

void RepeatForever::stop() {
    if (m_inner) m_inner->stop();
    Action::stop();
}

double RepeatForever::duration() const { return std::numeric_limits<double>::infinity(); }

}  // namespace eng
