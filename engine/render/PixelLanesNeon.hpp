// The NEON pixel lanes (every arm64 phone): the operations of PixelLanes.hpp on eight 16-bit
// lanes in a register, step for step as the SSE2 ones, so that all three implementations give
// the same bits. A single pixel uses the low four lanes (the upper four are don't-care).
// Internal to engine/render; included by PixelLanes.hpp only. Depends on <arm_neon.h>.
#pragma once

#if defined(__ARM_NEON)
#include <arm_neon.h>

#include <cstddef>
#include <cstdint>

namespace eng::lanes::neon {

struct Px {
    int16x8_t v;
};

inline Px splat(std::uint32_t v) { return {vdupq_n_s16(static_cast<std::int16_t>(v))}; }
inline Px unpack2(std::uint64_t words) {
    return {vreinterpretq_s16_u16(vmovl_u8(vcreate_u8(words)))};
}
inline Px unpack(std::uint32_t word) { return unpack2(word); }
// Saturating to 0–255, as SSE2's packus.
inline std::uint64_t pack2(Px p) { return vget_lane_u64(vreinterpret_u64_u8(vqmovun_s16(p.v)), 0); }
inline std::uint32_t pack(Px p) { return vget_lane_u32(vreinterpret_u32_u8(vqmovun_s16(p.v)), 0); }
inline Px alphaOf(Px p) {
    return {
        vcombine_s16(vdup_lane_s16(vget_low_s16(p.v), 3), vdup_lane_s16(vget_high_s16(p.v), 3))};
}
inline Px withAlpha(Px colour, Px alpha) {
    constexpr std::uint16_t kColourLanes[8] = {0xffff, 0xffff, 0xffff, 0,
                                               0xffff, 0xffff, 0xffff, 0};
    return {vbslq_s16(vld1q_u16(kColourLanes), colour.v, alpha.v)};
}
inline Px complement(Px p) { return {vsubq_s16(vdupq_n_s16(255), p.v)}; }
inline Px mul(Px a, Px b) {
    // The products fit unsigned 16 bits; the shifts are logical.
    const uint16x8_t t = vaddq_u16(
        vmulq_u16(vreinterpretq_u16_s16(a.v), vreinterpretq_u16_s16(b.v)), vdupq_n_u16(128));
    return {vreinterpretq_s16_u16(vshrq_n_u16(vaddq_u16(t, vshrq_n_u16(t, 8)), 8))};
}
inline Px addSaturate(Px a, Px b) { return {vminq_s16(vaddq_s16(a.v, b.v), vdupq_n_s16(255))}; }

namespace detail {
// a + ((b − a)·w + 64) >> 7 per lane: differences times 128 at most stay inside signed 16 bits.
inline int16x8_t lerp(int16x8_t a, int16x8_t b, int16x8_t w) {
    const int16x8_t step = vmulq_s16(vsubq_s16(b, a), w);
    return vaddq_s16(a, vshrq_n_s16(vaddq_s16(step, vdupq_n_s16(64)), 7));
}
// (left, right) texels of a row side by side in eight lanes.
inline int16x8_t pairAt(const std::uint32_t* p) {
    return vreinterpretq_s16_u16(vmovl_u8(vld1_u8(reinterpret_cast<const std::uint8_t*>(p))));
}
inline int16x8_t weight(int w) { return vdupq_n_s16(static_cast<std::int16_t>(w)); }
}  // namespace detail

inline Px bilinear(const std::uint32_t* p, std::ptrdiff_t stride, int wx, int wy) {
    using namespace detail;
    const int16x8_t column = lerp(pairAt(p), pairAt(p + stride), weight(wy));
    const int16x4_t right = vget_high_s16(column);
    return {lerp(column, vcombine_s16(right, right), weight(wx))};
}
inline Px bilinear2(const std::uint32_t* a, int wxA, int wyA, const std::uint32_t* b, int wxB,
                    int wyB, std::ptrdiff_t stride) {
    using namespace detail;
    const int16x8_t columnA = lerp(pairAt(a), pairAt(a + stride), weight(wyA));
    const int16x8_t columnB = lerp(pairAt(b), pairAt(b + stride), weight(wyB));
    // Left texels of both samples against their right texels, in one go.
    const int16x8_t across = vcombine_s16(vdup_n_s16(static_cast<std::int16_t>(wxA)),
                                          vdup_n_s16(static_cast<std::int16_t>(wxB)));
    return {lerp(vcombine_s16(vget_low_s16(columnA), vget_low_s16(columnB)),
                 vcombine_s16(vget_high_s16(columnA), vget_high_s16(columnB)), across)};
}

inline Px bilinearTruncated(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                            int wx, int wy) {
    // Down each column in 16 bits (at most 255·128), then across in 32 (at most 32640·128).
    const uint8x8_t top =
        vcreate_u8(static_cast<std::uint64_t>(tl) | (static_cast<std::uint64_t>(tr) << 32));
    const uint8x8_t bottom =
        vcreate_u8(static_cast<std::uint64_t>(bl) | (static_cast<std::uint64_t>(br) << 32));
    const uint16x8_t column =
        vmlal_u8(vmull_u8(top, vdup_n_u8(static_cast<std::uint8_t>(128 - wy))), bottom,
                 vdup_n_u8(static_cast<std::uint8_t>(wy)));
    const uint32x4_t sums =
        vmlal_u16(vmull_u16(vget_low_u16(column), vdup_n_u16(static_cast<std::uint16_t>(128 - wx))),
                  vget_high_u16(column), vdup_n_u16(static_cast<std::uint16_t>(wx)));
    const uint16x4_t channels = vshrn_n_u32(sums, 14);
    return {vreinterpretq_s16_u16(vcombine_u16(channels, channels))};
}

}  // namespace eng::lanes::neon

#endif
