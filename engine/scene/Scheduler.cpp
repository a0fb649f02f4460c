#include "engine/scene/Scheduler.hpp"

#include <algorithm>

#include "engine/actions/Action.hpp"
#include "engine/scene/Node.hpp"

namespace eng {

struct Scheduler::Timer {
    Node* target = nullptr;
    std::string key;
    Callback fn;
    double interval = 0.0;
    double delay = 0.0;
    unsigned times = kForever;
    unsigned fired = 0;
    double elapsed = 0.0;
    bool dead = false;
    bool fresh = false;  // scheduled during the current update

    // When firing number `k` (0-based) is due, counted from the timer's start. Computed from
    // the start, not accumulated, so long runs do not drift.
    [[nodiscard]] double dueTime(unsigned k) const {
        if (delay > 0.0) return delay + static_cast<double>(k) * interval;
        return static_cast<double>(k + 1) * interval;
    }
};

Scheduler::Scheduler() = default;
Scheduler::~Scheduler() = default;

void Scheduler::schedule(Node* target, std::string_view key, Callback fn, double interval,
                         unsigned times, double delay) {
    unschedule(target, key);
    if (times == 0) return;
    auto timer = std::make_unique<Timer>();
    timer->target = target;
    timer->key = std::string(key);
    timer->fn = std::move(fn);
    timer->interval = std::max(0.0, interval);
    timer->delay = std::max(0.0, delay);
    timer->times = times;
    timer->fresh = m_updating;
    m_timers.push_back(std::move(timer));
}

void Scheduler::unschedule(const Node* target, std::string_view key) {
    for (auto& timer : m_timers) {
        if (!timer->dead && timer->target == target && timer->key == key) {
            timer->dead = true;
            m_needsSweep = true;
        }
    }
    if (!m_updating) sweep();
}

void Scheduler::unscheduleAll(const Node* target) {
    for (auto& timer : m_timers) {
        if (!timer->dead && timer->target == target) {
            timer->dead = true;
            m_needsSweep = true;
        }
    }
    if (!m_updating) sweep();
}

bool Scheduler::isScheduled(const Node* target, std::string_view key) const {
    return std::any_of(m_timers.begin(), m_timers.end(), [&](const auto& t) {
        return !t->dead && t->target == target && t->key == key;
    });
}

void Scheduler::update(double dt) {
    m_updating = true;
    const std::size_t count = m_timers.size();
    for (std::size_t i = 0; i < count; ++i) {
        // Index access: callbacks may append timers (the vector may reallocate).
        Timer* timer = m_timers[i].get();
        if (timer->dead || timer->fresh) continue;
        if (timer->target && !timer->target->isRunning()) continue;  // paused
        timer->elapsed += dt;
        const bool everyFrame = timer->interval <= 0.0;
        if (everyFrame) {
            if (timer->elapsed + kTimeEpsilon < timer->delay) continue;
            ++timer->fired;
            if (timer->fired >= timer->times) timer->dead = true;
            // Copy: the callback may unschedule (and so destroy) this very timer's function.
            Callback fn = timer->fn;
            fn(static_cast<float>(timer->times == 1 ? timer->elapsed : dt));
            continue;
        }
        // Catch up: fire once for every whole interval that has passed.
        while (!timer->dead && timer->elapsed + kTimeEpsilon >= timer->dueTime(timer->fired)) {
            ++timer->fired;
            if (timer->fired >= timer->times) timer->dead = true;
            Callback fn = timer->fn;
            fn(static_cast<float>(timer->interval));
            // The callback may have unscheduled the timer or destroyed its node (both mark it
            // dead, so the target is only read while it is alive), or stopped the node.
            if (timer->dead) break;
            if (timer->target && !timer->target->isRunning()) break;
        }
    }
    for (auto& timer : m_timers) timer->fresh = false;
    m_updating = false;
    m_needsSweep = true;
    sweep();
}

void Scheduler::sweep() {
    if (!m_needsSweep) return;
    std::erase_if(m_timers, [](const auto& t) { return t->dead; });
    m_needsSweep = false;
}

void Scheduler::clear() {
    if (m_updating) {
        for (auto& timer : m_timers) timer->dead = true;
        m_needsSweep = true;
        return;
    }
    m_timers.clear();
}

}  // namespace eng
