#include "engine/render/FrameSink.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/PixelRows.hpp"

namespace eng {

void writeBox(const Image& frame, const PixelBox& box, const PixelBuffer& to) {
    ENG_ASSERT(to.width == box.width() && to.height >= box.height() && box.x0 >= 0 && box.y0 >= 0 &&
                   box.x1 <= frame.width() && box.y1 <= frame.height(),
               "a buffer as wide as a box within the frame with a row for each");
    // Our 0xAARRGGBB words are bytes B, G, R, A on a little-endian machine (as every target is).
    static_assert(std::endian::native == std::endian::little);
    const auto frameWidth = static_cast<std::size_t>(frame.width());
    const auto width = static_cast<std::size_t>(box.width());
    const auto rowBytes = static_cast<std::size_t>(to.stride) * 4u;
    auto* out = static_cast<std::uint8_t*>(to.pixels);
    for (int y = box.y0; y < box.y1; ++y, out += rowBytes) {
        const std::uint32_t* src = frame.pixels() + static_cast<std::size_t>(y) * frameWidth +
                                   static_cast<std::size_t>(box.x0);
        if (to.order == PixelBuffer::Order::Bgra) {
            std::memcpy(out, src, width * 4u);
        } else {
            rows::best::swapRedBlue(src, out, width);
        }
    }
}

SurfaceSink::SurfaceSink(FrameSurface& surface, int frameWidth, int frameHeight, bool wholeRows)
    : m_surface(surface),
      m_frameWidth(frameWidth),
      m_frameHeight(frameHeight),
      m_wholeRows(wholeRows) {}

void SurfaceSink::takeFrame(const Image& frame, const FrameRegion& changed) {
    if (frame.width() != m_frameWidth || frame.height() != m_frameHeight) {
        if (!std::exchange(m_saidSize, true)) {
            logf("frame", "a frame of %dx%d not shown: the surface takes %dx%d", frame.width(),
                 frame.height(), m_frameWidth, m_frameHeight);
        }
        return;
    }
    // A surface that is redone in whole rows takes boxes of whole rows, which merge where their
    // rows meet.
    for (PixelBox box : changed.boxes()) {
        if (m_wholeRows) box = {0, box.y0, m_frameWidth, box.y1};
        m_pending.add(box);
    }
    m_pending.clip({0, 0, m_frameWidth, m_frameHeight});
    FrameRegion left;  // what could not be written waits for the next frame
    for (const PixelBox& box : m_pending.boxes()) {
        const PixelBox to = reach(box);
        if (to.empty()) continue;
        const std::optional<PixelBuffer> memory = m_surface.lock(to);
        if (!memory) {
            left.add(box);
            continue;
        }
        write(frame, to, *memory);
        m_surface.unlock();
        m_written.add(to);
    }
    m_pending = left;
}

CopySink::CopySink(FrameSurface& surface)
    : SurfaceSink(surface, surface.width(), surface.height(), false) {}

void CopySink::write(const Image& frame, const PixelBox& box, const PixelBuffer& to) {
    writeBox(frame, box, to);
}

ShrinkSink::ShrinkSink(FrameSurface& surface, int frameWidth, int frameHeight)
    : SurfaceSink(surface, frameWidth, frameHeight, true),
      m_shrink(frameWidth, frameHeight, surface.width(), surface.height()) {
    ENG_ASSERT(surface.width() == m_shrink.width() && surface.height() == m_shrink.height(),
               "a surface no larger than the frame");
}

PixelBox ShrinkSink::reach(const PixelBox& box) const {
    const auto [y0, y1] = m_shrink.reach(box.y0, box.y1);
    return {0, y0, m_shrink.width(), y1};
}

void ShrinkSink::write(const Image& frame, const PixelBox& box, const PixelBuffer& to) {
    ENG_ASSERT(to.order == PixelBuffer::Order::Bgra, "the shrink writes the engine's words");
    m_shrink.band(frame.pixels(), frame.width(), static_cast<std::uint32_t*>(to.pixels), to.stride,
                  box.y0, box.y1);
}

}  // namespace eng
