// The window runtime of a build without SDL (MAKEOVER_WINDOW off: the arm64 build, whose
// library has no window): open() says so and gives nothing, so every caller takes its
// no-display path. The members exist only so that the same programs link.
#include "engine/base/Log.hpp"
#include "engine/runtime/WindowRuntime.hpp"

namespace eng {

struct WindowRuntime::Impl {
    FrameStats stats;
};

std::unique_ptr<WindowRuntime> WindowRuntime::open(const WindowConfig& config) {
    checkConfig(config);
    logLine("window", "this build has no window (built without SDL)");
    return nullptr;
}

WindowRuntime::WindowRuntime(std::unique_ptr<Impl> impl) : m_impl(std::move(impl)) {}
WindowRuntime::~WindowRuntime() = default;
Stage& WindowRuntime::stage() const { return Stage::instance(); }
bool WindowRuntime::runFrame() { return false; }
void WindowRuntime::run() {}
bool WindowRuntime::isOpen() const { return false; }
float WindowRuntime::scale() const { return 1.f; }
std::string WindowRuntime::videoDriver() const { return {}; }
int WindowRuntime::addImage(const Image& /*image*/) { return -1; }
void WindowRuntime::setOverlay(std::function<void(WindowPainter&)> /*draw*/) {}
void WindowRuntime::redrawOverlay() {}
void WindowRuntime::cover(std::function<void()> /*back*/) {}
void WindowRuntime::uncover() {}
bool WindowRuntime::isCovered() const { return false; }
void WindowRuntime::setFunctionKeyHandler(std::function<void(int)> /*handler*/) {}
void WindowRuntime::setInputObserver(std::function<void(const WindowInput&)> /*observer*/) {}
const FrameStats& WindowRuntime::stats() const { return m_impl->stats; }

}  // namespace eng
