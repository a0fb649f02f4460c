#include "engine/render/TurnedQuad.hpp"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "engine/render/PixelLanes.hpp"
#include "engine/render/VectorChoice.hpp"

#if MAKEOVER_VECTOR_AVX2
#include <immintrin.h>
#endif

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

// One bilinear sample at the 16.16 point (x1, y1) = (fx − ½, fy − ½), taken as pixman's affine
// bilinear fetcher takes it: the four texels around it, weights its fraction's top seven bits.
lane::Px sampleAt(const PaddedView& v, pixman_fixed_t x1, pixman_fixed_t y1) {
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

// Columns [i, end) of a row one pixel at a time: the sample at (x1, y1) stepping by (ux, uy)
// modulo 2^32, times the coverage byte, OVER the target.
void composeOneByOne(const PaddedView& source, const std::uint8_t* cover, std::uint32_t* dst, int i,
                     int end, std::uint32_t x1, std::uint32_t y1, std::uint32_t ux,
                     std::uint32_t uy) {
    for (; i < end; ++i, x1 += ux, y1 += uy) {
        const std::uint32_t m = cover[i];
        if (m == 0) continue;
        lane::Px s =
            sampleAt(source, static_cast<pixman_fixed_t>(x1), static_cast<pixman_fixed_t>(y1));
        if (m != 255) s = lane::mul(s, lane::splat(m));
        const std::uint32_t word = lane::pack(s);
        if (word == 0) continue;
        if ((word >> 24) == 255) {
            dst[i] = word;
            continue;
        }
        const lane::Px d = lane::unpack(dst[i]);
        dst[i] = lane::pack(lane::addSaturate(s, lane::mul(d, lane::complement(lane::alphaOf(s)))));
    }
}

#if defined(__SSE2__)
// ⌊a / b⌋ for b > 0.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return q * b > a ? q - 1 : q;
}

// The steps k in [0, n) with 0 ≤ at + k·step < limit, as [first, last) (empty: first ≥ last).
void stepsInside(std::int64_t at, std::int64_t step, std::int64_t limit, std::int64_t n,
                 std::int64_t& first, std::int64_t& last) {
    std::int64_t lo = 0, hi = n;
    if (step == 0) {
        if (at < 0 || at >= limit) hi = 0;
    } else if (step > 0) {
        // k ≥ ⌈−at / step⌉ and k < ⌈(limit − at) / step⌉.
        lo = std::max(lo, -floorDiv(at, step));
        hi = std::min(hi, -floorDiv(at - limit, step));
    } else {
        const std::int64_t down = -step;
        // k ≤ ⌊at / down⌋ and k > ⌊(at − limit) / down⌋.
        hi = std::min(hi, floorDiv(at, down) + 1);
        lo = std::max(lo, floorDiv(at - limit, down) + 1);
    }
    first = std::max(first, lo);
    last = std::min(last, hi);
}

// a·b/255 per 16-bit lane, rounded as px::mul255 (the products fit unsigned 16 bits).
inline __m128i mul255(__m128i a, __m128i b) {
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(a, b), _mm_set1_epi16(128));
    return _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
}

// Each pixel's alpha in its four lanes, for two pixels of 16-bit lanes.
inline __m128i alphas(__m128i p) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p, 0xff), 0xff); }

// One pixel's bilinear channel sums, truncated, in four 32-bit lanes: `top` and `bottom` hold
// its (left, right) texels in their low eight bytes, `up` and `down` its weights 128 − wy and
// wy in every 16-bit lane, `across` (128 − wx) | wx << 16 in every 32-bit one.
inline __m128i filtered(__m128i top, __m128i bottom, __m128i up, __m128i down, __m128i across) {
    const __m128i zero = _mm_setzero_si128();
    // Top and bottom mixed per channel (at most 255·128, exact in 16 bits), then the left and
    // right columns side by side per channel for the mix across (at most 32640·128).
    const __m128i column = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(top, zero), up),
                                         _mm_mullo_epi16(_mm_unpacklo_epi8(bottom, zero), down));
    const __m128i sides = _mm_unpacklo_epi16(column, _mm_srli_si128(column, 8));
    return _mm_srli_epi32(_mm_madd_epi16(sides, across), 14);
}

// Columns [i, end) of a row four pixels at a time, every sample's four texels inside the view
// (no padding) and the view's stride and size below 2^15: the same pixels as composeOneByOne.
// Returns the first column not composed (fewer than four before `end`).
int composeFours(const PaddedView& source, const std::uint8_t* cover, std::uint32_t* dst, int i,
                 int end, std::uint32_t x1, std::uint32_t y1, std::uint32_t ux, std::uint32_t uy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi32(-1);
    const __m128i fraction = _mm_set1_epi32(0x7f);
    const __m128i weightSum = _mm_set1_epi16(128);
    // (x, y) → y·stride + x in one multiply-add of 16-bit halves.
    const __m128i address =
        _mm_set1_epi32(static_cast<int>(1u | (static_cast<std::uint32_t>(source.stride) << 16)));
    const auto u = [](std::uint32_t v) { return static_cast<int>(v); };
    __m128i xs = _mm_set_epi32(u(x1 + 3 * ux), u(x1 + 2 * ux), u(x1 + ux), u(x1));
    __m128i ys = _mm_set_epi32(u(y1 + 3 * uy), u(y1 + 2 * uy), u(y1 + uy), u(y1));
    const __m128i stepX = _mm_set1_epi32(u(4 * ux)), stepY = _mm_set1_epi32(u(4 * uy));
    const std::uint32_t* pixels = source.pixels;
    const std::ptrdiff_t stride = source.stride;
    for (; i + 4 <= end; i += 4, xs = _mm_add_epi32(xs, stepX), ys = _mm_add_epi32(ys, stepY)) {
        std::uint32_t m4;
        std::memcpy(&m4, cover + i, 4);
        if (m4 == 0) continue;
        const __m128i at = _mm_madd_epi16(
            _mm_or_si128(_mm_srai_epi32(xs, 16), _mm_slli_epi32(_mm_srai_epi32(ys, 16), 16)),
            address);
        alignas(16) std::int32_t offset[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(offset), at);
        const std::uint32_t* p0 = pixels + offset[0];
        const std::uint32_t* p1 = pixels + offset[1];
        const std::uint32_t* p2 = pixels + offset[2];
        const std::uint32_t* p3 = pixels + offset[3];
        const auto pair = [](const std::uint32_t* p) {
            return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p));
        };
        const __m128i t0 = pair(p0), b0 = pair(p0 + stride);
        const __m128i t1 = pair(p1), b1 = pair(p1 + stride);
        const __m128i t2 = pair(p2), b2 = pair(p2 + stride);
        const __m128i t3 = pair(p3), b3 = pair(p3 + stride);
        // Clear art (a frame's window) mixes to nothing: nothing to compose.
        const __m128i any =
            _mm_or_si128(_mm_or_si128(_mm_unpacklo_epi64(t0, t1), _mm_unpacklo_epi64(t2, t3)),
                         _mm_or_si128(_mm_unpacklo_epi64(b0, b1), _mm_unpacklo_epi64(b2, b3)));
        if (_mm_movemask_epi8(_mm_cmpeq_epi8(any, zero)) == 0xffff) continue;

        const __m128i wx = _mm_and_si128(_mm_srli_epi32(xs, 9), fraction);
        const __m128i wy = _mm_and_si128(_mm_srli_epi32(ys, 9), fraction);
        const __m128i across =
            _mm_or_si128(_mm_sub_epi32(_mm_set1_epi32(128), wx), _mm_slli_epi32(wx, 16));
        const __m128i down = _mm_or_si128(wy, _mm_slli_epi32(wy, 16));
        const __m128i up = _mm_sub_epi16(weightSum, down);
        const __m128i s0 = filtered(t0, b0, _mm_shuffle_epi32(up, 0x00),
                                    _mm_shuffle_epi32(down, 0x00), _mm_shuffle_epi32(across, 0x00));
        const __m128i s1 = filtered(t1, b1, _mm_shuffle_epi32(up, 0x55),
                                    _mm_shuffle_epi32(down, 0x55), _mm_shuffle_epi32(across, 0x55));
        const __m128i s2 = filtered(t2, b2, _mm_shuffle_epi32(up, 0xaa),
                                    _mm_shuffle_epi32(down, 0xaa), _mm_shuffle_epi32(across, 0xaa));
        const __m128i s3 = filtered(t3, b3, _mm_shuffle_epi32(up, 0xff),
                                    _mm_shuffle_epi32(down, 0xff), _mm_shuffle_epi32(across, 0xff));
        __m128i first = _mm_packs_epi32(s0, s1);  // two pixels' channels, 16-bit lanes
        __m128i second = _mm_packs_epi32(s2, s3);
        if (m4 != 0xffffffffu) {
            // Each coverage byte in its pixel's four lanes.
            const __m128i m = _mm_unpacklo_epi8(_mm_cvtsi32_si128(static_cast<int>(m4)), zero);
            const __m128i spread = _mm_unpacklo_epi16(m, m);
            first = mul255(first, _mm_unpacklo_epi32(spread, spread));
            second = mul255(second, _mm_unpackhi_epi32(spread, spread));
        }
        const __m128i src = _mm_packus_epi16(first, second);
        auto* out = reinterpret_cast<__m128i*>(dst + i);
        const int opaque = _mm_movemask_epi8(_mm_cmpeq_epi8(src, ones));
        if ((opaque & 0x8888) == 0x8888) {
            _mm_storeu_si128(out, src);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        const __m128i keptFirst =
            mul255(_mm_unpacklo_epi8(d, zero), _mm_sub_epi16(_mm_set1_epi16(255), alphas(first)));
        const __m128i keptSecond =
            mul255(_mm_unpackhi_epi8(d, zero), _mm_sub_epi16(_mm_set1_epi16(255), alphas(second)));
        _mm_storeu_si128(out, _mm_adds_epu8(src, _mm_packus_epi16(keptFirst, keptSecond)));
    }
    return i;
}
#endif

#if MAKEOVER_VECTOR_AVX2
MAKEOVER_AVX2_INLINE __m256i mul255Avx2(__m256i a, __m256i b) {
    const __m256i t = _mm256_add_epi16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(128));
    return _mm256_srli_epi16(_mm256_add_epi16(t, _mm256_srli_epi16(t, 8)), 8);
}

MAKEOVER_AVX2_INLINE __m256i alphasAvx2(__m256i p) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(p, 0xff), 0xff);
}

// The two texels at `a` in the low eight bytes, those at `b` in the high.
MAKEOVER_AVX2_INLINE __m128i pairsAt(const std::uint32_t* a, const std::uint32_t* b) {
    return _mm_castpd_si128(
        _mm_loadh_pd(_mm_castsi128_pd(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(a))),
                     reinterpret_cast<const double*>(b)));
}

// Pixel j's texel pairs of `row` in the low eight bytes, pixel j + 4's in the high.
MAKEOVER_AVX2_INLINE __m128i pairsAt(const std::uint32_t* row, const std::int32_t* offset, int j) {
    return pairsAt(row + offset[j], row + offset[j + 4]);
}

// filtered() for two pixels at once, one in each 128-bit lane: `top` and `bottom` their texel
// pairs as pairsAt loads them, the weights per lane.
MAKEOVER_AVX2_INLINE __m256i filteredAvx2(__m128i top, __m128i bottom, __m256i up, __m256i down,
                                          __m256i across) {
    const __m256i column = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_cvtepu8_epi16(top), up),
                                            _mm256_mullo_epi16(_mm256_cvtepu8_epi16(bottom), down));
    const __m256i sides = _mm256_unpacklo_epi16(column, _mm256_bsrli_epi128(column, 8));
    return _mm256_srli_epi32(_mm256_madd_epi16(sides, across), 14);
}

// composeFours eight pixels at a time, on a processor with AVX2.
MAKEOVER_AVX2 int composeEights(const PaddedView& source, const std::uint8_t* cover,
                                std::uint32_t* dst, int i, int end, std::uint32_t x1,
                                std::uint32_t y1, std::uint32_t ux, std::uint32_t uy) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ones = _mm256_set1_epi32(-1);
    const __m256i fraction = _mm256_set1_epi32(0x7f);
    const __m256i weightSum = _mm256_set1_epi16(128);
    const __m256i address =
        _mm256_set1_epi32(static_cast<int>(1u | (static_cast<std::uint32_t>(source.stride) << 16)));
    const auto u = [](std::uint32_t v) { return static_cast<int>(v); };
    __m256i xs = _mm256_set_epi32(u(x1 + 7 * ux), u(x1 + 6 * ux), u(x1 + 5 * ux), u(x1 + 4 * ux),
                                  u(x1 + 3 * ux), u(x1 + 2 * ux), u(x1 + ux), u(x1));
    __m256i ys = _mm256_set_epi32(u(y1 + 7 * uy), u(y1 + 6 * uy), u(y1 + 5 * uy), u(y1 + 4 * uy),
                                  u(y1 + 3 * uy), u(y1 + 2 * uy), u(y1 + uy), u(y1));
    const __m256i stepX = _mm256_set1_epi32(u(8 * ux)), stepY = _mm256_set1_epi32(u(8 * uy));
    const std::uint32_t* pixels = source.pixels;
    const std::uint32_t* below = pixels + source.stride;  // the bottom texels' row
    for (; i + 8 <= end;
         i += 8, xs = _mm256_add_epi32(xs, stepX), ys = _mm256_add_epi32(ys, stepY)) {
        std::uint64_t m8;
        std::memcpy(&m8, cover + i, 8);
        if (m8 == 0) continue;
        const __m256i at =
            _mm256_madd_epi16(_mm256_or_si256(_mm256_srai_epi32(xs, 16),
                                              _mm256_slli_epi32(_mm256_srai_epi32(ys, 16), 16)),
                              address);
        alignas(32) std::int32_t offset[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(offset), at);
        // Pixels j and j + 4 side by side: the order the packs below leave them in.
        const __m128i top0 = pairsAt(pixels, offset, 0), bottom0 = pairsAt(below, offset, 0);
        const __m128i top1 = pairsAt(pixels, offset, 1), bottom1 = pairsAt(below, offset, 1);
        const __m128i top2 = pairsAt(pixels, offset, 2), bottom2 = pairsAt(below, offset, 2);
        const __m128i top3 = pairsAt(pixels, offset, 3), bottom3 = pairsAt(below, offset, 3);
        // Clear art (a frame's window) mixes to nothing: nothing to compose.
        const __m128i any = _mm_or_si128(
            _mm_or_si128(_mm_or_si128(top0, top1), _mm_or_si128(top2, top3)),
            _mm_or_si128(_mm_or_si128(bottom0, bottom1), _mm_or_si128(bottom2, bottom3)));
        if (_mm_testz_si128(any, any)) continue;

        const __m256i wx = _mm256_and_si256(_mm256_srli_epi32(xs, 9), fraction);
        const __m256i wy = _mm256_and_si256(_mm256_srli_epi32(ys, 9), fraction);
        const __m256i across = _mm256_or_si256(_mm256_sub_epi32(_mm256_set1_epi32(128), wx),
                                               _mm256_slli_epi32(wx, 16));
        const __m256i down = _mm256_or_si256(wy, _mm256_slli_epi32(wy, 16));
        const __m256i up = _mm256_sub_epi16(weightSum, down);
        const __m256i s0 =
            filteredAvx2(top0, bottom0, _mm256_shuffle_epi32(up, 0x00),
                         _mm256_shuffle_epi32(down, 0x00), _mm256_shuffle_epi32(across, 0x00));
        const __m256i s1 =
            filteredAvx2(top1, bottom1, _mm256_shuffle_epi32(up, 0x55),
                         _mm256_shuffle_epi32(down, 0x55), _mm256_shuffle_epi32(across, 0x55));
        const __m256i s2 =
            filteredAvx2(top2, bottom2, _mm256_shuffle_epi32(up, 0xaa),
                         _mm256_shuffle_epi32(down, 0xaa), _mm256_shuffle_epi32(across, 0xaa));
        const __m256i s3 =
            filteredAvx2(top3, bottom3, _mm256_shuffle_epi32(up, 0xff),
                         _mm256_shuffle_epi32(down, 0xff), _mm256_shuffle_epi32(across, 0xff));
        // Pixels 0, 1 | 4, 5 and 2, 3 | 6, 7 in 16-bit lanes.
        __m256i first = _mm256_packs_epi32(s0, s1);
        __m256i second = _mm256_packs_epi32(s2, s3);
        if (m8 != ~std::uint64_t{0}) {
            // Each coverage byte in its pixel's four lanes, in the same order.
            const __m128i m = _mm_unpacklo_epi8(
                _mm_loadl_epi64(reinterpret_cast<const __m128i*>(cover + i)), _mm_setzero_si128());
            const __m256i spread = _mm256_inserti128_si256(
                _mm256_castsi128_si256(_mm_unpacklo_epi16(m, m)), _mm_unpackhi_epi16(m, m), 1);
            first = mul255Avx2(first, _mm256_unpacklo_epi32(spread, spread));
            second = mul255Avx2(second, _mm256_unpackhi_epi32(spread, spread));
        }
        const __m256i src = _mm256_packus_epi16(first, second);
        auto* out = reinterpret_cast<__m256i*>(dst + i);
        const auto opaque =
            static_cast<std::uint32_t>(_mm256_movemask_epi8(_mm256_cmpeq_epi8(src, ones)));
        if ((opaque & 0x88888888u) == 0x88888888u) {
            _mm256_storeu_si256(out, src);
            continue;
        }
        const __m256i d = _mm256_loadu_si256(out);
        const __m256i full = _mm256_set1_epi16(255);
        const __m256i keptFirst =
            mul255Avx2(_mm256_unpacklo_epi8(d, zero), _mm256_sub_epi16(full, alphasAvx2(first)));
        const __m256i keptSecond =
            mul255Avx2(_mm256_unpackhi_epi8(d, zero), _mm256_sub_epi16(full, alphasAvx2(second)));
        _mm256_storeu_si256(out, _mm256_adds_epu8(src, _mm256_packus_epi16(keptFirst, keptSecond)));
    }
    return i;
}
#endif

}  // namespace

void TurnedQuad::drawOver(Image& target, const Image& texels, const geom::PixRect& view,
                          const geom::Placement& p, const pixman_transform_t& toSource,
                          const geom::PixRect& r, std::uint8_t opacity, Loop loop,
                          const geom::PixRect& clear) {
    const PaddedView source{
        texels.pixels() + static_cast<std::ptrdiff_t>(view.y0) * texels.width() + view.x0,
        texels.width(), view.width(), view.height()};
    const int width = r.width();
    // The clear window in the view's texels (skipped by the loops that take several pixels a
    // step; the one-pixel loop samples it all).
    const geom::PixRect inView = clear.intersect(view);
    [[maybe_unused]] const geom::PixRect window =
        inView.empty() ? geom::PixRect{}
                       : geom::PixRect{inView.x0 - view.x0, inView.y0 - view.y0,
                                       inView.x1 - view.x0, inView.y1 - view.y0};
    m_coverage.resize(static_cast<std::size_t>(width));
    std::uint8_t* cover = m_coverage.data();
    const geom::Outline outline(p, r.x0, r.y0);
    const double scale = opacity;
    // Points step on modulo 2^32 as pixman's do (one far outside reads only a padded edge),
    // without a signed overflow.
    const auto ux = static_cast<std::uint32_t>(toSource.matrix[0][0]);
    const auto uy = static_cast<std::uint32_t>(toSource.matrix[1][0]);
    const auto half = static_cast<std::uint32_t>(pixman_fixed_1 / 2);
    // Four at a time where every sample's texels lie inside the view and its addresses fit
    // the lanes' 16-bit multiply.
    if (!has(loop)) loop = best();
#if defined(__SSE2__)
    constexpr int kLaneLimit = 1 << 15;
    const bool inFours = loop != Loop::Plain && source.width >= 2 && source.height >= 2 &&
                         source.stride < kLaneLimit && source.height < kLaneLimit;
#else
    constexpr bool inFours = false;
#endif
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
        // The filter's corner point: half a texel up and left of the sample's.
        const std::uint32_t x1 = static_cast<std::uint32_t>(at.vector[0]) - half;
        const std::uint32_t y1 = static_cast<std::uint32_t>(at.vector[1]) - half;
        std::uint32_t* dst =
            target.pixels() + static_cast<std::ptrdiff_t>(y) * target.width() + r.x0;
        if (!inFours) {
            composeOneByOne(source, cover, dst, lo, hi, x1, y1, ux, uy);
            continue;
        }
#if defined(__SSE2__)
        // The columns whose samples have all four texels inside: the corner point's texel at
        // most one from the last, along both axes, its coordinates without a wrap between.
        std::int64_t first = 0, last = hi - lo;
        const auto sx = static_cast<std::int32_t>(x1), sy = static_cast<std::int32_t>(y1);
        stepsInside(sx, static_cast<std::int32_t>(ux),
                    static_cast<std::int64_t>(source.width - 1) << 16, hi - lo, first, last);
        stepsInside(sy, static_cast<std::int32_t>(uy),
                    static_cast<std::int64_t>(source.height - 1) << 16, hi - lo, first, last);
        if (last - first < 4) {
            composeOneByOne(source, cover, dst, lo, hi, x1, y1, ux, uy);
            continue;
        }
        // Among those, the columns whose samples have all four texels in the clear window:
        // every sample there is clear, and OVER leaves the target as it is.
        std::int64_t skipFirst = last, skipLast = last;
        if (window.width() >= 2 && window.height() >= 2) {
            std::int64_t a = first, b = last;
            stepsInside(std::int64_t{sx} - (std::int64_t{window.x0} << 16),
                        static_cast<std::int32_t>(ux), std::int64_t{window.width() - 1} << 16,
                        hi - lo, a, b);
            stepsInside(std::int64_t{sy} - (std::int64_t{window.y0} << 16),
                        static_cast<std::int32_t>(uy), std::int64_t{window.height() - 1} << 16,
                        hi - lo, a, b);
            if (b - a >= 8) skipFirst = a, skipLast = b;
        }
        const auto point = [&](int i, std::uint32_t from, std::uint32_t step) {
            return from + static_cast<std::uint32_t>(i - lo) * step;
        };
        // Columns [from, to) several at a time, what is left of them one by one.
        const auto inSteps = [&](int from, int to) {
            int i = from;
#if MAKEOVER_VECTOR_AVX2
            if (loop == Loop::Avx2) {
                i = composeEights(source, cover, dst, i, to, point(i, x1, ux), point(i, y1, uy), ux,
                                  uy);
            }
#endif
            i = composeFours(source, cover, dst, i, to, point(i, x1, ux), point(i, y1, uy), ux, uy);
            composeOneByOne(source, cover, dst, i, to, point(i, x1, ux), point(i, y1, uy), ux, uy);
        };
        const int begin = lo + static_cast<int>(first);
        const int end = lo + static_cast<int>(last);
        composeOneByOne(source, cover, dst, lo, begin, x1, y1, ux, uy);
        inSteps(begin, lo + static_cast<int>(skipFirst));
        inSteps(lo + static_cast<int>(skipLast), end);
        composeOneByOne(source, cover, dst, end, hi, point(end, x1, ux), point(end, y1, uy), ux,
                        uy);
#endif
    }
}

}  // namespace eng
