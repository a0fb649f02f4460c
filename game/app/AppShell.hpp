// The application object: the launch sequence (view, orientation, first-run keys, the title
// screen), and pausing and resuming sound with the app's trips to the background.
#pragma once

#include "engine/scene/Application.hpp"

namespace game {

class AppShell : public eng::Application {
public:
    AppShell() = default;
    ~AppShell() override;

    eng::ContextAttributes contextAttributes() override;
    bool didFinishLaunching() override;
    void didEnterBackground() override;
    void willEnterForeground() override;
};

}  // namespace game
