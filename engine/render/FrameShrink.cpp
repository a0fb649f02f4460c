/*
 * Shrinks a frame of 32-bit pixels bilinearly, one output row at a time: two source rows are mixed
 * into a row of sums, then each output pixel is mixed from two neighbouring sums. The constructor
 * works out the sample positions and weights once, and rows() and band() both end in shrink(),
 * which picks a vertical and a horizontal loop for the form asked for. The vector loops round as
 * the portable ones do and leave them the last few pixels. The row of sums belongs to the object
 * and is overwritten for each output row, so one object must not run two shrinks at once.
 */
#include "engine/render/FrameShrink.hpp"

#include <algorithm>
#include <cmath>

#include "engine/base/Assert.hpp"
#include "engine/render/VectorChoice.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if MAKEOVER_VECTOR_AVX2
#include <immintrin.h>
#endif

namespace eng {
namespace {

// The two weights of a mix add up to this, which is why a shift by 7 ends each mix. The largest
// sum, 255 · 128 + 64 = 32704, fits a 16-bit lane, so the vector loops can work in those.
constexpr int kOne = 128;  // weights are in 1/128

// (a·(1 − w) + b·w) rounded, of two channel values 0–255.
std::uint64_t lerp(std::uint64_t a, std::uint64_t b, int weight) {
    // Half of 128 is added before the shift so that halves round up: 10 and 20 at weight 32 give
    // (960 + 640 + 64) >> 7 = 13, for an exact 12.5.
    return (a * static_cast<std::uint64_t>(kOne - weight) + b * static_cast<std::uint64_t>(weight) +
            kOne / 2) >>
           7;
}

// A vertical mix of two pixels, a channel in each 16-bit lane.
std::uint64_t sumOf(std::uint32_t top, std::uint32_t bottom, int weight) {
    std::uint64_t sum = 0;
    for (int c = 0; c < 4; ++c) {
        // A mix never exceeds 255, so a channel stays within its lane and OR is enough to put it
        // there.
        sum |= lerp((top >> (8 * c)) & 0xffu, (bottom >> (8 * c)) & 0xffu, weight) << (16 * c);
    }
    return sum;
}

// The horizontal mix of two vertical ones: an output pixel.
std::uint32_t mixOf(std::uint64_t left, std::uint64_t right, int weight) {
    std::uint32_t word = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint64_t v =
            lerp((left >> (16 * c)) & 0xffffu, (right >> (16 * c)) & 0xffffu, weight);
        word |= static_cast<std::uint32_t>(v) << (8 * c);
    }
    return word;
}

}  // namespace

// The output size is clamped to the source size, so a step between samples is never shorter than
// one source pixel. The initialisers build on one another (sizes, then taps and sums), which
// relies on the members being declared in this order.
FrameShrink::FrameShrink(int srcWidth, int srcHeight, int width, int height)
    : m_srcWidth(std::max(1, srcWidth)),
      m_srcHeight(std::max(1, srcHeight)),
      m_width(std::clamp(width, 1, m_srcWidth)),
      m_height(std::clamp(height, 1, m_srcHeight)),
      m_columns(taps(m_srcWidth, m_width)),
      m_rows(taps(m_srcHeight, m_height)),
      m_sums(static_cast<std::size_t>(m_srcWidth) + 4) {
    // Rounded up to whole groups of four columns: a width of 6 takes two groups, 64 weights, and
    // the lanes of the two absent columns stay 0.
    const std::size_t quads = (static_cast<std::size_t>(m_width) + 3) / 4;
    m_weights.assign(quads * 32, 0);
    for (std::size_t x = 0; x < static_cast<std::size_t>(m_width); ++x) {
        std::uint16_t* quad = m_weights.data() + x / 4 * 32;
        const int w = m_columns[x].weight;
        for (std::size_t lane = 0; lane < 4; ++lane) {
            // A weight is repeated for the four channels of its pixel. Column 5 is the second of
            // group 1, which starts at 32: its left weights go to 36–39 and its right ones to
            // 52–55.
            quad[x % 4 * 4 + lane] = static_cast<std::uint16_t>(kOne - w);
            quad[16 + x % 4 * 4 + lane] = static_cast<std::uint16_t>(w);
        }
    }
}

// Gives each output pixel its left source neighbour and the weight of the right one. From 6 to 4
// the step is 1.5 and the centres fall at 0.25, 1.75, 3.25 and 4.75, which gives (0, 32), (1, 96),
// (3, 32) and (4, 96). With equal sizes every weight is 0 and the pixels are copied.
std::vector<FrameShrink::Tap> FrameShrink::taps(int from, int to) {
    std::vector<Tap> out(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        // The output pixel's centre in source pixels, less half a pixel: the left neighbour.
        const double u = (i + 0.5) * step - 0.5;
        int at = static_cast<int>(std::floor(u));
        int weight = static_cast<int>(std::lround((u - at) * kOne));
        // A fraction just below 1 can round to a full 128. That is the next pixel alone, so it is
        // stored as such and weights stay below 128.
        if (weight == kOne) {
            ++at;
            weight = 0;
        }
        if (at < 0) at = 0, weight = 0;
        // The last source pixel has no right neighbour; at weight 0 whatever is read beside it
        // adds nothing.
        if (at >= from - 1) at = from - 1, weight = 0;
        out[static_cast<std::size_t>(i)] = {at, weight};
    }
    return out;
}

// Both rows of a tap count even where the second has weight 0, so the answer may hold a row that
// did not change but misses none that did. From 6 rows to 4, source row 2 reaches output row 1
// only. From 4 to 1 the only tap reads rows 1 and 2, so source row 0 reaches nothing and the
// result is {0, 0}.
std::pair<int, int> FrameShrink::reach(int y0, int y1) const {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, m_srcHeight);
    if (y1 <= y0) return {0, 0};
    // Output row i reads source rows at and at + 1; taps only move forwards.
    int first = m_height, last = 0;
    for (int i = 0; i < m_height; ++i) {
        const Tap& t = m_rows[static_cast<std::size_t>(i)];
        if (t.at + 1 >= y0 && t.at < y1) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return first < last ? std::pair{first, last} : std::pair{0, 0};
}

namespace {

using Tap = FrameShrink::Tap;

// Also finishes the rows of the vector loops, which pass pointers already moved on to the pixels
// left.
void verticalPortable(const std::uint32_t* top, const std::uint32_t* bottom, int width, int weight,
                      std::uint64_t* sums) {
    for (int j = 0; j < width; ++j) sums[j] = sumOf(top[j], bottom[j], weight);
}

// Output pixels [from, to) one by one.
void horizontalRange(const std::uint64_t* sums, const Tap* columns, int from, int to,
                     std::uint32_t* out) {
    for (int x = from; x < to; ++x) {
        // For a tap on the last source pixel, at + 1 is the padding that shrink() fills in after
        // the vertical pass.
        out[x] = mixOf(sums[columns[x].at], sums[columns[x].at + 1], columns[x].weight);
    }
}

// The weights come from the taps here; the unused parameter keeps the signature the same as that
// of the vector loops, so that shrink() can call any of them through one pointer.
void horizontalPortable(const std::uint64_t* sums, const Tap* columns,
                        const std::uint16_t* /*weights*/, int width, std::uint32_t* out) {
    horizontalRange(sums, columns, 0, width, out);
}

#if defined(__SSE2__)
// Four source pixels a step, a channel in each 16-bit lane (255 × 128 at most before the shift).
void verticalSse2(const std::uint32_t* top, const std::uint32_t* bottom, int width, int weight,
                  std::uint64_t* sums) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(kOne / 2);
    const __m128i wTop = _mm_set1_epi16(static_cast<short>(kOne - weight));
    const __m128i wBottom = _mm_set1_epi16(static_cast<short>(weight));
    const auto mix = [&](__m128i t, __m128i b) {
        // The multiplication keeps the low 16 bits only, which loses nothing as the two products
        // add up to 32640 at most.
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(t, wTop), _mm_mullo_epi16(b, wBottom));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 7);
    };
    int j = 0;
    for (; j + 4 <= width; j += 4) {
        const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + j));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + j));
        // Interleaving with zero widens each byte to a lane, the layout sumOf() builds. Each half
        // of the register holds two pixels, hence the second store at j + 2.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j),
                         mix(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 2),
                         mix(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero)));
    }
    verticalPortable(top + j, bottom + j, width - j, weight, sums + j);
}

// Two output pixels a step: their left sums in one register and their right ones in another.
void horizontalSse2(const std::uint64_t* sums, const Tap* columns, const std::uint16_t* weights,
                    int width, std::uint32_t* out) {
    const __m128i half = _mm_set1_epi16(kOne / 2);
    const auto two = [&](int x) {
        // One load fetches the sums at and at + 1, the left and right neighbours of a column.
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + columns[x].at));
        const __m128i p1 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + columns[x + 1].at));
        // Four columns' weights a quad, left ones then right ones: columns x and x + 1 start
        // x % 4 columns of four lanes in.
        const std::uint16_t* quad = weights + static_cast<std::ptrdiff_t>(x / 4) * 32 +
                                    static_cast<std::ptrdiff_t>(x % 4) * 4;
        const __m128i wLeft = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quad));
        const __m128i wRight = _mm_loadu_si128(reinterpret_cast<const __m128i*>(quad + 16));
        // The low halves of p0 and p1 are the left sums of both columns, the high halves the right
        // ones, in the order of the weights.
        const __m128i sum = _mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi64(p0, p1), wLeft),
                                          _mm_mullo_epi16(_mm_unpackhi_epi64(p0, p1), wRight));
        return _mm_srli_epi16(_mm_add_epi16(sum, half), 7);
    };
    int x = 0;
    for (; x + 4 <= width; x += 4) {
        // Starting at a multiple of 4 keeps both pairs within one group of weights. The lanes are
        // 255 at most, so the saturating pack changes no value.
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), _mm_packus_epi16(two(x), two(x + 2)));
    }
    horizontalRange(sums, columns, x, width, out);
}
#endif

#if MAKEOVER_VECTOR_AVX2
MAKEOVER_AVX2_INLINE __m256i mixAvx2(__m256i a, __m256i wa, __m256i b, __m256i wb) {
    const __m256i sum = _mm256_add_epi16(_mm256_mullo_epi16(a, wa), _mm256_mullo_epi16(b, wb));
    return _mm256_srli_epi16(_mm256_add_epi16(sum, _mm256_set1_epi16(kOne / 2)), 7);
}

// Unlike the SSE2 unpacking, this widens four pixels in order across the whole register, so one
// store writes four sums running.
MAKEOVER_AVX2_INLINE __m256i widen(const std::uint32_t* four) {
    return _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(four)));
}

MAKEOVER_AVX2 void verticalAvx2(const std::uint32_t* top, const std::uint32_t* bottom, int width,
                                int weight, std::uint64_t* sums) {
    const __m256i wTop = _mm256_set1_epi16(static_cast<short>(kOne - weight));
    const __m256i wBottom = _mm256_set1_epi16(static_cast<short>(weight));
    int j = 0;
    for (; j + 4 <= width; j += 4) {
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(sums + j),
                            mixAvx2(widen(top + j), wTop, widen(bottom + j), wBottom));
    }
    verticalPortable(top + j, bottom + j, width - j, weight, sums + j);
}

// Output pixels x to x + 3. Where they sample four source pixels running (most of them,
// shrinking by less than a tenth) their left and right sums are two plain loads.
MAKEOVER_AVX2_INLINE __m256i fourAvx2(const std::uint64_t* sums, const Tap* columns,
                                      const std::uint16_t* weights, int x) {
    const int at = columns[x].at;
    __m256i left, right;
    // Positions grow by at least one a column, as the output is no wider than the source, so a
    // distance of 3 over three columns means four neighbours running. The right load then ends at
    // the first padding sum at the furthest.
    if (columns[x + 3].at == at + 3) {
        left = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + at));
        right = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(sums + at + 1));
    } else {
        const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + at));
        const __m128i p1 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + columns[x + 1].at));
        const __m128i p2 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + columns[x + 2].at));
        const __m128i p3 =
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + columns[x + 3].at));
        // Columns x and x + 1 go to the low half and x + 2 and x + 3 to the high one, matching the
        // order of the weights.
        left = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpacklo_epi64(p0, p1)),
                                       _mm_unpacklo_epi64(p2, p3), 1);
        right = _mm256_inserti128_si256(_mm256_castsi128_si256(_mm_unpackhi_epi64(p0, p1)),
                                        _mm_unpackhi_epi64(p2, p3), 1);
    }
    // x must be a multiple of 4, or the weights loaded would belong to other columns.
    const std::uint16_t* quad = weights + static_cast<std::ptrdiff_t>(x / 4) * 32;
    return mixAvx2(left, _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quad)), right,
                   _mm256_loadu_si256(reinterpret_cast<const __m256i*>(quad + 16)));
}

MAKEOVER_AVX2 void horizontalAvx2(const std::uint64_t* sums, const Tap* columns,
                                  const std::uint16_t* weights, int width, std::uint32_t* out) {
    int x = 0;
    for (; x + 8 <= width; x += 8) {
        // Packing works within each half: pixels x, x+1, x+4, x+5, x+2, x+3, x+6, x+7, put back
        // in order.
        const __m256i packed = _mm256_packus_epi16(fourAvx2(sums, columns, weights, x),
                                                   fourAvx2(sums, columns, weights, x + 4));
        // 0xd8 takes the 64-bit quarters in the order 0, 2, 1, 3.
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                            _mm256_permute4x64_epi64(packed, 0xd8));
    }
    horizontalRange(sums, columns, x, width, out);
}
#endif

}  // namespace

void FrameShrink::rows(const std::uint32_t* src, std::ptrdiff_t srcStride, std::uint32_t* dst,
                       std::ptrdiff_t dstStride, int y0, int y1) {
    rows(best(), src, srcStride, dst, dstStride, y0, y1);
}

void FrameShrink::rows(Loop loop, const std::uint32_t* src, std::ptrdiff_t srcStride,
                       std::uint32_t* dst, std::ptrdiff_t dstStride, int y0, int y1) {
    // `dst` is the whole output, so rows outside it can be cut off here before the pointer moves
    // to row y0.
    y0 = std::max(y0, 0);
    y1 = std::min(y1, m_height);
    if (y0 < y1) shrink(loop, src, srcStride, dst + y0 * dstStride, dstStride, y0, y1);
}

void FrameShrink::band(const std::uint32_t* src, std::ptrdiff_t srcStride, std::uint32_t* band,
                       std::ptrdiff_t bandStride, int y0, int y1) {
    // Asserted, not clamped: `band` points at row y0, and moving y0 would put the rows in the
    // wrong place.
    ENG_ASSERT(0 <= y0 && y0 <= y1 && y1 <= m_height, "a band within the output");
    shrink(best(), src, srcStride, band, bandStride, y0, y1);
}

void FrameShrink::shrink([[maybe_unused]] Loop loop, const std::uint32_t* src,
                         std::ptrdiff_t srcStride, std::uint32_t* band, std::ptrdiff_t bandStride,
                         int y0, int y1) {
    // The portable pair stays in use for a form that the build has no loops for.
    auto vertical = verticalPortable;
    auto horizontal = horizontalPortable;
#if defined(__SSE2__)
    if (loop == Loop::Sse2) vertical = verticalSse2, horizontal = horizontalSse2;
#endif
#if MAKEOVER_VECTOR_AVX2
    if (loop == Loop::Avx2) vertical = verticalAvx2, horizontal = horizontalAvx2;
#endif
    std::uint64_t* sums = m_sums.data();
    for (int y = y0; y < y1; ++y, band += bandStride) {
        const Tap& r = m_rows[static_cast<std::size_t>(y)];
        const std::uint32_t* top = src + r.at * srcStride;
        // The row below the last one is the last one again. It is read even at weight 0, so it
        // must lie within the source.
        const std::uint32_t* bottom = src + std::min(r.at + 1, m_srcHeight - 1) * srcStride;
        vertical(top, bottom, m_srcWidth, r.weight, sums);
        // The padding past the last pixel repeats it (the vector loops read a few sums on).
        std::fill(sums + m_srcWidth, sums + m_srcWidth + 4, sums[m_srcWidth - 1]);
        horizontal(sums, m_columns.data(), m_weights.data(), m_width, band);
    }
}

}  // namespace eng
