// The window runtime: drives the Stage in an SDL2 window with measured (clamped) frame times.
// The game keeps its pixel size (the visible size); the window is that size scaled down to fit
// the display, with a strip under the game for the host's banner, which the game never
// covers. The stage draws each frame and hands it to the window's frame sink (FrameSink), which
// writes the rows that changed into a streaming texture, as a phone's host has each frame
// written into its window buffer. Mouse and touch arrive as touches, Escape, Backspace and the
// Android back key as the back key; losing focus or being minimised sends the application to
// the background, coming back brings it forward.
//
// Its owner draws over the game's frame and the strip (what a host shows: a banner, a video, a
// notice) through an overlay hook, and may cover the game (a video: the game is in the
// background and its input held until uncovered).
//
// Depends on SDL2 (behind a private implementation, loaded when a window first opens) and the
// Stage.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "engine/base/Assert.hpp"
#include "engine/base/Math.hpp"
#include "engine/render/Image.hpp"
#include "engine/runtime/FrameStats.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {

class Stage;

struct WindowConfig {
    Size visibleSize = kDefaultVisibleSize;
    std::string title = "Makeover";
    double maxDt = 0.1;         // a long stall never reaches timers as one huge step
    float bannerHeight = 0;     // strip under the game in game pixels; 0: 90/768 of the width
    bool collectStats = false;  // time update and draw of each frame
    // > 0: every frame advances the game by exactly this many seconds whatever the display
    // did, and frames are paced to at least this far apart (a recorded session replays
    // frame for frame on the headless clock). The host's videos and notices keep wall time.
    double fixedDt = 0;
    // What the frame statistics group a frame under (the screen's class); none when empty.
    std::function<std::string()> statsGroup;
};

// What the window handed to the game between two frames, as it happened (a recorder's view).
struct WindowInput {
    enum class Kind { Touch, Back, Background, Foreground };
    Kind kind = Kind::Touch;
    TouchPhase phase = TouchPhase::Began;  // Touch
    int id = 0;                            // Touch: 0 the mouse, 1.. fingers
    Vec2 view;                             // Touch: view pixels
};

// What an overlay draws with, in window pixels (origin top-left, y down).
class WindowPainter {
public:
    virtual ~WindowPainter() = default;
    // Where the game's frame is shown, and the strip under it.
    [[nodiscard]] virtual Rect gameArea() const = 0;
    [[nodiscard]] virtual Rect stripArea() const = 0;
    // A fill of colour `c` (straight alpha, blended).
    virtual void fill(const Rect& area, Color4B c) = 0;
    // The rectangle `source` (image pixels) of image `id` (WindowRuntime::addImage) stretched over
    // `target`, blended.
    virtual void image(int id, const Rect& source, const Rect& target) = 0;
};

class WindowRuntime {
public:
    // Opens the window (resetting the Stage to the visible size); nullptr and a log line when
    // SDL's video cannot start.
    [[nodiscard]] static std::unique_ptr<WindowRuntime> open(const WindowConfig& config);
    ~WindowRuntime();
    WindowRuntime(const WindowRuntime&) = delete;
    WindowRuntime& operator=(const WindowRuntime&) = delete;

    [[nodiscard]] Stage& stage() const;

    // One frame: events, Stage::frame with the measured dt, drawing, presenting, pacing to the
    // stage's frame interval. False once the window is closed or the application has ended.
    bool runFrame();
    // Frames until the window closes or the application ends.
    void run();
    [[nodiscard]] bool isOpen() const;
    // The window scale (window pixels per game pixel, at most 1).
    [[nodiscard]] float scale() const;
    // The name of SDL's video driver the window is on ("x11", "wayland", "dummy", ...).
    [[nodiscard]] std::string videoDriver() const;

    // --- what the owner draws over the game ------------------------------------------------
    // Makes an image the overlay can draw; its id, or -1 with a log line when it cannot.
    [[nodiscard]] int addImage(const Image& image);
    // Draws over the game's frame and the strip each time the whole window is presented.
    void setOverlay(std::function<void(WindowPainter&)> draw);
    // What the overlay draws changed: the whole window is presented again on the next frame.
    void redrawOverlay();
    // Covers the game (a host's video): touches under way are cancelled, the game goes to the
    // background and gets no input; the back key calls `back` instead. Until uncover().
    void cover(std::function<void()> back);
    void uncover();
    [[nodiscard]] bool isCovered() const;

    // F1..F12 released (n = 1..12): runtime switches the host offers (connectivity, ...).
    void setFunctionKeyHandler(std::function<void(int n)> handler);
    // Sees every touch and back key queued for the game and every trip to the background and
    // back, at the moment it happens.
    void setInputObserver(std::function<void(const WindowInput&)> observer);

    // Frame-time record (when the config asked for it).
    [[nodiscard]] const FrameStats& stats() const;

private:
    struct Impl;
    explicit WindowRuntime(std::unique_ptr<Impl> impl);
    // What no window can run with, with or without SDL in the build: a programmer's error.
    static void checkConfig(const WindowConfig& config);
    std::unique_ptr<Impl> m_impl;
};

inline void WindowRuntime::checkConfig(const WindowConfig& config) {
    const Size size = config.visibleSize;
    ENG_ASSERT(size.width >= 1 && size.height >= 1 && std::isfinite(size.width) &&
                   std::isfinite(size.height),
               "a window's visible size of at least one pixel a side");
    ENG_ASSERT(config.maxDt > 0 && std::isfinite(config.maxDt),
               "a window's longest frame step above zero (and finite)");
    ENG_ASSERT(config.fixedDt >= 0 && std::isfinite(config.fixedDt),
               "a window's fixed frame step of zero (none) or above (and finite)");
    ENG_ASSERT(config.bannerHeight >= 0 && std::isfinite(config.bannerHeight),
               "a window's banner height of zero (the default) or above (and finite)");
}

}  // namespace eng
