// One pixel with its four channels in 16-bit lanes (blue, green, red, alpha: the byte order of
// a 0xAARRGGBB word on a little-endian machine), and the handful of operations the particle
// span loop builds on: bilinear sampling, rounded channel products, saturated sums. Two
// implementations give bit-identical results: SSE2 (every x86-64) and portable C++ (anything
// else), so a test can hold one against the other. Internal to engine/render.
// Depends on nothing but the standard library and, on x86, <emmintrin.h>.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng::lanes {

static_assert(std::endian::native == std::endian::little);

// Plain C++: a pixel is four ints.
namespace portable {

struct Px {
    std::int32_t c[4];  // b, g, r, a
};

inline Px splat(std::uint32_t v) {
    const auto s = static_cast<std::int32_t>(v);
    return {{s, s, s, s}};
}
inline Px unpack(std::uint32_t word) {
    return {
        {static_cast<std::int32_t>(word & 0xffu), static_cast<std::int32_t>((word >> 8) & 0xffu),
         static_cast<std::int32_t>((word >> 16) & 0xffu), static_cast<std::int32_t>(word >> 24)}};
}
// Lanes must hold 0–255.
inline std::uint32_t pack(Px p) {
    return static_cast<std::uint32_t>(p.c[0]) | (static_cast<std::uint32_t>(p.c[1]) << 8) |
           (static_cast<std::uint32_t>(p.c[2]) << 16) | (static_cast<std::uint32_t>(p.c[3]) << 24);
}
inline Px alphaOf(Px p) { return splat(static_cast<std::uint32_t>(p.c[3])); }
// The colour lanes of `colour` with the alpha lane of `alpha`.
inline Px withAlpha(Px colour, Px alpha) {
    return {{colour.c[0], colour.c[1], colour.c[2], alpha.c[3]}};
}
// 255 − p per lane.
inline Px complement(Px p) { return {{255 - p.c[0], 255 - p.c[1], 255 - p.c[2], 255 - p.c[3]}}; }
// a·b/255 per lane, rounded exactly as px::mul255.
inline Px mul(Px a, Px b) {
    Px out;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t t = a.c[i] * b.c[i] + 128;
        out.c[i] = (t + (t >> 8)) >> 8;
    }
    return out;
}
// min(255, a + b) per lane.
inline Px addSaturate(Px a, Px b) {
    Px out;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t s = a.c[i] + b.c[i];
        out.c[i] = s < 255 ? s : 255;
    }
    return out;
}
// The texels at p[0], p[1] (top) and p[stride], p[stride + 1] (bottom) mixed with weights in
// 1/128 (wx towards the right, wy towards the bottom, 0–128), each step rounded to nearest.
inline Px bilinear(const std::uint32_t* p, std::ptrdiff_t stride, int wx, int wy) {
    const Px tl = unpack(p[0]), tr = unpack(p[1]), bl = unpack(p[stride]),
             br = unpack(p[stride + 1]);
    Px out;
    for (int i = 0; i < 4; ++i) {
        const std::int32_t left = tl.c[i] + (((bl.c[i] - tl.c[i]) * wy + 64) >> 7);
        const std::int32_t right = tr.c[i] + (((br.c[i] - tr.c[i]) * wy + 64) >> 7);
        out.c[i] = left + (((right - left) * wx + 64) >> 7);
    }
    return out;
}

}  // namespace portable

#if defined(__SSE2__)
// SSE2: a pixel in the low four 16-bit lanes of a register (the upper four are don't-care).
namespace sse2 {

struct Px {
    __m128i v;
};

inline Px splat(std::uint32_t v) { return {_mm_set1_epi16(static_cast<short>(v))}; }
inline Px unpack(std::uint32_t word) {
    return {_mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(word)), _mm_setzero_si128())};
}
inline std::uint32_t pack(Px p) {
    return static_cast<std::uint32_t>(_mm_cvtsi128_si32(_mm_packus_epi16(p.v, p.v)));
}
inline Px alphaOf(Px p) { return {_mm_shufflelo_epi16(p.v, 0xff)}; }
inline Px withAlpha(Px colour, Px alpha) {
    const __m128i colourLanes = _mm_set_epi16(0, 0, 0, 0, 0, -1, -1, -1);
    return {
        _mm_or_si128(_mm_and_si128(colourLanes, colour.v), _mm_andnot_si128(colourLanes, alpha.v))};
}
inline Px complement(Px p) { return {_mm_sub_epi16(_mm_set1_epi16(255), p.v)}; }
inline Px mul(Px a, Px b) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a.v, b.v), _mm_set1_epi16(128));
    return {_mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8)};
}
inline Px addSaturate(Px a, Px b) {
    return {_mm_min_epi16(_mm_add_epi16(a.v, b.v), _mm_set1_epi16(255))};
}
inline Px bilinear(const std::uint32_t* p, std::ptrdiff_t stride, int wx, int wy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(64);
    // (top-left, top-right) and (bottom-left, bottom-right) side by side in eight lanes; the
    // differences times 128 at most stay inside signed 16 bits.
    const __m128i top =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), zero);
    const __m128i bottom =
        _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + stride)), zero);
    const __m128i down = _mm_set1_epi16(static_cast<short>(wy));
    const __m128i column = _mm_add_epi16(
        top,
        _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(bottom, top), down), half), 7));
    const __m128i right = _mm_unpackhi_epi64(column, column);
    const __m128i across = _mm_set1_epi16(static_cast<short>(wx));
    return {_mm_add_epi16(
        column,
        _mm_srai_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_sub_epi16(right, column), across), half),
                       7))};
}

}  // namespace sse2
namespace best = sse2;
#else
namespace best = portable;
#endif

}  // namespace eng::lanes
