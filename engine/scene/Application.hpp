// The application base: the runtime calls these on the main thread over the process's life.
// The static calls are how every runtime and host drives the one application, so that a
// launch or a trip to the background means the same wherever it comes from.
#pragma once

namespace eng {

struct ContextAttributes {
    int red = 8, green = 8, blue = 8, alpha = 8, depth = 24, stencil = 8;
};

class Application {
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    // The one application, or nullptr.
    static Application* instance();

    // Asked before the view exists.
    virtual ContextAttributes contextAttributes() { return {}; }
    // The launch; return false to end at once.
    virtual bool didFinishLaunching() = 0;
    virtual void didEnterBackground() {}
    virtual void willEnterForeground() {}

    // Launches the one application: it becomes the stage's, is asked for its context
    // attributes, then finishes launching. False when there is none or it declines.
    [[nodiscard]] static bool launch();
    // The app leaves / comes back to the foreground: the application hears of it, or without
    // one the stage's loop stops / restarts.
    static void enterBackground();
    static void enterForeground();
};

}  // namespace eng
