// Where a composed frame goes. The stage composes each frame once, into its own image, and
// hands it with the rows that changed to one frame sink; nothing reads the frame or the
// renderer between draws. The sinks here write onto a frame surface: a host's buffer (R G B A
// or B G R A bytes, any stride: fresh memory at each call, so it is handed the whole frame),
// the window's streaming texture (which keeps what it was given, so only the changed rows are
// written) and the window's shrunk copy of the frame (only the rows the changed ones reach).
// Depends on Image, FrameShrink and the pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/render/FrameShrink.hpp"

namespace eng {

class Image;

// Rows [first, second) of a frame, row 0 on top; none when second <= first.
using RowBand = std::pair<int, int>;

// The rows of both bands and those between them.
[[nodiscard]] RowBand unite(RowBand a, RowBand b);

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // `frame` (premultiplied 0xAARRGGBB words, rows top to bottom) was composed, and only the
    // rows `changed` of it can differ from the frame this sink was handed before: all of them
    // the first time, none when the frame did not change.
    virtual void takeFrame(const Image& frame, RowBand changed) = 0;
};

// Pixel memory: `height` rows of `width` pixels, row y at pixels + y * stride * 4 bytes.
struct PixelBuffer {
    // Bytes in memory order, alpha premultiplied: B G R A is the engine's words as they are
    // (what a desktop window's surface takes), R G B A a phone's window buffer.
    enum class Order { Bgra, Rgba };
    void* pixels = nullptr;
    int width = 0;
    int height = 0;
    std::ptrdiff_t stride = 0;  // in pixels, at least width
    Order order = Order::Bgra;
};

// Writes rows `rows` of `frame` into `to`, whose first row takes frame row rows.first; `to` is
// as wide as the frame and has a row for each.
void writeRows(const Image& frame, RowBand rows, const PixelBuffer& to);

// Memory a sink writes frames into: a host's buffer, a window's texture.
class FrameSurface {
public:
    virtual ~FrameSurface() = default;
    [[nodiscard]] virtual int width() const = 0;
    [[nodiscard]] virtual int height() const = 0;
    // The memory of rows `rows` (a band within the surface; its first row is rows.first), to be
    // written until unlock(); nothing (after one log line) when it cannot be had, and the
    // surface keeps what it showed.
    [[nodiscard]] virtual std::optional<PixelBuffer> lock(RowBand rows) = 0;
    virtual void unlock() = 0;
};

// A sink that writes frames onto a surface and says which of its rows it wrote. Rows it could
// not write (the surface would not lock) are written with the next frame.
class SurfaceSink : public FrameSink {
public:
    void takeFrame(const Image& frame, RowBand changed) final;
    // The surface's rows written since the last call (none when nothing was), forgotten by it.
    [[nodiscard]] RowBand takeWritten() { return std::exchange(m_written, RowBand{}); }

protected:
    // Onto `surface` frames of frameWidth × frameHeight.
    SurfaceSink(FrameSurface& surface, int frameWidth, int frameHeight);
    // The surface rows that frame rows `rows` reach.
    [[nodiscard]] virtual RowBand reach(RowBand rows) const = 0;
    // Writes surface rows `rows`, locked as `to`, from `frame`.
    virtual void write(const Image& frame, RowBand rows, const PixelBuffer& to) = 0;

private:
    FrameSurface& m_surface;
    int m_frameWidth, m_frameHeight;
    RowBand m_pending{};  // frame rows not written yet
    RowBand m_written{};
    bool m_saidSize = false;
};

// Copies each frame's changed rows onto a surface of the frame's size.
class CopySink final : public SurfaceSink {
public:
    explicit CopySink(FrameSurface& surface);

private:
    [[nodiscard]] RowBand reach(RowBand rows) const override { return rows; }
    void write(const Image& frame, RowBand rows, const PixelBuffer& to) override;
};

// Shrinks each frame onto a smaller surface (a window on a screen smaller than the game),
// redoing only the surface rows that the frame's changed rows reach.
class ShrinkSink final : public SurfaceSink {
public:
    // Frames of frameWidth × frameHeight onto `surface`, no larger on either side.
    ShrinkSink(FrameSurface& surface, int frameWidth, int frameHeight);

private:
    [[nodiscard]] RowBand reach(RowBand rows) const override;
    void write(const Image& frame, RowBand rows, const PixelBuffer& to) override;

    FrameShrink m_shrink;
};

}  // namespace eng
