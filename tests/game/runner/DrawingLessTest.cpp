// The compositor's optimisations (hidden quads and clears left out, single-coloured images as
// fills, textures kept resampled, art at twice its size sampled on a path of its own, bands
// over a pool of workers) against its plain path, on every screen's moments (those
// bench_screens measures, support/ScreenMoments.hpp) at a tablet's 1536 x 2048, where the
// screen-fit art is resampled: the same pixels, or within one level per channel where a copy
// resampled once stands in for the resampling of every frame. Each moment says which it got,
// for the first frame and for one drawn from the copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/DemoFeed.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Stage.hpp"
#include "support/GameHarness.hpp"
#include "support/ScreenMoments.hpp"

namespace {

int largestDifference(const eng::Image& a, const eng::Image& b) {
    int worst = 0;
    const std::size_t n = a.byteSize() / 4;
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t x = a.pixels()[i], y = b.pixels()[i];
        for (int shift = 0; shift < 32; shift += 8) {
            worst = std::max(worst, std::abs(static_cast<int>((x >> shift) & 0xffu) -
                                             static_cast<int>((y >> shift) & 0xffu)));
        }
    }
    return worst;
}

// The first frame drawn and the third: a placement is resampled once it has been drawn in three
// frames running, so the first draws every texture afresh (at twice its size on the fast path
// for it) and the third from the copies.
struct Drawn {
    eng::Image first, third;
};

Drawn drawn(eng::Stage& stage, bool optimised, int threads) {
    stage.renderContext().setOptimised(optimised);
    stage.renderer().setThreads(threads);
    Drawn out;
    stage.drawNow();
    out.first = stage.frameImage();
    stage.drawNow();
    stage.drawNow();
    out.third = stage.frameImage();
    stage.renderContext().setOptimised(true);
    stage.renderer().setThreads(0);
    return out;
}

TEST(DrawingLess, EveryScreenLooksAsThePlainPathDrawsIt) {
    std::size_t resampledMost = 0;
    for (const test::ScreenMoment& moment : test::screenMoments()) {
        SCOPED_TRACE(moment.name);
        test::GameOptions options;
        options.size = {1536, 2048};
        std::unique_ptr<app::DemoFeed> feed;
        if (moment.feed) {
            feed =
                app::DemoFeed::start(std::filesystem::path(MAKEOVER_SOURCE_ASSETS) / "demo-feed");
            ASSERT_TRUE(feed);
            options.online = true;
            options.feedUrl = feed->feedUrl();
        }
        test::GameHarness game(options);
        game.launch();
        ASSERT_EQ(test::playTo(game.rt(), moment), "");
        eng::Stage& stage = eng::Stage::instance();
        const eng::Image plain = drawn(stage, false, 1).third;
        const Drawn oneThread = drawn(stage, true, 1);
        const std::size_t resampled = stage.renderContext().resampledBytes();
        resampledMost = std::max(resampledMost, resampled);
        const Drawn fourWorkers = drawn(stage, true, 4);
        ASSERT_EQ(plain.width(), oneThread.third.width());
        ASSERT_EQ(plain.height(), oneThread.third.height());
        const int afresh = largestDifference(plain, oneThread.first);
        const int fromCopies = largestDifference(plain, oneThread.third);
        EXPECT_LE(afresh, 1);
        EXPECT_LE(fromCopies, 1);
        // The bands never change a pixel.
        EXPECT_EQ(largestDifference(oneThread.first, fourWorkers.first), 0);
        EXPECT_EQ(largestDifference(oneThread.third, fourWorkers.third), 0);
        const auto verdict = [](int d) { return d == 0 ? "identical" : "within 1/255"; };
        std::printf("%-16s first frame %s, from copies %s, %.1f MiB resampled\n", moment.name,
                    verdict(afresh), verdict(fromCopies), resampled / 1048576.0);
    }
    // The screen-fit art is resampled once at this size: the comparison covered the copies.
    EXPECT_GT(resampledMost, 0u);
}

}  // namespace
