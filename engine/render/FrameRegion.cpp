#include "engine/render/FrameRegion.hpp"

#include <algorithm>
#include <cstddef>

namespace eng {

PixelBox PixelBox::unite(const PixelBox& o) const {
    if (empty()) return o;
    if (o.empty()) return *this;
    return {std::min(x0, o.x0), std::min(y0, o.y0), std::max(x1, o.x1), std::max(y1, o.y1)};
}

PixelBox PixelBox::intersect(const PixelBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
}

FrameRegion FrameRegion::whole(int width, int height) {
    FrameRegion r;
    r.add(PixelBox{0, 0, width, height});
    return r;
}

void FrameRegion::add(const PixelBox& box) {
    if (box.empty()) return;
    m_boxes[m_count++] = box;
    mergeCheap();
}

void FrameRegion::add(const FrameRegion& other) {
    for (const PixelBox& b : other.boxes()) add(b);
}

void FrameRegion::clip(const PixelBox& bounds) {
    std::size_t kept = 0;
    for (std::size_t i = 0; i < m_count; ++i) {
        const PixelBox b = m_boxes[i].intersect(bounds);
        if (!b.empty()) m_boxes[kept++] = b;
    }
    m_count = kept;
}

// Merges the pair that gains most from it while the box around a pair costs no more than its
// two boxes apart (overlapping boxes mostly), then, past the bound, the pair whose union adds
// least. A merge can make another one pay, so it goes on until none does.
void FrameRegion::mergeCheap() {
    for (;;) {
        std::int64_t best = 0;
        std::size_t bi = 0, bj = 0;
        bool found = false;
        for (std::size_t i = 0; i < m_count; ++i) {
            for (std::size_t j = i + 1; j < m_count; ++j) {
                const std::int64_t apart = m_boxes[i].area() + m_boxes[j].area() + kBoxCost;
                const std::int64_t gain = apart - m_boxes[i].unite(m_boxes[j]).area();
                const bool must = m_count > static_cast<std::size_t>(kMaxBoxes);
                if ((gain >= 0 || must) && (!found || gain > best)) {
                    best = gain;
                    bi = i;
                    bj = j;
                    found = true;
                }
            }
        }
        if (!found) return;
        m_boxes[bi] = m_boxes[bi].unite(m_boxes[bj]);
        m_boxes[bj] = m_boxes[--m_count];
    }
}

PixelBox FrameRegion::bounds() const {
    PixelBox all;
    for (const PixelBox& b : boxes()) all = all.unite(b);
    return all;
}

std::pair<int, int> FrameRegion::rows() const {
    const PixelBox all = bounds();
    return all.empty() ? std::pair{0, 0} : std::pair{all.y0, all.y1};
}

std::int64_t FrameRegion::area() const {
    std::int64_t sum = 0;
    for (const PixelBox& b : boxes()) sum += b.area();
    return sum;
}

}  // namespace eng
