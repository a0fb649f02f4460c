// Where a composed frame goes. The stage composes each frame once, into its own image, and
// hands it with the boxes that changed to one frame sink; nothing reads the frame or the
// renderer between draws. The sinks here write onto a frame surface: a host's buffer (R G B A
// or B G R A bytes, any stride: fresh memory at each call, so it is handed the whole frame),
// the window's streaming texture (which keeps what it was given, so only the changed boxes are
// written) and the window's shrunk copy of the frame (only the rows the changed boxes reach).
// Depends on Image, FrameRegion, FrameShrink and the pixel rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <utility>

#include "engine/render/FrameRegion.hpp"
#include "engine/render/FrameShrink.hpp"

namespace eng {

class Image;

class FrameSink {
public:
    virtual ~FrameSink() = default;
    // `frame` (premultiplied 0xAARRGGBB words, rows top to bottom) was composed, and only the
    // boxes `changed` of it can differ from the frame this sink was handed before: all of it
    // the first time, none when the frame did not change.
    virtual void takeFrame(const Image& frame, const FrameRegion& changed) = 0;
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

// Writes the pixels `box` of `frame` into `to`, whose first pixel takes the box's top left one;
// `to` is as wide as the box and has a row for each of its rows.
void writeBox(const Image& frame, const PixelBox& box, const PixelBuffer& to);

// Memory a sink writes frames into: a host's buffer, a window's texture.
class FrameSurface {
public:
    virtual ~FrameSurface() = default;
    [[nodiscard]] virtual int width() const = 0;
    [[nodiscard]] virtual int height() const = 0;
    // The memory of the pixels `box` (within the surface; its first pixel is the box's top left
    // one), to be written until unlock(); nothing (after one log line) when it cannot be had,
    // and the surface keeps what it showed.
    [[nodiscard]] virtual std::optional<PixelBuffer> lock(const PixelBox& box) = 0;
    virtual void unlock() = 0;
};

// A sink that writes frames onto a surface and says which of its pixels it wrote. Boxes it
// could not write (the surface would not lock) are written with the next frame.
class SurfaceSink : public FrameSink {
public:
    void takeFrame(const Image& frame, const FrameRegion& changed) final;
    // The surface's boxes written since the last call (none when nothing was), forgotten by it.
    [[nodiscard]] FrameRegion takeWritten() { return std::exchange(m_written, FrameRegion{}); }

protected:
    // Onto `surface` frames of frameWidth × frameHeight; `wholeRows`: written a row at a time.
    SurfaceSink(FrameSurface& surface, int frameWidth, int frameHeight, bool wholeRows);
    // The surface pixels that frame pixels `box` reach.
    [[nodiscard]] virtual PixelBox reach(const PixelBox& box) const = 0;
    // Writes surface pixels `box`, locked as `to`, from `frame`.
    virtual void write(const Image& frame, const PixelBox& box, const PixelBuffer& to) = 0;

private:
    FrameSurface& m_surface;
    int m_frameWidth, m_frameHeight;
    FrameRegion m_pending;  // frame pixels not written yet
    FrameRegion m_written;
    bool m_wholeRows;
    bool m_saidSize = false;
};

// Copies each frame's changed boxes onto a surface of the frame's size.
class CopySink final : public SurfaceSink {
public:
    explicit CopySink(FrameSurface& surface);

private:
    [[nodiscard]] PixelBox reach(const PixelBox& box) const override { return box; }
    void write(const Image& frame, const PixelBox& box, const PixelBuffer& to) override;
};

// Shrinks each frame onto a smaller surface (a window on a screen smaller than the game),
// redoing only the surface rows that the frame's changed boxes reach (whole rows: the shrink
// works a row at a time).
class ShrinkSink final : public SurfaceSink {
public:
    // Frames of frameWidth × frameHeight onto `surface`, no larger on either side.
    ShrinkSink(FrameSurface& surface, int frameWidth, int frameHeight);

private:
    [[nodiscard]] PixelBox reach(const PixelBox& box) const override;
    void write(const Image& frame, const PixelBox& box, const PixelBuffer& to) override;

    FrameShrink m_shrink;
};

}  // namespace eng
