// Particle batches: the renderer draws a BatchCommand with a span loop of its own; here each
// batch is held against the same items drawn one by one as textured quads (the general
// compositing path) over a table of blend pairs, rotations, sizes, tints, textures, clips and
// colour masks. Also: a banded frame of batches against one thread, and the SSE2 and NEON pixel
// lanes the loop runs on against their portable twin.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <vector>

#include "RenderReference.hpp"
#include "engine/particles/EmbeddedImage.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/PixelLanes.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "support/ImageCompare.hpp"

namespace {

using eng::Affine;
using eng::BlendFunc;
using eng::Image;
namespace gl = eng::gl;
namespace px = eng::px;
using Item = eng::BatchCommand::Item;

// With y pointing up in the scene and rows counted down from the top, as in RenderReference.hpp,
// an item at y = 40 lands around row 96 - 40 = 56, in the lower half of the backdrop.
constexpr int kSide = 96;

// Busy and partly translucent, so that blend factors reading the destination matter.
Image backdrop(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // The upper half is opaque and the lower half varies column by column between 150 and
            // 249: x = 1 gives 247, x = 2 gives 244. Factors that read destination alpha only
            // change the result where it is below 255, so the lower half is what exercises them.
            // The image depends on nothing but its size, which lets the tests call backdrop again
            // to get the untouched original.
            const auto a = static_cast<std::uint32_t>(y < h / 2 ? 255 : 150 + (x * 97) % 100);
            image.setPixel(x, y,
                           px::premultiply(static_cast<std::uint32_t>(x * 255 / w),
                                           static_cast<std::uint32_t>(y * 255 / h),
                                           static_cast<std::uint32_t>((x * 7 + y * 13) % 256), a));
        }
    }
    return image;
}

// Sharp texels: every one distinct, an alpha ramp across, one fully transparent.
Image pattern(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // For w = 8 the alpha falls from 255 in the first column to 177 in the last. The clear
            // texel sits at (1, 1), so a texture one texel wide has none.
            const auto a = static_cast<std::uint32_t>(x == 1 && y == 1 ? 0 : 255 - x * 90 / w);
            // The max keeps the divisions defined for a texture one texel wide or high; in that
            // direction the colour simply stays 0.
            image.setPixel(x, y,
                           px::premultiply(static_cast<std::uint32_t>(x * 255 / std::max(1, w - 1)),
                                           static_cast<std::uint32_t>(y * 255 / std::max(1, h - 1)),
                                           static_cast<std::uint32_t>(40 + 60 * ((x + y) % 3)), a));
        }
    }
    return image;
}

// Every combination of `sizes` and `rotations` on a grid across the target, tinted variously.
std::vector<Item> grid(std::initializer_list<float> sizes, std::initializer_list<float> rotations,
                       float spacing = 15.f, float originX = 8.f, float originY = 9.f) {
    std::vector<Item> items;
    int n = 0;
    for (float size : sizes) {
        for (float rotation : rotations) {
            // Six items to a row, each nudged by a fraction of a pixel so that edges and sample
            // points fall at varying subpixel offsets. With the default origin and spacing, item 7
            // is at x = 8 + 15 + 0.37 = 23.37 and y = 9 + 15 + 0.63 = 24.63. Items larger than the
            // spacing overlap their neighbours, so drawing order matters as well.
            const float x =
                originX + static_cast<float>(n % 6) * spacing + 0.37f * static_cast<float>(n % 3);
            const float y =
                originY + static_cast<float>(n / 6) * spacing + 0.21f * static_cast<float>(n % 4);
            // The tint follows n, not size or rotation. With five rotations in the inner loop,
            // each rotation therefore keeps one tint across all sizes.
            const eng::Color4B colours[] = {{255, 255, 255, 255},
                                            {255, 120, 40, 255},
                                            {90, 255, 200, 180},
                                            {255, 255, 255, 77},
                                            {200, 30, 255, 230}};
            items.push_back({{x, y}, size, rotation, colours[n % 5]});
            ++n;
        }
    }
    return items;
}

// Exact equality, with no tolerance. The sizes are compared first because std::equal takes its
// length from a alone and would read past the end of a smaller b.
bool samePixels(const Image& a, const Image& b) {
    return a.width() == b.width() && a.height() == b.height() &&
           std::equal(a.pixels(), a.pixels() + static_cast<std::ptrdiff_t>(a.width()) * a.height(),
                      b.pixels());
}

// One row of the comparison table. The texture is borrowed, so the image it points to must outlive
// the case; the members with defaults let most rows stop after the items.
struct BatchCase {
    const char* name;
    BlendFunc blend;
    const Image* texture;
    std::vector<Item> items;
    Affine transform = Affine::identity();
    bool clipped = false;
    eng::Rect clip{};
    eng::ColorMaskCommand mask{};
    // Handed to imagesMatch as its tolerance. The two drawing paths round at different steps, so
    // they agree closely rather than bit for bit.
    int tolerance = 3;
};

// The batch as the renderer draws it, and each item as its own quad with the same texture,
// colour and blend, both under the case's clip and colour mask.
void drawBoth(const BatchCase& c, eng::Texture* texture, Image& batched, Image& separate) {
    eng::RenderQueue one, many;
    // Both queues get the same clip and mask before anything is drawn. Every command is pushed
    // with the same first argument, 0, so the set-up relies on being executed in push order.
    for (eng::RenderQueue* q : {&one, &many}) {
        if (c.clipped) q->push(0, eng::PushClipCommand{c.clip});
        q->push(0, c.mask);
    }
    eng::BatchCommand batch;
    batch.texture = texture;
    batch.transform = c.transform;
    batch.blend = c.blend;
    batch.items = c.items;
    one.push(0, batch);
    const eng::Size texSize = texture->size();
    // The items are pushed in batch order, because overlapping items blend over one another and
    // most blends depend on which came first.
    for (const Item& item : c.items) {
        eng::QuadCommand quad;
        quad.texture = texture;
        quad.source = {0, 0, texSize.width, texSize.height};
        quad.size = {item.size, item.size};
        // The quad is centred on the item and turned about that centre, then the batch's own
        // transform is applied on the outside. An unrotated item of size 8 at (40, 50) covers 36
        // to 44 by 46 to 54 before c.transform. The whole texture is stretched over the square,
        // whatever its proportions.
        quad.transform = c.transform * reference::nodeTransform(item.center, {0.5f, 0.5f},
                                                                quad.size, 1, 1, item.rotation);
        quad.color = item.color;
        quad.blend = c.blend;
        many.push(0, quad);
    }
    // Undoes the state in reverse order: the default mask first, then the clip, popped only if one
    // was pushed.
    for (eng::RenderQueue* q : {&one, &many}) {
        q->push(0, eng::ColorMaskCommand{});
        if (c.clipped) q->push(0, eng::PopClipCommand{});
    }
    eng::Renderer renderer;
    // One thread for both, so a difference comes from the span loop and not from banding, which
    // BandedFrameEqualsOneThread covers.
    renderer.setParallel(false);
    renderer.execute(one, batched);
    renderer.execute(many, separate);
}

// The images and the runtime are declared before the table, since its rows hold pointers to the
// images and the textures are used until the last case is drawn.
TEST(ParticleBatch, SpanLoopMatchesQuadByQuad) {
    eng::HeadlessRuntime rt;
    const Image dot = eng::makeSoftDot(32);
    const Image sharp = pattern(8, 8);
    const Image thin = pattern(1, 6);
    const Image large = pattern(150, 140);  // read in place rather than copied with a border
    // From an item smaller than a pixel, which may cover one pixel centre or none, up to one wider
    // than the grid spacing. The turns mix right angles with slanted edges in both directions.
    const std::initializer_list<float> sizes = {0.6f, 3.5f, 8, 13, 24};
    const std::initializer_list<float> turns = {0, 90, 30, -45, 12.5f};
    // With S the source and D the destination, these come to S + D(1 - S) for screen, S·D for
    // multiply, D(1 - Sα) for eraser, S(1 - Dα) + D for over reverse, S + D·Dα for odd, and plain
    // D for nothing.
    const BlendFunc screen{gl::ONE, gl::ONE_MINUS_SRC_COLOR};
    const BlendFunc multiply{gl::DST_COLOR, gl::ZERO};
    const BlendFunc eraser{gl::ZERO, gl::ONE_MINUS_SRC_ALPHA};
    const BlendFunc overReverse{gl::ONE_MINUS_DST_ALPHA, gl::ONE};
    const BlendFunc odd{gl::ONE, gl::DST_ALPHA};  // no pixman plan: per-pixel formula only
    const BlendFunc nothing{gl::ZERO, gl::ONE};
    const std::vector<Item> all = grid(sizes, turns);
    // The later rows stress geometry. The mirrored emitter maps x to 90 - x, so its determinant is
    // negative. The 4000-unit item contains the whole 96-pixel target, so every span must be cut
    // to it. Of the items off the edges, four have their centres outside but still reach in, such
    // as the one at x = -3 whose size 14 carries it past 4, and the last lies wholly outside.
    std::vector<BatchCase> cases = {
        {"premultiplied over", eng::kBlendPremultiplied, &dot, all},
        {"straight alpha over", eng::kBlendStraightAlpha, &dot, all},
        {"add", {gl::ONE, gl::ONE}, &dot, all},
        {"additive", eng::kBlendAdditive, &dot, all},
        {"screen", screen, &dot, all},
        {"multiply", multiply, &dot, all},
        {"eraser", eraser, &dot, all},
        {"over reverse", overReverse, &dot, all},
        // D·Dα compounds an earlier overlapping item's rounding.
        {"odd pair", odd, &dot, all, Affine::identity(), false, {}, {}, 5},
        {"zero one draws nothing", nothing, &dot, all},
        {"sharp texels over", eng::kBlendPremultiplied, &sharp, all},
        {"sharp texels additive", eng::kBlendAdditive, &sharp, all},
        {"sharp texels odd pair", odd, &sharp, all},
        {"one texel wide", eng::kBlendPremultiplied, &thin, all},
        {"large texture", eng::kBlendStraightAlpha, &large, all},
        {"large texture add", {gl::ONE, gl::ONE}, &large, all},
        {"upscaled", eng::kBlendPremultiplied, &sharp, grid({40, 55}, {0, 20, 90}, 30, 20, 20)},
        {"emitter turned and scaled", eng::kBlendAdditive, &dot, grid({6, 10}, {0, 30}),
         Affine::translation(48, 10) * Affine::rotation(25) * Affine::scaling(1.3f, 1.3f)},
        {"emitter stretched", eng::kBlendPremultiplied, &dot, grid({6, 10}, {0, 30}),
         Affine::translation(5, 0) * Affine::scaling(1.6f, 0.7f)},
        {"emitter mirrored", eng::kBlendStraightAlpha, &sharp, grid({7, 12}, {0, 35}),
         Affine::translation(90, 0) * Affine::scaling(-1, 1)},
        {"one item covering everything",
         eng::kBlendPremultiplied,
         &sharp,
         {{{40, 50}, 4000, 33, {255, 255, 255, 200}}}},
        {"off the edges",
         eng::kBlendAdditive,
         &dot,
         {{{-3, 40}, 14, 10, {255, 255, 255, 255}},
          {{kSide + 2.f, 50}, 12, 0, {255, 200, 100, 255}},
          {{40, -4}, 16, 45, {100, 255, 255, 200}},
          {{30, kSide + 3.f}, 9, 80, {255, 255, 255, 255}},
          {{1e5f, 1e5f}, 20, 10, {255, 255, 255, 255}}}},
    };
    BatchCase clipped{"clipped", eng::kBlendAdditive, &dot, all};
    clipped.clipped = true;
    // Fractional on all four sides, spanning 17.3 to 57.5 and 21.6 to 55.1, so the batch and the
    // quads must also settle on the same pixels along the clip's edges.
    clipped.clip = {17.3f, 21.6f, 40.2f, 33.5f};
    cases.push_back(clipped);
    BatchCase alphaOnly{"eraser into alpha only", eraser, &dot, all};
    // Lowering alpha while the colour stays put can leave a channel above its alpha, so both paths
    // must also agree on words that are no longer premultiplied.
    alphaOnly.mask = {false, false, false, true};
    cases.push_back(alphaOnly);
    BatchCase colourOnly{"additive into colour only", eng::kBlendAdditive, &sharp, all};
    colourOnly.mask = {true, true, true, false};
    cases.push_back(colourOnly);

    for (const BatchCase& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Texture* texture = eng::Texture::create(*c.texture);
        // Each case starts from two fresh backdrops, so nothing drawn by an earlier row carries
        // over.
        Image batched = backdrop(kSide, kSide), separate = backdrop(kSide, kSide);
        drawBoth(c, texture, batched, separate);
        EXPECT_TRUE(testsupport::imagesMatch(batched, separate, c.tolerance, 0, "batch"));
        // Two untouched images would match each other perfectly. This check makes sure the batch
        // changed something, except under the zero one blend, which must leave every pixel as it
        // was.
        EXPECT_EQ(samePixels(batched, backdrop(kSide, kSide)), c.blend == nothing)
            << "whether the batch drew at all";
    }
}

TEST(ParticleBatch, DegenerateItemsDrawNothingAndNeverFault) {
    eng::HeadlessRuntime rt;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    const eng::Color4B white{255, 255, 255, 255};
    eng::BatchCommand batch;
    batch.texture = eng::Texture::create(eng::makeSoftDot(32));
    batch.blend = {gl::ONE, gl::DST_ALPHA};  // draws even where the source is clear
    // Zero, negative and non-finite sizes, then non-finite positions and angles. The last two
    // items are finite but far beyond the range of int, so their bounds cannot be converted to
    // pixel indices without being limited first.
    batch.items = {
        {{40, 40}, 0, 0, white},    {{40, 40}, -3, 0, white},    {{40, 40}, nan, 0, white},
        {{40, 40}, inf, 0, white},  {{nan, 40}, 10, 0, white},   {{40, 40}, 10, nan, white},
        {{40, 40}, 10, inf, white}, {{1e30f, 40}, 10, 0, white}, {{40, -1e30f}, 10, 45, white}};
    eng::RenderQueue queue;
    queue.push(0, batch);
    Image target = backdrop(kSide, kSide);
    eng::Renderer renderer;
    renderer.execute(queue, target);
    EXPECT_TRUE(samePixels(target, backdrop(kSide, kSide)));
}

TEST(ParticleBatch, BandedFrameEqualsOneThread) {
    // Each band draws the items that reach into it; seams must not show.
    eng::HeadlessRuntime rt;
    eng::Texture* dot = eng::Texture::create(eng::makeSoftDot(32));
    eng::RenderQueue queue;
    // Six emitters 90 apart with alternating blends. Their spirals reach much further than 90, so
    // the systems overlap heavily and a band that drew them in another order would show.
    for (int system = 0; system < 6; ++system) {
        eng::BatchCommand batch;
        batch.texture = dot;
        batch.blend = system % 2 ? eng::kBlendAdditive : eng::kBlendPremultiplied;
        batch.transform = Affine::translation(static_cast<float>(60 + system * 90), 300);
        // Item i sits at radius 1.8·i, up to about 268, so each spiral spans most of the 600 rows.
        // The count also keeps the colour bytes in range: at i = 149 green is 249 and alpha 239,
        // and green would wrap from i = 156.
        for (int i = 0; i < 150; ++i) {
            const float a = static_cast<float>(i) * 0.7f;
            batch.items.push_back({{std::cos(a) * static_cast<float>(i) * 1.8f,
                                    std::sin(a) * static_cast<float>(i) * 1.8f},
                                   4.f + static_cast<float>(i % 23),
                                   static_cast<float>(i * 37 % 360),
                                   {255, static_cast<std::uint8_t>(100 + i), 200,
                                    static_cast<std::uint8_t>(90 + i)}});
        }
        queue.push(0, batch);
    }
    Image banded = backdrop(640, 600), single = backdrop(640, 600);
    eng::Renderer renderer;
    renderer.setThreads(4);
    renderer.execute(queue, banded);
    // The same renderer runs again with threading off, and the two frames must then agree exactly,
    // at tolerance 0.
    renderer.setParallel(false);
    renderer.execute(queue, single);
    EXPECT_TRUE(testsupport::imagesMatch(banded, single, 0, 0, "banded-batch"));
}

// A lane set's operations as one value, so that one test body holds each set the machine has
// against the portable one.
template <class Px>
struct LaneOps {
    // MAKEOVER_LANE_OPS fills these by position, so the order here and there must stay the same.
    // Several neighbours share a signature, and swapping two of them would still compile.
    Px (*splat)(std::uint32_t);
    Px (*unpack)(std::uint32_t);
    Px (*unpack2)(std::uint64_t);
    std::uint32_t (*pack)(Px);
    std::uint64_t (*pack2)(Px);
    Px (*alphaOf)(Px);
    Px (*withAlpha)(Px, Px);
    Px (*complement)(Px);
    Px (*mul)(Px, Px);
    Px (*addSaturate)(Px, Px);
    // The stride comes second here but last in bilinear2, where each sample brings its own texel
    // pointer and pair of weights.
    Px (*bilinear)(const std::uint32_t*, std::ptrdiff_t, int, int);
    Px (*bilinear2)(const std::uint32_t*, int, int, const std::uint32_t*, int, int, std::ptrdiff_t);
};
// Takes a lane namespace and yields its filled LaneOps, from which expectLanesEqualPortable
// deduces Px. A new operation needs a field in the struct and an entry at the same place here.
#define MAKEOVER_LANE_OPS(ns)                                                           \
    LaneOps<ns::Px> {                                                                   \
        &ns::splat, &ns::unpack, &ns::unpack2, &ns::pack, &ns::pack2, &ns::alphaOf,     \
            &ns::withAlpha, &ns::complement, &ns::mul, &ns::addSaturate, &ns::bilinear, \
            &ns::bilinear2                                                              \
    }

// Pairs of pixels through every operation, and bilinear samples one and two at a time.
template <class Px>
void expectLanesEqualPortable(const LaneOps<Px>& fast) {
    namespace plain = eng::lanes::portable;
    // A fixed seed repeats the same inputs on each run of a build, so a failure can be reproduced.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1103515245u + 12345u;
        // Drops the low eight bits, which repeat after short periods in a generator that wraps at
        // a power of two, and keeps the 24 above them.
        return (seed >> 8) & 0xffffffu;
    };
    // One draw supplies the upper 24 bits of the word and the other fills the low eight,
    // overlapping in between.
    auto word = [&next] { return (next() << 8) ^ next(); };
    auto premultiplied = [&word] { return px::premultiplyWord(word()); };
    auto two = [](std::uint32_t lo, std::uint32_t hi) {
        return static_cast<std::uint64_t>(lo) | (static_cast<std::uint64_t>(hi) << 32);
    };
    for (int i = 0; i < 20000; ++i) {
        // a holds two premultiplied pixels, while b holds arbitrary words whose colours may exceed
        // their alpha, so the operations are not tested on well-formed pixels alone.
        const std::uint64_t a = two(premultiplied(), premultiplied()), b = two(word(), word());
        const std::uint32_t k = next() & 0xffu;
        SCOPED_TRACE(testing::Message() << std::hex << a << " " << b << " " << k);
        const Px fa = fast.unpack2(a), fb = fast.unpack2(b);
        const plain::Px pa = plain::unpack2(a), pb = plain::unpack2(b);
        // The round trip comes first because later checks read their results through pack2. An
        // ASSERT leaves this function at the first mismatch, with the inputs in the trace.
        ASSERT_EQ(fast.pack2(fa), plain::pack2(pa));
        ASSERT_EQ(fast.pack(fast.unpack(static_cast<std::uint32_t>(a))),
                  plain::pack(plain::unpack(static_cast<std::uint32_t>(a))));
        ASSERT_EQ(fast.pack2(fast.mul(fa, fb)), plain::pack2(plain::mul(pa, pb)));
        ASSERT_EQ(fast.pack2(fast.mul(fa, fast.splat(k))),
                  plain::pack2(plain::mul(pa, plain::splat(k))));
        ASSERT_EQ(fast.pack2(fast.addSaturate(fa, fb)), plain::pack2(plain::addSaturate(pa, pb)));
        ASSERT_EQ(fast.pack2(fast.withAlpha(fb, fast.alphaOf(fa))),
                  plain::pack2(plain::withAlpha(pb, plain::alphaOf(pa))));
        ASSERT_EQ(fast.pack2(fast.complement(fa)), plain::pack2(plain::complement(pa)));
        // Two 2 × 2 neighbourhoods, rows of two texels `stride` apart.
        const std::uint32_t texels[8] = {premultiplied(), premultiplied(), premultiplied(),
                                         premultiplied(), premultiplied(), premultiplied(),
                                         premultiplied(), premultiplied()};
        // The remainder by 129 gives 0 to 128 with both ends included, so samples resting entirely
        // on one side are drawn as well as mixtures.
        const int wx = static_cast<int>(next() % 129), wy = static_cast<int>(next() % 129);
        const int wx2 = static_cast<int>(next() % 129), wy2 = static_cast<int>(next() % 129);
        // With a stride of 4 this reads texels 0 and 1 and, in the row below, 4 and 5.
        ASSERT_EQ(fast.pack(fast.bilinear(texels, 4, wx, wy)),
                  plain::pack(plain::bilinear(texels, 4, wx, wy)));
        // The second sample starts two texels further on and reads 2, 3, 6 and 7 with weights of
        // its own, so swapped samples or shared weights would show.
        ASSERT_EQ(fast.pack2(fast.bilinear2(texels, wx, wy, texels + 2, wx2, wy2, 4)),
                  plain::pack2(plain::bilinear2(texels, wx, wy, texels + 2, wx2, wy2, 4)));
    }
}

#if defined(__SSE2__)
// Compiled only where the compiler targets SSE2, since the lane functions named here need its
// types.
TEST(ParticleBatch, Sse2LanesEqualPortableLanes) {
    expectLanesEqualPortable(MAKEOVER_LANE_OPS(eng::lanes::sse2));
}
#endif

#if defined(__ARM_NEON)
TEST(ParticleBatch, NeonLanesEqualPortableLanes) {
    expectLanesEqualPortable(MAKEOVER_LANE_OPS(eng::lanes::neon));
}
#endif

TEST(ParticleBatch, PortableLanesRoundAsPixelProducts) {
    // The rounding of a channel product is px::mul255's, exactly; the other sets follow from
    // the tests above. (A build with MAKEOVER_PORTABLE_LANES draws every frame on these.)
    namespace plain = eng::lanes::portable;
    for (std::uint32_t x = 0; x < 256; ++x) {
        // 5 divides 255, so the steps end exactly on 255 and both extremes of y are covered,
        // against every value of x.
        for (std::uint32_t y = 0; y < 256; y += 5) {
            // splat gives all channels the same value, so looking at the lowest byte of the packed
            // product is enough.
            ASSERT_EQ(plain::pack(plain::mul(plain::splat(x), plain::splat(y))) & 0xffu,
                      px::mul255(x, y));
        }
    }
}

}  // namespace
