// The texture cache: one decode per path, purging what no node holds (the screen still on
// stage keeps its images), the bytes it holds, and missing or broken files.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/TextureCache.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "support/TempDir.hpp"

namespace {

using eng::Image;

class TextureCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Like the file service: a name that is nowhere to be found resolves to "".
        cache().setResolver([this](std::string_view name) {
            return name == "unresolved.png" ? std::string() : dir.file(std::string(name));
        });
        for (auto [name, side] :
             {std::pair{"a.png", 4}, std::pair{"b.png", 8}, std::pair{"c.png", 16}}) {
            Image image(side, side);
            image.fill(eng::px::pack(255, 10, 20, 30));
            ASSERT_TRUE(image.savePng(dir.file(name)));
        }
        std::ofstream(dir.file("broken.png")) << "not an image";
    }
    void TearDown() override { cache().setResolver({}); }
    eng::TextureCache& cache() { return rt.stage().textureCache(); }

    test::TempDir dir{"render"};
    eng::HeadlessRuntime rt;
};

TEST_F(TextureCacheTest, OneTexturePerPathAndTheBytesItHolds) {
    eng::Texture* a = cache().get("a.png");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(cache().get("a.png"), a);
    ASSERT_NE(cache().get("b.png"), nullptr);
    EXPECT_EQ(cache().count(), 2u);
    EXPECT_EQ(cache().bytes(), (4u * 4u + 8u * 8u) * 4u);
}

TEST_F(TextureCacheTest, PurgeKeepsWhatNodesHoldAndDropsTheRest) {
    eng::Scene* scene = eng::Scene::create();
    scene->addChild(eng::Sprite::create("a.png"));
    eng::Sprite* detached = eng::Sprite::create("b.png");
    eng::RefPtr<eng::Sprite> kept(detached);   // held by code, not by the scene
    ASSERT_NE(cache().get("c.png"), nullptr);  // nobody but the cache
    rt.stage().runWithScene(scene);
    // Textures handed out this frame are still in the autorelease pool: they survive a purge
    // until the frame ends.
    cache().purgeUnused();
    EXPECT_EQ(cache().count(), 3u);
    rt.runFrames(1);
    cache().purgeUnused();
    EXPECT_TRUE(cache().contains("a.png"));
    EXPECT_TRUE(cache().contains("b.png"));
    EXPECT_FALSE(cache().contains("c.png"));
    EXPECT_EQ(cache().bytes(), (4u * 4u + 8u * 8u) * 4u);
    // The detached sprite goes: its image follows at the next purge; a new get decodes again.
    kept.reset();
    rt.runFrames(1);
    cache().purgeUnused();
    EXPECT_FALSE(cache().contains("b.png"));
    EXPECT_NE(cache().get("b.png"), nullptr);
}

// The image of a file just written is handed to whoever reads that very file next, once: the
// same path and bytes or nothing; it lasts through a purge, counts in bytes() and is gone by
// the second settle.
TEST_F(TextureCacheTest, AWrittenImageGoesToTheNextReaderOfTheSameBytesOnly) {
    const std::vector<std::uint8_t> file = {1, 2, 3, 4};
    std::vector<std::uint8_t> changed = file;
    changed[3] = 5;
    struct Case {
        const char* what;
        std::string path;
        std::vector<std::uint8_t> bytes;
        int settles;  // before the read
        bool found;
    };
    const Case cases[] = {
        {"the same file", "/w/photo.jpg", file, 0, true},
        {"read in the frame after", "/w/photo.jpg", file, 1, false},
        {"another path", "/w/other.jpg", file, 0, false},
        {"changed bytes", "/w/photo.jpg", changed, 0, false},
        {"longer bytes", "/w/photo.jpg", {1, 2, 3, 4, 5}, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        cache().clear();
        Image image(3, 2);
        image.fill(eng::px::pack(255, 1, 2, 3));
        cache().keepWritten("/w/photo.jpg", file, std::move(image));
        EXPECT_EQ(cache().bytes(), 3u * 2u * 4u + file.size());
        cache().purgeUnused();
        for (int i = 0; i < c.settles; ++i) cache().settle();
        eng::RefPtr<eng::Texture> taken(cache().takeWritten(c.path, c.bytes));
        ASSERT_EQ(static_cast<bool>(taken), c.found);
        if (taken) {
            EXPECT_EQ(taken->image().pixel(2, 1), eng::px::pack(255, 1, 2, 3));
            EXPECT_TRUE(taken->isOpaque());
        }
        EXPECT_EQ(cache().takeWritten("/w/photo.jpg", file), nullptr) << "taken or dropped once";
        EXPECT_EQ(cache().bytes(), 0u);
    }
}

TEST_F(TextureCacheTest, MissingOrBrokenFilesGiveNothingAndOneLogLine) {
    for (const char* name : {"missing.png", "broken.png", "unresolved.png"}) {
        SCOPED_TRACE(name);
        std::vector<std::string> lines;
        auto previous =
            eng::setLogSink([&](std::string_view, std::string_view t) { lines.emplace_back(t); });
        // Asked for again: nothing more is said.
        EXPECT_EQ(cache().get(name), nullptr);
        EXPECT_EQ(cache().get(name), nullptr);
        eng::setLogSink(previous);
        EXPECT_EQ(lines.size(), 1u);
        EXPECT_FALSE(cache().contains(name));
    }
}

TEST_F(TextureCacheTest, ABrokenFileIsTriedAgainOnceItHasChanged) {
    std::vector<std::string> lines;
    auto previous =
        eng::setLogSink([&](std::string_view, std::string_view t) { lines.emplace_back(t); });
    EXPECT_EQ(cache().get("later.png"), nullptr);  // not there yet
    Image image(4, 4);
    image.fill(eng::px::pack(255, 1, 2, 3));
    ASSERT_TRUE(image.savePng(dir.file("later.png")));
    EXPECT_NE(cache().get("later.png"), nullptr);
    EXPECT_EQ(cache().get("broken.png"), nullptr);
    std::ofstream(dir.file("broken.png")) << "still not an image, but a longer text";
    EXPECT_EQ(cache().get("broken.png"), nullptr);
    eng::setLogSink(previous);
    EXPECT_EQ(lines.size(), 3u);  // one per state of the files
}

}  // namespace
