// The window runtime: drives the Stage in an SDL2 window with measured (clamped) frame times.
// The game keeps its pixel size (the visible size); the window is that size scaled down to fit
// the display, with a strip under the game for the host's banner, which the game never
// covers. The stage draws each frame and hands it to the window's frame sink (FrameSink), which
// writes the rows that changed into a streaming texture, as a phone's host has each frame
// written into its window buffer. Mouse and touch arrive as touches, Escape, Backspace and the
// Android back key as the back key; losing focus or being minimised sends the application to
// the background, coming back brings it forward.
//
// It also shows what the desktop host puts on screen: the banner strip, a full-window "video"
// with a countdown (input to the game is held while it runs) and a one-line notice.
//
// Depends on SDL2 (behind a private implementation, loaded when a window first opens) and the
// Stage.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "engine/base/Math.hpp"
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

    // --- what the desktop host shows ------------------------------------------------------
    void setBannerShown(bool shown);
    [[nodiscard]] bool isBannerShown() const;
    // A full-window video titled `title` for `seconds`; `done(watched)` runs when it ends
    // (watched = false when the player closed it with Escape). Videos queue up.
    void playVideo(std::string title, double seconds, std::function<void(bool watched)> done);
    [[nodiscard]] bool isPlayingVideo() const;
    // One line of text over the bottom of the game for `seconds`.
    void showNotice(std::string text, double seconds = 4.0);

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
    std::unique_ptr<Impl> m_impl;
};

}  // namespace eng
