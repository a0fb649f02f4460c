// Golden images of the compositor: sprites under transforms, anchors, flips, opacity and tint,
// drawing order by local and global z, clipping, the progress bar's partial image and a
// stretched texture. Every expected image is drawn by the plain per-pixel code of
// RenderReference.hpp or by filling rectangles; nothing is stored on disk.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "RenderReference.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "support/ImageCompare.hpp"

namespace {

using eng::Affine;
using eng::Image;
using eng::Sprite;
using eng::Vec2;
namespace px = eng::px;

// Opaque, and neither black nor white, so what shows through a translucent texel can be told
// apart: under alpha 128 the grey 64 contributes 32.
constexpr std::uint32_t kBackground = px::pack(255, 64, 64, 64);

// Every texel distinct; the right column half transparent, one texel fully transparent.
Image patternImage(int w, int h) {
    // Both sides must be at least 2, as the colour steps divide by w − 1 and h − 1. In an 8 × 6
    // pattern, texel (3, 2) gets red 109, green 102 and blue 80. The translucent last column also
    // makes the image lopsided, so a wrong flip is noticed.
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = x == w - 1 ? 128u : (x == 1 && y == 1 ? 0u : 255u);
            image.setPixel(x, y,
                           px::premultiply(static_cast<std::uint32_t>(x * 255 / (w - 1)),
                                           static_cast<std::uint32_t>(y * 255 / (h - 1)),
                                           static_cast<std::uint32_t>(40 + 20 * ((x + y) % 3)), a));
        }
    }
    return image;
}

Image solidImage(int w, int h, std::uint32_t color) {
    Image image(w, h);
    image.fill(color);
    return image;
}

Image background(int w, int h) { return solidImage(w, h, kBackground); }

// Draws `node`'s subtree into a fresh background of the given size.
Image render(eng::Node* node, int w = 64, int h = 64) {
    // Runs the compositor without a stage: visiting the node fills a queue with commands, starting
    // from the identity transform and full opacity, and the renderer then executes that queue on
    // the target. The result depends on the node tree alone.
    eng::RenderQueue queue;
    node->visit(queue, Affine::identity(), 255);
    Image target = background(w, h);
    eng::Renderer renderer;
    renderer.execute(queue, target);
    return target;
}

// pixman interpolates with 7-bit weights (a few levels off anywhere) and rasterises edges on
// its own sample grid (antialiased edge pixels may differ more).
void expectLikeReference(const Image& actual, const Image& expected, int edgePixels,
                         const std::string& name) {
    // Two limits work together. Up to `edgePixels` pixels may be more than 3 levels off, but none
    // may be more than 24 off, so the allowance for edges cannot hide a pixel that is plainly
    // wrong.
    EXPECT_TRUE(testsupport::imagesMatch(actual, expected, 3, edgePixels, name));
    EXPECT_TRUE(testsupport::imagesMatch(actual, expected, 24, 0, name + "-edges"));
}

struct Placement {
    const char* name;
    Vec2 position;
    Vec2 anchor;
    float scaleX, scaleY, rotation;
    bool flipX;
};

// Each placement is given twice, to the sprite's setters and to the reference's own matrix code,
// so the two agree only if anchor, scale, clockwise turn and flip are combined in the same order.
// Mirroring by a negative scale reaches the reference as a scale, not as a flip.
TEST(RendererGolden, SpriteTransformsAnchorsAndFlips) {
    eng::HeadlessRuntime rt;
    const Image pattern = patternImage(8, 6);
    const Placement cases[] = {
        {"integer position", {20, 30}, {0.5f, 0.5f}, 1, 1, 0, false},
        {"anchor bottom-left", {10, 10}, {0, 0}, 1, 1, 0, false},
        {"anchor top-right", {50, 40}, {1, 1}, 1, 1, 0, false},
        {"anchor off the sprite", {30, 30}, {-0.5f, 2}, 1, 1, 0, false},
        {"half-pixel position", {20.5f, 30.5f}, {0.5f, 0.5f}, 1, 1, 0, false},
        {"scaled 3", {32, 32}, {0.5f, 0.5f}, 3, 3, 0, false},
        {"scaled 2.5 by 1.5", {32, 32}, {0.5f, 0.5f}, 2.5f, 1.5f, 0, false},
        {"shrunk", {32, 32}, {0.5f, 0.5f}, 0.6f, 0.75f, 0, false},
        {"rotated 90 clockwise", {32, 32}, {0.5f, 0.5f}, 3, 3, 90, false},
        {"rotated 30 and scaled", {32, 32}, {0.5f, 0.5f}, 4, 3, 30, false},
        {"rotated -45 about its corner", {20, 20}, {0, 0}, 3, 3, -45, false},
        {"flipped", {20, 30}, {0.5f, 0.5f}, 1, 1, 0, true},
        {"flipped and scaled", {32, 32}, {0.25f, 0.5f}, 3, 2, 0, true},
        {"flipped and rotated", {32, 32}, {0.5f, 0.5f}, 3, 3, 60, true},
        {"negative scale mirrors like flip", {32, 32}, {0.5f, 0.5f}, -3, 2, 0, false},
    };
    for (const Placement& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(eng::Texture::create(pattern));
        sprite->setPosition(c.position);
        sprite->setAnchorPoint(c.anchor);
        sprite->setScale(c.scaleX, c.scaleY);
        sprite->setRotation(c.rotation);
        sprite->setFlippedX(c.flipX);
        const Image actual = render(sprite);

        Image expected = background(64, 64);
        reference::Quad q;
        q.texture = &pattern;
        q.source = {0, 0, 8, 6};
        q.size = {8, 6};
        // The size must be set before this call, as the anchor is a fraction of it: anchor (0.5,
        // 0.5) on 8 × 6 is the point (4, 3) that lands on the position.
        q.transform =
            reference::nodeTransform(c.position, c.anchor, q.size, c.scaleX, c.scaleY, c.rotation);
        q.flipX = c.flipX;
        // draw fills `expected` and returns how many edge pixels to allow. It runs while the
        // arguments are evaluated, and the image is passed by reference, so the comparison sees
        // the finished drawing.
        expectLikeReference(actual, expected, reference::draw(expected, q), "transform");
    }
}

// With no sampling between texels there is nothing to round differently, so the result is worked
// out by hand and the tolerance is 0.
TEST(RendererGolden, IntegerPlacementCopiesTexelsExactly) {
    // The nearest fast path: unscaled, unrotated, whole-pixel position, mirrored or not.
    eng::HeadlessRuntime rt;
    const Image pattern = patternImage(8, 6);
    for (bool flip : {false, true}) {
        SCOPED_TRACE(flip ? "flipped" : "plain");
        Sprite* sprite = Sprite::createWithTexture(eng::Texture::create(pattern));
        sprite->setAnchorPoint({0, 0});
        sprite->setPosition(5, 7);
        sprite->setFlippedX(flip);
        const Image actual = render(sprite, 20, 20);
        // Row 0 of the texture lands on scene y = 7 + 6, target row 20 − 13 = 7.
        for (int y = 0; y < 6; ++y) {
            for (int x = 0; x < 8; ++x) {
                // Mirroring swaps texels inside the same rectangle: flipped, target column 5 shows
                // texel 7, and the covered area does not move.
                const std::uint32_t t = pattern.pixel(flip ? 7 - x : x, y);
                // Premultiplied source-over: the texel is added whole and the background keeps 255
                // − alpha. In the last column alpha is 128, so 127 of 255 remains and grey 64 adds
                // 32. The texel with alpha 0 leaves the background as it was.
                const std::uint32_t keep = 255u - px::alpha(t);
                const std::uint32_t expected = px::pack(
                    px::alpha(t) + px::mul255(255, keep), px::red(t) + px::mul255(64, keep),
                    px::green(t) + px::mul255(64, keep), px::blue(t) + px::mul255(64, keep));
                ASSERT_TRUE(testsupport::pixelAt(actual, 5 + x, 7 + y, expected, 0));
            }
        }
        // The four pixels just outside the left, right, top and bottom edges: the sprite covers
        // columns 5 to 12 and rows 7 to 12.
        EXPECT_TRUE(testsupport::pixelAt(actual, 4, 7, kBackground));
        EXPECT_TRUE(testsupport::pixelAt(actual, 13, 7, kBackground));
        EXPECT_TRUE(testsupport::pixelAt(actual, 5, 6, kBackground));
        EXPECT_TRUE(testsupport::pixelAt(actual, 5, 13, kBackground));
    }
}

TEST(RendererGolden, OpacityAndTint) {
    eng::HeadlessRuntime rt;
    const Image pattern = patternImage(8, 6);
    // `expectedAlpha` is worked out by hand, so the rules for opacity are stated in the table and
    // not computed by the code under test. A cascading parent multiplies: 128 · 128 / 255 gives
    // 64. Without cascading a parent at 100 leaves the child at 255.
    struct Case {
        const char* name;
        std::uint8_t parentOpacity;
        bool cascade;
        std::uint8_t opacity;
        eng::Color4B color;
        float rotation;
        std::uint8_t expectedAlpha;  // what the reference sees as the colour's alpha
    };
    const Case cases[] = {
        {"opaque", 255, false, 255, {}, 0, 255},
        {"half", 255, false, 128, {}, 0, 128},
        {"nearly invisible", 255, false, 1, {}, 0, 1},
        {"invisible", 255, false, 0, {}, 0, 0},
        {"rotated and faded", 255, false, 100, {}, 30, 100},
        {"parent opacity does not cascade by default", 100, false, 255, {}, 0, 255},
        {"cascading parent", 128, true, 128, {}, 0, 64},
        {"tinted", 255, false, 255, {255, 128, 0, 255}, 0, 255},
        {"tinted and faded", 255, false, 200, {0, 255, 128, 255}, 20, 200},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Node* parent = eng::Node::create();
        parent->setOpacity(c.parentOpacity);
        parent->setCascadeOpacity(c.cascade);
        Sprite* sprite = Sprite::createWithTexture(eng::Texture::create(pattern));
        sprite->setPosition(32, 32);
        sprite->setScale(4);
        sprite->setRotation(c.rotation);
        sprite->setOpacity(c.opacity);
        sprite->setColor(c.color);
        parent->addChild(sprite);
        const Image actual = render(parent);

        Image expected = background(64, 64);
        reference::Quad q;
        q.texture = &pattern;
        q.source = {0, 0, 8, 6};
        q.size = {8, 6};
        q.transform = reference::nodeTransform({32, 32}, {0.5f, 0.5f}, q.size, 4, 4, c.rotation);
        q.color = c.color;
        // The reference knows no opacity, so the final value takes the place of the tint's alpha.
        // The tints in the table all carry full alpha, and nothing is lost by overwriting it.
        q.color.a = c.expectedAlpha;
        expectLikeReference(actual, expected, reference::draw(expected, q), "opacity");
    }
}

// Global z decides first, then local z, then the order of adding. Local values {1, 1, 0} draw
// blue, red, green and leave green on top, while a global z of 1 lifts red above siblings whose
// local z is 5 and 9.
TEST(RendererGolden, DrawingOrderByLocalAndGlobalZ) {
    eng::HeadlessRuntime rt;
    const std::uint32_t red = px::pack(255, 255, 0, 0), green = px::pack(255, 0, 255, 0),
                        blue = px::pack(255, 0, 0, 255);
    struct Case {
        const char* name;
        int localZ[3];
        float globalZ[3];
        std::uint32_t top;  // colour where all three overlap
    };
    // Three 20 × 20 squares added red, green, blue, all covering the centre.
    const Case cases[] = {
        {"order of adding", {0, 0, 0}, {0, 0, 0}, blue},
        {"local z first", {2, 1, 0}, {0, 0, 0}, red},
        {"ties keep order of adding", {1, 1, 0}, {0, 0, 0}, green},
        {"global z over local z", {0, 5, 9}, {1, 0, 0}, red},
        {"negative global z goes under", {0, 0, 0}, {0, 0, -1}, green},
        {"equal global z keeps scene order", {0, 0, 0}, {3, 3, 3}, blue},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Node* root = eng::Node::create();
        const std::uint32_t colours[3] = {red, green, blue};
        for (int i = 0; i < 3; ++i) {
            Sprite* s =
                Sprite::createWithTexture(eng::Texture::create(solidImage(20, 20, colours[i])));
            // The squares are 4 pixels apart and cover columns 22 to 41, 26 to 45 and 30 to 49.
            // The probe at column 36 lies in all three, so it shows whichever was drawn last.
            s->setPosition(32.f + static_cast<float>(i) * 4.f, 32.f);
            s->setGlobalZOrder(c.globalZ[i]);
            root->addChild(s, c.localZ[i]);
        }
        const Image actual = render(root);
        EXPECT_TRUE(testsupport::pixelAt(actual, 36, 32, c.top));
    }
}

TEST(RendererGolden, ChildrenBelowZeroDrawUnderTheirParent) {
    eng::HeadlessRuntime rt;
    const std::uint32_t red = px::pack(255, 255, 0, 0), green = px::pack(255, 0, 255, 0);
    // Zero counts as above: a child goes under its parent only when its z is negative, so −1
    // leaves the parent's red and both 0 and 1 show green.
    for (int childZ : {-1, 0, 1}) {
        SCOPED_TRACE(childZ);
        Sprite* parent = Sprite::createWithTexture(eng::Texture::create(solidImage(20, 20, red)));
        parent->setPosition(32, 32);
        Sprite* child = Sprite::createWithTexture(eng::Texture::create(solidImage(20, 20, green)));
        // A child's coordinates start at the parent's bottom-left corner, not at its anchor, so
        // the middle of the 20 × 20 parent is (10, 10).
        child->setPosition(10, 10);  // the parent's centre, in its own coordinates
        parent->addChild(child, childZ);
        EXPECT_TRUE(testsupport::pixelAt(render(parent), 32, 32, childZ < 0 ? red : green));
    }
}

// Target pixels [x0, x1) × [y0, y1), rows counted from the top.
struct PixelBox {
    int x0, y0, x1, y1;
};

// The box is cut to the image before filling, so it may reach past the edges, and one with equal
// ends, such as {0, 0, 0, 0}, leaves plain background.
Image withBox(std::uint32_t fill, PixelBox box, int w = 64, int h = 64) {
    Image image = background(w, h);
    for (int y = std::max(0, box.y0); y < std::min(h, box.y1); ++y) {
        for (int x = std::max(0, box.x0); x < std::min(w, box.x1); ++x) image.setPixel(x, y, fill);
    }
    return image;
}

// Each case puts a white quad as large as the target between clip commands, so the white that
// remains is exactly the clip area. Scene rect (10, 20, 30, 15) leaves columns 10 to 39 and rows
// 64 − 35 = 29 to 43.
TEST(RendererGolden, ClippingRectangles) {
    eng::HeadlessRuntime rt;
    const std::uint32_t white = px::pack(255, 255, 255, 255);
    eng::Texture* texture = eng::Texture::create(solidImage(64, 64, white));
    eng::QuadCommand fullScreen;
    fullScreen.texture = texture;
    fullScreen.source = {0, 0, 64, 64};
    fullScreen.size = {64, 64};
    using eng::PopClipCommand;
    using eng::PushClipCommand;
    struct Case {
        const char* name;
        // Pairs of global z and command. Where the quad has z 5 and both clip commands 0, sorting
        // would carry it past the pop, so a command has to keep the clip that was in force when it
        // was pushed.
        std::vector<std::pair<float, eng::RenderCommand>> commands;
        PixelBox painted;
    };
    // Scene rect (x, y, w, h) with y up ↔ target rows 64 − (y + h) … 64 − y.
    const Case cases[] = {
        {"one clip",
         {{0, PushClipCommand{{10, 20, 30, 15}}}, {0, fullScreen}, {0, PopClipCommand{}}},
         {10, 29, 40, 44}},
        {"nested clips intersect",
         {{0, PushClipCommand{{10, 10, 40, 40}}},
          {0, PushClipCommand{{30, 0, 64, 20}}},
          {0, fullScreen},
          {0, PopClipCommand{}},
          {0, PopClipCommand{}}},
         {30, 44, 50, 54}},
        {"pop restores the outer clip",
         {{0, PushClipCommand{{0, 0, 8, 8}}},
          {0, PushClipCommand{{100, 100, 5, 5}}},
          {0, PopClipCommand{}},
          {0, fullScreen},
          {0, PopClipCommand{}}},
         {0, 56, 8, 64}},
        {"a child with a higher global z stays clipped",
         {{0, PushClipCommand{{16, 16, 16, 16}}}, {5, fullScreen}, {0, PopClipCommand{}}},
         {16, 32, 32, 48}},
        {"fractional edges take the pixels whose centres are inside",
         {{0, PushClipCommand{{10.4f, 10.6f, 5.2f, 3.0f}}}, {0, fullScreen}, {0, PopClipCommand{}}},
         {10, 50, 16, 53}},
        {"clip outside the target",
         {{0, PushClipCommand{{-50, -50, 20, 20}}}, {0, fullScreen}, {0, PopClipCommand{}}},
         {0, 0, 0, 0}},
        {"unbalanced pop is ignored", {{0, PopClipCommand{}}, {0, fullScreen}}, {0, 0, 64, 64}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::RenderQueue queue;
        // The list order is the push order, and the clip state depends on it. In the nested case
        // the two rects share x 30 to 50 and y 10 to 20, which are rows 44 to 53.
        for (const auto& [z, command] : c.commands) queue.push(z, command);
        Image actual = background(64, 64);
        eng::Renderer renderer;
        renderer.execute(queue, actual);
        // No tolerance: a clip edge is hard. The fractional rect spans x 10.4 to 15.6 and y 10.6
        // to 13.6, so centres 10.5 to 15.5 and 11.5 to 13.5 are inside, which gives columns 10 to
        // 15 and rows 50 to 52.
        EXPECT_TRUE(testsupport::imagesMatch(actual, withBox(white, c.painted), 0, 0, "clip"));
    }
}

// The bar progress indicator's shown range on one axis: [m − o, m + o] with
// o = (1 − r + α·r) / 2, shifted back inside [0, 1].
std::pair<float, float> barRange(float alpha, float midpoint, float rate) {
    // At rate 0 the half width is 0.5 whatever the percentage, so that axis shows in full. At rate
    // 1, alpha 0.25 and midpoint 0 the range is −0.125 to 0.125, and the shift below turns it into
    // 0 to 0.25.
    const float o = (1 - rate + alpha * rate) / 2;
    float lo = midpoint - o, hi = midpoint + o;
    if (lo < 0) {
        // `lo` is negative here, so subtracting it moves the upper end up by the same amount and
        // the width is kept. The order matters: `lo` must not be reset first.
        hi -= lo;
        lo = 0;
    }
    if (hi > 1) {
        // The mirrored case: midpoint 1 at 30 percent starts as 0.85 to 1.15 and ends as 0.7 to 1,
        // a bar growing from the right.
        lo -= hi - 1;
        hi = 1;
    }
    return {lo, hi};
}

// The bar sits unscaled on whole pixels, so it has to show its own texels unchanged and only the
// cut may vary. The shown part stays in place and is not stretched over the bar's full size.
TEST(RendererGolden, ProgressBarShowsPartOfItsImage) {
    eng::HeadlessRuntime rt;
    const Image bar = patternImage(40, 10);
    struct Case {
        const char* name;
        float percent;
        Vec2 midpoint, rate;
    };
    const Case cases[] = {
        {"empty", 0, {0, 1}, {1, 0}},           {"a quarter from the left", 25, {0, 1}, {1, 0}},
        {"half", 50, {0, 1}, {1, 0}},           {"a fraction of a pixel", 73.7f, {0, 1}, {1, 0}},
        {"full", 100, {0, 1}, {1, 0}},          {"from the bottom", 60, {0, 0}, {0, 1}},
        {"from the right", 30, {1, 0}, {1, 0}},
    };
    const Vec2 origin{12, 20};  // bottom-left of the bar in the scene
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float alpha = c.percent / 100;
        const auto [x0, x1] = barRange(alpha, c.midpoint.x, c.rate.x);
        const auto [y0, y1] = barRange(alpha, c.midpoint.y, c.rate.y);  // y up
        eng::ProgressBar* progress =
            eng::ProgressBar::create(Sprite::createWithTexture(eng::Texture::create(bar)));
        progress->setAnchorPoint({0, 0});
        progress->setPosition(origin);
        progress->setMidpoint(c.midpoint);
        progress->setBarChangeRate(c.rate);
        progress->setPercentage(c.percent);
        const Image actual = render(progress);

        // Expected: each bar pixel whose centre is in the shown range is the image's own texel.
        Image expected = background(64, 64);
        for (int by = 0; by < 10; ++by) {
            for (int bx = 0; bx < 40; ++bx) {
                // Texel rows count down while the range on the y axis counts up, hence the
                // inversion. At 60 percent from the bottom the lowest six rows, 4 to 9, are shown.
                const float u = (bx + 0.5f) / 40, v = 1 - (by + 0.5f) / 10;  // v up
                // Half open, decided at the pixel centre. At 73.7 percent the cut falls at 29.48
                // pixels: column 28, with its centre at 28.5, is shown and column 29, at 29.5, is
                // not, so no column is partly blended.
                if (u < x0 || u >= x1 || v < y0 || v >= y1) continue;
                const std::uint32_t t = bar.pixel(bx, by);
                const std::uint32_t keep = 255u - px::alpha(t);
                expected.setPixel(
                    static_cast<int>(origin.x) + bx, 64 - static_cast<int>(origin.y) - 10 + by,
                    px::pack(px::alpha(t) + px::mul255(255, keep),
                             px::red(t) + px::mul255(64, keep), px::green(t) + px::mul255(64, keep),
                             px::blue(t) + px::mul255(64, keep)));
            }
        }
        EXPECT_TRUE(testsupport::imagesMatch(actual, expected, 0, 0, "progress"));
    }
}

// The sprite keeps the 24 × 16 size of its first texture, and the whole 6 × 8 photo is stretched
// over it, by 4 across and 2 down. None of the frame's red may remain visible.
TEST(RendererGolden, StretchedTextureFillsTheContentRect) {
    eng::HeadlessRuntime rt;
    const Image frame = solidImage(24, 16, px::pack(255, 200, 0, 0));
    const Image photo = patternImage(6, 8);
    Sprite* sprite = Sprite::createWithTexture(eng::Texture::create(frame));
    sprite->setPosition(30, 30);
    sprite->setRotation(10);
    sprite->setStretchedTexture(eng::Texture::create(photo));
    const Image actual = render(sprite);

    Image expected = background(64, 64);
    reference::Quad q;
    q.texture = &photo;
    q.source = {0, 0, 6, 8};
    q.size = {24, 16};  // the frame's size
    q.transform = reference::nodeTransform({30, 30}, {0.5f, 0.5f}, q.size, 1, 1, 10);
    expectLikeReference(actual, expected, reference::draw(expected, q), "stretched");
}

// One batch command must give the same picture as a quad for each of its items. The items overlap
// neither in size nor in turn, tint or alpha, and the additive blend makes a missing or doubled
// item show as a difference in brightness.
TEST(RendererGolden, ParticleBatchMatchesSeparateQuads) {
    eng::HeadlessRuntime rt;
    const Image dot = patternImage(8, 8);
    eng::Texture* texture = eng::Texture::create(dot);
    eng::BatchCommand batch;
    batch.texture = texture;
    // The batch's own offset applies on top of each item's centre; the quads below repeat that by
    // multiplying it in from the left.
    batch.transform = Affine::translation(4, 2);
    batch.blend = {eng::gl::SRC_ALPHA, eng::gl::ONE};
    batch.items = {{{10, 10}, 8, 0, {255, 255, 255, 255}},
                   {{30, 20}, 12, 45, {255, 100, 50, 200}},
                   {{40, 40}, 5.5f, -30, {0, 255, 255, 90}}};
    eng::RenderQueue batched;
    batched.push(0, batch);
    eng::RenderQueue separate;
    for (const auto& item : batch.items) {
        eng::QuadCommand quad;
        quad.texture = texture;
        quad.source = {0, 0, 8, 8};
        // An item has a single size and is always square, with its centre as the pivot, so the
        // matching quad uses the anchor (0.5, 0.5) and scale 1.
        quad.size = {item.size, item.size};
        quad.transform = batch.transform * reference::nodeTransform(item.center, {0.5f, 0.5f},
                                                                    quad.size, 1, 1, item.rotation);
        quad.color = item.color;
        quad.blend = batch.blend;
        separate.push(0, quad);
    }
    eng::Renderer renderer;
    Image a = background(64, 64), b = background(64, 64);
    renderer.execute(batched, a);
    renderer.execute(separate, b);
    // Batches have a span loop of their own: the same pixels and coverage as quads, sampling
    // and tint rounded in their own order (ParticleBatchTest holds them to it in detail).
    EXPECT_TRUE(testsupport::imagesMatch(a, b, 3, 0, "batch"));
    // The first item's centre (10, 10) moves by (4, 2) to (14, 12), which is the lower edge of row
    // 51. Without this check two renderers that both drew nothing would agree.
    EXPECT_FALSE(testsupport::pixelNear(a.pixel(14, 51), kBackground, 0)) << "the batch drew";
}

// Extreme numbers have to end in an untouched or a painted target, never in a crash. Positions of
// 100000 do not fit the 16.16 fixed-point numbers that pixman uses for coordinates, so they cannot
// simply be handed on.
TEST(RendererGolden, DegeneratePlacementsDrawNothingAndNeverFault) {
    eng::HeadlessRuntime rt;
    const Image pattern = patternImage(8, 6);
    struct Case {
        const char* name;
        Vec2 position;
        float scaleX, scaleY, rotation;
        bool drawsSomething;
    };
    const Case cases[] = {
        {"parked far away", {100000, 100000}, 1, 1, 0, false},
        {"far away and rotated", {-100000, 50}, 0.9f, 0.9f, 25, false},
        {"scale zero", {32, 32}, 0, 0, 0, false},
        {"zero height", {32, 32}, 3, 0, 45, false},
        {"huge and covering", {32, 32}, 1e5f, 1e5f, 0, true},
        {"huge and rotated", {32, 32}, 1e4f, 1e4f, 33, true},
        {"turned by not a number", {32, 32}, 1, 1, std::numeric_limits<float>::quiet_NaN(), false},
        {"placed at infinity", {std::numeric_limits<float>::infinity(), 32}, 1, 1, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Sprite* sprite = Sprite::createWithTexture(eng::Texture::create(pattern));
        sprite->setPosition(c.position);
        sprite->setScale(c.scaleX, c.scaleY);
        sprite->setRotation(c.rotation);
        const Image actual = render(sprite);
        // Any single differing pixel counts as a change, so the cases that should draw nothing are
        // held to an exactly untouched background.
        const bool changed = !testsupport::imagesMatch(actual, background(64, 64), 0);
        EXPECT_EQ(changed, c.drawsSomething);
    }
}

TEST(RendererGolden, BandedFramesEqualOneCommandAtATime) {
    // Large frames are composed in bands on several threads; the result must not depend on
    // it. The reference executes each command alone (too few to be banded).
    eng::HeadlessRuntime rt;
    const Image pattern = patternImage(8, 6);
    eng::Texture* texture = eng::Texture::create(pattern);
    std::vector<eng::RenderCommand> commands;
    for (int i = 0; i < 24; ++i) {
        eng::QuadCommand quad;
        quad.texture = texture;
        quad.source = {0, 0, 8, 6};
        quad.size = {8, 6};
        // The multipliers scatter the quads over the target, with centres at x 37 to 556 and y 20
        // to 579, so they fall across many different rows. The second quad, centred at (134, 81),
        // is 96 × 42 pixels before it is turned.
        const float x = static_cast<float>(37 + (i * 97) % 520),
                    y = static_cast<float>(20 + (i * 61) % 560);
        quad.transform = reference::nodeTransform({x, y}, {0.5f, 0.5f}, quad.size,
                                                  9.f + static_cast<float>(i % 4) * 3.f, 7.f,
                                                  static_cast<float>(i * 29 % 360));
        // The values stay within a byte for all 24 quads: at i = 23 green is 140 and alpha 243. A
        // longer loop would wrap around.
        quad.color = {255, static_cast<std::uint8_t>(255 - i * 5), 255,
                      static_cast<std::uint8_t>(128 + i * 5)};
        // Additive and ordinary blending are mixed because their order matters where quads
        // overlap; a band that ran its commands in another order would give other colours.
        quad.blend = i % 3 == 0 ? eng::BlendFunc{eng::gl::SRC_ALPHA, eng::gl::ONE}
                                : eng::kBlendPremultiplied;
        commands.push_back(quad);
    }
    // Covers the whole target and comes last, so each band has to apply it, once, after its quads.
    eng::SolidCommand fade;
    fade.size = {600, 600};
    fade.color = {0, 0, 0, 90};
    commands.push_back(fade);
    eng::RenderQueue all;
    for (const auto& c : commands) all.push(0, c);
    Image banded = background(600, 600), single = background(600, 600);
    eng::Renderer renderer;
    renderer.setThreads(4);
    // All 25 commands go through in one call here, while the loop below calls the same renderer
    // once for each and lets the results build up in `single`.
    renderer.execute(all, banded);
    for (const auto& c : commands) {
        eng::RenderQueue one;
        one.push(0, c);
        renderer.execute(one, single);
    }
    // Not a single level may differ, so neither rounding nor edge coverage may depend on where a
    // band begins.
    EXPECT_TRUE(testsupport::imagesMatch(banded, single, 0, 0, "banded"));
}

TEST(RendererGolden, StageDrawsTheRunningSceneUpsideUp) {
    // The frame image has row 0 at the top of the screen: a sprite near the scene's top edge
    // shows in the first rows.
    eng::HeadlessRuntime rt({{48, 32}});
    eng::Scene* scene = eng::Scene::create();
    Sprite* top =
        Sprite::createWithTexture(eng::Texture::create(solidImage(4, 4, px::pack(255, 0, 0, 255))));
    // With the anchor at its top-left corner, placed on the scene's top edge at y = 32, the sprite
    // covers columns 0 to 3 and rows 0 to 3 of the frame.
    top->setAnchorPoint({0, 1});
    top->setPosition(0, 32);
    scene->addChild(top);
    rt.stage().runWithScene(scene);
    rt.runFrames(1);
    rt.stage().drawNow();
    const Image& frame = rt.stage().frameImage();
    ASSERT_EQ(frame.width(), 48);
    ASSERT_EQ(frame.height(), 32);
    EXPECT_TRUE(testsupport::pixelAt(frame, 0, 0, px::pack(255, 0, 0, 255)));
    EXPECT_TRUE(testsupport::pixelAt(frame, 3, 3, px::pack(255, 0, 0, 255)));
    // The first pixel diagonally outside the sprite, opaque black because the scene has no
    // background. It fails if the sprite comes out too large or shifted down and to the right.
    EXPECT_TRUE(testsupport::pixelAt(frame, 4, 4, px::pack(255, 0, 0, 0)));
}

}  // namespace
