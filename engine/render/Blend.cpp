// GL blend pairs on premultiplied pixels: their pixman plans and the exact per-pixel formula
// (see Blend.hpp for the table). Depends on pixman for the operator numbers.
#include "engine/render/Blend.hpp"

#include <pixman.h>

#include <algorithm>

#include "engine/render/Pixel.hpp"

namespace eng::blend {
namespace {

// Two routes lead from a GL factor pair to pixels. pixmanPlan matches the pair against a short
// list and names one pixman operator; a pair it does not list goes through blendSpan, which runs
// blendPixel on each pixel and then mixes by coverage. blendPixel sends each enabled channel
// through the same saturating sum, with factors resolved from the old source and destination
// values. No state is kept between calls.
constexpr std::uint32_t kOneMinusSrcAlpha = gl::ONE_MINUS_SRC_ALPHA;

// Factor value (0–255) for one channel. `sc`/`dc` are the channel's source and destination
// values, `sa`/`da` the alphas.
inline std::uint32_t factorValue(std::uint32_t factor, std::uint32_t sc, std::uint32_t sa,
                                 std::uint32_t dc, std::uint32_t da) {
    // The cases match the list in isKnownFactor, so a factor added to one belongs in the other. An
    // unknown factor acts as ONE.
    switch (factor) {
        case gl::ZERO:
            return 0;
        case gl::ONE:
            return 255;
        case gl::SRC_COLOR:
            return sc;
        case gl::ONE_MINUS_SRC_COLOR:
            return 255 - sc;
        case gl::SRC_ALPHA:
            return sa;
        case gl::ONE_MINUS_SRC_ALPHA:
            return 255 - sa;
        case gl::DST_ALPHA:
            return da;
        case gl::ONE_MINUS_DST_ALPHA:
            return 255 - da;
        case gl::DST_COLOR:
            return dc;
        case gl::ONE_MINUS_DST_COLOR:
            return 255 - dc;
        default:
            return 255;
    }
}

inline std::uint32_t channel(std::uint32_t factorS, std::uint32_t factorD, std::uint32_t sc,
                             std::uint32_t sa, std::uint32_t dc, std::uint32_t da) {
    const std::uint32_t v = px::mul255(sc, factorValue(factorS, sc, sa, dc, da)) +
                            px::mul255(dc, factorValue(factorD, sc, sa, dc, da));
    // Sums can pass a byte: (ONE, ONE) with 200 over 100 gives 300, stored as 255. Without the cap
    // the excess would spill into the neighbouring channel when packed.
    return v > 255u ? 255u : v;
}

constexpr Plan plan(pixman_op_t op, bool colourTimesAlpha = false) {
    return Plan{static_cast<int>(op), colourTimesAlpha};
}

}  // namespace

BlendFunc forPremultipliedSource(BlendFunc straightPair) {
    if (straightPair.src == gl::SRC_ALPHA) straightPair.src = gl::ONE;
    return straightPair;
}

bool isKnownFactor(std::uint32_t factor) {
    switch (factor) {
        case gl::ZERO:
        case gl::ONE:
        case gl::SRC_COLOR:
        case gl::ONE_MINUS_SRC_COLOR:
        case gl::SRC_ALPHA:
        case gl::ONE_MINUS_SRC_ALPHA:
        case gl::DST_ALPHA:
        case gl::ONE_MINUS_DST_ALPHA:
        case gl::DST_COLOR:
        case gl::ONE_MINUS_DST_COLOR:
            return true;
        default:
            return false;
    }
}

// The match is on exact pairs. drawBatchSpans takes any plan as proof that a transparent source
// changes nothing and skips such items, so a pair without that property must stay nullopt.
std::optional<Plan> pixmanPlan(BlendFunc f) {
    using namespace gl;
    if (f.src == ONE && f.dst == kOneMinusSrcAlpha) return plan(PIXMAN_OP_OVER);
    if (f.src == SRC_ALPHA && f.dst == kOneMinusSrcAlpha) return plan(PIXMAN_OP_OVER, true);
    if (f.src == ZERO && f.dst == kOneMinusSrcAlpha) return plan(PIXMAN_OP_OUT_REVERSE);
    if (f.src == ONE && f.dst == ONE) return plan(PIXMAN_OP_ADD);
    if (f.src == SRC_ALPHA && f.dst == ONE) return plan(PIXMAN_OP_ADD, true);
    if (f.src == DST_ALPHA && f.dst == kOneMinusSrcAlpha) return plan(PIXMAN_OP_ATOP);
    if (f.src == ONE_MINUS_DST_ALPHA && f.dst == ONE) return plan(PIXMAN_OP_OVER_REVERSE);
    if (f.src == ONE_MINUS_DST_ALPHA && f.dst == kOneMinusSrcAlpha) return plan(PIXMAN_OP_XOR);
    if (f.src == ONE && f.dst == ONE_MINUS_SRC_COLOR) return plan(PIXMAN_OP_SCREEN);
    // A plan rather than nullopt, so that a caller can stop early instead of falling back to the
    // per-pixel route.
    if (f.src == ZERO && f.dst == ONE) return Plan{kNoOp, false};
    return std::nullopt;
}

std::uint32_t blendPixel(BlendFunc f, std::uint32_t src, std::uint32_t dst,
                         const ColorMaskCommand& mask) {
    const std::uint32_t sa = px::alpha(src), da = px::alpha(dst);
    // SRC_ALPHA scales colour only; alpha composites as coverage (see Blend.hpp).
    const std::uint32_t alphaSrcFactor = f.src == gl::SRC_ALPHA ? gl::ONE : f.src;
    // Alpha is passed as its own channel value, so the COLOR factors act as ALPHA factors here.
    // With (SRC_ALPHA, 1−SRC_ALPHA), source alpha 128 over 255 gives 128 + 127 = 255; the factor
    // SRC_ALPHA would give about 191.
    const std::uint32_t a = mask.a ? channel(alphaSrcFactor, f.dst, sa, sa, da, da) : da;
    const std::uint32_t r =
        mask.r ? channel(f.src, f.dst, px::red(src), sa, px::red(dst), da) : px::red(dst);
    const std::uint32_t g =
        mask.g ? channel(f.src, f.dst, px::green(src), sa, px::green(dst), da) : px::green(dst);
    const std::uint32_t b =
        mask.b ? channel(f.src, f.dst, px::blue(src), sa, px::blue(dst), da) : px::blue(dst);
    return px::pack(a, r, g, b);
}

void blendSpan(BlendFunc f, const std::uint32_t* src, std::uint32_t* dst, std::size_t n,
               const ColorMaskCommand& mask, const std::uint8_t* coverage) {
    // The eraser (ZERO, 1−SRC_ALPHA) into alpha only, from particle batches and solids (textured
    // quads have a sampling loop of their own in the renderer): a loop of its own here too.
    const bool alphaOnly = mask.a && !mask.r && !mask.g && !mask.b;
    if (alphaOnly && f.src == gl::ZERO && f.dst == kOneMinusSrcAlpha) {
        // Coverage c mixes the result with the old pixel: Dα·(1 − Sα·c).
        for (std::size_t i = 0; i < n; ++i) {
            std::uint32_t sa = px::alpha(src[i]);
            // Scaling the source alpha is enough because the result is linear in it: alpha 200 at
            // coverage 128 becomes 100, and a destination alpha of 255 drops to 155.
            if (coverage) sa = px::mul255(sa, coverage[i]);
            if (sa == 0) continue;
            const std::uint32_t d = dst[i];
            dst[i] = (d & 0x00ffffffu) | (px::mul255(px::alpha(d), 255u - sa) << 24);
        }
        return;
    }
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t cover = coverage ? coverage[i] : 255u;
        if (cover == 0) continue;
        // Coverage weights the finished blend, not the source, since a pair such as (ZERO,
        // SRC_COLOR) changes the destination even under a clear source.
        const std::uint32_t blended = blendPixel(f, src[i], dst[i], mask);
        if (cover == 255) {
            dst[i] = blended;
            continue;
        }
        const std::uint32_t d = dst[i];
        std::uint32_t out = 0;
        // Each byte is mixed separately: blended 200 over old 100 at coverage 51 gives 40 + 80 =
        // 120.
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t b = (blended >> shift) & 0xffu, o = (d >> shift) & 0xffu;
            out |= std::min(255u, px::mul255(b, cover) + px::mul255(o, 255u - cover)) << shift;
        }
        dst[i] = out;
    }
}

}  // namespace eng::blend
