// The particle batch span loop: every item of a BatchCommand (a small rotated, sized, tinted
// quad of one texture) composed directly onto the target, pixel row by pixel row, instead of
// one pixman transformed composite per item, whose set-up costs more than a particle's few
// hundred pixels. Pixels, coverage and sampling follow the general quad path (same placement,
// same edge coverage, bilinear sampling clamped to the texture's edges); results agree with it
// within a level or two of rounding. Internal to engine/render (used by Renderer.cpp).
// Depends on the render queue, the blend functions and RenderGeometry.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/render/Image.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {

// Buffers kept between batches: rows for blend pairs without a loop of their own, and the
// batch's texture with a border for sampling.
struct BatchScratch {
    std::vector<std::uint32_t> source;
    std::vector<std::uint8_t> coverage;
    std::vector<std::uint32_t> bordered;
};

// Draws every item of `batch` onto `target` inside `clip` (target pixels, within the target),
// writing only the channels `mask` enables. Does nothing for a batch without texture or one
// whose texture is `target` itself.
void drawBatchSpans(const BatchCommand& batch, Image& target, const geom::PixRect& clip,
                    const ColorMaskCommand& mask, BatchScratch& scratch);

}  // namespace eng
