// Shrinking the frame for a window smaller than the game: the vector loops give the portable
// loop's bytes, one colour stays that colour, and redoing only the rows a changed band reaches
// gives what shrinking the whole frame gives.
#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <vector>

#include "engine/render/FrameShrink.hpp"

namespace {

std::vector<std::uint32_t> noise(int width, int height, unsigned seed) {
    std::mt19937 rng(seed);
    std::vector<std::uint32_t> pixels(static_cast<std::size_t>(width) *
                                      static_cast<std::size_t>(height));
    for (std::uint32_t& p : pixels) p = static_cast<std::uint32_t>(rng());
    return pixels;
}

struct Sizes {
    int srcW, srcH, w, h;
};
// The window's own case (a 768 x 1024 game at 0.919), odd sizes, a column, no shrink at all.
// A shrink by more than half, where the taps skip source pixels.
const Sizes kSizes[] = {
    {768, 1024, 705, 941}, {37, 23, 29, 17}, {5, 40, 1, 13}, {16, 16, 16, 16}, {101, 9, 40, 4}};

TEST(FrameShrink, TheVectorLoopsGiveThePortableBytes) {
    using Loop = eng::FrameShrink::Loop;
    for (const Sizes& s : kSizes) {
        SCOPED_TRACE(testing::Message() << s.srcW << "x" << s.srcH << " to " << s.w << "x" << s.h);
        const std::vector<std::uint32_t> src = noise(s.srcW, s.srcH, 7);
        eng::FrameShrink shrink(s.srcW, s.srcH, s.w, s.h);
        const auto shrunk = [&](Loop loop) {
            std::vector<std::uint32_t> out(static_cast<std::size_t>(s.w * s.h));
            shrink.rows(loop, src.data(), s.srcW, out.data(), s.w, 0, s.h);
            return out;
        };
        const std::vector<std::uint32_t> plain = shrunk(Loop::Plain);
        for (const Loop loop : {Loop::Sse2, Loop::Avx2}) {
            if (eng::FrameShrink::has(loop)) {
                EXPECT_EQ(shrunk(loop), plain);
            }
        }
    }
}

TEST(FrameShrink, OneColourStaysThatColour) {
    const std::vector<std::uint32_t> src(37 * 23, 0xff336699u);
    eng::FrameShrink shrink(37, 23, 29, 17);
    std::vector<std::uint32_t> out(29 * 17);
    shrink.rows(src.data(), 37, out.data(), 29, 0, 17);
    for (const std::uint32_t p : out) ASSERT_EQ(p, 0xff336699u);
}

TEST(FrameShrink, RedoingTheRowsABandReachesGivesTheWholeShrink) {
    constexpr int kW = 768, kH = 1024, kOutW = 705, kOutH = 941;
    std::vector<std::uint32_t> src = noise(kW, kH, 1);
    eng::FrameShrink shrink(kW, kH, kOutW, kOutH);
    std::vector<std::uint32_t> shown(static_cast<std::size_t>(kOutW * kOutH));
    shrink.rows(src.data(), kW, shown.data(), kOutW, 0, kOutH);
    // Bands at the top, in the middle, one row, and at the bottom edge.
    const std::pair<int, int> bands[] = {{0, 40}, {500, 501}, {300, 700}, {1000, 1024}};
    unsigned seed = 2;
    for (const auto& [y0, y1] : bands) {
        SCOPED_TRACE(testing::Message() << "rows " << y0 << " to " << y1);
        const std::vector<std::uint32_t> band = noise(kW, y1 - y0, seed++);
        std::copy(band.begin(), band.end(), src.begin() + static_cast<std::ptrdiff_t>(y0) * kW);
        const auto [from, to] = shrink.reach(y0, y1);
        ASSERT_LT(from, to);
        shrink.rows(src.data(), kW, shown.data(), kOutW, from, to);
        std::vector<std::uint32_t> whole(shown.size());
        shrink.rows(src.data(), kW, whole.data(), kOutW, 0, kOutH);
        EXPECT_EQ(shown, whole);
    }
    EXPECT_EQ(shrink.reach(5, 5), (std::pair<int, int>{0, 0}));
}

}  // namespace
