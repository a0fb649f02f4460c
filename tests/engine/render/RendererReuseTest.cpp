// What the compositor learns of a texture when its pixels arrive (opaque, one colour), and
// the frames it leaves as they are when asked to (the same commands onto the same target,
// with the same texture content), the rows a changed one may differ in, the pixels of a
// frame composed only in those rows, and how long a copy kept resampled lives.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "engine/base/Ref.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "support/ImageCompare.hpp"

namespace {

// Builds small textures and a 64 by 64 target in memory and compares what is measured or drawn
// with exact values. One test creates textures from known images, then asks for write access and
// looks again. The other sends a single textured quad through one renderer and one target, step
// after step; the order of its steps matters, because each frame is judged against the one before
// it.
eng::Image filled(int w, int h, std::uint32_t word) {
    eng::Image image(w, h);
    image.fill(word);
    return image;
}

TEST(TextureMeasure, OpaqueAndSingleColourAreFoundAtCreationAndLostOnWrites) {
    struct Case {
        const char* name;
        eng::Image image;
        bool opaque, single;
    };
    eng::Image mixed = filled(8, 8, 0xff102030u);
    mixed.setPixel(7, 7, 0xff102031u);
    eng::Image seeThrough = filled(8, 8, 0xff102030u);
    seeThrough.setPixel(3, 0, 0x80081018u);
    // Odd counts: the last few words are looked at one by one.
    eng::Image oddLast = filled(5, 3, 0xff102030u);
    oddLast.setPixel(4, 2, 0xff102031u);
    eng::Image oddSeeThrough = filled(5, 3, 0xff102030u);
    oddSeeThrough.setPixel(4, 2, 0xfe102030u);
    const Case cases[] = {
        {"one opaque colour", filled(8, 8, 0xff102030u), true, true},
        {"one translucent colour", filled(8, 8, 0x80081018u), false, true},
        {"opaque, two colours", mixed, true, false},
        {"one translucent texel", seeThrough, false, false},
        {"opaque, the odd one last", oddLast, true, false},
        {"the last texel translucent", oddSeeThrough, false, false},
        {"transparent", eng::Image(4, 4), false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Texture* t = eng::Texture::create(c.image);
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->isOpaque(), c.opaque);
        EXPECT_EQ(t->isSingleColour(), c.single);
        if (c.single) {
            EXPECT_EQ(t->colour(), c.image.pixel(0, 0));
        }
        const std::uint64_t before = t->contentId();
        (void)t->mutableImage();
        EXPECT_FALSE(t->isOpaque() || t->isSingleColour());
        EXPECT_TRUE(t->isChanging());
        EXPECT_NE(t->contentId(), before);
    }
    // A render target's canvas is told transparent rather than looked at: the same flags.
    const eng::Texture* blank = eng::Texture::createTransparent(6, 5);
    const eng::Texture* looked = eng::Texture::create(eng::Image(6, 5));
    EXPECT_EQ(blank->isOpaque(), looked->isOpaque());
    EXPECT_EQ(blank->isSingleColour(), looked->isSingleColour());
    EXPECT_EQ(blank->colour(), looked->colour());
    EXPECT_EQ(blank->image().pixel(5, 4), 0u);
    eng::AutoreleasePool::current().drain();
}

TEST(RendererReuse, LeavesOnlyAFrameWhoseCommandsAndTexturesAreTheSame) {
    eng::Texture* texture = eng::Texture::create(filled(16, 16, 0xff204060u));
    texture->retain();
    const auto queueWith = [&](float x) {
        eng::RenderQueue q;
        eng::QuadCommand quad;
        quad.texture = texture;
        quad.source = {0, 0, 16, 16};
        quad.size = {16, 16};
        quad.transform = eng::Affine::translation(x, 4);
        q.push(0, quad);
        return q;
    };
    eng::Renderer renderer;
    eng::Image target(64, 64);
    renderer.execute(queueWith(4), target, 0xff000000u);
    EXPECT_FALSE(renderer.lastFrameUnchanged());  // off by default
    // Switched on after a frame was drawn. The first step repeats that frame's command and clear
    // colour and must still count as changed.
    renderer.setSkipUnchanged(true);

    struct Step {
        const char* name;
        float x;
        std::uint32_t clear;
        bool writeTexture;
        bool unchanged;
        // First row and the row past the last, counted from the top; {0, 0} means none. The quad
        // starts 4 above the bottom and is 16 high, so in 64 rows it covers 64 - 20 = 44 up to 64
        // - 4 = 60.
        std::pair<int, int> rows;  // that may have changed
    };
    const Step steps[] = {
        {"first frame", 4, 0xff000000u, false, false, {0, 64}},
        {"the same again", 4, 0xff000000u, false, true, {0, 0}},
        {"moved", 5, 0xff000000u, false, false, {44, 60}},
        {"another clear", 5, 0xff0000ffu, false, false, {0, 64}},
        {"the texture drawn into", 5, 0xff0000ffu, true, false, {44, 60}},
        {"then left alone", 5, 0xff0000ffu, false, true, {0, 0}},
    };
    std::uint32_t colour = 0xff204060u;
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        if (s.writeTexture) {
            colour = 0xffffffffu;
            texture->mutableImage().fill(colour);
        }
        renderer.execute(queueWith(s.x), target, s.clear);
        EXPECT_EQ(renderer.lastFrameUnchanged(), s.unchanged);
        EXPECT_EQ(renderer.lastFrameChangedRows(), s.rows);
        // Skipped or not, the target shows the last commands.
        EXPECT_EQ(target.pixel(static_cast<int>(s.x) + 2, 64 - 10), colour);
        // Outside the quad, which ends at x = 5 + 16 = 21 at the furthest, so the clear colour
        // must show.
        EXPECT_EQ(target.pixel(40, 10), s.clear);
    }
    texture->release();
    eng::AutoreleasePool::current().drain();
}

// The boxes of a changed region: apart where composing them apart is cheaper, merged where the
// box around them costs no more, never more than the bound.
TEST(FrameRegion, KeepsBoxesApartWhereCheaperAndBoundsTheirCount) {
    using eng::PixelBox;
    struct Case {
        const char* name;
        std::vector<PixelBox> added;
        std::size_t boxes;
        std::int64_t area;  // of the boxes, summed
    };
    std::vector<PixelBox> scattered;
    for (int i = 0; i < 12; ++i)
        scattered.push_back({i * 300, i * 300, i * 300 + 10, i * 300 + 10});
    const Case cases[] = {
        {"a tool at the top, a sparkle at the bottom",
         {{100, 0, 200, 100}, {1000, 1900, 1100, 2000}},
         2,
         20000},
        {"overlapping", {{0, 0, 200, 200}, {100, 100, 300, 300}}, 1, 90000},
        {"neighbours, cheaper as one", {{0, 0, 100, 100}, {100, 0, 200, 100}}, 1, 20000},
        {"one inside another", {{0, 0, 400, 400}, {10, 10, 20, 20}}, 1, 160000},
        {"empty ones", {{5, 5, 5, 50}, {0, 0, 0, 0}}, 0, 0},
        {"more than the bound", scattered, eng::FrameRegion::kMaxBoxes, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::FrameRegion region;
        for (const PixelBox& b : c.added) region.add(b);
        EXPECT_EQ(region.boxes().size(), c.boxes);
        if (c.area >= 0) {
            EXPECT_EQ(region.area(), c.area);
        }
        for (const PixelBox& b : c.added) {
            const auto holds = [&](const PixelBox& r) { return r.intersect(b) == b; };
            EXPECT_TRUE(b.empty() ||
                        std::any_of(region.boxes().begin(), region.boxes().end(), holds))
                << "every added pixel stays in";
        }
    }
}

// A gradient with soft alpha, so that a wrong row shows in every channel.
eng::Image gradient(int w, int h, bool opaque) {
    eng::Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const auto a = opaque ? 255u : static_cast<std::uint32_t>(64 + (x * 191) / (w - 1));
            const auto r = static_cast<std::uint32_t>(x * 255 / w) * a / 255;
            const auto g = static_cast<std::uint32_t>(y * 255 / h) * a / 255;
            image.setPixel(x, y, (a << 24) | (r << 16) | (g << 8) | (a / 2));
        }
    }
    return image;
}

// Frame after frame of sprites that move, turn, scale, fade, change places and come and go
// (in the middle of the order too),
// a fade through black, and a canvas drawn scaled that is stamped in a corner, in two places
// or wiped whole: composed only in the rows that changed, each frame has the pixels of the
// same frame composed whole on a target of its own, and a stamp recomposes only its reach.
TEST(RendererReuse, AFrameComposedInItsChangedRowsEqualsOneComposedWhole) {
    eng::Texture* soft = eng::Texture::create(gradient(40, 30, false));
    eng::Texture* solid = eng::Texture::create(gradient(120, 90, true));
    eng::Texture* canvas = eng::Texture::create(gradient(40, 40, false));
    soft->retain();
    solid->retain();
    canvas->retain();
    struct Sprite {
        eng::Texture* texture;
        float x, y, scale, degrees;
        std::uint8_t opacity;
        float z;
    };
    struct Frame {
        const char* name;
        std::vector<Sprite> sprites;
        std::uint8_t fade = 0;                   // a black rectangle over everything at this alpha
        std::vector<eng::PixelBox> stamps = {};  // canvas texels painted before the frame
        bool wipe = false;                       // the whole canvas painted before the frame
        eng::PixelBox within = {};               // what the frame may recompose, when set
    };
    const Sprite back{solid, 10, 20, 1.f, 0, 255, 0};
    // 40 × 40 texels over target pixels [20, 80) × [30, 90), its top-left texel at (20, 30).
    const Sprite drawn{canvas, 20, 110, 1.5f, 0, 255, 1.5f};
    const Sprite a{soft, 30, 40, 1.f, 0, 255, 1};
    const Sprite b{soft, 60, 100, 1.5f, 0, 200, 2};
    const auto with = [](Sprite s, float x, float y) {
        s.x = x;
        s.y = y;
        return s;
    };
    const Frame frames[] = {
        {"first", {back, a, b}},
        {"still", {back, a, b}},
        {"one moves down", {back, with(a, 30, 44), b}},
        {"one moves up and sideways", {back, with(a, 37, 31), b}},
        {"still again", {back, with(a, 37, 31), b}},
        {"still, the scaled one kept resampled", {back, with(a, 37, 31), b}},
        {"one turns", {back, with(a, 37, 31), {soft, 60, 100, 1.5f, 30, 200, 2}}},
        {"one fades", {back, {soft, 37, 31, 1.f, 0, 90, 1}, b}},
        {"they change places", {back, {soft, 37, 31, 1.f, 0, 255, 3}, b}},
        {"the backdrop moves", {with(back, 12, 26), a, b}},
        {"one goes", {back, a}},
        {"it comes back", {back, a, b}},
        {"a fade starts", {back, a, b}, 80},
        {"the fade deepens", {back, a, b}, 200},
        {"the fade ends", {back, a, b}},
        {"one at the bottom and one at the top move at once",
         {back, with(a, 8, 6), with(b, 90, 150)}},
        {"and again, apart", {back, with(a, 12, 4), with(b, 84, 152)}},
        {"a canvas comes", {back, a, drawn}},
        // Texels [0, 4)² land on [20, 26)²; bilinear reach and rounding add a little.
        {"the canvas stamped in a corner",
         {back, a, drawn},
         0,
         {{0, 0, 4, 4}},
         false,
         {20, 30, 29, 39}},
        {"stamped at its far edge",
         {back, a, drawn},
         0,
         {{36, 30, 40, 40}},
         false,
         {71, 72, 80, 90}},
        {"stamped twice apart", {back, a, drawn}, 0, {{2, 30, 5, 33}, {30, 3, 33, 6}}},
        {"wiped whole", {back, a, drawn}, 0, {}, true},
        {"stamped while it moves", {back, a, with(drawn, 24, 108)}, 0, {{10, 10, 12, 12}}},
        // Commands that come or go recompose only where they are or were.
        {"three again", {back, a, b}},
        {"the middle one goes", {back, b}, 0, {}, false, {29, 129, 71, 161}},
        {"it comes back between them", {back, a, b}, 0, {}, false, {29, 129, 71, 161}},
        {"the top one goes while the middle one moves",
         {back, with(a, 34, 40)},
         0,
         {},
         false,
         {29, 54, 121, 161}},
        {"both come and go at once", {back, b, {soft, 90, 20, 1.f, 0, 255, 4}}},
    };
    const auto queueOf = [](const Frame& f) {
        eng::RenderQueue q;
        for (const Sprite& s : f.sprites) {
            eng::QuadCommand quad;
            quad.texture = s.texture;
            const eng::Size size{static_cast<float>(s.texture->image().width()),
                                 static_cast<float>(s.texture->image().height())};
            quad.source = {0, 0, size.width, size.height};
            quad.size = size;
            quad.transform = eng::Affine::translation(s.x, s.y) * eng::Affine::rotation(s.degrees) *
                             eng::Affine::scaling(s.scale, s.scale);
            quad.color = {255, 255, 255, s.opacity};
            quad.blend = eng::kBlendPremultiplied;
            q.push(s.z, quad);
        }
        if (f.fade > 0) {
            eng::SolidCommand dim;
            dim.size = {160, 200};
            dim.color = {0, 0, 0, f.fade};
            q.push(10, dim);
        }
        return q;
    };
    for (const int threads : {1, 4}) {
        SCOPED_TRACE(threads);
        eng::Renderer reused;
        reused.setThreads(threads);
        reused.setSkipUnchanged(true);
        eng::Image target(160, 200);
        std::uint32_t paint = 0x80400020u;
        for (const Frame& f : frames) {
            SCOPED_TRACE(f.name);
            for (const eng::PixelBox& box : f.stamps) {
                eng::Image& texels = canvas->mutableImage();
                for (int y = box.y0; y < box.y1; ++y) {
                    for (int x = box.x0; x < box.x1; ++x) texels.setPixel(x, y, paint);
                }
                canvas->narrowLastChange(box);
                paint += 0x00102030u;
            }
            if (f.wipe) canvas->mutableImage().fill(paint);
            const eng::RenderQueue queue = queueOf(f);
            reused.execute(queue, target, 0xff102030u);
            if (!f.within.empty()) {
                const eng::PixelBox changed = reused.lastFrameChanged().bounds();
                EXPECT_EQ(changed.unite(f.within), f.within)
                    << changed.x0 << "," << changed.y0 << " " << changed.x1 << "," << changed.y1;
            }
            eng::Renderer whole;
            whole.setThreads(threads);
            eng::Image expected(160, 200);
            whole.execute(queue, expected, 0xff102030u);
            // Resampled once or every frame: within a level per channel.
            EXPECT_TRUE(testsupport::imagesMatch(target, expected, 1, 0, "changed-rows"));
        }
    }
    soft->release();
    solid->release();
    canvas->release();
    eng::AutoreleasePool::current().drain();
}

// One quad of a 128 × 128 texture at (x, y), scaled by `scale`.
eng::RenderQueue stillQuad(eng::Texture* texture, float x, float y, float scale) {
    eng::RenderQueue queue;
    eng::QuadCommand quad;
    quad.texture = texture;
    quad.source = {0, 0, 128, 128};
    quad.size = {128, 128};
    quad.transform = eng::Affine::translation(x, y) * eng::Affine::scaling(scale, scale);
    queue.push(0, quad);
    return queue;
}

// A copy kept resampled goes with its texture, with a change of the texture's pixels and with
// the context that made it; renderers with contexts of their own keep copies apart.
TEST(ResampledCopies, GoWithTheirTextureTheirPixelsOrTheirContext) {
    enum class Then { TextureGoes, PixelsChange, RendererGoes, SecondRenderer };
    struct Case {
        const char* name;
        Then then;
    };
    const Case cases[] = {
        {"the texture goes", Then::TextureGoes},
        {"its pixels change", Then::PixelsChange},
        {"the renderer goes, another comes", Then::RendererGoes},
        {"a second renderer draws it too", Then::SecondRenderer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Texture* texture = eng::Texture::create(gradient(128, 128, true));
        texture->retain();
        // A still, fractional scale: kept resampled once drawn in three frames running.
        const eng::RenderQueue queue = stillQuad(texture, 20.3f, 30.6f, 1.37f);
        eng::Image target(256, 256);
        const auto drawThrice = [&](eng::Renderer& r) {
            for (int i = 0; i < 3; ++i) r.execute(queue, target, 0xff000000u);
        };
        auto renderer = std::make_unique<eng::Renderer>();
        drawThrice(*renderer);
        const std::size_t copy = renderer->context().resampledBytes();
        ASSERT_GT(copy, 0u);
        EXPECT_EQ(texture->resampledBytes(), copy);
        switch (c.then) {
            case Then::TextureGoes:
                texture->release();
                texture = nullptr;
                eng::AutoreleasePool::current().drain();
                EXPECT_EQ(renderer->context().resampledBytes(), 0u);
                // A frame ages the copies the context still lists.
                renderer->execute(eng::RenderQueue{}, target, 0xff000000u);
                break;
            case Then::PixelsChange:
                (void)texture->mutableImage();
                EXPECT_EQ(texture->resampledBytes(), 0u);
                EXPECT_EQ(renderer->context().resampledBytes(), 0u);
                break;
            case Then::RendererGoes:
                renderer.reset();
                EXPECT_EQ(texture->resampledBytes(), 0u);
                renderer = std::make_unique<eng::Renderer>();
                drawThrice(*renderer);
                EXPECT_EQ(renderer->context().resampledBytes(), copy);
                EXPECT_EQ(texture->resampledBytes(), copy);
                break;
            case Then::SecondRenderer: {
                eng::Renderer second;
                drawThrice(second);
                EXPECT_EQ(second.context().resampledBytes(), copy);
                EXPECT_EQ(renderer->context().resampledBytes(), copy);
                EXPECT_EQ(texture->resampledBytes(), 2 * copy);
                break;
            }
        }
        if (texture) texture->release();
        eng::AutoreleasePool::current().drain();
    }
}

// A still draw whose frames are left as they are gets its copy all the same, made on those
// frames: the next frame that changes (another sprite) draws from it, makes none, and has the
// pixels of a frame composed whole.
TEST(ResampledCopies, AreMadeOnTheFramesLeftAsTheyAre) {
    eng::Texture* texture = eng::Texture::create(gradient(128, 128, true));
    eng::Texture* dot = eng::Texture::create(gradient(8, 8, true));
    texture->retain();
    dot->retain();
    const eng::RenderQueue still = stillQuad(texture, 20.3f, 30.6f, 1.37f);
    eng::Renderer renderer;
    renderer.setSkipUnchanged(true);
    eng::Image target(256, 256);
    renderer.execute(still, target, 0xff000000u);
    for (int frame = 0; frame < 4; ++frame) {
        renderer.execute(still, target, 0xff000000u);
        EXPECT_TRUE(renderer.lastFrameUnchanged());
    }
    const std::size_t copy = renderer.context().resampledBytes();
    EXPECT_GT(copy, 0u);

    eng::RenderQueue changed = stillQuad(texture, 20.3f, 30.6f, 1.37f);
    eng::QuadCommand corner;
    corner.texture = dot;
    corner.source = {0, 0, 8, 8};
    corner.size = {8, 8};
    corner.transform = eng::Affine::translation(240, 240);
    changed.push(1, corner);
    renderer.execute(changed, target, 0xff000000u);
    EXPECT_FALSE(renderer.lastFrameUnchanged());
    EXPECT_EQ(renderer.context().resampledBytes(), copy);
    eng::Renderer whole;
    eng::Image expected(256, 256);
    whole.execute(changed, expected, 0xff000000u);
    EXPECT_TRUE(testsupport::imagesMatch(target, expected, 0, 0, "drawn from the copy"));
    texture->release();
    dot->release();
    eng::AutoreleasePool::current().drain();
}

// A copy of more than a frame's share of pixels is made over several frames, a band of rows
// in each, and drawn from only once it is whole: every frame on the way is the general path's.
TEST(ResampledCopies, OneLargerThanAFramesShareIsMadeOverFramesWithTheSamePixels) {
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        eng::Texture* texture = eng::Texture::create(gradient(128, 128, true));
        texture->retain();
        // Still, and scaled past the whole target.
        const eng::RenderQueue queue = stillQuad(texture, -3.3f, -4.6f, 2.37f);
        eng::Renderer kept;
        kept.setThreads(threads);
        eng::Image target(240, 256);
        for (int frame = 1; frame <= 8; ++frame) {
            SCOPED_TRACE(frame);
            kept.execute(queue, target, 0xff000000u);
            eng::Renderer once;
            once.setThreads(threads);
            eng::Image expected(240, 256);
            once.execute(queue, expected, 0xff000000u);
            EXPECT_TRUE(testsupport::imagesMatch(target, expected, 0, 0, "copy-over-frames"));
            if (frame < 3) {
                EXPECT_EQ(kept.context().resampledBytes(), 0u);
            }
        }
        EXPECT_EQ(kept.context().resampledBytes(), std::size_t{240} * 256 * 4);
        texture->release();
        eng::AutoreleasePool::current().drain();
    }
}

}  // namespace
