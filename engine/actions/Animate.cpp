// Frame animation.
#include "engine/actions/Animate.hpp"

#include <algorithm>
#include <utility>

#include "engine/base/Log.hpp"
#include "engine/scene/Sprite.hpp"

namespace eng {

Animate* Animate::create(const std::vector<std::string>& images, double delayPerFrame) {
    std::vector<AnimationFrame> frames;
    frames.reserve(images.size());
    for (const auto& image : images) frames.push_back({image, delayPerFrame});
    return create(std::move(frames));
}

Animate* Animate::create(std::vector<AnimationFrame> frames) {
    return createAutoreleased<Animate>(std::move(frames));
}

bool Animate::init(std::vector<AnimationFrame> frames) {
    if (frames.empty()) {
        logLine("actions", "animation without frames");
        return false;
    }
    m_frames = std::move(frames);
    m_ends.clear();
    double end = 0.0;
    for (auto& frame : m_frames) {
        frame.delay = std::max(0.0, frame.delay);
        end += frame.delay;
        m_ends.push_back(end);
    }
    setDuration(end);
    return true;
}

void Animate::start(Node* target) {
    IntervalAction::start(target);
    m_sprite = dynamic_cast<Sprite*>(target);
    m_showing = false;
    if (target && !m_sprite) {
        logf("actions", "animation ignored: \"%s\" (%s) is not a sprite", target->name().c_str(),
             target->className().c_str());
    }
}

std::size_t Animate::frameAt(double elapsed) const {
    // The first frame whose time is not yet up; zero-delay frames are passed over at once.
    // Progress arrives as a float: the slack keeps its rounding from holding a frame back
    // for one update when the clock lands exactly on the frame's end.
    const double slack = std::max(kTimeEpsilon, duration() * 1e-6);
    const auto it = std::upper_bound(m_ends.begin(), m_ends.end(), elapsed + slack);
    return std::min(static_cast<std::size_t>(it - m_ends.begin()), m_frames.size() - 1);
}

void Animate::update(float t) {
    if (!m_sprite) return;
    const std::size_t index =
        t >= 1.f ? m_frames.size() - 1 : frameAt(static_cast<double>(t) * duration());
    // Swap only on a change: the cache look-up (and a missing image's log line) once a frame.
    if (m_showing && index == m_shown) return;
    m_shown = index;
    m_showing = true;
    m_sprite->setImage(m_frames[index].image);
}

}  // namespace eng
