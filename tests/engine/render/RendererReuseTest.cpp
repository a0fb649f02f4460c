// What the compositor learns of a texture when its pixels arrive (opaque, one colour), and
// the frames it leaves as they are when asked to (the same commands onto the same target,
// with the same texture content) and the rows a changed one may differ in.
#include <gtest/gtest.h>

#include <cstdint>
#include <utility>

#include "engine/base/Ref.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"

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
    // A single bit in the last texel is all that differs, so a scan that stops early would call
    // this image single-coloured.
    mixed.setPixel(7, 7, 0xff102031u);
    eng::Image seeThrough = filled(8, 8, 0xff102030u);
    seeThrough.setPixel(3, 0, 0x80081018u);
    const Case cases[] = {
        {"one opaque colour", filled(8, 8, 0xff102030u), true, true},
        {"one translucent colour", filled(8, 8, 0x80081018u), false, true},
        {"opaque, two colours", mixed, true, false},
        {"one translucent texel", seeThrough, false, false},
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
        // Read before write access is asked for, to have the old id to compare with. The access
        // alone must change the id and drop both flags: no texel is written here.
        const std::uint64_t before = t->contentId();
        (void)t->mutableImage();
        EXPECT_FALSE(t->isOpaque() || t->isSingleColour());
        EXPECT_TRUE(t->isChanging());
        EXPECT_NE(t->contentId(), before);
    }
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

}  // namespace
