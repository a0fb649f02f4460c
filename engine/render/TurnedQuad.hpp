// Turned (rotated) textured quads composed OVER the target by a span loop of our own. pixman
// draws a turned, bilinear-filtered source through a coverage mask on its general path, one
// scalar sample at a time over the quad's whole bounding box; here each row visits only the
// columns the quad's outline reaches and samples on the pixel lanes. The pixels are pixman's
// to the bit: the same fixed-point transform stepped from the same pixel centres, its bilinear
// filter (7-bit weights, truncated sums, padded edges), the coverage bytes the general path
// builds (geom::Outline times the opacity) and the rounding of OVER through an 8-bit mask.
// Internal to engine/render (a pass of Renderer.cpp). Depends on RenderGeometry, the pixel
// lanes and pixman's transform type.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <vector>

#include "engine/render/Image.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/VectorChoice.hpp"

namespace eng {

class TurnedQuad {
public:
    // How the span loop steps: one pixel at a time on the build's lanes (Plain), or where a
    // sample's texels need no padding four at a time on SSE2, eight at a time on AVX2 (then
    // four).
    using Loop = vector::Form;
    // This build and processor run `loop`.
    [[nodiscard]] static bool has(Loop loop) { return vector::has(loop); }
    // The fastest loop here (there is no NEON form: arm64 composes one pixel at a time on its
    // lanes).
    [[nodiscard]] static Loop best() { return vector::bestForm(); }

    // Composes `texels`' `view` placed by `p` (not axis-aligned), sampled through `toSource`
    // (pixman's fixed-point form of p.toSource), with its edge coverage times `opacity`, OVER
    // `target` within `r` (inside the target). Every loop `has` gives the same pixels. `clear`,
    // a box of texels that are all 0 (Texture::clearWindow), is where samples need not be
    // taken: the target under them stays as it is.
    void drawOver(Image& target, const Image& texels, const geom::PixRect& view,
                  const geom::Placement& p, const pixman_transform_t& toSource,
                  const geom::PixRect& r, std::uint8_t opacity, Loop loop = best(),
                  const geom::PixRect& clear = {});

private:
    std::vector<std::uint8_t> m_coverage;  // one row's coverage bytes
};

}  // namespace eng
