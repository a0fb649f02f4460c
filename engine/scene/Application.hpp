// The application base: the runtime calls these on the main thread over the process's life.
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
};

}  // namespace eng
