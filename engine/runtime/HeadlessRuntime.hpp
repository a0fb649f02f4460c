// The headless runtime: drives the Stage with a virtual clock at a fixed dt and a chosen visible
// size, with touches (view coordinates) and keys injected by code. Nothing reads the wall
// clock. Every game test and the scenario runner runs on it.
#pragma once

#include <functional>

#include "engine/base/Math.hpp"
#include "engine/input/InputEvents.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {

class Stage;

struct HeadlessConfig {
    Size visibleSize = kDefaultVisibleSize;
    double dt = 1.0 / 60.0;
    // Compose every frame. Off by default: most runs never look at pixels, and a frame grab
    // (Stage::drawNow) composes on demand. Render targets draw whatever this says.
    bool drawFrames = false;
};

class HeadlessRuntime {
public:
    // Resets the Stage to a fresh state with the configured size (at least a pixel a side)
    // and time step (above zero).
    explicit HeadlessRuntime(HeadlessConfig config = {});
    ~HeadlessRuntime();
    HeadlessRuntime(const HeadlessRuntime&) = delete;
    HeadlessRuntime& operator=(const HeadlessRuntime&) = delete;

    [[nodiscard]] Stage& stage() const;
    [[nodiscard]] double dt() const { return m_config.dt; }
    [[nodiscard]] Size visibleSize() const { return m_config.visibleSize; }

    // Runs frames; stops early once the application has ended.
    void runFrames(int n);
    // Runs as many frames as fit in `seconds` of virtual time (rounded to the nearest frame).
    void runSeconds(double seconds);
    // Virtual time so far.
    [[nodiscard]] double time() const;

    // Input for the next frame, in view coordinates (origin top-left, y down).
    void touchDown(Vec2 view, int id = 0);
    void touchMove(Vec2 view, int id = 0);
    void touchUp(Vec2 view, int id = 0);
    // Down, one frame, up, one frame.
    void tap(Vec2 view, int id = 0);
    // Down at `from`, `steps` moves along the line (one frame each), up at `to`.
    void drag(Vec2 from, Vec2 to, int steps = 20, int id = 0);
    // Scene coordinates (origin bottom-left) to view coordinates.
    [[nodiscard]] Vec2 viewPoint(Vec2 scene) const;
    void keyRelease(KeyCode key);
    void back() { keyRelease(KeyCode::Back); }

    // The app leaves / re-enters the foreground: the application hears of it and the loop
    // stops / restarts (the first frame after has dt 0).
    void enterBackground();
    void enterForeground();

private:
    HeadlessConfig m_config;
};

}  // namespace eng
