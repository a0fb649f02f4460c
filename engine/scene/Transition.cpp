/*
 * Shows the outgoing scene and then the incoming one under a cover that grows opaque up to half
 * time and clears again. The stage calls begin, then onEnter; update adds up time and reports the
 * end to the stage, which calls finish to get the incoming scene. Until then exit and cleanup are
 * passed on to both scenes, and m_finished stops that afterwards.
 */
#include "engine/scene/Transition.hpp"

#include <algorithm>

#include "engine/actions/Action.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {

FadeTransition* FadeTransition::create(double duration, Scene* incoming, Color4B color) {
    return createAutoreleased<FadeTransition>(duration, incoming, color);
}

bool FadeTransition::init(double duration, Scene* incoming, Color4B color) {
    // Refusing a null incoming scene here lets the other methods use m_in unchecked.
    if (!Scene::init() || !incoming) return false;
    m_in = incoming;
    m_duration = std::max(0.0, duration);
    m_color = color;
    return true;
}

void FadeTransition::begin(Scene* outgoing) { m_out = outgoing; }

void FadeTransition::onEnter() {
    Scene::onEnter();
    // The incoming scene runs from the start of the fade, before it is first drawn at half time.
    if (!m_in->isRunning()) m_in->onEnter();
    scheduleUpdate();
}

void FadeTransition::onExit() {
    Scene::onExit();
    if (m_finished) return;  // the incoming scene is the stage's own now
    if (m_out && m_out->isRunning()) m_out->onExit();
    if (m_in->isRunning()) m_in->onExit();
}

void FadeTransition::cleanup() {
    Scene::cleanup();
    if (m_finished) return;
    if (m_out) m_out->cleanup();
    m_in->cleanup();
}

void FadeTransition::update(float dt) {
    if (m_finished) return;
    m_elapsed += dt;
    // The tolerance keeps rounding in the summed dt from costing an extra frame.
    if (m_elapsed + kTimeEpsilon >= m_duration) Stage::instance().finishTransition(this);
}

Scene* FadeTransition::finish() {
    m_finished = true;
    unscheduleUpdate();
    if (m_out) {
        if (m_out->isRunning()) m_out->onExit();
        m_out->cleanup();
        m_out.reset();
    }
    if (isRunning()) Node::onExit();  // the incoming scene stays running
    return m_in.get();
}

void FadeTransition::visit(RenderQueue& queue, const Affine& parentWorld,
                           std::uint8_t parentOpacity) {
    const double half = m_duration / 2;
    const bool firstHalf = m_elapsed < half;
    Scene* shown = firstHalf ? m_out.get() : m_in.get();
    if (shown) shown->visit(queue, parentWorld, parentOpacity);
    // With a duration of 1, elapsed times 0.25, 0.5 and 0.75 give 0.5, 1 and 0.5. A zero duration
    // gives full cover and avoids dividing by zero.
    const double f = half <= 0   ? 1.0
                     : firstHalf ? m_elapsed / half
                                 : 1.0 - (m_elapsed - half) / half;
    SolidCommand cover;
    cover.size = Stage::instance().visibleSize();
    cover.transform = parentWorld;
    cover.color = m_color;
    cover.color.a = static_cast<std::uint8_t>(std::clamp(f, 0.0, 1.0) * m_color.a);
    // Above every global z group of the scenes it covers.
    if (cover.color.a > 0) queue.push(1e9f, cover);
}

}  // namespace eng
