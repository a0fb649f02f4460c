// Drawing at twice the size: every implementation of the doubling sampler against pixman's
// own bilinear filter with padded edges, bit for bit, on odd sizes, either phase of the
// half-texel grid and boxes reaching past every edge.
#include <gtest/gtest.h>
#include <pixman.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "engine/render/Doubling.hpp"
#include "engine/render/Pixel.hpp"

namespace {

namespace doubling = eng::doubling;

std::vector<std::uint32_t> randomPremultiplied(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    for (std::uint32_t& p : pixels) {
        // Opaque, clear and in-between alike, with colours right up to their alpha.
        const int kind = static_cast<int>(rng() % 4);
        const int a = kind == 0 ? 255 : kind == 1 ? 0 : static_cast<int>(rng() % 256);
        const auto channel = [&] {
            return a == 0 ? 0 : static_cast<int>(rng() % static_cast<unsigned>(a + 1));
        };
        const int r = channel(), g = channel(), b = channel();
        p = eng::px::pack(static_cast<std::uint32_t>(a), static_cast<std::uint32_t>(r),
                          static_cast<std::uint32_t>(g), static_cast<std::uint32_t>(b));
    }
    return pixels;
}

// pixman's samples over an out box: source point M·(outX + x + ½, outY + y + ½) with M
// halving and moving by shift/2 texels, padded edges, bilinear.
std::vector<std::uint32_t> pixmanDoubled(std::vector<std::uint32_t>& src, int width, int height,
                                         int shiftX, int shiftY, int outX, int outY, int outW,
                                         int outH) {
    std::vector<std::uint32_t> out(static_cast<std::size_t>(outW) * static_cast<std::size_t>(outH),
                                   0xdeadbeefu);
    pixman_image_t* s =
        pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, width, height, src.data(), width * 4);
    pixman_image_t* d =
        pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, outW, outH, out.data(), outW * 4);
    pixman_f_transform_t ft;
    pixman_f_transform_init_scale(&ft, 0.5, 0.5);
    pixman_f_transform_translate(&ft, nullptr, shiftX / 2.0, shiftY / 2.0);
    pixman_transform_t t;
    EXPECT_TRUE(pixman_transform_from_pixman_f_transform(&t, &ft));
    pixman_image_set_transform(s, &t);
    pixman_image_set_repeat(s, PIXMAN_REPEAT_PAD);
    pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    pixman_image_composite32(PIXMAN_OP_SRC, s, nullptr, d, outX, outY, 0, 0, 0, 0, outW, outH);
    pixman_image_unref(s);
    pixman_image_unref(d);
    return out;
}

struct Case {
    int width, height;           // the source
    int shiftX, shiftY;          // its move, in half-texels
    int outX, outY, outW, outH;  // the box of output pixels
};

const Case kCases[] = {
    {1, 1, 0, 0, -3, -3, 8, 8},          // one texel: every sample is that texel
    {2, 3, 0, 0, 0, 0, 4, 6},            // exactly the doubled image
    {13, 9, 0, 0, -5, -4, 36, 27},       // past every edge
    {13, 9, 1, 0, 0, 0, 26, 18},         // odd move across: the other phase
    {13, 9, -3, 5, 1, 2, 25, 15},        // odd moves both ways, odd start
    {37, 21, 7, -1, 3, 1, 1, 40},        // a one-pixel column
    {37, 21, 0, 0, 5, 7, 69, 1},         // a one-pixel row, odd width
    {64, 48, 2, 4, 10, 20, 100, 70},     // wide enough for the vector loops throughout
    {67, 50, -40, -30, 0, 0, 173, 131},  // moved beyond the left and top edges
};

using Sample = void (*)(const doubling::Source&, int, int, const doubling::Target&,
                        std::vector<std::uint64_t>&);

void expectPixmanBits(Sample sample, const char* name) {
    std::vector<std::uint64_t> scratch;
    unsigned seed = 1;
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string(name) + " " + std::to_string(c.width) + "x" +
                     std::to_string(c.height) + " moved " + std::to_string(c.shiftX) + "," +
                     std::to_string(c.shiftY) + " box " + std::to_string(c.outX) + "," +
                     std::to_string(c.outY) + " " + std::to_string(c.outW) + "x" +
                     std::to_string(c.outH));
        std::vector<std::uint32_t> src = randomPremultiplied(c.width, c.height, seed++);
        const std::vector<std::uint32_t> expected = pixmanDoubled(
            src, c.width, c.height, c.shiftX, c.shiftY, c.outX, c.outY, c.outW, c.outH);
        // A wider row than the box, to show nothing is written past its width.
        const int stride = c.outW + 3;
        std::vector<std::uint32_t> got(
            static_cast<std::size_t>(stride) * static_cast<std::size_t>(c.outH), 0x12345678u);
        sample({src.data(), c.width, c.height, c.width}, c.outX + c.shiftX, c.outY + c.shiftY,
               {got.data(), c.outW, c.outH, stride}, scratch);
        int wrong = 0;
        for (int y = 0; y < c.outH; ++y) {
            for (int x = 0; x < stride; ++x) {
                const std::uint32_t g = got[static_cast<std::size_t>(y * stride + x)];
                if (x >= c.outW) {
                    EXPECT_EQ(g, 0x12345678u) << "written past the box at " << x << "," << y;
                    continue;
                }
                const std::uint32_t e = expected[static_cast<std::size_t>(y * c.outW + x)];
                if (g != e && wrong++ < 5) {
                    ADD_FAILURE() << "at " << x << "," << y << std::hex << ": 0x" << g
                                  << " where pixman has 0x" << e;
                }
            }
        }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(Doubling, PortableSamplesArePixmansBilinearOnes) {
    expectPixmanBits(doubling::portable::sample, "portable");
}

#if defined(__SSE2__)
TEST(Doubling, Sse2SamplesArePixmansBilinearOnes) {
    expectPixmanBits(doubling::sse2::sample, "sse2");
}
#endif

#if defined(__ARM_NEON)
TEST(Doubling, NeonSamplesArePixmansBilinearOnes) {
    expectPixmanBits(doubling::neon::sample, "neon");
}
#endif

}  // namespace
