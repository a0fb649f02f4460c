/*
 * Brings the changed rows of a frame to a surface, either copied or shrunk on the way. takeFrame()
 * adds them to the rows still pending, asks reach() which surface rows they touch, locks those
 * alone, has the sink's write() fill them and unlocks. Rows stay pending until a write has gone
 * through, so a lock that fails only delays them.
 */
#include "engine/render/FrameSink.hpp"

#include <algorithm>
#include <bit>
#include <cstring>

#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/PixelRows.hpp"

namespace eng {

// The result also covers the gap between two bands: {2, 4} and {10, 12} give {2, 12}. An empty
// band adds nothing, whatever its numbers.
RowBand unite(RowBand a, RowBand b) {
    if (a.second <= a.first) return b;
    if (b.second <= b.first) return a;
    return {std::min(a.first, b.first), std::max(a.second, b.second)};
}

void writeRows(const Image& frame, RowBand rows, const PixelBuffer& to) {
    ENG_ASSERT(to.width == frame.width() && to.height >= rows.second - rows.first,
               "a buffer as wide as the frame with a row for each");
    // Our 0xAARRGGBB words are bytes B, G, R, A on a little-endian machine (as every target is).
    static_assert(std::endian::native == std::endian::little);
    const auto width = static_cast<std::size_t>(frame.width());
    // The stride counts pixels and may exceed the width; the bytes past the width are left
    // untouched.
    const auto rowBytes = static_cast<std::size_t>(to.stride) * 4u;
    auto* out = static_cast<std::uint8_t*>(to.pixels);
    // The buffer's first row takes row rows.first of the frame, not row 0.
    for (int y = rows.first; y < rows.second; ++y, out += rowBytes) {
        const std::uint32_t* src = frame.pixels() + static_cast<std::size_t>(y) * width;
        if (to.order == PixelBuffer::Order::Bgra) {
            std::memcpy(out, src, width * 4u);
        } else {
            rows::best::swapRedBlue(src, out, width);
        }
    }
}

SurfaceSink::SurfaceSink(FrameSurface& surface, int frameWidth, int frameHeight)
    : m_surface(surface), m_frameWidth(frameWidth), m_frameHeight(frameHeight) {}

void SurfaceSink::takeFrame(const Image& frame, RowBand changed) {
    // A frame of another size is dropped without marking rows as pending, and logged only the
    // first time.
    if (frame.width() != m_frameWidth || frame.height() != m_frameHeight) {
        if (!std::exchange(m_saidSize, true)) {
            logf("frame", "a frame of %dx%d not shown: the surface takes %dx%d", frame.width(),
                 frame.height(), m_frameWidth, m_frameHeight);
        }
        return;
    }
    changed.first = std::max(changed.first, 0);
    changed.second = std::min(changed.second, m_frameHeight);
    // Pending rows are rows of the frame, while m_written holds rows of the surface; for a
    // shrinking sink the two differ.
    m_pending = unite(m_pending, changed);
    const RowBand rows = reach(m_pending);
    if (rows.second <= rows.first) return;
    const std::optional<PixelBuffer> to = m_surface.lock(rows);
    // m_pending is kept, so the next call writes these rows too, from the frame it is given then.
    if (!to) return;
    write(frame, rows, *to);
    m_surface.unlock();
    m_written = unite(m_written, rows);
    m_pending = {};
}

CopySink::CopySink(FrameSurface& surface)
    : SurfaceSink(surface, surface.width(), surface.height()) {}

void CopySink::write(const Image& frame, RowBand rows, const PixelBuffer& to) {
    writeRows(frame, rows, to);
}

ShrinkSink::ShrinkSink(FrameSurface& surface, int frameWidth, int frameHeight)
    : SurfaceSink(surface, frameWidth, frameHeight),
      m_shrink(frameWidth, frameHeight, surface.width(), surface.height()) {
    // FrameShrink clamps its output to the frame's size, so a larger surface would show here as a
    // difference.
    ENG_ASSERT(surface.width() == m_shrink.width() && surface.height() == m_shrink.height(),
               "a surface no larger than the frame");
}

RowBand ShrinkSink::reach(RowBand rows) const { return m_shrink.reach(rows.first, rows.second); }

void ShrinkSink::write(const Image& frame, RowBand rows, const PixelBuffer& to) {
    ENG_ASSERT(to.order == PixelBuffer::Order::Bgra, "the shrink writes the engine's words");
    // band() fits because the locked buffer starts at rows.first; the frame's rows follow one
    // another without gaps, so its width is the stride.
    m_shrink.band(frame.pixels(), frame.width(), static_cast<std::uint32_t*>(to.pixels), to.stride,
                  rows.first, rows.second);
}

}  // namespace eng
