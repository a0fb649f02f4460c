// Turned quads composed OVER the target by the compositor's span loop give the pixels of
// pixman's general path (the plain path) exactly: magnified and minified, over a sub-rect of
// a texture, translucent, clipped to the target's edges, composed in bands, and art with a
// clear window. Every form of the loop (one pixel, four or eight at a time) gives the same
// pixels. The bilinear filter the loop samples with is held to pixman's on every lane
// implementation.
#include <gtest/gtest.h>

#include <pixman.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/base/Ref.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/PixelLanes.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/TurnedQuad.hpp"

namespace {

std::uint32_t nextRandom(std::uint32_t& seed) {
    seed = seed * 1103515245u + 12345u;
    return (seed >> 8) & 0xffffffu;
}

// Premultiplied noise with transparent, translucent and opaque texels all common.
eng::Image noise(int w, int h, std::uint32_t seed) {
    eng::Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t r = nextRandom(seed) ^ (nextRandom(seed) << 8);
            const std::uint32_t kind = r % 4;
            const std::uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : (r >> 8) & 0xff;
            image.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                           static_cast<std::size_t>(x)] =
                eng::px::premultiply((r >> 4) & 0xff, (r >> 12) & 0xff, (r >> 18) & 0xff, a);
        }
    }
    return image;
}

// Noise with a clear window inset by a fifth of each side, as a photo frame's art.
eng::Image framed(int w, int h, std::uint32_t seed) {
    eng::Image image = noise(w, h, seed);
    for (int y = h / 5; y < h - h / 5; ++y) {
        for (int x = w / 5; x < w - w / 5; ++x) {
            image.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(w) +
                           static_cast<std::size_t>(x)] = 0;
        }
    }
    return image;
}

TEST(TurnedQuad, GivesThePixelsOfThePlainPath) {
    struct Case {
        const char* name;
        int texW, texH;
        eng::Rect source;
        float x, y, scale, degrees;
        std::uint8_t opacity;
        int threads;
        bool window = false;
    };
    const Case cases[] = {
        {"magnified, a small turn", 40, 30, {0, 0, 40, 30}, 150, 120, 3.7f, 12.f, 255, 1},
        {"minified, steep", 300, 260, {0, 0, 300, 260}, 160, 130, 0.61f, 77.f, 255, 1},
        {"about its size, upside down", 90, 70, {0, 0, 90, 70}, 140, 110, 1.f, 181.5f, 255, 1},
        {"a sub-rect of its texture", 64, 64, {9, 5, 33, 40}, 150, 120, 2.3f, -33.f, 255, 1},
        {"translucent", 50, 40, {0, 0, 50, 40}, 150, 120, 2.9f, 48.f, 140, 1},
        {"past every edge of the target", 80, 80, {0, 0, 80, 80}, 150, 120, 4.4f, 23.f, 255, 1},
        {"in bands", 70, 90, {0, 0, 70, 90}, 150, 120, 2.6f, 141.f, 210, 4},
        {"a sliver", 2, 60, {0, 0, 2, 60}, 150, 120, 3.f, 30.f, 255, 1},
        {"a frame with a clear window",
         120,
         100,
         {0, 0, 120, 100},
         150,
         120,
         1.9f,
         58.f,
         255,
         1,
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Texture* texture = eng::Texture::create(c.window ? framed(c.texW, c.texH, 7u)
                                                              : noise(c.texW, c.texH, 7u + c.texW));
        texture->retain();
        eng::QuadCommand quad;
        quad.texture = texture;
        quad.source = c.source;
        quad.size = {c.source.size.width, c.source.size.height};
        quad.transform = eng::Affine::translation(c.x, c.y) * eng::Affine::rotation(c.degrees) *
                         eng::Affine::scaling(c.scale, c.scale) *
                         eng::Affine::translation(-quad.size.width / 2, -quad.size.height / 2);
        quad.color = {255, 255, 255, c.opacity};
        quad.blend = eng::kBlendPremultiplied;
        eng::RenderQueue queue;
        queue.push(0, quad);
        const eng::Image backdrop = noise(300, 240, 99u);
        std::vector<eng::Image> drawn;
        for (const bool optimised : {false, true}) {
            eng::RenderContext context;
            context.setOptimised(optimised);
            eng::Renderer renderer(context);
            renderer.setThreads(c.threads);
            eng::Image target = backdrop;
            renderer.execute(queue, target);
            drawn.push_back(std::move(target));
        }
        ASSERT_EQ(drawn[0].width(), drawn[1].width());
        int differing = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(300 * 240); ++i) {
            if (drawn[0].pixels()[i] != drawn[1].pixels()[i]) ++differing;
        }
        EXPECT_EQ(differing, 0);
        // The quad changed something: the comparison was not of two untouched backdrops.
        int changed = 0;
        for (std::size_t i = 0; i < static_cast<std::size_t>(300 * 240); ++i) {
            if (drawn[1].pixels()[i] != backdrop.pixels()[i]) ++changed;
        }
        EXPECT_GT(changed, 0);
        texture->release();
        // The pool's own reference: the texture goes before the next case.
        eng::AutoreleasePool::current().drain();
    }
}

// The loop's forms against one another, straight on TurnedQuad: every length of run (eights,
// fours and single pixels before and after them), clear, translucent and opaque texels, edge
// coverage, the opacity, samples padded at the view's edges and a view inside its texture.
TEST(TurnedQuad, EveryLoopGivesThePixelsOfTheOneByOneLoop) {
    using Loop = eng::TurnedQuad::Loop;
    struct Case {
        const char* name;
        bool window;
        eng::geom::PixRect view;
        double scale, degrees;
        std::uint8_t opacity;
    };
    const Case cases[] = {
        {"noise, magnified", false, {0, 0, 90, 70}, 2.7, 21.0, 255},
        {"noise, minified, translucent", false, {0, 0, 90, 70}, 0.8, 143.0, 170},
        {"a clear window, steep", true, {0, 0, 90, 70}, 2.2, 71.0, 255},
        {"a clear window inside its texture", true, {6, 4, 80, 66}, 1.6, -38.0, 230},
    };
    constexpr int kW = 260, kH = 220;
    constexpr std::ptrdiff_t kArea = std::ptrdiff_t{kW} * kH;
    const eng::Image plainArt = noise(96, 72, 3u), windowArt = framed(96, 72, 5u);
    const eng::Image backdrop = noise(kW, kH, 11u);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const eng::Image& art = c.window ? windowArt : plainArt;
        const double radians = c.degrees * 3.14159265358979323846 / 180.0;
        const double cs = std::cos(radians) * c.scale, sn = std::sin(radians) * c.scale;
        const double w = c.view.width(), h = c.view.height();
        // About the target's centre, the view's centre on it.
        const eng::geom::Mat toTarget{
            cs, sn, -sn, cs, kW / 2.0 - (cs * w - sn * h) / 2, kH / 2.0 - (sn * w + cs * h) / 2};
        const auto placed = eng::geom::place(toTarget, 0, 0, w, h);
        ASSERT_TRUE(placed.has_value());
        const pixman_f_transform_t f = placed->toSource.pixman();
        pixman_transform_t t;
        ASSERT_TRUE(pixman_transform_from_pixman_f_transform(&t, &f));
        const eng::geom::PixRect r = placed->bounds.intersect({0, 0, kW, kH});
        const auto drawn = [&](Loop loop, const eng::geom::PixRect& clear) {
            eng::Image target = backdrop;
            eng::TurnedQuad quad;
            quad.drawOver(target, art, c.view, *placed, t, r, c.opacity, loop, clear);
            return std::vector<std::uint32_t>(target.pixels(), target.pixels() + kArea);
        };
        const std::vector<std::uint32_t> one = drawn(Loop::Plain, {});
        EXPECT_NE(one, std::vector<std::uint32_t>(backdrop.pixels(), backdrop.pixels() + kArea));
        // The art's clear window skipped, or no window: the same pixels.
        const eng::PixelBox box = eng::Texture::measure(art).clearWindow;
        EXPECT_EQ(box.empty(), !c.window);
        const eng::geom::PixRect clear{box.x0, box.y0, box.x1, box.y1};
        for (const Loop loop : {Loop::Plain, Loop::Sse2, Loop::Avx2}) {
            if (eng::TurnedQuad::has(loop)) {
                EXPECT_EQ(drawn(loop, {}), one) << static_cast<int>(loop);
                EXPECT_EQ(drawn(loop, clear), one) << static_cast<int>(loop) << " window";
            }
        }
    }
}

// The clear window a texture is measured with: the box of clear texels around its middle that
// the turned loop need not sample, grown from the middle row's clear run through the rows where
// that run stays clear; none for small art, an opaque middle or a single colour.
TEST(TurnedQuad, ArtIsMeasuredWithTheClearBoxAroundItsMiddle) {
    struct Case {
        const char* name;
        int w, h;
        eng::PixelBox clear;  // set to 0 before measuring
        eng::PixelBox dot;    // then set to opaque white
        eng::PixelBox expected;
    };
    const Case cases[] = {
        {"a frame's window", 100, 80, {20, 16, 80, 64}, {}, {20, 16, 80, 64}},
        {"a dot in the window's corner",
         100,
         80,
         {20, 16, 80, 64},
         {21, 17, 22, 18},
         {20, 18, 80, 64}},
        {"a dot in the middle", 100, 80, {20, 16, 80, 64}, {50, 40, 51, 41}, {}},
        {"too small to pay", 60, 60, {10, 10, 50, 50}, {}, {}},
        {"a sliver", 100, 80, {47, 0, 53, 80}, {}, {}},
        {"all clear", 100, 80, {0, 0, 100, 80}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Image art(c.w, c.h);
        art.fill(eng::px::pack(255, 200, 40, 90));
        const auto paint = [&](const eng::PixelBox& box, std::uint32_t colour) {
            for (int y = box.y0; y < box.y1; ++y) {
                for (int x = box.x0; x < box.x1; ++x) art.setPixel(x, y, colour);
            }
        };
        paint(c.clear, 0);
        paint(c.dot, eng::px::pack(255, 255, 255, 255));
        const eng::PixelBox got = eng::Texture::measure(art).clearWindow;
        EXPECT_EQ(got.empty(), c.expected.empty());
        if (!c.expected.empty()) {
            EXPECT_EQ(got.x0, c.expected.x0);
            EXPECT_EQ(got.y0, c.expected.y0);
            EXPECT_EQ(got.x1, c.expected.x1);
            EXPECT_EQ(got.y1, c.expected.y1);
        }
    }
}

// pixman's bilinear filter of one sample, as its affine fetcher computes it (8-bit weights
// from the top seven bits of the fraction, the four products summed and truncated).
std::uint32_t pixmanBilinear(std::uint32_t tl, std::uint32_t tr, std::uint32_t bl, std::uint32_t br,
                             int wx, int wy) {
    const std::uint64_t dx = static_cast<std::uint64_t>(wx) << 1;
    const std::uint64_t dy = static_cast<std::uint64_t>(wy) << 1;
    std::uint32_t out = 0;
    for (int c = 0; c < 4; ++c) {
        const auto at = [c](std::uint32_t w) {
            return static_cast<std::uint64_t>((w >> (8 * c)) & 0xffu);
        };
        const std::uint64_t sum = at(tl) * (256 - dx) * (256 - dy) + at(tr) * dx * (256 - dy) +
                                  at(bl) * (256 - dx) * dy + at(br) * dx * dy;
        out |= static_cast<std::uint32_t>(sum >> 16) << (8 * c);
    }
    return out;
}

template <class Sample>
void expectPixmanBilinear(Sample sample) {
    std::uint32_t seed = 4242;
    const auto word = [&seed] {
        return eng::px::premultiplyWord(nextRandom(seed) ^ (nextRandom(seed) << 8));
    };
    for (int i = 0; i < 50000; ++i) {
        const std::uint32_t tl = word(), tr = word(), bl = word(), br = word();
        const int wx = static_cast<int>(nextRandom(seed) % 128);
        const int wy = static_cast<int>(nextRandom(seed) % 128);
        ASSERT_EQ(sample(tl, tr, bl, br, wx, wy), pixmanBilinear(tl, tr, bl, br, wx, wy))
            << std::hex << tl << " " << tr << " " << bl << " " << br << std::dec << " " << wx << " "
            << wy;
    }
    // The extremes: every channel 255 at both ends of the weights.
    EXPECT_EQ(sample(0xffffffffu, 0xffffffffu, 0xffffffffu, 0xffffffffu, 127, 127), 0xffffffffu);
    EXPECT_EQ(sample(0xffffffffu, 0, 0, 0, 0, 0), 0xffffffffu);
}

TEST(TurnedQuad, LanesFilterAsPixmanDoes) {
    {
        SCOPED_TRACE("portable");
        namespace l = eng::lanes::portable;
        expectPixmanBilinear([](auto... a) { return l::pack(l::bilinearTruncated(a...)); });
    }
#if defined(__SSE2__)
    {
        SCOPED_TRACE("sse2");
        namespace l = eng::lanes::sse2;
        expectPixmanBilinear([](auto... a) { return l::pack(l::bilinearTruncated(a...)); });
    }
#endif
#if defined(__ARM_NEON)
    {
        SCOPED_TRACE("neon");
        namespace l = eng::lanes::neon;
        expectPixmanBilinear([](auto... a) { return l::pack(l::bilinearTruncated(a...)); });
    }
#endif
}

}  // namespace
