// Render targets: world coordinates 1:1 onto the canvas, composing with the stage's render
// context, clear / begin / flush / end, the reveal stamp (alpha-only mask, blend (zero,
// one − src α)) and how a stamped canvas shows on screen, saves queued to the end of the
// frame, saves spread over frames, and the frame grab.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"
#include "support/ImageCompare.hpp"
#include "support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
namespace px = eng::px;
using eng::Image;
using eng::RenderTarget;
using eng::Sprite;

Image solidImage(int w, int h, std::uint32_t color) {
    Image image(w, h);
    image.fill(color);
    return image;
}

Sprite* solidSprite(int w, int h, std::uint32_t color) {
    return Sprite::createWithTexture(eng::Texture::create(solidImage(w, h, color)));
}

// An opaque "snapshot" with distinct colours, and one corner left half transparent so the
// stamp's effect on partial alpha is checked too.
Image snapshotImage(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            const std::uint32_t a = (x < 8 && y < 8) ? 160u : 255u;
            image.setPixel(x, y,
                           px::premultiply(static_cast<std::uint32_t>(x * 4 % 256),
                                           static_cast<std::uint32_t>(y * 4 % 256), 200, a));
        }
    }
    return image;
}

// A soft round brush: white, alpha falling from 255 in the middle to 0 at the rim.
Image brushImage(int side) {
    Image image(side, side);
    const float r = side / 2.f;
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const float d = std::hypot(x + 0.5f - r, y + 0.5f - r) / r;
            const auto a =
                static_cast<std::uint32_t>(std::lround(std::clamp(1.f - d, 0.f, 1.f) * 255));
            image.setPixel(x, y, px::premultiply(255, 255, 255, a));
        }
    }
    return image;
}

class ResolverScope {
public:
    explicit ResolverScope(const test::TempDir& dir) {
        m_previous = RenderTarget::setPathResolver([path = dir.folder()](std::string_view name) {
            const std::string n(name);
            return n.empty() || n.find('/') != std::string::npos ? std::string() : path + n;
        });
    }
    ~ResolverScope() { RenderTarget::setPathResolver(m_previous); }

private:
    RenderTarget::PathResolver m_previous;
};

TEST(RenderTarget, WorldCoordinatesMapOneToOneOntoPixels) {
    eng::HeadlessRuntime rt;
    struct Case {
        const char* name;
        eng::Vec2 parentPosition;
        float parentScale;
        eng::Vec2 spritePosition;  // in the parent's coordinates
        int pixelX, pixelY;        // where the sprite's centre lands (row 0 on top)
    };
    const Case cases[] = {
        {"at the origin", {0, 0}, 1, {10, 10}, 10, 30},
        {"parent moved", {5, 3}, 1, {10, 10}, 15, 27},
        {"parent scaled", {0, 0}, 2, {8, 4}, 16, 32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::Node* parent = eng::Node::create();
        parent->setPosition(c.parentPosition);
        parent->setScale(c.parentScale);
        Sprite* dot = solidSprite(2, 2, px::pack(255, 255, 0, 0));
        dot->setPosition(c.spritePosition);
        parent->addChild(dot);
        RenderTarget* canvas = RenderTarget::create(40, 40);
        ASSERT_NE(canvas, nullptr);
        canvas->begin();
        canvas->drawNode(dot);
        canvas->end();
        EXPECT_TRUE(testsupport::pixelAt(canvas->image(), c.pixelX, c.pixelY - 1,
                                         px::pack(255, 255, 0, 0)));
        EXPECT_TRUE(testsupport::pixelAt(canvas->image(), c.pixelX + 4, c.pixelY + 4, 0u));
    }
}

TEST(RenderTarget, RejectsImpossibleSizes) {
    eng::HeadlessRuntime rt;
    for (auto [w, h] :
         {std::pair{0, 10}, std::pair{10, -1}, std::pair{RenderTarget::kMaxSide + 1, 4}}) {
        SCOPED_TRACE(std::to_string(w) + " x " + std::to_string(h));
        std::vector<std::string> lines;
        auto previous =
            eng::setLogSink([&](std::string_view, std::string_view t) { lines.emplace_back(t); });
        EXPECT_EQ(RenderTarget::create(w, h), nullptr);
        eng::setLogSink(previous);
        EXPECT_EQ(lines.size(), 1u);
    }
}

// A canvas composes with the stage's render context, as the frames do: its switches reach
// it, and what it keeps resampled is the stage's to age and count. Art at a fixed fractional
// scale drawn into a canvas in four frames running is kept resampled only on the optimised
// path.
TEST(RenderTarget, ComposesWithTheStagesSwitchesAndCopies) {
    for (const bool optimised : {true, false}) {
        SCOPED_TRACE(optimised ? "optimised" : "plain");
        eng::HeadlessConfig config;
        config.drawFrames = true;  // the stage's frames count the frames the copies age by
        eng::HeadlessRuntime rt(config);
        eng::Stage& stage = rt.stage();
        stage.renderContext().setOptimised(optimised);
        Image art = solidImage(128, 128, px::pack(255, 40, 80, 120));
        art.setPixel(3, 3, px::pack(255, 255, 255, 255));  // not one colour: drawn as art
        Sprite* sprite = Sprite::createWithTexture(eng::Texture::create(art));
        sprite->setScale(1.37f);
        sprite->setPosition({120.3f, 130.6f});
        sprite->retain();
        RenderTarget* canvas = RenderTarget::create(256, 256);
        ASSERT_NE(canvas, nullptr);
        canvas->retain();
        for (int i = 0; i < 4; ++i) {
            canvas->begin();
            canvas->drawNode(sprite);
            canvas->end();
            rt.runFrames(1);
        }
        EXPECT_EQ(stage.renderContext().resampledBytes() > 0, optimised);
        stage.renderContext().setOptimised(true);
        canvas->release();
        sprite->release();
    }
}

TEST(RenderTarget, ClearBeginFlushAndEnd) {
    eng::HeadlessRuntime rt;
    RenderTarget* canvas = RenderTarget::create(16, 16);
    const std::uint32_t blue = px::pack(255, 0, 0, 255);
    Sprite* square = solidSprite(4, 4, px::pack(255, 255, 0, 0));
    square->setPosition(8, 8);

    canvas->clear({0, 0, 1, 1});
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 0, 0, blue));
    canvas->clear({1, 0, 0, 0.5f});
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 3, 3, px::premultiply(255, 0, 0, 128)));

    canvas->beginWithClear({0, 0, 1, 1});
    canvas->drawNode(square);
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 8, 8, blue)) << "nothing composed before end";
    canvas->flush();
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 8, 8, px::pack(255, 255, 0, 0)))
        << "flush composes now";
    square->setPosition(2, 2);
    canvas->drawNode(square);
    canvas->end();
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 1, 13, px::pack(255, 255, 0, 0)));
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 8, 8, px::pack(255, 255, 0, 0)))
        << "begin keeps content";

    // A clear while recording drops what was recorded before it.
    canvas->begin();
    square->setPosition(12, 12);
    canvas->drawNode(square);
    canvas->clear({0, 0, 0, 0});
    canvas->end();
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 12, 3, 0u));

    // Hidden nodes draw nothing; drawing outside begin/end composes at once.
    square->setVisible(false);
    canvas->drawNode(square);
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 12, 3, 0u));
    square->setVisible(true);
    canvas->drawNode(square);
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 12, 3, px::pack(255, 255, 0, 0)));
}

// What each composition changed, as the frame diff asks the canvas' texture: a clear all of
// it, a stamp only what its draws reached (row 0 on top), nothing drawn nothing.
TEST(RenderTarget, TellsItsTextureWhichTexelsEachCompositionChanged) {
    eng::HeadlessRuntime rt;
    RenderTarget* canvas = RenderTarget::create(16, 16);
    const eng::Texture* texture = canvas->texture();
    Sprite* square = solidSprite(4, 4, px::pack(255, 255, 0, 0));
    using Box = eng::PixelBox;

    std::uint64_t since = texture->contentId();
    canvas->clear({0, 0, 1, 1});
    EXPECT_EQ(texture->changedSince(since), (Box{0, 0, 16, 16}));

    since = texture->contentId();
    square->setPosition(2, 2);
    canvas->drawNode(square);
    EXPECT_EQ(texture->changedSince(since), (Box{0, 12, 4, 16}));
    square->setPosition(12, 10);
    canvas->begin();
    canvas->drawNode(square);
    canvas->end();
    EXPECT_EQ(texture->changedSince(since), (Box{0, 4, 14, 16})) << "both stamps since then";

    since = texture->contentId();
    square->setVisible(false);
    canvas->begin();
    canvas->drawNode(square);
    canvas->end();
    EXPECT_EQ(texture->changedSince(since), (Box{})) << "nothing drawn";
    EXPECT_EQ(texture->changedSince(0), std::nullopt) << "older than every change kept";
}

// Draws the snapshot into a fresh canvas, as the spa does when an applier is picked up.
RenderTarget* snapshotCanvas(const Image& snapshot) {
    RenderTarget* canvas = RenderTarget::create(snapshot.width(), snapshot.height());
    Sprite* face = Sprite::createWithTexture(eng::Texture::create(snapshot));
    face->setAnchorPoint({0, 0});
    canvas->beginWithClear({0, 0, 0, 0});
    canvas->drawNode(face);
    canvas->end();
    return canvas;
}

void stamp(RenderTarget* canvas, Sprite* brush) {
    canvas->begin();
    canvas->setColorMask(false, false, false, true);
    canvas->drawNode(brush);
    canvas->flush();
    canvas->end();
}

Sprite* makeBrush(const Image& image) {
    Sprite* brush = Sprite::createWithTexture(eng::Texture::create(image));
    brush->setBlendFunc({eng::gl::ZERO, eng::gl::ONE_MINUS_SRC_ALPHA});
    return brush;
}

TEST(RevealStamp, MultipliesAlphaUnderTheBrushAndKeepsColour) {
    eng::HeadlessRuntime rt;
    const Image snapshot = snapshotImage(48, 40);
    const Image brushPixels = brushImage(16);
    RenderTarget* canvas = snapshotCanvas(snapshot);
    ASSERT_TRUE(testsupport::imagesMatch(canvas->image(), snapshot, 0)) << "the snapshot is exact";

    // Unscaled at a whole-pixel place: every brush texel meets exactly one canvas pixel.
    Sprite* brush = makeBrush(brushPixels);
    brush->setAnchorPoint({0, 0});
    brush->setPosition(2, 20);  // covers columns 2..17, rows 40 − 36 = 4..19
    stamp(canvas, brush);

    Image expected = snapshot;
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            const std::uint32_t s = snapshot.pixel(2 + x, 4 + y);
            const std::uint32_t brushAlpha = px::alpha(brushPixels.pixel(x, y));
            expected.setPixel(
                2 + x, 4 + y,
                (s & 0x00ffffffu) | (px::mul255(px::alpha(s), 255 - brushAlpha) << 24));
        }
    }
    EXPECT_TRUE(testsupport::imagesMatch(canvas->image(), expected, 0, 0, "stamp"));
}

TEST(RevealStamp, RepeatedStampsOnlyLowerAlphaAndNeverTouchColourOrOutside) {
    eng::HeadlessRuntime rt;
    const Image snapshot = snapshotImage(64, 64);
    RenderTarget* canvas = snapshotCanvas(snapshot);
    Sprite* brush = makeBrush(brushImage(20));
    struct Place {
        float x, y, scale, rotation;
    };
    // Scaled and turned like the spa's brushes, including one partly off the canvas.
    const Place places[] = {{20, 20, 0.9f, 20}, {24, 22, 0.9f, 20}, {40.5f, 30.25f, 1.3f, 25},
                            {40, 31, 1.3f, 25}, {62, 2, 1, 0},      {20, 20, 0.9f, 20}};
    // Pixels no brush box touches must come through unchanged.
    std::vector<bool> touched(64 * 64, false);
    Image before = canvas->image();
    for (const Place& p : places) {
        brush->setPosition(p.x, p.y);
        brush->setScale(p.scale);
        brush->setRotation(p.rotation);
        const eng::Rect box = brush->boundingBox();
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const float sx = x + 0.5f, sy = 64 - (y + 0.5f);
                if (sx > box.minX() - 1 && sx < box.maxX() + 1 && sy > box.minY() - 1 &&
                    sy < box.maxY() + 1) {
                    touched[static_cast<std::size_t>(y * 64 + x)] = true;
                }
            }
        }
        stamp(canvas, brush);
        const Image& after = canvas->image();
        int lowered = 0;
        for (int y = 0; y < 64; ++y) {
            for (int x = 0; x < 64; ++x) {
                const std::uint32_t b = before.pixel(x, y), a = after.pixel(x, y);
                ASSERT_EQ(a & 0x00ffffffu, b & 0x00ffffffu)
                    << "colour changed at " << x << "," << y;
                ASSERT_LE(px::alpha(a), px::alpha(b)) << "alpha rose at " << x << "," << y;
                if (!touched[static_cast<std::size_t>(y * 64 + x)]) {
                    ASSERT_EQ(a, snapshot.pixel(x, y)) << "outside the brush at " << x << "," << y;
                }
                lowered += px::alpha(a) < px::alpha(b) ? 1 : 0;
            }
        }
        EXPECT_GT(lowered, 0) << "the stamp at " << p.x << "," << p.y << " changed nothing";
        before = after;
    }
}

// The alpha-only stamp has a loop of its own; with every channel written the same brush goes
// through pixman's OUT_REVERSE, whose alpha is the same formula, Dα·(1 − Sα), sampled and
// edged by pixman. The two alphas must agree (within rounding) wherever the brush lands:
// turned, scaled, mirrored, half transparent, at whole and fractional places, over an edge.
TEST(RevealStamp, AlphaOnlyStampsMatchTheFullChannelEraserInAlpha) {
    eng::HeadlessRuntime rt;
    const Image snapshot = snapshotImage(96, 80);
    Image brushPixels = brushImage(24);
    brushPixels.setPixel(3, 20, px::pack(255, 255, 255, 255));  // a hard texel near a corner
    struct Place {
        const char* what;
        float x, y, scale, rotation;
        std::uint8_t opacity;
        bool flip;
    };
    const Place places[] = {
        {"whole place", 30, 40, 1, 0, 255, false},
        {"fractional", 30.3f, 40.6f, 1, 0, 255, false},
        {"scaled", 50, 30, 1.7f, 0, 255, false},
        {"turned 20", 40, 40, 0.9f, 20, 255, false},
        {"turned 25", 41.5f, 38.2f, 1.3f, 25, 255, false},
        {"half opacity", 40, 40, 0.9f, 20, 128, false},
        {"mirrored", 48, 40, 1, 0, 255, true},
        {"over the edge", 92, 4, 1.2f, 33, 255, false},
    };
    for (const Place& p : places) {
        SCOPED_TRACE(p.what);
        RenderTarget* masked = snapshotCanvas(snapshot);
        RenderTarget* full = snapshotCanvas(snapshot);
        Sprite* brush = makeBrush(brushPixels);
        brush->setPosition(p.x, p.y);
        brush->setScale(p.scale);
        brush->setRotation(p.rotation);
        brush->setOpacity(p.opacity);
        brush->setFlippedX(p.flip);
        stamp(masked, brush);
        full->begin();
        full->drawNode(brush);
        full->end();
        int worst = 0, changed = 0;
        for (int y = 0; y < snapshot.height(); ++y) {
            for (int x = 0; x < snapshot.width(); ++x) {
                const std::uint32_t m = masked->image().pixel(x, y);
                ASSERT_EQ(m & 0x00ffffffu, snapshot.pixel(x, y) & 0x00ffffffu) << x << "," << y;
                const int diff = std::abs(static_cast<int>(px::alpha(m)) -
                                          static_cast<int>(px::alpha(full->image().pixel(x, y))));
                worst = std::max(worst, diff);
                changed += px::alpha(m) != px::alpha(snapshot.pixel(x, y));
            }
        }
        EXPECT_LE(worst, 2);
        EXPECT_GT(changed, 20);
    }
}

TEST(RevealStamp, StampedCanvasShowsTheLayerBeneath) {
    // On screen: a red layer, the canvas holding an opaque blue snapshot above it. Rubbing
    // with a hard brush reveals red where the brush was and nowhere else.
    eng::HeadlessRuntime rt({{32, 32}});
    eng::Scene* scene = eng::Scene::create();
    Sprite* below = solidSprite(32, 32, px::pack(255, 255, 0, 0));
    below->setAnchorPoint({0, 0});
    scene->addChild(below, 0);
    RenderTarget* canvas = snapshotCanvas(solidImage(32, 32, px::pack(255, 0, 0, 255)));
    canvas->setPosition(16, 16);
    scene->addChild(canvas, 10);
    rt.stage().runWithScene(scene);

    Image hardBrush = solidImage(8, 8, px::pack(255, 255, 255, 255));
    hardBrush.setPixel(0, 0, px::premultiply(255, 255, 255, 128));
    Sprite* brush = makeBrush(hardBrush);
    brush->setAnchorPoint({0, 0});
    brush->setPosition(4, 20);  // columns 4..11, rows 4..11
    scene->addChild(brush, -1);
    stamp(canvas, brush);
    rt.runFrames(1);
    rt.stage().drawNow();
    const Image& frame = rt.stage().frameImage();
    EXPECT_TRUE(testsupport::pixelAt(frame, 8, 8, px::pack(255, 255, 0, 0))) << "revealed";
    EXPECT_TRUE(testsupport::pixelAt(frame, 4, 4, px::pack(255, 128, 0, 127), 1))
        << "half revealed";
    EXPECT_TRUE(testsupport::pixelAt(frame, 20, 20, px::pack(255, 0, 0, 255))) << "unrubbed";
    EXPECT_TRUE(testsupport::pixelAt(frame, 3, 8, px::pack(255, 0, 0, 255)));
    EXPECT_TRUE(testsupport::pixelAt(frame, 12, 8, px::pack(255, 0, 0, 255)));
}

TEST(RenderTargetSave, WritesAtTheEndOfTheFrameBeforeTheNextTimers) {
    test::TempDir dir("render");
    ResolverScope paths(dir);
    for (auto format : {RenderTarget::Format::Png, RenderTarget::Format::Jpeg}) {
        const bool png = format == RenderTarget::Format::Png;
        SCOPED_TRACE(png ? "png" : "jpeg");
        eng::HeadlessRuntime rt({{40, 30}});
        const std::string name = png ? "RenderedImage.png" : "RenderedImage.jpg";
        eng::Scene* scene = eng::Scene::create();
        rt.stage().runWithScene(scene);
        rt.runFrames(1);
        bool existedInSameFrame = true, seenNextFrame = false, called = false;
        int tick = 0;
        // An every-frame timer: its first firing saves, its second (the next frame's first
        // timer) must find the file complete.
        scene->schedule("probe", [&](float) {
            if (tick++ == 0) {
                RenderTarget* canvas = RenderTarget::create(40, 30);
                canvas->clear({0, 1, 0, 0.5f});
                EXPECT_TRUE(canvas->saveToFile(name, format, [&](bool ok, const std::string& path) {
                    called = ok && path == dir.file(name);
                }));
                // Drawn after the call: not in the file.
                canvas->clear({1, 0, 0, 1});
                existedInSameFrame = fs::exists(dir.file(name));
                return;
            }
            if (tick != 2) return;
            const auto image = Image::loadFile(dir.file(name));
            ASSERT_TRUE(image.has_value());
            EXPECT_EQ(image->width(), 40);
            EXPECT_EQ(image->height(), 30);
            // PNG keeps the half-transparent green; JPEG shows it composed over black.
            const std::uint32_t expected =
                png ? px::premultiply(0, 255, 0, 128) : px::pack(255, 0, 128, 0);
            EXPECT_TRUE(testsupport::pixelAt(*image, 20, 15, expected, png ? 1 : 6));
            seenNextFrame = true;
        });
        rt.runFrames(2);
        EXPECT_FALSE(existedInSameFrame);
        EXPECT_TRUE(seenNextFrame);
        EXPECT_TRUE(called);
        fs::remove(dir.file(name));
    }
}

// Two saves in one frame with drawing between them and after: each file holds the canvas as
// it was when its save was asked for, whichever way the canvas was drawn into.
TEST(RenderTargetSave, EachSaveKeepsTheCanvasAsItWasWhenAsked) {
    test::TempDir dir("render");
    ResolverScope paths(dir);
    eng::HeadlessRuntime rt({{16, 16}});
    // Kept past the frame's autorelease drain.
    eng::RefPtr<RenderTarget> canvas(RenderTarget::create(16, 16));
    Sprite* green = solidSprite(16, 16, px::pack(255, 0, 255, 0));
    green->setPosition(8, 8);
    Sprite* blue = solidSprite(16, 16, px::pack(255, 0, 0, 255));
    blue->setPosition(8, 8);
    canvas->clear({1, 0, 0, 1});
    ASSERT_TRUE(canvas->saveToFile("first.png", RenderTarget::Format::Png));
    canvas->drawNode(green);  // immediate draw
    ASSERT_TRUE(canvas->saveToFile("second.png", RenderTarget::Format::Png));
    ASSERT_TRUE(canvas->saveToFile("third.png", RenderTarget::Format::Png));
    canvas->begin();
    canvas->drawNode(blue);
    canvas->end();
    rt.runFrames(1);
    const std::pair<const char*, std::uint32_t> files[] = {{"first.png", px::pack(255, 255, 0, 0)},
                                                           {"second.png", px::pack(255, 0, 255, 0)},
                                                           {"third.png", px::pack(255, 0, 255, 0)}};
    for (const auto& [name, colour] : files) {
        const auto image = Image::loadFile(dir.file(name));
        ASSERT_TRUE(image) << name;
        EXPECT_TRUE(testsupport::pixelAt(*image, 8, 8, colour)) << name;
    }
    EXPECT_TRUE(testsupport::pixelAt(canvas->image(), 8, 8, px::pack(255, 0, 0, 255)));
}

TEST(RenderTargetSave, RefusedOrFailedSavesLogAndKeepTheOldFile) {
    test::TempDir dir("render");
    eng::HeadlessRuntime rt;
    RenderTarget* canvas = RenderTarget::create(8, 8);
    canvas->clear({1, 1, 1, 1});
    std::vector<std::string> lines;
    auto previousSink =
        eng::setLogSink([&](std::string_view, std::string_view t) { lines.emplace_back(t); });

    // No writable directory installed.
    {
        auto previous = RenderTarget::setPathResolver({});
        EXPECT_FALSE(canvas->saveToFile("a.png", RenderTarget::Format::Png));
        RenderTarget::setPathResolver(previous);
    }
    ResolverScope paths(dir);
    EXPECT_FALSE(canvas->saveToFile("../escape.png", RenderTarget::Format::Png));
    EXPECT_EQ(lines.size(), 2u);

    // An older file survives a write that cannot complete (a folder is in the way of the
    // temporary file's rename).
    ASSERT_TRUE(canvas->saveToPath(dir.file("keep.png"), RenderTarget::Format::Png));
    const auto oldSize = fs::file_size(dir.file("keep.png"));
    fs::create_directory(dir.file("busy.png"));
    bool outcome = true;
    EXPECT_TRUE(canvas->saveToFile("busy.png", RenderTarget::Format::Png,
                                   [&](bool ok, const std::string&) { outcome = ok; }));
    rt.runFrames(1);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(lines.size(), 3u);
    EXPECT_TRUE(fs::is_directory(dir.file("busy.png")));
    EXPECT_EQ(fs::file_size(dir.file("keep.png")), oldSize);
    eng::setLogSink(previousSink);
}

std::vector<char> fileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A save spread over frames composes what was recorded when it was asked, a slice of rows at
// the end of each of five frames, and writes then, once: the same bytes as the save of the
// canvas composed at once, the canvas the same pixels. Drawing into the canvas meanwhile
// changes neither the file nor what the slices compose.
TEST(RenderTargetSave, SpreadOverFiveFramesWritesWhatTheWholeSaveWrites) {
    test::TempDir dir("render");
    ResolverScope paths(dir);
    struct Case {
        const char* name;
        RenderTarget::Format format;
        int width, height;
        bool drawnIntoMeanwhile;
    };
    const Case cases[] = {
        {"sliced.png", RenderTarget::Format::Png, 61, 47, false},
        {"sliced.jpg", RenderTarget::Format::Jpeg, 61, 47, false},
        {"tall.png", RenderTarget::Format::Png, 300, 900, false},  // bands over every slice
        {"tiny.jpg", RenderTarget::Format::Jpeg, 5, 3, false},     // slices with no rows
        {"redrawn.png", RenderTarget::Format::Png, 61, 47, true},
        {"redrawn.jpg", RenderTarget::Format::Jpeg, 61, 47, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::HeadlessRuntime rt({{static_cast<float>(c.width), static_cast<float>(c.height)}});
        // Bilinear, turned and translucent draws: every path a slice of rows must cut alike.
        Sprite* art = Sprite::createWithTexture(eng::Texture::create(snapshotImage(40, 30)));
        art->setPosition(c.width * 0.45f, c.height * 0.55f);
        art->setScale(c.width / 31.f, c.height / 23.f);
        Sprite* turned = Sprite::createWithTexture(eng::Texture::create(brushImage(16)));
        turned->setPosition(c.width * 0.6f, c.height * 0.4f);
        turned->setRotation(33.f);
        turned->setScale(c.height / 20.f);
        const auto record = [&](RenderTarget& canvas) {
            canvas.begin();
            canvas.drawNode(art);
            canvas.drawNode(turned);
        };
        eng::RefPtr<RenderTarget> whole(RenderTarget::create(c.width, c.height));
        record(*whole);
        whole->end();
        const std::string plain = dir.file(std::string("plain-") + c.name);
        ASSERT_TRUE(whole->saveToPath(plain, c.format));

        eng::RefPtr<RenderTarget> canvas(RenderTarget::create(c.width, c.height));
        record(*canvas);
        int calls = 0;
        ASSERT_TRUE(
            canvas->endAndSaveInSlices(c.name, c.format, [&](bool ok, const std::string& path) {
                EXPECT_TRUE(ok);
                EXPECT_EQ(path, dir.file(c.name));
                ++calls;
            }));
        // The scene moves on: the file keeps the draws as they were recorded.
        art->setPosition(0, 0);
        rt.runFrames(2);
        if (c.drawnIntoMeanwhile) {
            // Composes the rest at once, and the file still gets the recorded canvas.
            EXPECT_TRUE(testsupport::imagesMatch(canvas->image(), whole->image(), 0));
            canvas->clear({0, 0, 1, 1});
        }
        rt.runFrames(2);
        EXPECT_FALSE(fs::exists(dir.file(c.name)));
        EXPECT_EQ(calls, 0);
        rt.runFrames(1);
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(fileBytes(dir.file(c.name)), fileBytes(plain));
        if (!c.drawnIntoMeanwhile) {
            EXPECT_TRUE(testsupport::imagesMatch(canvas->image(), whole->image(), 0));
        }
        rt.runFrames(2);
        EXPECT_EQ(calls, 1);
    }
}

// A spread save that cannot be written logs one line, reports the failure and leaves the
// older file; one refused at once says so at once.
TEST(RenderTargetSave, SpreadSaveThatFailsKeepsTheOldFile) {
    test::TempDir dir("render");
    ResolverScope paths(dir);
    eng::HeadlessRuntime rt({{8, 8}});
    std::vector<std::string> lines;
    auto previousSink =
        eng::setLogSink([&](std::string_view, std::string_view t) { lines.emplace_back(t); });
    eng::RefPtr<RenderTarget> canvas(RenderTarget::create(8, 8));
    canvas->begin();
    canvas->drawNode(solidSprite(8, 8, px::pack(255, 0, 255, 0)));
    bool refused = true;
    EXPECT_FALSE(canvas->endAndSaveInSlices("../escape.png", RenderTarget::Format::Png,
                                            [&](bool ok, const std::string&) { refused = !ok; }));
    EXPECT_TRUE(refused);
    EXPECT_EQ(lines.size(), 1u);

    fs::create_directory(dir.file("busy.png"));
    bool outcome = true;
    canvas->begin();
    EXPECT_TRUE(canvas->endAndSaveInSlices("busy.png", RenderTarget::Format::Png,
                                           [&](bool ok, const std::string&) { outcome = ok; }));
    rt.runFrames(5);
    EXPECT_FALSE(outcome);
    EXPECT_EQ(lines.size(), 2u);
    EXPECT_TRUE(fs::is_directory(dir.file("busy.png")));
    eng::setLogSink(previousSink);
}

// A spread save asked for just before the game stops is still written whole, and its caller
// hears of it, before the stage lets the scenes go.
TEST(RenderTargetSave, SpreadSaveAskedBeforeTheGameStopsIsWrittenWhole) {
    test::TempDir dir("render");
    ResolverScope paths(dir);
    bool outcome = false;
    {
        eng::HeadlessRuntime rt({{8, 8}});
        eng::RefPtr<RenderTarget> canvas(RenderTarget::create(8, 8));
        canvas->begin();
        Sprite* green = solidSprite(8, 8, px::pack(255, 0, 255, 0));
        green->setPosition(4, 4);
        canvas->drawNode(green);
        ASSERT_TRUE(canvas->endAndSaveInSlices("late.png", RenderTarget::Format::Png,
                                               [&](bool ok, const std::string&) { outcome = ok; }));
        rt.runFrames(2);
        EXPECT_FALSE(fs::exists(dir.file("late.png")));
    }
    EXPECT_TRUE(outcome);
    const auto image = Image::loadFile(dir.file("late.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(3, 3), px::pack(255, 0, 255, 0));
}

TEST(RenderTargetSave, GoesIntoTheFileServicesWritableDirectory) {
    test::TempDir dir("render");
    eng::HeadlessRuntime rt;
    eng::HeadlessServicesConfig config;
    config.dataDir = dir.file("data");
    eng::HeadlessServices services(config);
    auto previous = RenderTarget::setPathResolver({});
    RenderTarget* canvas = RenderTarget::create(12, 10);
    canvas->clear({1, 1, 1, 1});
    EXPECT_TRUE(canvas->saveToFile("RenderedImage.jpg", RenderTarget::Format::Jpeg));
    std::vector<std::string> lines;
    auto previousSink =
        eng::setLogSink([&](std::string_view, std::string_view t) { lines.emplace_back(t); });
    for (const char* refused : {"../outside.png", "/tmp/absolute.png", ""}) {
        EXPECT_FALSE(canvas->saveToFile(refused, RenderTarget::Format::Png)) << refused;
    }
    eng::setLogSink(previousSink);
    EXPECT_EQ(lines.size(), 3u);
    rt.runFrames(1);
    const auto image = Image::loadFile(services.files().writablePath() + "RenderedImage.jpg");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 12);
    EXPECT_FALSE(fs::exists(dir.file("outside.png")));
    RenderTarget::setPathResolver(previous);
}

TEST(FrameGrab, WritesTheComposedFrameAsPng) {
    test::TempDir dir("render");
    eng::HeadlessRuntime rt({{24, 18}});
    eng::Scene* scene = eng::Scene::create();
    Sprite* dot = solidSprite(4, 4, px::pack(255, 0, 255, 0));
    dot->setPosition(12, 9);
    scene->addChild(dot);
    rt.stage().runWithScene(scene);
    rt.runFrames(1);
    ASSERT_TRUE(eng::saveFrameGrab(dir.file("shot.png")));
    const auto image = Image::loadFile(dir.file("shot.png"));
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 24);
    EXPECT_EQ(image->height(), 18);
    EXPECT_TRUE(testsupport::pixelAt(*image, 12, 9, px::pack(255, 0, 255, 0)));
    EXPECT_TRUE(testsupport::pixelAt(*image, 0, 0, px::pack(255, 0, 0, 0)));
}

}  // namespace
