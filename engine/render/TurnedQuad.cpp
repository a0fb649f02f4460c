#include "engine/render/TurnedQuad.hpp"

#include <algorithm>
#include <cstddef>

#include "engine/render/PixelLanes.hpp"

namespace eng {
namespace {

namespace lane = lanes::best;

// The texel at (x, y) of a view, its edges padded as pixman's PAD repeat does.
struct PaddedView {
    const std::uint32_t* pixels;
    std::ptrdiff_t stride;
    int width, height;

    [[nodiscard]] const std::uint32_t* row(int y) const {
        return pixels + static_cast<std::ptrdiff_t>(std::clamp(y, 0, height - 1)) * stride;
    }
};

// One bilinear sample at the 16.16 point (fx, fy), taken as pixman's affine bilinear fetcher
// takes it: the four texels around (fx − ½, fy − ½), weights its fraction's top seven bits.
lane::Px sampleAt(const PaddedView& v, pixman_fixed_t fx, pixman_fixed_t fy) {
    const auto half = static_cast<std::uint32_t>(pixman_fixed_1 / 2);
    const auto x1 = static_cast<pixman_fixed_t>(static_cast<std::uint32_t>(fx) - half);
    const auto y1 = static_cast<pixman_fixed_t>(static_cast<std::uint32_t>(fy) - half);
    const int wx = (x1 >> 9) & 0x7f;
    const int wy = (y1 >> 9) & 0x7f;
    const int xa = x1 >> 16, ya = y1 >> 16;
    // Most samples lie wholly inside: their four texels without a clamp each.
    if (static_cast<unsigned>(xa) < static_cast<unsigned>(v.width - 1) &&
        static_cast<unsigned>(ya) < static_cast<unsigned>(v.height - 1)) {
        const std::uint32_t* p = v.pixels + static_cast<std::ptrdiff_t>(ya) * v.stride + xa;
        const std::uint32_t tl = p[0], tr = p[1], bl = p[v.stride], br = p[v.stride + 1];
        // Clear art (a frame's window) mixes to nothing without the arithmetic.
        if ((tl | tr | bl | br) == 0) return lane::splat(0);
        return lane::bilinearTruncated(tl, tr, bl, br, wx, wy);
    }
    const std::uint32_t* top = v.row(ya);
    const std::uint32_t* bottom = v.row(ya + 1);
    const int left = std::clamp(xa, 0, v.width - 1);
    const int right = std::clamp(xa + 1, 0, v.width - 1);
    return lane::bilinearTruncated(top[left], top[right], bottom[left], bottom[right], wx, wy);
}

}  // namespace

void TurnedQuad::drawOver(Image& target, const Image& texels, const geom::PixRect& view,
                          const geom::Placement& p, const pixman_transform_t& toSource,
                          const geom::PixRect& r, std::uint8_t opacity) {
    const PaddedView source{
        texels.pixels() + static_cast<std::ptrdiff_t>(view.y0) * texels.width() + view.x0,
        texels.width(), view.width(), view.height()};
    const int width = r.width();
    m_coverage.resize(static_cast<std::size_t>(width));
    std::uint8_t* cover = m_coverage.data();
    const geom::Outline outline(p, r.x0, r.y0);
    const double scale = opacity;
    // Points step on modulo 2^32 as pixman's do (one far outside reads only a padded edge),
    // without a signed overflow.
    const auto ux = static_cast<std::uint32_t>(toSource.matrix[0][0]);
    const auto uy = static_cast<std::uint32_t>(toSource.matrix[1][0]);
    geom::Outline::Row span;
    for (int y = r.y0; y < r.y1; ++y) {
        if (!outline.row(y - r.y0, width, span)) continue;
        // The coverage bytes of this row exactly as the mask of the general path holds them.
        const int lo = std::min(span.begin, span.fullBegin);
        const int hi = std::max(span.end, span.fullEnd);
        if (hi <= lo) continue;
        std::fill(cover + lo, cover + hi, std::uint8_t{0});
        for (int i = span.begin; i < span.fullBegin; ++i) {
            cover[i] = static_cast<std::uint8_t>(outline.cover(span, i) * scale + 0.5);
        }
        std::fill(cover + span.fullBegin, cover + span.fullEnd, opacity);
        for (int i = span.fullEnd; i < span.end; ++i) {
            cover[i] = static_cast<std::uint8_t>(outline.cover(span, i) * scale + 0.5);
        }
        // The centre of the row's first visited pixel through the transform; pixman steps on
        // from the start of the row by whole matrix columns, which lands on the same points.
        pixman_vector_t at{{pixman_int_to_fixed(r.x0 + lo) + pixman_fixed_1 / 2,
                            pixman_int_to_fixed(y) + pixman_fixed_1 / 2, pixman_fixed_1}};
        if (!pixman_transform_point_3d(&toSource, &at)) continue;
        auto fx = static_cast<std::uint32_t>(at.vector[0]);
        auto fy = static_cast<std::uint32_t>(at.vector[1]);
        std::uint32_t* dst =
            target.pixels() + static_cast<std::ptrdiff_t>(y) * target.width() + r.x0;
        for (int i = lo; i < hi; ++i, fx += ux, fy += uy) {
            const std::uint32_t m = cover[i];
            if (m == 0) continue;
            lane::Px s =
                sampleAt(source, static_cast<pixman_fixed_t>(fx), static_cast<pixman_fixed_t>(fy));
            if (m != 255) s = lane::mul(s, lane::splat(m));
            const std::uint32_t word = lane::pack(s);
            if (word == 0) continue;
            if ((word >> 24) == 255) {
                dst[i] = word;
                continue;
            }
            const lane::Px d = lane::unpack(dst[i]);
            dst[i] =
                lane::pack(lane::addSaturate(s, lane::mul(d, lane::complement(lane::alphaOf(s)))));
        }
    }
}

}  // namespace eng
