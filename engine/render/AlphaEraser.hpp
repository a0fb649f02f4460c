// The reveal stamp of a render target (the spa's brush): (ZERO, 1 − SRC_ALPHA) written to the
// alpha channel alone only ever scales the destination's alpha by (1 − brush alpha × opacity ×
// coverage), so it needs nothing of the brush but its alpha at each pixel. pixman has no 8-bit
// view of the alpha inside an ARGB image, and its general path fetched, filtered and tinted all
// four channels into a scratch buffer first, several times the cost of this loop. Sampling
// follows pixman's: pixel centres through toSource; bilinear from the four texels around
// (u − ½, v − ½) with 7-bit weights, or the nearest texel; the edges of the view padded.
// Internal to engine/render (a pass of Renderer.cpp). Depends on RenderGeometry and the queue's
// blend and mask types.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/Image.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {

// Whether a quad drawn with `blend` under `mask` is an alpha-only reveal stamp.
[[nodiscard]] bool isAlphaErase(BlendFunc blend, const ColorMaskCommand& mask);

class AlphaEraser {
public:
    // Lowers the alpha of `target` over `r` (within the target) by the alpha of `texels`'
    // `view` placed by `p`, times `opacity` and, for a turned quad, its edge coverage.
    void erase(Image& target, const Image& texels, const geom::PixRect& view,
               const geom::Placement& p, const geom::PixRect& r, std::uint8_t opacity);

private:
    // The view's alpha with a padded border, kept from one stamp to the next.
    std::vector<std::uint8_t> m_plane;
};

}  // namespace eng
