#include "engine/host/HostFrame.hpp"

#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <limits>

#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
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

// One row of 0xAARRGGBB words as bytes R G B A: four words at a time in a vector register (SSE2,
// NEON), which the compiler does not do by itself for a loop whose source and target may
// overlap. A frame is handed over at every change, 60 times a second.
void swapRedAndBlue(const std::uint32_t* src, unsigned char* dst, int w) {
    using Words = std::uint32_t __attribute__((vector_size(16)));
    int x = 0;
    for (; x + 4 <= w; x += 4) {
        Words v;
        std::memcpy(&v, src + x, sizeof v);
        v = (v & 0xff00ff00u) | ((v >> 16) & 0xffu) | ((v & 0xffu) << 16);
        std::memcpy(dst + static_cast<std::size_t>(x) * 4u, &v, sizeof v);
    }
    for (; x < w; ++x) {
        const std::uint32_t word = HostFrame::rgbaWord(src[x]);
        std::memcpy(dst + static_cast<std::size_t>(x) * 4u, &word, sizeof word);
    }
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
            swapRedAndBlue(src, rowStart, w);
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

void HostFrame::pause() { Application::enterBackground(); }

void HostFrame::resume() { Application::enterForeground(); }

}  // namespace eng
