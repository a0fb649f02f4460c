// Blend functions: what a GL blend pair (source factor, destination factor) does to a
// premultiplied destination, as a short plan of pixman operators where one exists, and as an
// exact per-pixel formula for everything else (colour masks, tints, unusual factor pairs).
// Depends on the render queue's BlendFunc and on pixman's operator numbers (kept as int here
// so that this header does not pull in pixman.h).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>

#include "engine/render/RenderQueue.hpp"

namespace eng::blend {

// One pixman operator that gives exactly `dst = fs·S + fd·D` for a premultiplied source S.
// With `colourTimesAlpha` the source's colour channels are first multiplied by its alpha
// again (alpha itself kept): the GL factor SRC_ALPHA on premultiplied texels. Every plan is
// linear in the source and leaves the destination untouched where the source is transparent,
// so opacity and edge coverage can ride along as one mask.
struct Plan {
    int op = 0;  // pixman_op_t; kNoOp for a pair that changes nothing
    bool colourTimesAlpha = false;
};
inline constexpr int kNoOp = -1;

// The pixman plan for `func`, or nullopt when the pair needs the per-pixel path. Pairs and
// what they become (S premultiplied, D the destination):
//   (ONE, 1−SRC_ALPHA)            OVER, the premultiplied default
//   (SRC_ALPHA, 1−SRC_ALPHA)      OVER of (S·Sα, Sα): colour S·Sα + D·(1−Sα) as in GL; alpha
//                                 Sα + Dα·(1−Sα), where a single glBlendFunc would give Sα²
//                                 (see below)
//   (ZERO, 1−SRC_ALPHA)           OUT_REVERSE: the eraser / reveal brush
//   (ONE, ONE)                    ADD
//   (SRC_ALPHA, ONE)              ADD of (S·Sα, Sα)
//   (DST_ALPHA, 1−SRC_ALPHA)      ATOP
//   (1−DST_ALPHA, ONE)            OVER_REVERSE
//   (1−DST_ALPHA, 1−SRC_ALPHA)    XOR
//   (ONE, 1−SRC_COLOR)            SCREEN (S + D − S·D per channel)
//   (ZERO, ONE)                   nothing to do (count 0)
// Pairs without a plan, e.g. (ONE, DST_ALPHA) or (1−SRC_ALPHA, ONE), are exact through
// blendPixel.
//
// Alpha under SRC_ALPHA: the source factor SRC_ALPHA applies to the colour channels only; the
// alpha channel takes factor ONE, as a separate alpha blend would. Otherwise drawing anything
// with (SRC_ALPHA, 1−SRC_ALPHA) leaves a translucent result on an opaque frame or canvas
// (Sα² + 1 − Sα < 1), which a saved PNG or a frame grab would show as holes.
[[nodiscard]] std::optional<Plan> pixmanPlan(BlendFunc func);

// The pair that draws premultiplied texels as `straightPair` draws straight-alpha ones.
// Particle editors write their descriptions for straight-alpha art, where SRC_ALPHA multiplies
// the colour by its alpha; a premultiplied texel tinted by a premultiplied colour carries that
// product already, so SRC_ALPHA as the source factor becomes ONE, exactly (alpha takes ONE
// under SRC_ALPHA anyway, above): (SRC_ALPHA, 1−SRC_ALPHA) is drawn as (ONE, 1−SRC_ALPHA),
// (SRC_ALPHA, ONE) as (ONE, ONE). Other source factors have no such form and are kept.
[[nodiscard]] BlendFunc forPremultipliedSource(BlendFunc straightPair);

// True for the GL factor enums blendPixel understands.
[[nodiscard]] bool isKnownFactor(std::uint32_t factor);

// The blend of one pixel: each channel c = min(255, S_c·fs_c + D_c·fd_c), rounded (GL's
// equation, with the alpha rule above), then only the channels enabled in `mask` are written.
// `src` and `dst` are 0xAARRGGBB words.
[[nodiscard]] std::uint32_t blendPixel(BlendFunc func, std::uint32_t src, std::uint32_t dst,
                                       const ColorMaskCommand& mask);

// blendPixel over a span. `coverage` (null = all 255) is how much of each pixel the shape
// covers: the result is the blend mixed with the old pixel in that proportion, the way an
// antialiased edge of a rotated quad blends.
void blendSpan(BlendFunc func, const std::uint32_t* src, std::uint32_t* dst, std::size_t n,
               const ColorMaskCommand& mask, const std::uint8_t* coverage = nullptr);

}  // namespace eng::blend
