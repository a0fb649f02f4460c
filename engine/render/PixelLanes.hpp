// Pixels with their channels in 16-bit lanes (blue, green, red, alpha: the byte order of a
// 0xAARRGGBB word on a little-endian machine), one or two to a value, and the handful of
// operations the particle span loop builds on: bilinear sampling, rounded channel products,
// saturated sums. Every operation works lane by lane (or pixel by pixel), so a value holding
// two pixels is two pixels' work at once. Three implementations give bit-identical results:
// SSE2 (every x86-64), NEON (every arm64, in PixelLanesNeon.hpp) and portable C++ (anything
// else, or any machine built with MAKEOVER_PORTABLE_LANES), so a test can hold each against
// the portable one. `best` is the one the build picked.
// Internal to engine/render. Depends on the standard library and <emmintrin.h> or <arm_neon.h>.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::lanes {

static_assert(std::endian::native == std::endian::little);

// Plain C++: two pixels of four ints.
namespace portable {

struct Px {
    std::int32_t c[8];  // b, g, r, a of the first pixel, then of the second
};

inline Px splat(std::uint32_t v) {
    Px p;
    for (std::int32_t& c : p.c) c = static_cast<std::int32_t>(v);
    return p;
}
// Two words, the first in the low half.
inline Px unpack2(std::uint64_t words) {
    Px p;
    for (int i = 0; i < 8; ++i) p.c[i] = static_cast<std::int32_t>((words >> (8 * i)) & 0xffu);
    return p;
}
inline Px unpack(std::uint32_t word) { return unpack2(word); }
// Lanes must hold 0–255.
inline std::uint64_t pack2(Px p) {
    std::uint64_t words = 0;
    for (int i = 0; i < 8; ++i) words |= static_cast<std::uint64_t>(p.c[i]) << (8 * i);
    return words;
}
inline std::uint32_t pack(Px p) { return static_cast<std::uint32_t>(pack2(p)); }
// Each pixel's alpha in all four of its lanes.
inline Px alphaOf(Px p) {
    Px out;
    for (int i = 0; i < 8; ++i) out.c[i] = p.c[(i & ~3) + 3];
    return out;
}
// The colour lanes of `colour` with the alpha lanes of `alpha`.
inline Px withAlpha(Px colour, Px alpha) {
    Px out = colour;
    out.c[3] = alpha.c[3];
    out.c[7] = alpha.c[7];
    return out;
}
// 255 − p per lane.
inline Px complement(Px p) {
    for (std::int32_t& c : p.c) c = 255 - c;
    return p;
}
// a·b/255 per lane, rounded exactly as px::mul255.
inline Px mul(Px a, Px b) {
    Px out;
    for (int i = 0; i < 8; ++i) {
        const std::int32_t t = a.c[i] * b.c[i] + 128;
        out.c[i] = (t + (t >> 8)) >> 8;
    }
    return out;
}
// min(255, a + b) per lane.
inline Px addSaturate(Px a, Px b) {
    Px out;
    for (int i = 0; i < 8; ++i) {
        const std::int32_t s = a.c[i] + b.c[i];
        out.c[i] = s < 255 ? s : 255;
    }
    return out;
}

namespace detail {
// Lanes [at, at + 4) of `out`: the texels p[0], p[1] (top) and p[stride], p[stride + 1]
// (bottom) mixed with weights in 1/128 (wx towards the right, wy towards the bottom, 0–128),
// each step rounded to nearest.
inline void bilinearInto(Px& out, int at, const std::uint32_t* p, std::ptrdiff_t stride, int wx,
                         int wy) {
    const Px top =
        unpack2(static_cast<std::uint64_t>(p[0]) | (static_cast<std::uint64_t>(p[1]) << 32));
    const Px bottom = unpack2(static_cast<std::uint64_t>(p[stride]) |
                              (static_cast<std::uint64_t>(p[stride + 1]) << 32));
    for (int i = 0; i < 4; ++i) {
        const std::int32_t left = top.c[i] + (((bottom.c[i] - top.c[i]) * wy + 64) >> 7);
        const std::int32_t right =
            top.c[i + 4] + (((bottom.c[i + 4] - top.c[i + 4]) * wy + 64) >> 7);
        out.c[at + i] = left + (((right - left) * wx + 64) >> 7);
    }
}
}  // namespace detail

// One bilinear sample (see detail::bilinearInto) in the first pixel's lanes.
inline Px bilinear(const std::uint32_t* p, std::ptrdiff_t stride, int wx, int wy) {
    Px out = splat(0);
    detail::bilinearInto(out, 0, p, stride, wx, wy);
    return out;
}
// Two samples, `a` first.
inline Px bilinear2(const std::uint32_t* a, int wxA, int wyA, const std::uint32_t* b, int wxB,
                    int wyB, std::ptrdiff_t stride) {
    Px out;
    detail::bilinearInto(out, 0, a, stride, wxA, wyA);
    detail::bilinearInto(out, 4, b, stride, wxB, wyB);
    return out;
}

// pixman's bilinear filter of four texels (top left, top right, bottom left, bottom right),
// weights in 1/128 (wx towards the right, wy towards the bottom, 0–127): per channel the
// weighted sum of the four, truncated, in the first pixel's lanes. Unlike `bilinear` nothing
// is rounded on the way, so the turned quads drawn on it match pixman's own to the bit.
inline Px bilinearTruncated(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                            int wx, int wy) {
    Px out = splat(0);
    for (int i = 0; i < 4; ++i) {
        const auto at = [i](std::uint32_t w) {
            return static_cast<std::int32_t>((w >> (8 * i)) & 0xffu);
        };
        const std::int32_t left = at(tl) * (128 - wy) + at(bl) * wy;
        const std::int32_t right = at(tr) * (128 - wy) + at(br) * wy;
        out.c[i] = (left * (128 - wx) + right * wx) >> 14;
    }
    return out;
}

}  // namespace portable

#if defined(__SSE2__)
// SSE2: eight 16-bit lanes in a register; a single pixel uses the low four (the upper four
// are don't-care).
namespace sse2 {

struct Px {
    __m128i v;
};

inline Px splat(std::uint32_t v) { return {_mm_set1_epi16(static_cast<short>(v))}; }
inline Px unpack(std::uint32_t word) {
    return {_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128())};
}
inline Px unpack2(std::uint64_t words) {
    return {
        _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(words)), _mm_setzero_si128())};
}
inline std::uint32_t pack(Px p) {
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p.v, p.v)));
}
inline std::uint64_t pack2(Px p) {
    return static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(p.v, p.v)));
}
inline Px alphaOf(Px p) { return {_mm_shufflehi_epi16(_mm_shufflelo_epi16(p.v, 0xff), 0xff)}; }
inline Px withAlpha(Px colour, Px alpha) {
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    return {
        _mm_or_si128(_mm_and_si128(colourLanes, colour.v), _mm_andnot_si128(colourLanes, alpha.v))};
}
inline Px complement(Px p) { return {_mm_sub_epi16(_mm_set1_epi16(255), p.v)}; }
inline Px mul(Px a, Px b) {
    // The products fit unsigned 16 bits; the shifts are logical.
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a.v, b.v), _mm_set1_epi16(128));
    return {_mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8)};
}
inline Px addSaturate(Px a, Px b) {
    return {_mm_min_epi16(_mm_add_epi16(a.v, b.v), _mm_set1_epi16(255))};
}

namespace detail {
// a + ((b − a)·w + 64) >> 7 per lane: differences times 128 at most stay inside signed 16 bits.
inline __m128i lerp(__m128i a, __m128i b, __m128i w) {
    const __m128i step = _mm_mullo_epi16(_mm_sub_epi16(b, a), w);
    return _mm_add_epi16(a, _mm_srai_epi16(_mm_add_epi16(step, _mm_set1_epi16(64)), 7));
}
// (left, right) texels of a row side by side in eight lanes.
inline __m128i pairAt(const std::uint32_t* p) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)),
                             _mm_setzero_si128());
}
}  // namespace detail

inline Px bilinear(const std::uint32_t* p, std::ptrdiff_t stride, int wx, int wy) {
    using namespace detail;
    const __m128i column =
        lerp(pairAt(p), pairAt(p + stride), _mm_set1_epi16(static_cast<short>(wy)));
    return {
        lerp(column, _mm_unpackhi_epi64(column, column), _mm_set1_epi16(static_cast<short>(wx)))};
}
inline Px bilinear2(const std::uint32_t* a, int wxA, int wyA, const std::uint32_t* b, int wxB,
                    int wyB, std::ptrdiff_t stride) {
    using namespace detail;
    const __m128i columnA =
        lerp(pairAt(a), pairAt(a + stride), _mm_set1_epi16(static_cast<short>(wyA)));
    const __m128i columnB =
        lerp(pairAt(b), pairAt(b + stride), _mm_set1_epi16(static_cast<short>(wyB)));
    // Left texels of both samples against their right texels, in one go.
    const __m128i across = _mm_unpacklo_epi64(_mm_set1_epi16(static_cast<short>(wxA)),
                                              _mm_set1_epi16(static_cast<short>(wxB)));
    return {
        lerp(_mm_unpacklo_epi64(columnA, columnB), _mm_unpackhi_epi64(columnA, columnB), across)};
}

inline Px bilinearTruncated(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                            int wx, int wy) {
    // Each channel's top and bottom texel side by side, so that one multiply-add per column
    // mixes them down (at most 255·128, inside signed 16 bits), then left and right side by
    // side for the mix across (at most 32640·128 in 32 bits).
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_cvtsi64_si128(static_cast<long long>(
        static_cast<std::uint64_t>(tl) | (static_cast<std::uint64_t>(tr) << 32)));
    const __m128i bottom = _mm_cvtsi64_si128(static_cast<long long>(
        static_cast<std::uint64_t>(bl) | (static_cast<std::uint64_t>(br) << 32)));
    const __m128i pairs = _mm_unpacklo_epi8(top, bottom);
    const __m128i down = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(128 - wy) |
                                                         (static_cast<std::uint32_t>(wy) << 16)));
    const __m128i left = _mm_madd_epi16(_mm_unpacklo_epi8(pairs, zero), down);
    const __m128i right = _mm_madd_epi16(_mm_unpackhi_epi8(pairs, zero), down);
    const __m128i across = _mm_set1_epi32(static_cast<int>(static_cast<std::uint32_t>(128 - wx) |
                                                           (static_cast<std::uint32_t>(wx) << 16)));
    const __m128i sums = _mm_madd_epi16(_mm_or_si128(left, _mm_slli_epi32(right, 16)), across);
    const __m128i channels = _mm_srli_epi32(sums, 14);
    return {_mm_packs_epi32(channels, channels)};
}

}  // namespace sse2
#endif

}  // namespace eng::lanes

#include "engine/render/PixelLanesNeon.hpp"
#include "engine/render/VectorChoice.hpp"

namespace eng::lanes {

namespace best = MAKEOVER_VECTOR_BEST;

}  // namespace eng::lanes
