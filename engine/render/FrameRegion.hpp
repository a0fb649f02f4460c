// The part of a frame that changed: a few rectangles of pixels (row 0 on top), kept apart where
// composing them one by one costs less than composing the box around them, and merged where it
// does not, so that a small tool moving at the top and a sparkle at the bottom do not bring the
// rows between them along. The count is bounded: past it the pair whose union grows least is
// merged. What the frame diff gives, the renderer composes and the frame sinks copy.
// Depends on nothing but the standard library.
#pragma once

#include <cstdint>
#include <span>
#include <utility>

namespace eng {

// Pixels [x0, x1) × [y0, y1) of a frame, row 0 on top.
struct PixelBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
    [[nodiscard]] int width() const { return x1 - x0; }
    [[nodiscard]] int height() const { return y1 - y0; }
    [[nodiscard]] std::int64_t area() const {
        return empty() ? 0 : static_cast<std::int64_t>(width()) * height();
    }
    // The smallest box holding both (either may be empty).
    [[nodiscard]] PixelBox unite(const PixelBox& o) const;
    [[nodiscard]] PixelBox intersect(const PixelBox& o) const;
    friend bool operator==(const PixelBox&, const PixelBox&) = default;
};

class FrameRegion {
public:
    // Most rectangles a region holds.
    static constexpr int kMaxBoxes = 8;
    // What one more rectangle costs to compose or copy, in pixels of drawing: the walk over the
    // frame's draws and the set-up of each composite that reaches it. Two boxes are merged when
    // the box around them costs no more than both apart.
    static constexpr std::int64_t kBoxCost = std::int64_t{16} * 1024;

    // Nothing changed.
    FrameRegion() = default;
    // All of a width × height frame.
    [[nodiscard]] static FrameRegion whole(int width, int height);

    // Adds `box` (ignored when empty), merging as cheapest.
    void add(const PixelBox& box);
    // Adds every box of `other`.
    void add(const FrameRegion& other);
    // Keeps only what lies within `bounds`.
    void clip(const PixelBox& bounds);
    void clear() { m_count = 0; }

    [[nodiscard]] bool empty() const { return m_count == 0; }
    [[nodiscard]] std::span<const PixelBox> boxes() const { return {m_boxes, m_count}; }
    // The box around every box; empty when none.
    [[nodiscard]] PixelBox bounds() const;
    // The rows [first, second) the boxes span, from the highest to the lowest; {0, 0} when none.
    [[nodiscard]] std::pair<int, int> rows() const;
    // Pixels in the boxes (overlaps counted once per box).
    [[nodiscard]] std::int64_t area() const;

private:
    void mergeCheap();

    PixelBox m_boxes[kMaxBoxes + 1];
    std::size_t m_count = 0;
};

}  // namespace eng
