/*
 * Converts rows of `count` pixels between straight R G B A bytes and premultiplied words, or swaps
 * red and blue without touching the scaling. The vector forms take whole blocks (four pixels for
 * SSE2, eight or sixteen for NEON) and hand the pixels left over to the portable loop. Their
 * unpremultiply also sends any block that is not fully opaque there, so division has one
 * implementation. The functions here keep no state between calls, and a count of zero writes
 * nothing.
 */
#include "engine/render/PixelRows.hpp"

#include <cstring>

#include "engine/render/Pixel.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__ARM_NEON)
#include <arm_neon.h>
#endif

namespace eng::rows {

namespace portable {

void premultiply(const std::uint8_t* rgba, std::uint32_t* out, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, rgba += 4) {
        out[i] = px::premultiply(rgba[0], rgba[1], rgba[2], rgba[3]);
    }
}

void unpremultiply(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count) {
    for (std::size_t i = 0; i < count; ++i, rgba += 4) {
        const std::uint32_t p = words[i];
        const std::uint32_t a = px::alpha(p);
        // At alpha 255 the stored channels already equal the straight ones, so they are copied
        // without the per-channel division.
        if (a == 255u) {
            rgba[0] = static_cast<std::uint8_t>(px::red(p));
            rgba[1] = static_cast<std::uint8_t>(px::green(p));
            rgba[2] = static_cast<std::uint8_t>(px::blue(p));
        } else {
            rgba[0] = static_cast<std::uint8_t>(px::unpremultiplyChannel(px::red(p), a));
            rgba[1] = static_cast<std::uint8_t>(px::unpremultiplyChannel(px::green(p), a));
            rgba[2] = static_cast<std::uint8_t>(px::unpremultiplyChannel(px::blue(p), a));
        }
        rgba[3] = static_cast<std::uint8_t>(a);
    }
}

void swapRedBlue(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count) {
    // A host's buffer need not be aligned for words.
    for (std::size_t i = 0; i < count; ++i, rgba += 4) {
        const std::uint32_t p = words[i];
        // Alpha and green stay put while the outer colour bytes cross: 0x80112233 becomes
        // 0x80332211, which little-endian memory holds as 11 22 33 80, that is R G B A.
        const std::uint32_t word = (p & 0xff00ff00u) | ((p >> 16) & 0xffu) | ((p & 0xffu) << 16);
        std::memcpy(rgba, &word, sizeof word);
    }
}

}  // namespace portable

#if defined(__SSE2__)
namespace sse2 {
namespace {

// Two pixels of R G B A in 16-bit lanes to premultiplied B G R A: each colour lane times its
// pixel's alpha (the alpha lane times 255, which keeps it), rounded as px::mul255.
__m128i premultiplyTwo(__m128i rgba) {
    const __m128i colourLanes = _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1);
    // Multiplying alpha by 255 survives the rounding below unchanged: for 128, t is 32768, and
    // (32768 + 128) >> 8 is 128 again.
    const __m128i alphaLanes = _mm_set_epi16(255, 0, 0, 0, 255, 0, 0, 0);
    const __m128i alpha = _mm_shufflehi_epi16(_mm_shufflelo_epi16(rgba, 0xff), 0xff);
    const __m128i by = _mm_or_si128(_mm_and_si128(alpha, colourLanes), alphaLanes);
    const __m128i t = _mm_add_epi16(_mm_mullo_epi16(rgba, by), _mm_set1_epi16(128));
    // t reaches 255·255 + 128 = 65153, beyond signed 16 bits, so both shifts must be logical.
    // Colour 200 at alpha 128 gives t = 25728, then (25728 + 100) >> 8 = 100.
    const __m128i product = _mm_srli_epi16(_mm_add_epi16(t, _mm_srli_epi16(t, 8)), 8);
    // R G B A → B G R A
    constexpr int kSwap = _MM_SHUFFLE(3, 0, 1, 2);
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(product, kSwap), kSwap);
}

// Red and blue bytes change places in each of four words.
__m128i swapRedBlueFour(__m128i v) {
    const __m128i middle = _mm_set1_epi32(static_cast<int>(0xff00ff00u));
    const __m128i low = _mm_set1_epi32(0xff);
    // The right shift also brings alpha down into bits 8–15, so the mask has to follow it. The
    // swap is its own inverse, which lets both conversion directions use it.
    return _mm_or_si128(_mm_and_si128(v, middle),
                        _mm_or_si128(_mm_and_si128(_mm_srli_epi32(v, 16), low),
                                     _mm_slli_epi32(_mm_and_si128(v, low), 16)));
}

// A bit per pixel of four: its alpha is 255, its alpha is 0.
int opaqueBits(__m128i v) {
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000u));
    // A matching word compares to all ones and movemask collects the top bit of each, so bit i
    // stands for pixel i and 0xf means all four match.
    return _mm_movemask_ps(
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, alphaBytes), alphaBytes)));
}
int clearBits(__m128i v) {
    const __m128i alphaBytes = _mm_set1_epi32(static_cast<int>(0xff000000u));
    return _mm_movemask_ps(
        _mm_castsi128_ps(_mm_cmpeq_epi32(_mm_and_si128(v, alphaBytes), _mm_setzero_si128())));
}

}  // namespace

void premultiply(const std::uint8_t* rgba, std::uint32_t* out, std::size_t count) {
    const __m128i zero = _mm_setzero_si128();
    std::size_t i = 0;
    // Written as a sum because `count - 4` would wrap around for rows shorter than four pixels.
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(rgba + 4 * i));
        __m128i words;
        // Art is mostly opaque or clear, where nothing needs multiplying.
        if (opaqueBits(v) == 0xf) {
            words = swapRedBlueFour(v);
        } else if (clearBits(v) == 0xf) {
            // Clear pixels may still carry colour bytes; premultiplied by alpha 0 they become zero
            // words, just as the multiplication would make them.
            words = zero;
        } else {
            const __m128i low = premultiplyTwo(_mm_unpacklo_epi8(v, zero));
            const __m128i high = premultiplyTwo(_mm_unpackhi_epi8(v, zero));
            // Every lane is at most 255 here, so the saturating pack only narrows, and low before
            // high keeps the pixel order.
            words = _mm_packus_epi16(low, high);
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), words);
    }
    // Zero to three pixels remain: a count of 10 leaves i at 8 and two pixels for this call.
    portable::premultiply(rgba + 4 * i, out + i, count - i);
}

void unpremultiply(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
        // Four opaque pixels need no division: their red and blue bytes change places.
        if (opaqueBits(v) == 0xf) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + 4 * i), swapRedBlueFour(v));
        } else {
            // One pixel that is not opaque sends the whole block here, where the opaque ones among
            // the four are still merely copied.
            portable::unpremultiply(words + i, rgba + 4 * i, 4);
        }
    }
    portable::unpremultiply(words + i, rgba + 4 * i, count - i);
}

void swapRedBlue(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count) {
    std::size_t i = 0;
    for (; i + 4 <= count; i += 4) {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(words + i));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(rgba + 4 * i), swapRedBlueFour(v));
    }
    portable::swapRedBlue(words + i, rgba + 4 * i, count - i);
}

}  // namespace sse2
#endif

#if defined(__ARM_NEON)
namespace neon {
namespace {

uint8x8_t times(uint8x8_t c, uint8x8_t a) {
    // The widening multiply keeps the full product; even 255·255 + 128 plus its own high byte is
    // 65407, which fits unsigned 16 bits, and the narrowing shift yields 255.
    const uint16x8_t t = vaddq_u16(vmull_u8(c, a), vdupq_n_u16(128));
    return vshrn_n_u16(vaddq_u16(t, vshrq_n_u16(t, 8)), 8);
}

}  // namespace

void premultiply(const std::uint8_t* rgba, std::uint32_t* out, std::size_t count) {
    std::size_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const uint8x8x4_t s = vld4_u8(rgba + 4 * i);  // planes R, G, B, A
        uint8x8x4_t d;
        // Crossing planes 0 and 2 while multiplying does the red and blue swap at no extra step;
        // alpha is passed on unmultiplied.
        d.val[0] = times(s.val[2], s.val[3]);
        d.val[1] = times(s.val[1], s.val[3]);
        d.val[2] = times(s.val[0], s.val[3]);
        d.val[3] = s.val[3];
        vst4_u8(reinterpret_cast<std::uint8_t*>(out + i), d);  // B G R A: the words' bytes
    }
    portable::premultiply(rgba + 4 * i, out + i, count - i);
}

void unpremultiply(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count) {
    std::size_t i = 0;
    while (i + 8 <= count) {
        const uint8x8x4_t s = vld4_u8(reinterpret_cast<const std::uint8_t*>(words + i));
        // The smallest of the eight alphas is 255 only when all of them are, so a single lower one
        // takes the block through the portable division.
        if (vminv_u8(s.val[3]) != 255) {
            portable::unpremultiply(words + i, rgba + 4 * i, 8);
            i += 8;
            continue;
        }
        uint8x8x4_t d;
        d.val[0] = s.val[2];
        d.val[1] = s.val[1];
        d.val[2] = s.val[0];
        d.val[3] = s.val[3];
        vst4_u8(rgba + 4 * i, d);
        i += 8;
    }
    portable::unpremultiply(words + i, rgba + 4 * i, count - i);
}

void swapRedBlue(const std::uint32_t* words, std::uint8_t* rgba, std::size_t count) {
    std::size_t i = 0;
    for (; i + 16 <= count; i += 16) {
        uint8x16x4_t planes = vld4q_u8(reinterpret_cast<const std::uint8_t*>(words + i));
        // Blue needs its own copy because the next line overwrites plane 0 with red.
        const uint8x16_t blue = planes.val[0];
        planes.val[0] = planes.val[2];
        planes.val[2] = blue;
        vst4q_u8(rgba + 4 * i, planes);
    }
    // Up to fifteen pixels can remain here, since this loop steps by sixteen.
    portable::swapRedBlue(words + i, rgba + 4 * i, count - i);
}

}  // namespace neon
#endif

}  // namespace eng::rows
