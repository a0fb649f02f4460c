// Blend functions: the per-pixel formula against GL's equation in floating point, and every
// pair the game and its particle files use, composed by the renderer (pixman plans and the
// scratch path alike) against that formula, with and without opacity and tint.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "engine/render/Blend.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "support/ImageCompare.hpp"

namespace {

using eng::BlendFunc;
namespace gl = eng::gl;
namespace px = eng::px;

// Premultiplied sources and destinations covering opaque, transparent, partial and saturating
// cases.
const std::vector<std::uint32_t>& samplePixels() {
    static const std::vector<std::uint32_t> pixels = {
        px::pack(255, 255, 255, 255),
        px::pack(255, 200, 100, 0),
        px::pack(0, 0, 0, 0),
        px::premultiply(255, 0, 0, 128),
        px::premultiply(30, 200, 90, 64),
        px::premultiply(250, 250, 10, 250),
        px::premultiply(120, 60, 255, 1),
        px::pack(255, 0, 0, 0),
        px::premultiply(90, 90, 90, 200),
    };
    return pixels;
}

double factor(std::uint32_t f, double sc, double sa, double dc, double da) {
    switch (f) {
        case gl::ZERO:
            return 0;
        case gl::ONE:
            return 1;
        case gl::SRC_COLOR:
            return sc;
        case gl::ONE_MINUS_SRC_COLOR:
            return 1 - sc;
        case gl::SRC_ALPHA:
            return sa;
        case gl::ONE_MINUS_SRC_ALPHA:
            return 1 - sa;
        case gl::DST_ALPHA:
            return da;
        case gl::ONE_MINUS_DST_ALPHA:
            return 1 - da;
        case gl::DST_COLOR:
            return dc;
        case gl::ONE_MINUS_DST_COLOR:
            return 1 - dc;
        default:
            return -1;
    }
}

// glBlendFunc's equation on normalised channels, except that SRC_ALPHA as the source factor
// applies to colour only (alpha composites as coverage, like a separate alpha blend).
std::uint32_t glReference(BlendFunc f, std::uint32_t s, std::uint32_t d) {
    const double sa = px::alpha(s) / 255.0, da = px::alpha(d) / 255.0;
    std::uint32_t out = 0;
    for (int shift : {24, 16, 8, 0}) {
        const double sc = ((s >> shift) & 0xffu) / 255.0, dc = ((d >> shift) & 0xffu) / 255.0;
        const std::uint32_t srcFactor = shift == 24 && f.src == gl::SRC_ALPHA ? gl::ONE : f.src;
        const double v =
            sc * factor(srcFactor, sc, sa, dc, da) + dc * factor(f.dst, sc, sa, dc, da);
        out |= static_cast<std::uint32_t>(std::lround(std::min(1.0, v) * 255.0)) << shift;
    }
    return out;
}

struct Pair {
    const char* name;
    BlendFunc func;
};

// The contract's pairs, then those the particle files add.
const Pair kPairs[] = {
    {"premultiplied over 1/771", {gl::ONE, gl::ONE_MINUS_SRC_ALPHA}},
    {"straight alpha 770/771", {gl::SRC_ALPHA, gl::ONE_MINUS_SRC_ALPHA}},
    {"eraser 0/771", {gl::ZERO, gl::ONE_MINUS_SRC_ALPHA}},
    {"additive 1/1", {gl::ONE, gl::ONE}},
    {"additive 770/1", {gl::SRC_ALPHA, gl::ONE}},
    {"1/772", {gl::ONE, gl::DST_ALPHA}},
    {"772/771", {gl::DST_ALPHA, gl::ONE_MINUS_SRC_ALPHA}},
    {"771/1", {gl::ONE_MINUS_SRC_ALPHA, gl::ONE}},
    {"775/1", {gl::ONE_MINUS_DST_ALPHA, gl::ONE}},
    {"775/771", {gl::ONE_MINUS_DST_ALPHA, gl::ONE_MINUS_SRC_ALPHA}},
    {"screen 1/769", {gl::ONE, gl::ONE_MINUS_SRC_COLOR}},
    {"multiply 774/0", {gl::DST_COLOR, gl::ZERO}},
};

TEST(Blend, PixelFormulaMatchesGlEquation) {
    const eng::ColorMaskCommand all;
    for (const Pair& pair : kPairs) {
        SCOPED_TRACE(pair.name);
        for (std::uint32_t s : samplePixels()) {
            for (std::uint32_t d : samplePixels()) {
                const std::uint32_t got = eng::blend::blendPixel(pair.func, s, d, all);
                ASSERT_TRUE(testsupport::pixelNear(got, glReference(pair.func, s, d), 1))
                    << testsupport::describePixel(s) << " onto " << testsupport::describePixel(d)
                    << " gave " << testsupport::describePixel(got);
            }
        }
    }
}

TEST(Blend, ColorMaskWritesOnlyEnabledChannels) {
    const BlendFunc add{gl::ONE, gl::ONE};
    const std::uint32_t s = px::pack(10, 20, 30, 40), d = px::pack(100, 100, 100, 100);
    struct Case {
        eng::ColorMaskCommand mask;
        std::uint32_t expected;
    };
    for (const Case& c : {Case{{true, true, true, true}, px::pack(110, 120, 130, 140)},
                          Case{{false, false, false, true}, px::pack(110, 100, 100, 100)},
                          Case{{true, false, true, false}, px::pack(100, 120, 100, 140)},
                          Case{{false, false, false, false}, d}}) {
        EXPECT_EQ(eng::blend::blendPixel(add, s, d, c.mask), c.expected);
    }
}

// One row of source texels drawn 1:1 over one row of destinations.
TEST(Blend, RendererComposesEveryPairLikeTheFormula) {
    eng::HeadlessRuntime rt;
    const auto& pixels = samplePixels();
    const int n = static_cast<int>(pixels.size());
    struct Colour {
        const char* name;
        eng::Color4B color;
    };
    const Colour colours[] = {{"plain", {255, 255, 255, 255}},
                              {"opacity 128", {255, 255, 255, 128}},
                              {"tinted", {255, 128, 0, 200}}};
    for (const Pair& pair : kPairs) {
        for (const Colour& colour : colours) {
            SCOPED_TRACE(std::string(pair.name) + ", " + colour.name);
            // Each source meets each destination: row y of the texture is the source row
            // shifted by y.
            eng::Image texels(n, n), target(n, n), expected(n, n);
            for (int y = 0; y < n; ++y) {
                for (int x = 0; x < n; ++x) {
                    const std::uint32_t s = pixels[static_cast<std::size_t>((x + y) % n)];
                    const std::uint32_t d = pixels[static_cast<std::size_t>(x)];
                    texels.setPixel(x, y, s);
                    target.setPixel(x, y, d);
                    const eng::Color4B c = colour.color;
                    // The source the blend sees: texel × (r·a, g·a, b·a, a).
                    const std::uint32_t tinted = px::pack(
                        px::mul255(px::alpha(s), c.a), px::mul255(px::red(s), px::mul255(c.r, c.a)),
                        px::mul255(px::green(s), px::mul255(c.g, c.a)),
                        px::mul255(px::blue(s), px::mul255(c.b, c.a)));
                    expected.setPixel(x, y, eng::blend::blendPixel(pair.func, tinted, d, {}));
                }
            }
            eng::Texture* texture = eng::Texture::create(std::move(texels));
            eng::QuadCommand quad;
            quad.texture = texture;
            quad.source = {0, 0, static_cast<float>(n), static_cast<float>(n)};
            quad.size = {static_cast<float>(n), static_cast<float>(n)};
            quad.color = colour.color;
            quad.blend = pair.func;
            eng::RenderQueue queue;
            queue.push(0, quad);
            eng::Renderer renderer;
            renderer.execute(queue, target);
            // pixman's solid-mask path rounds opacity once more than the formula does.
            EXPECT_TRUE(testsupport::imagesMatch(target, expected, 2, 0, "blend"));
        }
    }
}

TEST(Blend, EveryPlanLeavesPixelsUnderATransparentSourceAlone) {
    // Why a plan may run over a rotated quad's whole bounding box.
    const eng::ColorMaskCommand all;
    for (const Pair& pair : kPairs) {
        if (!eng::blend::pixmanPlan(pair.func)) continue;
        SCOPED_TRACE(pair.name);
        for (std::uint32_t d : samplePixels()) {
            EXPECT_EQ(eng::blend::blendPixel(pair.func, 0u, d, all), d);
        }
    }
}

}  // namespace
