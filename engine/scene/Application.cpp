/*
 * Keeps the process-wide pointer to the one Application, set by its constructor, cleared by its
 * destructor and null outside that span.
 */
#include "engine/scene/Application.hpp"

#include "engine/base/Assert.hpp"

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

}  // namespace eng
