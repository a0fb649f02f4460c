/*
 * Lets a host drive the game frame by frame: a step advances the stage, and a compose draws the
 * scene as it stands into the host's own pixels. Touches and the back key are queued on the stage,
 * while pause and resume go straight to the Application. Compose checks the host's buffer before
 * it draws, then wraps it as a surface that a copying sink fills. HostThread keeps the id of the
 * one thread allowed to do this; the HostFrame functions do not ask it themselves, so their caller
 * must.
 */
#include "engine/host/HostFrame.hpp"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>

#include "engine/base/Log.hpp"
#include "engine/render/FrameSink.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "host";

// Why `target` cannot take a frame of `w` × `h`, or nullptr.
const char* bufferProblem(const MakeoverPixelBuffer* target, int w, int h) {
    // The order matters: the pointer is tested before its fields are read, and the stride is
    // compared with a width already known to be the game's, so it is not negative when it is cast
    // below.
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

// The host's buffer as the surface of one frame: fresh memory at every call, so the stage hands
// it the whole frame.
class HostBuffer final : public FrameSurface {
public:
    explicit HostBuffer(const MakeoverPixelBuffer& buffer) : m_buffer(buffer) {}
    [[nodiscard]] int width() const override { return m_buffer.width; }
    [[nodiscard]] int height() const override { return m_buffer.height; }
    // The band runs from rows.first up to but not including rows.second. With a stride of 8 and
    // rows {2, 5}, a row is 32 bytes, so the result starts at byte 64 and is 3 rows high.
    [[nodiscard]] std::optional<PixelBuffer> lock(RowBand rows) override {
        const auto rowBytes = static_cast<std::ptrdiff_t>(m_buffer.stride) * 4;
        return PixelBuffer{static_cast<std::uint8_t*>(m_buffer.pixels) + rows.first * rowBytes,
                           m_buffer.width, rows.second - rows.first, m_buffer.stride,
                           m_buffer.format == MAKEOVER_FORMAT_BGRA_8888 ? PixelBuffer::Order::Bgra
                                                                        : PixelBuffer::Order::Rgba};
    }
    void unlock() override {}

private:
    // A reference, not a copy: the host's struct must outlive this object, which compose() keeps
    // on its own stack.
    const MakeoverPixelBuffer& m_buffer;
};

}  // namespace

bool HostThread::claim() {
    std::thread::id none;
    // On failure the exchange writes the present holder into `none`. If that is the calling
    // thread, claiming again succeeds and leaves m_refused as it was.
    if (!m_holder.compare_exchange_strong(none, std::this_thread::get_id(),
                                          std::memory_order_acq_rel))
        return none == std::this_thread::get_id();
    m_refused.store(false);
    return true;
}

void HostThread::release() {
    // Another thread's release does nothing. The release order pairs with the acquire in claim(),
    // so the next holder sees what this one wrote.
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
    HostBuffer buffer(*target);
    CopySink sink(buffer);
    stage.drawNow(sink);
    // Success is judged by the rows the sink reports as written: anything but the full band from 0
    // to h counts as no frame.
    if (sink.takeWritten() != RowBand{0, h}) {
        logf(kTag, "no frame of %dx%d to compose", w, h);
        return MAKEOVER_BAD_ARGUMENT;
    }
    return MAKEOVER_OK;
}

std::int32_t HostFrame::step(double seconds) {
    Stage& stage = Stage::instance();
    // Asked before and after the frame: an ended stage runs no further frame, and a frame that
    // ends the game reports it at once.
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
    // Only NaN and infinities are dropped; finite positions outside the buffer are passed on.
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
