// Rows between PNG's straight bytes and premultiplied words, and words to a host's R G B A
// bytes: every vector form against the portable one and the per-pixel formulas, over every
// channel value under every alpha, with opaque runs broken at every position (the opaque
// shortcut) and row lengths that leave tails.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/render/Pixel.hpp"
#include "engine/render/PixelRows.hpp"

namespace {

namespace px = eng::px;
namespace rows = eng::rows;

using Premultiply = void (*)(const std::uint8_t*, std::uint32_t*, std::size_t);
using Unpremultiply = void (*)(const std::uint32_t*, std::uint8_t*, std::size_t);
using Swap = void (*)(const std::uint32_t*, std::uint8_t*, std::size_t);

// Every (value, alpha) pair in each colour channel, as straight R G B A.
std::vector<std::uint8_t> everyPair() {
    std::vector<std::uint8_t> rgba;
    for (int a = 0; a < 256; ++a) {
        for (int c = 0; c < 256; ++c) {
            rgba.insert(rgba.end(),
                        {static_cast<std::uint8_t>(c), static_cast<std::uint8_t>(255 - c),
                         static_cast<std::uint8_t>(c ^ a), static_cast<std::uint8_t>(a)});
        }
    }
    return rgba;
}

// Every premultiplied value under every alpha, each followed by a run of opaque pixels of
// 0–9, so that groups of four or eight start opaque, end opaque or are mixed.
std::vector<std::uint32_t> premultipliedWithOpaqueRuns() {
    std::vector<std::uint32_t> words;
    int run = 0;
    for (std::uint32_t a = 0; a < 256; ++a) {
        for (std::uint32_t c = 0; c <= a; ++c) {
            words.push_back(px::pack(a, c, a - c, c / 2));
            for (int i = 0; i < run; ++i) {
                words.push_back(px::pack(255, (c * 7u) & 255u, c, 255u - c));
            }
            run = (run + 1) % 10;
        }
    }
    return words;
}

void expectPremultiplyAsFormula(Premultiply premultiply) {
    const std::vector<std::uint8_t> rgba = everyPair();
    const std::size_t count = rgba.size() / 4;
    // Starting off the alpha blocks' edges too, so that groups of pixels mix alphas.
    struct Span {
        std::size_t from, length;
    };
    for (const Span span : {Span{0, count}, Span{1, count - 1}, Span{2, count - 5}, Span{3, 5}}) {
        SCOPED_TRACE(testing::Message() << "from " << span.from << ", " << span.length);
        const std::uint8_t* in = rgba.data() + 4 * span.from;
        std::vector<std::uint32_t> out(span.length + 1, 0xdeadbeefu);
        premultiply(in, out.data(), span.length);
        for (std::size_t i = 0; i < span.length; ++i) {
            const std::uint8_t* s = in + 4 * i;
            ASSERT_EQ(out[i], px::premultiply(s[0], s[1], s[2], s[3])) << "pixel " << i;
        }
        EXPECT_EQ(out[span.length], 0xdeadbeefu) << "written past the row";
    }
}

void expectUnpremultiplyAsPortable(Unpremultiply unpremultiply) {
    const std::vector<std::uint32_t> words = premultipliedWithOpaqueRuns();
    for (const std::size_t length : {words.size(), words.size() - 1, words.size() - 6}) {
        SCOPED_TRACE(length);
        std::vector<std::uint8_t> expected(4 * length), got(4 * length + 4, 0x5a);
        rows::portable::unpremultiply(words.data(), expected.data(), length);
        unpremultiply(words.data(), got.data(), length);
        for (std::size_t i = 0; i < 4 * length; ++i) {
            ASSERT_EQ(got[i], expected[i])
                << "byte " << i << " of word 0x" << std::hex << words[i / 4];
        }
        EXPECT_EQ(got[4 * length], 0x5a) << "written past the row";
    }
}

// Each word as the bytes R G B A, alpha premultiplied as it was, over lengths that leave tails.
void expectSwapAsBytes(Swap swap) {
    const std::vector<std::uint32_t> words = premultipliedWithOpaqueRuns();
    for (const std::size_t length : {words.size(), words.size() - 1, std::size_t{19}}) {
        SCOPED_TRACE(length);
        // One byte in, as a host's buffer may start.
        std::vector<std::uint8_t> out(4 * length + 5, 0x5a);
        swap(words.data(), out.data() + 1, length);
        for (std::size_t i = 0; i < length; ++i) {
            const std::uint32_t p = words[i];
            const std::uint8_t* d = out.data() + 1 + 4 * i;
            ASSERT_EQ(d[0], px::red(p)) << "word 0x" << std::hex << p;
            ASSERT_EQ(d[1], px::green(p)) << "word 0x" << std::hex << p;
            ASSERT_EQ(d[2], px::blue(p)) << "word 0x" << std::hex << p;
            ASSERT_EQ(d[3], px::alpha(p)) << "word 0x" << std::hex << p;
        }
        EXPECT_EQ(out[0], 0x5a) << "written before the row";
        EXPECT_EQ(out[4 * length + 1], 0x5a) << "written past the row";
    }
}

TEST(PixelRows, PortableRowsFollowThePixelFormulas) {
    expectPremultiplyAsFormula(rows::portable::premultiply);
    expectSwapAsBytes(rows::portable::swapRedBlue);
    // Back from premultiplied: opaque words as they are, others through the rounded division.
    const std::vector<std::uint32_t> words = premultipliedWithOpaqueRuns();
    std::vector<std::uint8_t> rgba(4 * words.size());
    rows::portable::unpremultiply(words.data(), rgba.data(), words.size());
    for (std::size_t i = 0; i < words.size(); ++i) {
        const std::uint32_t p = words[i], a = px::alpha(p);
        const std::uint8_t* d = rgba.data() + 4 * i;
        ASSERT_EQ(d[3], a);
        ASSERT_EQ(d[0], px::unpremultiplyChannel(px::red(p), a)) << i;
        ASSERT_EQ(d[1], px::unpremultiplyChannel(px::green(p), a)) << i;
        ASSERT_EQ(d[2], px::unpremultiplyChannel(px::blue(p), a)) << i;
    }
}

#if defined(__SSE2__)
TEST(PixelRows, Sse2RowsMatchThePortableOnes) {
    expectPremultiplyAsFormula(rows::sse2::premultiply);
    expectUnpremultiplyAsPortable(rows::sse2::unpremultiply);
    expectSwapAsBytes(rows::sse2::swapRedBlue);
}
#endif

#if defined(__ARM_NEON)
TEST(PixelRows, NeonRowsMatchThePortableOnes) {
    expectPremultiplyAsFormula(rows::neon::premultiply);
    expectUnpremultiplyAsPortable(rows::neon::unpremultiply);
    expectSwapAsBytes(rows::neon::swapRedBlue);
}
#endif

}  // namespace
