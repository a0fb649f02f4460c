#include "engine/host/HostFrame.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/PixelRows.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "host";

// Why `target` cannot take a frame of `w` × `h`, or nullptr.
const char* bufferProblem(const MakeoverPixelBuffer* target, int w, int h) {
    if (!target || !target->pixels) return "no buffer";
    if (target->format != MAKEOVER_FORMAT_RGBA_8888 && target->format != MAKEOVER_FORMAT_BGRA_8888)
        return "a pixel format other than RGBA 8888 or BGRA 8888";
    if (target->width != w || target->height != h) return "a size other than the game's";
    if (target->stride < target->width) return "a stride shorter than a row";
    // Rows are addressed in bytes from the first; the last row's end must be representable.
    const auto rowBytes = static_cast<std::uint64_t>(target->stride) * 4u;
    if (rowBytes * static_cast<std::uint64_t>(target->height) >
        static_cast<std::uint64_t>(std::numeric_limits<std::ptrdiff_t>::max()))
        return "a stride too large to address";
    return nullptr;
}

}  // namespace

bool HostThread::claim() {
    std::thread::id none;
    if (!m_holder.compare_exchange_strong(none, std::this_thread::get_id(),
                                          std::memory_order_acq_rel))
        return none == std::this_thread::get_id();
    m_refused.store(false);
    return true;
}

void HostThread::release() {
    if (isHolder()) m_holder.store(std::thread::id(), std::memory_order_release);
}

std::int32_t HostFrame::compose(const MakeoverPixelBuffer* target) {
    Stage& stage = Stage::instance();
    const int w = static_cast<int>(stage.visibleSize().width);
    const int h = static_cast<int>(stage.visibleSize().height);
    if (const char* problem = bufferProblem(target, w, h)) {
        logf(kTag, "frame buffer refused: %s (the game is %dx%d)", problem, w, h);
        return MAKEOVER_BAD_ARGUMENT;
    }
    stage.drawNow();
    const Image& frame = stage.frameImage();
    if (frame.width() != w || frame.height() != h) {
        logf(kTag, "no frame of %dx%d to compose", w, h);
        return MAKEOVER_BAD_ARGUMENT;
    }
    const std::uint32_t* src = frame.pixels();
    auto* rowStart = static_cast<unsigned char*>(target->pixels);
    const auto rowBytes = static_cast<std::size_t>(target->stride) * 4u;
    // Our 0xAARRGGBB words are bytes B, G, R, A on a little-endian machine (as every target is).
    static_assert(std::endian::native == std::endian::little);
    const bool asTheyAre = target->format == MAKEOVER_FORMAT_BGRA_8888;
    for (int y = 0; y < h; ++y, rowStart += rowBytes, src += w) {
        if (asTheyAre) {
            std::memcpy(rowStart, src, static_cast<std::size_t>(w) * 4u);
        } else {
            rows::best::swapRedBlue(src, rowStart, static_cast<std::size_t>(w));
        }
    }
    return MAKEOVER_OK;
}

std::int32_t HostFrame::step(double seconds) {
    Stage& stage = Stage::instance();
    if (stage.hasEnded()) return MAKEOVER_ENDED;
    stage.frame(std::isfinite(seconds) && seconds > 0 ? seconds : 0.0);
    return stage.hasEnded() ? MAKEOVER_ENDED : MAKEOVER_OK;
}

void HostFrame::touch(std::int32_t phase, std::int32_t id, float x, float y) {
    TouchPhase p;
    switch (phase) {
        case MAKEOVER_TOUCH_BEGAN:
            p = TouchPhase::Began;
            break;
        case MAKEOVER_TOUCH_MOVED:
            p = TouchPhase::Moved;
            break;
        case MAKEOVER_TOUCH_ENDED:
            p = TouchPhase::Ended;
            break;
        case MAKEOVER_TOUCH_CANCELLED:
            p = TouchPhase::Cancelled;
            break;
        default:
            logf(kTag, "touch with unknown phase %d ignored", static_cast<int>(phase));
            return;
    }
    if (!std::isfinite(x) || !std::isfinite(y)) {
        logLine(kTag, "touch outside any position ignored");
        return;
    }
    Stage::instance().queueTouch(p, id, {x, y});
}

void HostFrame::back() { Stage::instance().queueKeyRelease(KeyCode::Back); }

void HostFrame::pause() {
    if (Application* app = Application::instance()) {
        app->didEnterBackground();
    } else {
        Stage::instance().stopLoop();
    }
}

void HostFrame::resume() {
    if (Application* app = Application::instance()) {
        app->willEnterForeground();
    } else {
        Stage::instance().startLoop();
    }
}

}  // namespace eng
