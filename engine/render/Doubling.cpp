#include "engine/render/Doubling.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

#include "engine/render/VectorChoice.hpp"

namespace eng::doubling {
namespace {

// A row of column sums, one word of four 16-bit lanes (b, g, r, a) per texel: three times the
// nearer row's channel plus the farther row's, 0–1020. Entry i is texel `first` + i.
struct Columns {
    std::uint64_t* sums;
    int first;
    [[nodiscard]] std::uint64_t at(int texel) const { return sums[texel - first]; }
};

// The two rows a row of half-texels t samples: the texel row it lies in (weight 3/4) and the
// one on the side of its half (1/4), both padded into the image.
void rowsOf(const Source& src, int t, const std::uint32_t*& nearer, const std::uint32_t*& farther) {
    const int m = t >> 1;  // floor, also below zero
    const int other = (t & 1) ? m + 1 : m - 1;
    const auto row = [&](int y) {
        return src.pixels +
               static_cast<std::ptrdiff_t>(std::clamp(y, 0, src.height - 1)) * src.stride;
    };
    nearer = row(m);
    farther = row(other);
}

std::uint64_t columnSum(std::uint32_t nearer, std::uint32_t farther) {
    std::uint64_t sum = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint64_t n = (nearer >> (8 * c)) & 0xffu;
        const std::uint64_t f = (farther >> (8 * c)) & 0xffu;
        sum |= (3 * n + f) << (16 * c);
    }
    return sum;
}

// (near·3 + far) / 16 per lane of two column sums: one output pixel.
std::uint32_t mix(std::uint64_t nearer, std::uint64_t farther) {
    std::uint32_t word = 0;
    for (int c = 0; c < 4; ++c) {
        const std::uint64_t n = (nearer >> (16 * c)) & 0xffffu;
        const std::uint64_t f = (farther >> (16 * c)) & 0xffffu;
        word |= static_cast<std::uint32_t>((3 * n + f) >> 4) << (8 * c);
    }
    return word;
}

// Half-texel s = 2m lies in texel m's left half (its other texel m − 1); s = 2m + 1 in its
// right half (m + 1).
std::uint32_t leftHalf(const Columns& v, int m) { return mix(v.at(m), v.at(m - 1)); }
std::uint32_t rightHalf(const Columns& v, int m) { return mix(v.at(m), v.at(m + 1)); }

// Column sums of texels [first, last] (padded into the row), `inside(nearer, farther, j0, j1,
// out)` doing those wholly inside the image.
template <class Inside>
void columns(const std::uint32_t* nearer, const std::uint32_t* farther, int width, int first,
             int last, std::uint64_t* out, Inside inside) {
    const int j0 = std::max(first, 0), j1 = std::min(last, width - 1);
    for (int j = first; j <= last && j < j0; ++j) {
        out[j - first] = columnSum(nearer[0], farther[0]);
    }
    if (j0 <= j1) inside(nearer, farther, j0, j1, out + (j0 - first));
    for (int j = std::max(j1 + 1, first); j <= last; ++j) {
        out[j - first] = columnSum(nearer[width - 1], farther[width - 1]);
    }
}

// One output row from its column sums. `pairs(v, m, count, out)` writes the two halves of
// texels m, m + 1, ... for as many of the `count` as it takes, and returns how many it did.
template <class Pairs>
void emitRow(const Columns& v, int sx, int width, std::uint32_t* out, Pairs pairs) {
    int x = 0, s = sx;
    if (s & 1) {
        out[x++] = rightHalf(v, s >> 1);
        ++s;
    }
    const int m0 = s >> 1;
    const int whole = (width - x) / 2;
    for (int i = pairs(v, m0, whole, out + x); i < whole; ++i) {
        out[x + 2 * i] = leftHalf(v, m0 + i);
        out[x + 2 * i + 1] = rightHalf(v, m0 + i);
    }
    x += 2 * whole;
    if (x < width) out[x] = leftHalf(v, m0 + whole);
}

template <class Inside, class Pairs>
void sampleWith(const Source& src, int sx, int sy, const Target& out,
                std::vector<std::uint64_t>& scratch, Inside inside, Pairs pairs) {
    if (!src.pixels || src.width <= 0 || src.height <= 0 || out.width <= 0) return;
    // Texels the row's half-texels lie in, and one more each side for their other texel.
    const int first = (sx >> 1) - 1;
    const int last = ((sx + out.width - 1) >> 1) + 1;
    scratch.resize(static_cast<std::size_t>(last - first) + 1);
    const Columns v{scratch.data(), first};
    for (int y = 0; y < out.height; ++y) {
        const std::uint32_t* nearer = nullptr;
        const std::uint32_t* farther = nullptr;
        rowsOf(src, sy + y, nearer, farther);
        columns(nearer, farther, src.width, first, last, scratch.data(), inside);
        emitRow(v, sx, out.width, out.pixels + static_cast<std::ptrdiff_t>(y) * out.stride, pairs);
    }
}

void columnsOneByOne(const std::uint32_t* nearer, const std::uint32_t* farther, int j0, int j1,
                     std::uint64_t* out) {
    for (int j = j0; j <= j1; ++j) out[j - j0] = columnSum(nearer[j], farther[j]);
}

int noPairs(const Columns& /*v*/, int /*m*/, int /*count*/, std::uint32_t* /*out*/) { return 0; }

}  // namespace

namespace portable {
void sample(const Source& src, int sx, int sy, const Target& out,
            std::vector<std::uint64_t>& scratch) {
    sampleWith(src, sx, sy, out, scratch, columnsOneByOne, noPairs);
}
}  // namespace portable

#if defined(__SSE2__)
namespace sse2 {
namespace {

// Four texels at a time: each byte widened to 16 bits, then 3·near + far.
void columnsInside(const std::uint32_t* nearer, const std::uint32_t* farther, int j0, int j1,
                   std::uint64_t* out) {
    const __m128i zero = _mm_setzero_si128();
    int j = j0;
    for (; j + 3 <= j1; j += 4) {
        const __m128i n = _mm_loadu_si128(reinterpret_cast<const __m128i*>(nearer + j));
        const __m128i f = _mm_loadu_si128(reinterpret_cast<const __m128i*>(farther + j));
        const __m128i nLow = _mm_unpacklo_epi8(n, zero), nHigh = _mm_unpackhi_epi8(n, zero);
        const __m128i fLow = _mm_unpacklo_epi8(f, zero), fHigh = _mm_unpackhi_epi8(f, zero);
        const __m128i low = _mm_add_epi16(_mm_add_epi16(nLow, _mm_slli_epi16(nLow, 1)), fLow);
        const __m128i high = _mm_add_epi16(_mm_add_epi16(nHigh, _mm_slli_epi16(nHigh, 1)), fHigh);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (j - j0)), low);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + (j - j0) + 2), high);
    }
    columnsOneByOne(nearer, farther, j, j1, out + (j - j0));
}

// Two texels' halves (four output pixels) at a time.
int pairsInside(const Columns& v, int m, int count, std::uint32_t* out) {
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const std::uint64_t* at = v.sums + (m + i - v.first);
        const __m128i before = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at - 1));
        const __m128i here = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
        const __m128i after = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at + 1));
        const __m128i here3 = _mm_add_epi16(here, _mm_slli_epi16(here, 1));
        const __m128i left = _mm_srli_epi16(_mm_add_epi16(here3, before), 4);
        const __m128i right = _mm_srli_epi16(_mm_add_epi16(here3, after), 4);
        const __m128i first = _mm_unpacklo_epi64(left, right);
        const __m128i second = _mm_unpackhi_epi64(left, right);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 2 * static_cast<std::ptrdiff_t>(i)),
                         _mm_packus_epi16(first, second));
    }
    return i;
}

}  // namespace

void sample(const Source& src, int sx, int sy, const Target& out,
            std::vector<std::uint64_t>& scratch) {
    sampleWith(src, sx, sy, out, scratch, columnsInside, pairsInside);
}
}  // namespace sse2
#endif

#if defined(__ARM_NEON)
namespace neon {
namespace {

void columnsInside(const std::uint32_t* nearer, const std::uint32_t* farther, int j0, int j1,
                   std::uint64_t* out) {
    int j = j0;
    for (; j + 3 <= j1; j += 4) {
        const uint8x16_t n = vreinterpretq_u8_u32(vld1q_u32(nearer + j));
        const uint8x16_t f = vreinterpretq_u8_u32(vld1q_u32(farther + j));
        const uint16x8_t low = vmlal_u8(vmovl_u8(vget_low_u8(f)), vget_low_u8(n), vdup_n_u8(3));
        const uint16x8_t high = vmlal_u8(vmovl_u8(vget_high_u8(f)), vget_high_u8(n), vdup_n_u8(3));
        vst1q_u16(reinterpret_cast<std::uint16_t*>(out + (j - j0)), low);
        vst1q_u16(reinterpret_cast<std::uint16_t*>(out + (j - j0) + 2), high);
    }
    columnsOneByOne(nearer, farther, j, j1, out + (j - j0));
}

int pairsInside(const Columns& v, int m, int count, std::uint32_t* out) {
    int i = 0;
    for (; i + 2 <= count; i += 2) {
        const auto* at = reinterpret_cast<const std::uint16_t*>(v.sums + (m + i - v.first));
        const uint16x8_t before = vld1q_u16(at - 4);
        const uint16x8_t here = vld1q_u16(at);
        const uint16x8_t after = vld1q_u16(at + 4);
        const uint16x8_t here3 = vmulq_n_u16(here, 3);
        const uint16x8_t left = vshrq_n_u16(vaddq_u16(here3, before), 4);
        const uint16x8_t right = vshrq_n_u16(vaddq_u16(here3, after), 4);
        const uint16x8_t first = vcombine_u16(vget_low_u16(left), vget_low_u16(right));
        const uint16x8_t second = vcombine_u16(vget_high_u16(left), vget_high_u16(right));
        vst1q_u8(reinterpret_cast<std::uint8_t*>(out + 2 * static_cast<std::ptrdiff_t>(i)),
                 vcombine_u8(vmovn_u16(first), vmovn_u16(second)));
    }
    return i;
}

}  // namespace

void sample(const Source& src, int sx, int sy, const Target& out,
            std::vector<std::uint64_t>& scratch) {
    sampleWith(src, sx, sy, out, scratch, columnsInside, pairsInside);
}
}  // namespace neon
#endif

void sample(const Source& src, int sx, int sy, const Target& out,
            std::vector<std::uint64_t>& scratch) {
    MAKEOVER_VECTOR_BEST::sample(src, sx, sy, out, scratch);
}

}  // namespace eng::doubling
