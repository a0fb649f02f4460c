/*
 * Holds the one application in a file-local pointer, set on construction and cleared on
 * destruction; trips to the background and back go to it, or to the stage's loop when there is
 * none.
 */
#include "engine/scene/Application.hpp"

#include "engine/base/Assert.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {
namespace {
Application* g_application = nullptr;
}

Application::Application() {
    ENG_ASSERT(g_application == nullptr, "a second application object");
    g_application = this;
}

Application::~Application() { g_application = nullptr; }

Application* Application::instance() { return g_application; }

bool Application::launch() {
    Application* app = g_application;
    // Runs before the null check, so a launch without an application hands the stage null.
    Stage::instance().setApplication(app);
    if (!app) return false;
    (void)app->contextAttributes();
    return app->didFinishLaunching();
}

void Application::enterBackground() {
    if (g_application) {
        // The loop is not stopped here: an application that wants that must do it in its override.
        g_application->didEnterBackground();
    } else {
        Stage::instance().stopLoop();
    }
}

void Application::enterForeground() {
    if (g_application) {
        g_application->willEnterForeground();
    } else {
        Stage::instance().startLoop();
    }
}

}  // namespace eng
