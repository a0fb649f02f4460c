// The compositor's optimisations (hidden quads and clears left out, single-coloured images as
// fills, textures kept resampled, bands over a pool of workers) against its plain path, on
// every screen's moments at a tablet's 1536 x 2048, where the screen-fit art is resampled:
// the same pixels, or within one level per channel where a copy resampled once stands in for
// the resampling of every frame. Each moment says which it got.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/DemoFeed.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Resample.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/Stage.hpp"
#include "support/GameHarness.hpp"

namespace {

struct Step {
    const char* tap;  // nullptr: none; "back": the back key
    double wait;
};

struct Moment {
    const char* name;
    std::vector<Step> steps;
    bool feed = false;  // online, with the demo feed as the banner feed
};

// The moments bench_screens measures.
const Moment kMoments[] = {
    {"title loading", {{nullptr, 2.0}}},
    {"title", {{nullptr, 8.5}}},
    {"poster", {{nullptr, 8.5}}, true},
    {"exit alert", {{nullptr, 8.5}, {"back", 0.5}}},
    {"activity select", {{nullptr, 8.0}, {"playButton", 2.0}}},
    {"loading screen", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons1", 2.2}}},
    {"spa", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons1", 4.0}}},
    {"makeup", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons2", 4.5}}},
    {"dress-up", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons3", 4.5}}},
    {"photo screen",
     {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons3", 4.5}, {"cameraButton", 1.3}}},
};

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

eng::Image drawn(eng::Stage& stage, bool optimised, int threads) {
    eng::Renderer::setOptimised(optimised);
    stage.renderer().setThreads(threads);
    // Three times: a placement is resampled once it has been drawn in three frames running.
    stage.drawNow();
    stage.drawNow();
    stage.drawNow();
    eng::Image frame = stage.frameImage();
    eng::Renderer::setOptimised(true);
    stage.renderer().setThreads(0);
    return frame;
}

TEST(DrawingLess, EveryScreenLooksAsThePlainPathDrawsIt) {
    std::size_t resampledMost = 0;
    for (const Moment& moment : kMoments) {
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
        for (const Step& step : moment.steps) {
            if (step.tap && std::string(step.tap) == "back") {
                game.back();
            } else if (step.tap) {
                game.tap(step.tap);
            }
            game.wait(step.wait);
        }
        if (moment.feed) {
            const eng::Node* poster = game.node("poster");
            ASSERT_TRUE(poster && poster->isVisible());
        }
        eng::Stage& stage = eng::Stage::instance();
        const eng::Image plain = drawn(stage, false, 1);
        const eng::Image oneThread = drawn(stage, true, 1);
        const std::size_t resampled = eng::resample::totalBytes();
        resampledMost = std::max(resampledMost, resampled);
        const eng::Image fourWorkers = drawn(stage, true, 4);
        ASSERT_EQ(plain.width(), oneThread.width());
        ASSERT_EQ(plain.height(), oneThread.height());
        const int difference = largestDifference(plain, oneThread);
        EXPECT_LE(difference, 1);
        // The bands never change a pixel.
        EXPECT_EQ(largestDifference(oneThread, fourWorkers), 0);
        std::printf("%-16s %s, %.1f MiB resampled\n", moment.name,
                    difference == 0 ? "identical" : "within 1/255", resampled / 1048576.0);
    }
    // The screen-fit art is resampled once at this size: the comparison covered the copies.
    EXPECT_GT(resampledMost, 0u);
}

}  // namespace
