/*
 * Runs the process-wide Stage frame by frame with a fixed time step and feeds it scripted input.
 * Touches and key releases are only queued, so a caller has to run a frame before they can take
 * effect; tap and drag do that themselves. Construction and destruction both reset the Stage, so
 * two of these objects must not overlap.
 */
#include "engine/runtime/HeadlessRuntime.hpp"

#include <cmath>

#include "engine/base/Assert.hpp"

#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {

HeadlessRuntime::HeadlessRuntime(HeadlessConfig config) : m_config(config) {
    ENG_ASSERT(m_config.dt > 0 && std::isfinite(m_config.dt),
               "a headless run's time step is above zero (and finite)");
    Stage::instance().reset(m_config.visibleSize);
    // This has to follow the reset, which turns drawing back on.
    Stage::instance().setDrawingEnabled(m_config.drawFrames);
}

HeadlessRuntime::~HeadlessRuntime() { Stage::instance().reset(m_config.visibleSize); }

Stage& HeadlessRuntime::stage() const { return Stage::instance(); }

void HeadlessRuntime::runFrames(int n) {
    Stage& s = Stage::instance();
    for (int i = 0; i < n && !s.hasEnded(); ++i) s.frame(m_config.dt);
}

void HeadlessRuntime::runSeconds(double seconds) {
    // At 1/60 s a step, 0.01 s is 0.6 frames and runs one, while 0.008 s is 0.48 and runs none.
    runFrames(static_cast<int>(std::lround(seconds / m_config.dt)));
}

double HeadlessRuntime::time() const { return Stage::instance().time(); }

void HeadlessRuntime::touchDown(Vec2 view, int id) {
    Stage::instance().queueTouch(TouchPhase::Began, id, view);
}

void HeadlessRuntime::touchMove(Vec2 view, int id) {
    Stage::instance().queueTouch(TouchPhase::Moved, id, view);
}

void HeadlessRuntime::touchUp(Vec2 view, int id) {
    Stage::instance().queueTouch(TouchPhase::Ended, id, view);
}

void HeadlessRuntime::tap(Vec2 view, int id) {
    touchDown(view, id);
    runFrames(1);
    touchUp(view, id);
    runFrames(1);
}

// Takes steps + 2 frames. With steps = 4 the moves fall at 0.25, 0.5, 0.75 and 1 of the way; with
// 0 the touch goes straight from down to up.
void HeadlessRuntime::drag(Vec2 from, Vec2 to, int steps, int id) {
    touchDown(from, id);
    runFrames(1);
    for (int i = 1; i <= steps; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(steps);
        touchMove(from + (to - from) * f, id);
        runFrames(1);
    }
    touchUp(to, id);
    runFrames(1);
}

Vec2 HeadlessRuntime::viewPoint(Vec2 scene) const { return Stage::instance().sceneToView(scene); }

void HeadlessRuntime::keyRelease(KeyCode key) { Stage::instance().queueKeyRelease(key); }

void HeadlessRuntime::enterBackground() { Application::enterBackground(); }

void HeadlessRuntime::enterForeground() { Application::enterForeground(); }

}  // namespace eng
