/*
 * Scales a frame of 32-bit pixels down by bilinear filtering, mixing each 8-bit channel in 7-bit
 * fixed point. The constructor works out which source position and weight each output column and
 * row reads; reach turns a range of source rows into the output rows that depend on it, and rows
 * or rowsPortable fills such a range. An output row takes two passes: two source rows are mixed
 * into m_sums, then neighbouring sums into pixels. m_sums is scratch space overwritten for every
 * output row, so one object cannot fill rows on two threads at once.
 */
#include "engine/runtime/FrameShrink.hpp"

#include <algorithm>
#include <cmath>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace eng {
namespace {

constexpr int kOne = 128;  // weights are in 1/128

// (a·(1 − w) + b·w) rounded, of two channel values 0–255.
std::uint64_t lerp(std::uint64_t a, std::uint64_t b, int weight) {
    // Adding 64 before the shift rounds halves up: a = 10, b = 20, weight = 32 gives 960 + 640 +
    // 64 = 1664, and 1664 >> 7 = 13.
    return (a * static_cast<std::uint64_t>(kOne - weight) + b * static_cast<std::uint64_t>(weight) +
            kOne / 2) >>
           7;
}

// A vertical mix of two pixels, a channel in each 16-bit lane.
std::uint64_t sumOf(std::uint32_t top, std::uint32_t bottom, int weight) {
    std::uint64_t sum = 0;
    for (int c = 0; c < 4; ++c) {
        // A mix of two bytes is at most 255, so the lanes can be OR-ed together without spilling
        // into each other.
        sum |= lerp((top >> (8 * c)) & 0xffu, (bottom >> (8 * c)) & 0xffu, weight) << (16 * c);
    }
    return sum;
}

// The horizontal mix of two vertical ones: an output pixel.
std::uint32_t mixOf(std::uint64_t left, std::uint64_t right, int weight) {
    // The vertical mix is already rounded to whole values, so this rounds a second time. The
    // vector loop rounds at the same two points, which keeps its pixels identical.
    std::uint32_t word = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint64_t v =
            lerp((left >> (16 * c)) & 0xffffu, (right >> (16 * c)) & 0xffffu, weight);
        word |= static_cast<std::uint32_t>(v) << (8 * c);
    }
    return word;
}

}  // namespace

// The output size is clamped between 1 and the source size, so a request for 0 becomes 1 and
// nothing is enlarged. The source sizes must be initialised first, as the clamps and taps read
// them.
FrameShrink::FrameShrink(int srcWidth, int srcHeight, int width, int height)
    : m_srcWidth(std::max(1, srcWidth)),
      m_srcHeight(std::max(1, srcHeight)),
      m_width(std::clamp(width, 1, m_srcWidth)),
      m_height(std::clamp(height, 1, m_srcHeight)),
      m_columns(taps(m_srcWidth, m_width)),
      m_rows(taps(m_srcHeight, m_height)),
      m_sums(static_cast<std::size_t>(m_srcWidth) + 1) {
    // For columns x and x + 1 (x even): the left weights of both, then the right weights of
    // both, four lanes each, in the order the vector loop reads them.
    m_pairWeights.resize(static_cast<std::size_t>(m_width + 1) / 2 * 16);
    // An odd last column has no partner and gets no weights here; the scalar tail in rows takes it
    // from m_columns. A pair fills 16 words, so x = 2 starts at word 16.
    for (int x = 0; x + 1 < m_width; x += 2) {
        std::uint16_t* w = m_pairWeights.data() + static_cast<std::size_t>(x) * 8;
        const int w0 = m_columns[static_cast<std::size_t>(x)].weight;
        const int w1 = m_columns[static_cast<std::size_t>(x) + 1].weight;
        for (int lane = 0; lane < 4; ++lane) {
            w[lane] = static_cast<std::uint16_t>(kOne - w0);
            w[4 + lane] = static_cast<std::uint16_t>(kOne - w1);
            w[8 + lane] = static_cast<std::uint16_t>(w0);
            w[12 + lane] = static_cast<std::uint16_t>(w1);
        }
    }
}

// For from = 5 and to = 2 the step is 2.5 and u is 0.75, then 3.25, giving the taps {0, 96} and
// {3, 32}.
std::vector<FrameShrink::Tap> FrameShrink::taps(int from, int to) {
    std::vector<Tap> out(static_cast<std::size_t>(to));
    const double step = static_cast<double>(from) / to;
    for (int i = 0; i < to; ++i) {
        // The output pixel's centre in source pixels, less half a pixel: the left neighbour.
        const double u = (i + 0.5) * step - 0.5;
        int at = static_cast<int>(std::floor(u));
        int weight = static_cast<int>(std::lround((u - at) * kOne));
        // A fraction just below 1 rounds to 128, as for u = 2.998. The next pixel at weight 0
        // means the same and keeps stored weights within 0–127.
        if (weight == kOne) {
            ++at;
            weight = 0;
        }
        if (at < 0) at = 0, weight = 0;
        // The last source pixel has no right neighbour, so it is taken whole. The row loops still
        // read at + 1, which must therefore stay readable.
        if (at >= from - 1) at = from - 1, weight = 0;
        out[static_cast<std::size_t>(i)] = {at, weight};
    }
    return out;
}

// Both ranges are half-open. With 4 source rows shrunk to 2, the taps sit at 0 and 2, so reach(1,
// 2) gives {0, 1} and reach(1, 3) gives {0, 2}.
std::pair<int, int> FrameShrink::reach(int y0, int y1) const {
    y0 = std::max(y0, 0);
    y1 = std::min(y1, m_srcHeight);
    if (y1 <= y0) return {0, 0};
    // Output row i reads source rows at and at + 1; taps only move forwards.
    int first = m_height, last = 0;
    for (int i = 0; i < m_height; ++i) {
        const Tap& t = m_rows[static_cast<std::size_t>(i)];
        // Row at + 1 counts even when its weight is 0, which at worst refills an unchanged output
        // row.
        if (t.at + 1 >= y0 && t.at < y1) {
            first = std::min(first, i);
            last = i + 1;
        }
    }
    return first < last ? std::pair{first, last} : std::pair{0, 0};
}

// Strides count pixels, not bytes, and src and dst point at row 0 of their frames, whatever y0 is.
void FrameShrink::rowsPortable(const std::uint32_t* src, std::ptrdiff_t srcStride,
                               std::uint32_t* dst, std::ptrdiff_t dstStride, int y0, int y1) {
    for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y) {
        const Tap& r = m_rows[static_cast<std::size_t>(y)];
        const std::uint32_t* top = src + r.at * srcStride;
        const std::uint32_t* bottom = src + std::min(r.at + 1, m_srcHeight - 1) * srcStride;
        for (int j = 0; j < m_srcWidth; ++j) {
            m_sums[static_cast<std::size_t>(j)] = sumOf(top[j], bottom[j], r.weight);
        }
        // A tap on the last column reads one sum past it; the copy gives that read a defined
        // value, which weight 0 then cancels.
        m_sums[static_cast<std::size_t>(m_srcWidth)] =
            m_sums[static_cast<std::size_t>(m_srcWidth - 1)];
        std::uint32_t* out = dst + y * dstStride;
        for (int x = 0; x < m_width; ++x) {
            const Tap& c = m_columns[static_cast<std::size_t>(x)];
            const auto at = static_cast<std::size_t>(c.at);
            out[x] = mixOf(m_sums[at], m_sums[at + 1], c.weight);
        }
    }
}

#if defined(__SSE2__)
void FrameShrink::rows(const std::uint32_t* src, std::ptrdiff_t srcStride, std::uint32_t* dst,
                       std::ptrdiff_t dstStride, int y0, int y1) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i half = _mm_set1_epi16(kOne / 2);
    for (int y = std::max(y0, 0); y < std::min(y1, m_height); ++y) {
        const Tap& r = m_rows[static_cast<std::size_t>(y)];
        const std::uint32_t* top = src + r.at * srcStride;
        const std::uint32_t* bottom = src + std::min(r.at + 1, m_srcHeight - 1) * srcStride;
        // Vertical: four source pixels a step, a channel in each 16-bit lane (255 × 128 at most
        // before the shift).
        const __m128i wTop = _mm_set1_epi16(static_cast<short>(kOne - r.weight));
        const __m128i wBottom = _mm_set1_epi16(static_cast<short>(r.weight));
        const auto mix = [&](__m128i t, __m128i b) {
            const __m128i sum =
                _mm_add_epi16(_mm_mullo_epi16(t, wTop), _mm_mullo_epi16(b, wBottom));
            // With the rounding term a lane reaches at most 32640 + 64 = 32704, so 16 bits hold
            // it.
            return _mm_srli_epi16(_mm_add_epi16(sum, half), 7);
        };
        std::uint64_t* sums = m_sums.data();
        int j = 0;
        for (; j + 4 <= m_srcWidth; j += 4) {
            const __m128i t = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + j));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + j));
            // Interleaving with zero widens the low two pixels to 16-bit lanes, the layout sumOf
            // builds; the high two follow at j + 2.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j),
                             mix(_mm_unpacklo_epi8(t, zero), _mm_unpacklo_epi8(b, zero)));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(sums + j + 2),
                             mix(_mm_unpackhi_epi8(t, zero), _mm_unpackhi_epi8(b, zero)));
        }
        for (; j < m_srcWidth; ++j) sums[j] = sumOf(top[j], bottom[j], r.weight);
        sums[m_srcWidth] = sums[m_srcWidth - 1];

        // Horizontal: two output pixels a step, their left sums in one register and their right
        // ones in another, against weights laid out per pair of columns.
        std::uint32_t* out = dst + y * dstStride;
        const auto* weights = reinterpret_cast<const __m128i*>(m_pairWeights.data());
        const auto two = [&](int x) {
            const Tap& c0 = m_columns[static_cast<std::size_t>(x)];
            const Tap& c1 = m_columns[static_cast<std::size_t>(x) + 1];
            // One load fetches the sums at and at + 1 together; the unpacks below regroup them by
            // side.
            const __m128i p0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + c0.at));
            const __m128i p1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sums + c1.at));
            const __m128i left = _mm_unpacklo_epi64(p0, p1);
            const __m128i right = _mm_unpackhi_epi64(p0, p1);
            const __m128i sum =
                _mm_add_epi16(_mm_mullo_epi16(left, _mm_loadu_si128(weights + x)),
                              _mm_mullo_epi16(right, _mm_loadu_si128(weights + x + 1)));
            return _mm_srli_epi16(_mm_add_epi16(sum, half), 7);
        };
        int x = 0;
        for (; x + 4 <= m_width; x += 4) {
            // Lanes are at most 255 here, so the saturating pack only narrows them.
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                             _mm_packus_epi16(two(x), two(x + 2)));
        }
        for (; x < m_width; ++x) {
            const Tap& c = m_columns[static_cast<std::size_t>(x)];
            out[x] = mixOf(sums[c.at], sums[c.at + 1], c.weight);
        }
    }
}
#else
void FrameShrink::rows(const std::uint32_t* src, std::ptrdiff_t srcStride, std::uint32_t* dst,
                       std::ptrdiff_t dstStride, int y0, int y1) {
    rowsPortable(src, srcStride, dst, dstStride, y0, y1);
}
#endif

}  // namespace eng
