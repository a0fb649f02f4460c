// Timers: every frame, every interval (with delay and a number of firings) and once after a
// delay. Interval timers catch up: an update fires a timer as often as whole intervals have
// passed. Timers fire in the order they were scheduled; a timer whose node is not running is
// paused. Owned by the Stage.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Node;

class Scheduler {
public:
    using Callback = std::function<void(float dt)>;
    static constexpr unsigned kForever = ~0u;

    Scheduler();
    ~Scheduler();
    Scheduler(const Scheduler&) = delete;
    Scheduler& operator=(const Scheduler&) = delete;

    // `target` may be null for engine timers that always run. An existing timer with the same
    // target and key is replaced. interval 0 = every frame (fires with the frame's dt).
    void schedule(Node* target, std::string_view key, Callback fn, double interval, unsigned times,
                  double delay);
    void unschedule(const Node* target, std::string_view key);
    void unscheduleAll(const Node* target);
    [[nodiscard]] bool isScheduled(const Node* target, std::string_view key) const;
    // Advances every timer by dt. Timers scheduled during the update start with the next one.
    void update(double dt);
    void clear();

private:
    struct Timer;
    void sweep();

    std::vector<std::unique_ptr<Timer>> m_timers;
    bool m_updating = false;
    bool m_needsSweep = false;
};

}  // namespace eng
