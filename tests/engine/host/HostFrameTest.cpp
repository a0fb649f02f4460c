// The frame handed to a host's buffer: bytes R G B A (a phone's window) or B G R A (a desktop
// window) of the composed frame, row by row into a buffer whose stride may be longer than a
// row, at widths that are not a multiple of four. And the one thread the frame table serves.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/host/HostFrame.h"
#include "engine/host/HostFrame.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"

namespace {

TEST(HostFrame, ComposeWritesTheBytesOfEveryPixelAndNothingPastARow) {
    struct Case {
        int width;
        MakeoverPixelFormat format;
    };
    for (const Case c : {Case{37, MAKEOVER_FORMAT_RGBA_8888}, Case{40, MAKEOVER_FORMAT_RGBA_8888},
                         Case{3, MAKEOVER_FORMAT_RGBA_8888}, Case{37, MAKEOVER_FORMAT_BGRA_8888}}) {
        const int width = c.width;
        const bool rgba = c.format == MAKEOVER_FORMAT_RGBA_8888;
        SCOPED_TRACE(testing::Message() << width << (rgba ? " RGBA" : " BGRA"));
        eng::HeadlessConfig config;
        config.visibleSize = {static_cast<float>(width), 6};
        eng::HeadlessRuntime rt(config);
        eng::Scene* scene = eng::Scene::create();
        // The left part one colour, the right part another, so a word out of place shows.
        eng::ColorLayer* left = eng::ColorLayer::create({200, 100, 50, 255});
        left->setContentSize({static_cast<float>(width / 2 + 1), 6});
        scene->addChild(eng::ColorLayer::create({10, 20, 30, 255}));
        scene->addChild(left);
        rt.stage().runWithScene(scene);
        rt.runFrames(1);

        constexpr std::uint32_t kSentinel = 0x5a5a5a5au;
        const int stride = width + 5;
        std::vector<std::uint32_t> pixels(static_cast<std::size_t>(stride) * 6, kSentinel);
        const MakeoverPixelBuffer buffer{pixels.data(), width, 6, stride, c.format};
        ASSERT_EQ(eng::HostFrame::compose(&buffer), MAKEOVER_OK);
        const eng::Image& frame = rt.stage().frameImage();
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < stride; ++x) {
                const std::uint32_t word = pixels[static_cast<std::size_t>(y * stride + x)];
                if (x >= width) {
                    ASSERT_EQ(word, kSentinel) << x << "," << y;
                    continue;
                }
                std::uint8_t bytes[4];
                std::memcpy(bytes, &word, 4);
                const std::uint32_t p = frame.pixel(x, y);
                const std::uint32_t red = (p >> 16) & 0xffu, blue = p & 0xffu;
                ASSERT_EQ(bytes[0], rgba ? red : blue) << x << "," << y;
                ASSERT_EQ(bytes[1], (p >> 8) & 0xffu) << x << "," << y;  // green
                ASSERT_EQ(bytes[2], rgba ? blue : red) << x << "," << y;
                ASSERT_EQ(bytes[3], p >> 24) << x << "," << y;  // alpha
            }
        }
        EXPECT_EQ(frame.pixel(0, 0) & 0xffffffu, 0xc86432u);
        EXPECT_EQ(frame.pixel(width - 1, 0) & 0xffffffu, 0x0a141eu);
    }
}

// The thread that takes the game holds it until it lets go: another thread can neither take it
// nor pass for its holder meanwhile, and may take it once it is free. Only the holder lets go.
TEST(HostFrame, OneThreadHoldsTheGameUntilItLetsGo) {
    eng::HostThread game;
    EXPECT_TRUE(game.isFree());
    EXPECT_FALSE(game.isHolder());
    ASSERT_TRUE(game.claim());
    EXPECT_TRUE(game.claim()) << "the holder takes it again";
    EXPECT_TRUE(game.isHolder());
    const auto fromOther = [&game] {
        struct Seen {
            bool claimed, holder, free;
        } seen{};
        std::thread([&] {
            seen.claimed = game.claim();
            seen.holder = game.isHolder();
            seen.free = game.isFree();
            game.release();  // not the holder's: nothing happens
        }).join();
        return seen;
    };
    const auto whileHeld = fromOther();
    EXPECT_FALSE(whileHeld.claimed);
    EXPECT_FALSE(whileHeld.holder);
    EXPECT_FALSE(whileHeld.free);
    EXPECT_TRUE(game.isHolder()) << "another thread's release let it go";
    EXPECT_TRUE(game.firstRefusal());
    EXPECT_FALSE(game.firstRefusal());
    game.release();
    EXPECT_TRUE(game.isFree());
    const auto onceFree = fromOther();
    EXPECT_TRUE(onceFree.claimed);
    EXPECT_TRUE(onceFree.holder);
    EXPECT_FALSE(game.isHolder());
}

}  // namespace
