// The spa's reveal canvas, by reading its pixels back: the snapshot it holds before any stamp
// (the face in the snapshot's order, over black), a stamp lowering alpha under the brush's own
// shape and nowhere else with colour untouched, a second pick-up keeping what was rubbed, a
// step change and return starting from the face as it is then; and the rubbing-sound throttle.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>

#include "SpaSupport.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "support/ImageCompare.hpp"

namespace {

namespace px = eng::px;
using eng::Image;
using test::GameHarness;

// The face as the snapshot paints it: the set, in its own order (not the screen's: the
// pimples and hairs come after the towel, the table right after the model), composed over
// opaque black by a renderer of the test's own.
Image faceComposed(GameHarness& game, game::Spa* spa) {
    const char* order[] = {"background",   "model",      "table",      "darkCircles", "dirtLayer",
                           "blemishLayer", "headTowel",  "pimples1",   "pimples2",    "pimples3",
                           "pimples4",     "pimples5",   "browHairs1", "browHairs2",  "browHairs3",
                           "browHairs4",   "browHairs5", "browHairs6", "browHairs7",  "browHairs8",
                           "browHairs9",   "browHairs10"};
    Image frame(spa->canvas->pixelWidth(), spa->canvas->pixelHeight());
    frame.fill(0xff000000u);
    eng::RenderQueue queue;
    for (const char* name : order) {
        eng::Node* node = game.node(name);
        EXPECT_NE(node, nullptr) << name;
        if (node) node->visit(queue, node->parent()->nodeToWorldTransform(), 255);
    }
    eng::Renderer renderer;
    renderer.execute(queue, frame);
    return frame;
}

bool allOpaque(const Image& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (px::alpha(image.pixel(x, y)) != 255) return false;
        }
    }
    return true;
}

// Alpha of the brush's texel (clamped into the image, as the sampler pads it).
std::uint32_t texelAlpha(const Image& brush, int x, int y) {
    x = std::clamp(x, 0, brush.width() - 1);
    y = std::clamp(y, 0, brush.height() - 1);
    return px::alpha(brush.pixel(x, y));
}

TEST(SpaCanvas, BeforeAnyStampTheCanvasHoldsTheFaceOverBlack) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spa->prepareCanvas(1, spa->soapLayer);
    EXPECT_TRUE(spa->canvasReady);
    EXPECT_EQ(spa->brushMode, 1);
    EXPECT_TRUE(spa->canvas->isVisible());
    EXPECT_TRUE(spa->soapLayer->isVisible());
    EXPECT_EQ(spa->soapLayer->opacity(), 255);
    const Image& canvas = spa->canvas->image();
    EXPECT_TRUE(allOpaque(canvas)) << "cleared to opaque black, then painted";
    // Neither the foam nor the tools are in it.
    EXPECT_TRUE(testsupport::imagesMatch(canvas, faceComposed(game, spa), 0, 0, "snapshot"));
}

TEST(SpaCanvas, AStampLowersAlphaOnlyUnderTheBrushShapeAndKeepsColour) {
    struct Case {
        int mode;
        eng::Sprite* game::Spa::*layer;
        eng::Sprite* game::Spa::*brush;
        float rotation;
    };
    // As the appliers hold them: both turned to 20°.
    for (const Case& c : {Case{1, &game::Spa::soapLayer, &game::Spa::soapBrush, 20},
                          Case{2, &game::Spa::faceMaskLayer, &game::Spa::maskBrush, 20}}) {
        SCOPED_TRACE("mode " + std::to_string(c.mode));
        GameHarness game;
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        spa->prepareCanvas(c.mode, spa->*c.layer);
        const Image before = spa->canvas->image();
        eng::Sprite* brush = spa->*c.brush;
        brush->setRotation(c.rotation);
        brush->setPosition(383.4f, 512.7f);
        spa->drawTextureRendering();
        const Image& after = spa->canvas->image();

        const Image& texels = brush->texture()->image();
        const eng::Rect box = brush->boundingBox();
        int lowered = 0;
        for (int y = 0; y < after.height(); ++y) {
            for (int x = 0; x < after.width(); ++x) {
                const std::uint32_t b = before.pixel(x, y), a = after.pixel(x, y);
                ASSERT_EQ(a & 0x00ffffffu, b & 0x00ffffffu) << "colour at " << x << "," << y;
                const eng::Vec2 scene{x + 0.5f, static_cast<float>(after.height()) - (y + 0.5f)};
                if (!box.contains(scene)) {
                    ASSERT_EQ(a, b) << "outside the brush at " << x << "," << y;
                    continue;
                }
                // The texels around this pixel's centre bound what bilinear sampling gives.
                const eng::Vec2 local = brush->convertToNodeSpace(scene);
                const float tx = local.x - 0.5f, ty = brush->contentSize().height - local.y - 0.5f;
                const int x0 = static_cast<int>(std::floor(tx)),
                          y0 = static_cast<int>(std::floor(ty));
                std::uint32_t lo = 255, hi = 0;
                for (int k = 0; k < 4; ++k) {
                    const std::uint32_t t = texelAlpha(texels, x0 + k % 2, y0 + k / 2);
                    lo = std::min(lo, t);
                    hi = std::max(hi, t);
                }
                const int alpha = static_cast<int>(px::alpha(a));
                ASSERT_GE(alpha, 255 - static_cast<int>(hi) - 1) << x << "," << y;
                const bool inside =
                    tx >= 1 && ty >= 1 && tx <= texels.width() - 2 && ty <= texels.height() - 2;
                if (inside) {
                    ASSERT_LE(alpha, 255 - static_cast<int>(lo) + 1) << x << "," << y;
                }
                // Where the brush is clear the snapshot stays.
                if (hi == 0) {
                    ASSERT_EQ(a, b) << "clear part of the brush at " << x << "," << y;
                }
                lowered += alpha < 255;
            }
        }
        EXPECT_GT(lowered, 100);
    }
}

TEST(SpaCanvas, ASecondPickUpInTheStepKeepsWhatWasRubbed) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spa->prepareCanvas(1, spa->soapLayer);
    spa->soapBrush->setPosition(380, 520);
    spa->drawTextureRendering();
    const Image rubbed = spa->canvas->image();
    spa->soapLayer->setOpacity(90);  // washed a little since
    spa->brushMode = 1;
    spa->prepareCanvas(2, spa->faceMaskLayer);
    EXPECT_EQ(spa->brushMode, 1);
    EXPECT_EQ(spa->soapLayer->opacity(), 90);
    EXPECT_FALSE(spa->faceMaskLayer->isVisible());
    EXPECT_TRUE(testsupport::imagesMatch(spa->canvas->image(), rubbed, 0, 0, "kept"));
}

TEST(SpaCanvas, AStepChangeAndReturnStartsFromTheFaceAsItIsThen) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spa->prepareCanvas(1, spa->soapLayer);
    const Image first = spa->canvas->image();
    spa->soapBrush->setPosition(380, 520);
    spa->drawTextureRendering();
    // The dirt washed off and a pimple popped while the step was on.
    spa->dirtLayer->setOpacity(1);
    spa->pimples[0]->setOpacity(0);

    game.tap("nextItemButton");
    game.tap("prevItemButton");
    ASSERT_EQ(spa->currentItem, 1);
    EXPECT_FALSE(spa->canvas->isVisible());
    spa->prepareCanvas(1, spa->soapLayer);
    const Image& fresh = spa->canvas->image();
    EXPECT_TRUE(allOpaque(fresh)) << "the rubbed spot is gone";
    EXPECT_TRUE(testsupport::imagesMatch(fresh, faceComposed(game, spa), 0, 0, "fresh"));
    EXPECT_FALSE(testsupport::imagesMatch(fresh, first, 0, 0, "")) << "the washed face";
    EXPECT_EQ(spa->soapLayer->opacity(), 255);
    EXPECT_TRUE(spa->soapLayer->isVisible());
}

TEST(SpaCanvas, ABrushModeOtherThanSoapOrMaskStampsNothing) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spa->prepareCanvas(1, spa->soapLayer);
    const Image before = spa->canvas->image();
    spa->soapBrush->setPosition(380, 520);
    spa->maskBrush->setPosition(380, 520);
    spa->brushMode = 0;
    spa->drawTextureRendering();
    EXPECT_TRUE(testsupport::imagesMatch(spa->canvas->image(), before, 0, 0, "mode 0"));
}

TEST(SpaRubSound, OneSoundAtMostAndTheThrottleLastsOneSecond) {
    struct Case {
        int kind;
        const char* file;  // nullptr: no sound
    };
    for (const Case& c : {Case{1, "drag.mp3"}, Case{2, "rubbing_soap.mp3"}, Case{3, nullptr}}) {
        SCOPED_TRACE("kind " + std::to_string(c.kind));
        GameHarness game;
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        const int effects = game.audioCalls("playEffect");
        ASSERT_FALSE(spa->rubSoundBusy);
        spa->soapSound(c.kind);
        EXPECT_TRUE(spa->rubSoundBusy);
        EXPECT_EQ(game.audioCalls("playEffect"), effects + (c.file ? 1 : 0));
        if (c.file) {
            EXPECT_EQ(game.soundStarts(c.file), 1);
        }
        game.wait(0.95);
        EXPECT_TRUE(spa->rubSoundBusy);
        game.wait(0.1);
        EXPECT_FALSE(spa->rubSoundBusy);
    }
}

}  // namespace
