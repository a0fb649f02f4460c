// Decoding PNG art ahead: a texture's size is known at once, its pixels and what is measured of
// them are those of a synchronous decode whichever thread decoded them, a texture dropped
// before its decode started cancels it, damaged files are still refused at once with the line
// a synchronous decode writes, a crafted one that only fails while inflating draws nothing and
// is said a fixed number of frames later on any thread count, the renderer's bands see every
// texture decoded, and art decoded on demand waits for its first use.
#include <gtest/gtest.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "engine/base/Ref.hpp"
#include "engine/base/WorkerPool.hpp"
#include "engine/render/DecodeQueue.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/TextureCache.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "support/HandMadePng.hpp"
#include "support/ImageCompare.hpp"
#include "support/LogLines.hpp"
#include "support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using eng::Affine;
using eng::Image;
using eng::Texture;

// Compares textures whose pixels may be decoded later with images decoded at once from the same
// files. The helpers collect the art, patch encoded PNGs chunk by chunk and check a texture
// against its expected image. The fixture turns decoding ahead on with four threads and lets the
// cache take plain paths as names. The tests get a texture, look at what is known before its
// pixels are needed, then ask for them or draw it, which completes the decode. Dropping a texture
// takes a drain of the autorelease pool first and a purge of the cache after it.
std::vector<std::string> pngsIn(const std::string& dir) {
    std::vector<std::string> out;
    for (const auto& entry : fs::directory_iterator(dir)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            out.push_back(entry.path().string());
        }
    }
    // Directory order is unspecified; sorting gives the tests the same sequence on each run.
    std::sort(out.begin(), out.end());
    return out;
}

std::string artDir() {
    const char* dir = std::getenv("MAKEOVER_ASSETS");
    // An unset variable gives null, from which a std::string must not be built, so it becomes an
    // empty path.
    return dir ? dir : "";
}

std::uint32_t readBe32(const std::uint8_t* p) {
    // PNG stores numbers high byte first. The bytes are widened before the shift because 0x80 <<
    // 24 would not fit an int.
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// `png` with the data of its first chunk of `type` changed by `change`, the CRC made to fit
// again or left as it was.
std::vector<std::uint8_t> withChunk(std::vector<std::uint8_t> png, const char* type,
                                    const std::function<void(std::uint8_t*)>& change, bool fitCrc) {
    // Chunks follow the 8-byte signature: 4 bytes of length, 4 of type, the data, 4 of CRC, so 12
    // more than the length. An IHDR at 8 with 13 data bytes puts the next chunk at 8 + 25 = 33.
    // The bound keeps the reads of length and type inside the file.
    for (std::size_t pos = 8; pos + 12 <= png.size();) {
        const std::uint32_t length = readBe32(png.data() + pos);
        std::uint8_t* chunk = png.data() + pos + 4;
        if (std::memcmp(chunk, type, 4) == 0) {
            // For a chunk without data, such as IEND, this already points at the first CRC byte,
            // so `change` damages the CRC itself.
            change(chunk + 4);
            if (fitCrc) {
                // The CRC covers type and data but not the length field, hence length + 4.
                const auto crc = static_cast<std::uint32_t>(crc32(0, chunk, length + 4));
                for (int i = 0; i < 4; ++i) {
                    chunk[4 + length + i] = static_cast<std::uint8_t>(crc >> (24 - 8 * i));
                }
            }
            return png;
        }
        pos += 12 + length;
    }
    ADD_FAILURE() << "no " << type << " chunk";
    return png;
}

// `png` with a tEXt chunk whose CRC is wrong just before IEND.
std::vector<std::uint8_t> withBadTextAfterImageData(std::vector<std::uint8_t> png) {
    const std::uint8_t text[] = {0, 0, 0, 4, 't', 'E', 'X', 't', 'a', 0, 'b', 'c', 1, 2, 3, 4};
    // IEND carries no data, so it is exactly the last 12 bytes.
    png.insert(png.end() - 12, std::begin(text), std::end(text));
    return png;
}

void writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
}

Image picture(int w, int h) {
    Image image(w, h);
    for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
            // Steps of 4 reach 63 * 4 = 252 before they wrap, so up to 64 texels a side no two
            // texels are alike and a misplaced one shows.
            image.setPixel(x, y,
                           eng::px::pack(255, static_cast<std::uint32_t>(x * 4) & 0xffu,
                                         static_cast<std::uint32_t>(y * 4) & 0xffu, 90));
        }
    }
    return image;
}

void expectSameAsDecodedNow(const Texture& texture, const Image& expected,
                            const std::string& name) {
    const Texture::Measure m = Texture::measure(expected);
    EXPECT_TRUE(testsupport::imagesMatch(texture.image(), expected, 0, 0, name));
    EXPECT_FALSE(texture.isDecoding());
    EXPECT_EQ(texture.isOpaque(), m.opaque);
    EXPECT_EQ(texture.isSingleColour(), m.singleColour);
    const eng::PixelBox window = texture.clearWindow();
    EXPECT_TRUE(window.x0 == m.clearWindow.x0 && window.y0 == m.clearWindow.y0 &&
                window.x1 == m.clearWindow.x1 && window.y1 == m.clearWindow.y1);
    if (m.singleColour) {
        EXPECT_EQ(texture.colour(), m.colour);
    }
}

class TextureDecodeTest : public ::testing::Test {
protected:
    void SetUp() override {
        eng::WorkerPool::setDefaultThreads(4);
        ASSERT_TRUE(eng::DecodeQueue::enabled());
        cache().setResolver([](std::string_view name) { return std::string(name); });
    }
    void TearDown() override {
        cache().setResolver({});
        eng::WorkerPool::setDefaultThreads(4);
        eng::DecodeQueue::setDecodeOnDemand(false);
    }
    eng::TextureCache& cache() { return rt.stage().textureCache(); }

    test::TempDir dir{"decode"};
    // Declared after `dir` and so destroyed before it: the cache is gone by the time the folder
    // is.
    eng::HeadlessRuntime rt;
};

TEST_F(TextureDecodeTest, TheArtGivesThePixelsAndMeasuresOfADecodeOnTheSpot) {
    const std::vector<std::string> art = pngsIn(artDir());
    ASSERT_GE(art.size(), 100u) << "no art under " << artDir();
    std::vector<Texture*> textures;
    // All are requested before any is compared, which leaves the decoder threads and this one to
    // meet on the same textures.
    for (const std::string& path : art) {
        Texture* t = cache().get(path);
        ASSERT_NE(t, nullptr) << path;
        textures.push_back(t);
    }
    // By now the decoder threads have taken some; the rest this thread decodes itself as it
    // reaches them.
    for (std::size_t i = 0; i < art.size(); ++i) {
        SCOPED_TRACE(art[i]);
        const auto expected = Image::loadFile(art[i]);
        ASSERT_TRUE(expected);
        EXPECT_EQ(textures[i]->width(), expected->width());
        EXPECT_EQ(textures[i]->height(), expected->height());
        EXPECT_EQ(textures[i]->byteSize(), expected->byteSize());
        expectSameAsDecodedNow(*textures[i], *expected, fs::path(art[i]).stem().string());
    }
}

TEST_F(TextureDecodeTest, ATextureDroppedBeforeItsDecodeStartedCancelsIt) {
    const Image image = picture(40, 24);
    const std::vector<std::uint8_t> png = image.encodePng();
    // Jobs no decoder thread is given: what happens to them is up to their textures alone.
    auto kept = std::make_shared<eng::DecodeJob>(png, "kept.png", 40, 24);
    // The test's own shared pointer outlives the texture, so the job can still be asked whether it
    // would run.
    auto dropped = std::make_shared<eng::DecodeJob>(png, "dropped.png", 40, 24);
    Texture* t = Texture::createDecoding(kept, "kept.png");
    cache().put("dropped.png", Texture::createDecoding(dropped, "dropped.png"));
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isDecoding());
    EXPECT_EQ(t->size().width, 40.f);
    EXPECT_EQ(t->byteSize(), 40u * 24u * 4u);
    expectSameAsDecodedNow(*t, image, "kept");
    EXPECT_FALSE(kept->runIfQueued()) << "decoded once, by the texture";

    // The pool still holds what was handed out, and a purge before the drain would keep it. The
    // drain lets go of `t` as well, which is not used after this.
    eng::AutoreleasePool::current().drain();
    cache().purgeUnused();
    EXPECT_FALSE(cache().contains("dropped.png"));
    EXPECT_FALSE(dropped->runIfQueued()) << "a decoder taking it now leaves it";

    // The same through the queue's threads, purged at once (the purge settles them first):
    // nothing faults or races.
    const std::vector<std::string> art = pngsIn(artDir());
    for (const std::string& path : art) ASSERT_NE(cache().get(path), nullptr);
    eng::AutoreleasePool::current().drain();
    cache().purgeUnused();
    EXPECT_EQ(cache().count(), 0u);
    Texture* again = cache().get(art.front());
    ASSERT_NE(again, nullptr);
    expectSameAsDecodedNow(*again, *Image::loadFile(art.front()), "again");
}

TEST_F(TextureDecodeTest, DamagedFilesAreRefusedAtOnceWithTheLineOfADecodeOnTheSpot) {
    // PngSuite's files, its deliberately corrupt ones (bad CRCs in IHDR and IDAT, bad
    // signatures, impossible headers, no image data) among them, and some of our own.
    std::vector<std::string> files = pngsIn(testsupport::testDataDir() + "/png/pngsuite");
    ASSERT_GE(files.size(), 170u);
    const std::vector<std::uint8_t> png = picture(32, 16).encodePng();
    const auto flipFirstByte = [](std::uint8_t* data) { data[0] ^= 0x40; };
    // The first byte of IHDR is the top of the width, and byte 8, after width and height, is the
    // bit depth, for which 7 is not a legal value; its CRC is made to fit so that the depth alone
    // is at fault. Cutting 20 bytes takes the 12 of IEND and 8 of the chunk before it.
    const std::pair<const char*, std::vector<std::uint8_t>> ours[] = {
        {"idat-crc.png", withChunk(png, "IDAT", flipFirstByte, false)},
        {"ihdr-crc.png", withChunk(png, "IHDR", flipFirstByte, false)},
        {"iend-crc.png", withChunk(
                             png, "IEND", [](std::uint8_t* data) { data[0] ^= 1; }, false)},
        {"bad-depth.png", withChunk(
                              png, "IHDR", [](std::uint8_t* data) { data[8] = 7; }, true)},
        {"text-crc-after-idat.png", withBadTextAfterImageData(png)},
        {"cut.png", std::vector<std::uint8_t>(png.begin(), png.end() - 20)},
    };
    for (const auto& [name, bytes] : ours) {
        writeFile(dir.file(name), bytes);
        files.push_back(dir.file(name));
    }
    int refused = 0;
    for (const std::string& file : files) {
        SCOPED_TRACE(file);
        test::LogLines now;
        const auto expected = Image::loadFile(file);
        test::LogLines ahead;
        Texture* t = cache().get(file);
        // Both outcomes are held to the same lines: a file refused ahead must say just what the
        // direct decode said.
        EXPECT_EQ(ahead.lines(), now.lines());
        ASSERT_EQ(t != nullptr, expected.has_value());
        if (!t) {
            ++refused;
            continue;
        }
        expectSameAsDecodedNow(*t, *expected, fs::path(file).stem().string());
        // Looked at again once the pixels were fetched, since a late decode could have written a
        // line after the first comparison.
        EXPECT_TRUE(ahead.lines().empty());
    }
    // 14 from the suite and five of the six files made here, so one of ours still decodes.
    EXPECT_EQ(refused, 14 + 5);
}

// Image data that does not decode under right CRCs (a crafted file: nothing short of decoding
// finds the fault) gives one result on one thread as on four: a texture of the header's size
// that draws nothing, one line with the decoder's reason exactly kFramesToDecode frames after
// it was asked for, drawn before that or not, and nothing said again.
TEST_F(TextureDecodeTest, ImageDataThatDoesNotDecodeGivesOneResultWhateverTheThreadCount) {
    const testsupport::RawRows rows = testsupport::rawRows(64, 48, 48);
    std::vector<std::uint8_t> badFilter = rows.raw;
    badFilter[static_cast<std::size_t>(7 * (64 * 4 + 1))] = 5;  // row 7: no such filter
    const std::vector<std::uint8_t> shortRows(rows.raw.begin(), rows.raw.end() - 64 * 4 - 1);
    const auto handMade = [&](const std::vector<std::uint8_t>& raw, std::uint8_t zlibHeader) {
        return testsupport::handMadePng(
            {.width = 64, .height = 48, .raw = raw, .zlibHeader = zlibHeader});
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
    };
    const Case cases[] = {
        {"an unknown row filter", handMade(badFilter, 0)},
        {"a row short", handMade(shortRows, 0)},
        {"a zlib header naming no deflate", handMade(rows.raw, 0x7f)},
        // The first deflate block's type set to the reserved 3.
        {"a reserved block type", withChunk(
                                      picture(64, 48).encodePng(), "IDAT",
                                      [](std::uint8_t* data) { data[2] |= 0x06; }, true)},
    };
    const auto frames = static_cast<int>(eng::TextureCache::kFramesToDecode);
    for (const Case& c : cases) {
        std::string reasonOnOneThread;
        for (const int threads : {1, 4}) {
            for (const bool drawnFirst : {false, true}) {
                SCOPED_TRACE(testing::Message() << c.name << " on " << threads << " thread(s)"
                                                << (drawnFirst ? ", drawn first" : ""));
                eng::WorkerPool::setDefaultThreads(threads);
                const std::string path = dir.file(std::to_string(threads) +
                                                  (drawnFirst ? "d" : "") + "-" + c.name + ".png");
                writeFile(path, c.png);
                {
                    test::LogLines quiet;
                    ASSERT_FALSE(Image::loadFile(path)) << "the file is not one that decodes";
                }
                test::LogLines log;
                Texture* t = cache().get(path);
                ASSERT_NE(t, nullptr);
                EXPECT_EQ(t->width(), 64);
                EXPECT_EQ(t->height(), 48);

                eng::QuadCommand quad;
                quad.texture = t;
                quad.source = {0, 0, 64, 48};
                quad.size = {64, 48};
                quad.transform = Affine::translation(8, 8);
                eng::RenderQueue queue;
                queue.push(0, quad);
                Image frame(80, 64);
                eng::Renderer renderer;
                const std::uint32_t grey = eng::px::pack(255, 50, 50, 50);
                Image expected(80, 64);
                expected.fill(grey);
                if (drawnFirst) {
                    renderer.execute(queue, frame, grey);
                    EXPECT_TRUE(testsupport::imagesMatch(frame, expected, 0, 0, "crafted"));
                }
                rt.runFrames(frames - 1);
                EXPECT_TRUE(log.lines().empty()) << "said before its time";
                rt.runFrames(1);
                ASSERT_EQ(log.lines().size(), 1u);
                const std::string said = "image: cannot decode " + path + ": ";
                ASSERT_EQ(log.lines()[0].rfind(said, 0), 0u) << log.lines()[0];
                const std::string reason = log.lines()[0].substr(said.size());
                if (reasonOnOneThread.empty()) reasonOnOneThread = reason;
                EXPECT_EQ(reason, reasonOnOneThread);

                renderer.execute(queue, frame, grey);
                EXPECT_TRUE(testsupport::imagesMatch(frame, expected, 0, 0, "crafted"));
                EXPECT_FALSE(t->isDecoding());
                EXPECT_FALSE(t->isOpaque());
                EXPECT_EQ(t->image().width(), 64);
                EXPECT_EQ(cache().get(path), t);
                rt.runFrames(frames);
                EXPECT_EQ(log.lines().size(), 1u) << "said once";
            }
        }
    }
}

TEST_F(TextureDecodeTest, FourBandsDrawTexturesStillDecodingAsDecodedOnes) {
    // The largest art: full-screen backgrounds and models, scaled, turned and see-through.
    std::vector<std::string> art = pngsIn(artDir());
    // File size stands in for picture size, so the six kept are those with the most to decode.
    std::sort(art.begin(), art.end(), [](const std::string& a, const std::string& b) {
        return fs::file_size(a) > fs::file_size(b);
    });
    art.resize(6);
    eng::RenderQueue ahead, now;
    for (std::size_t i = 0; i < art.size(); ++i) {
        Texture* decoding = cache().get(art[i]);
        Texture* decoded = Texture::create(*Image::loadFile(art[i]));
        ASSERT_TRUE(decoding && decoded);
        const auto k = static_cast<float>(i);
        eng::QuadCommand quad;
        quad.source = {0, 0, decoding->size().width, decoding->size().height};
        quad.size = {decoding->size().width * 0.5f, decoding->size().height * 0.5f};
        // Odd entries are turned by 7, 21 and 35, even ones not at all, while alpha falls from 255
        // to 155, so plain, turned and blended drawing all occur.
        quad.transform = Affine::translation(30 * k, 60 * k) * Affine::rotation(i % 2 ? 7 * k : 0);
        quad.color.a = static_cast<std::uint8_t>(255 - 20 * i);
        quad.texture = decoding;
        ahead.push(k, quad);
        // Only the texture is swapped; both queues get the same quads in the same order, so a
        // difference in the frames comes from the decoding.
        quad.texture = decoded;
        now.push(k, quad);
    }
    const std::uint32_t clear = eng::px::pack(255, 20, 30, 40);
    Image a(768, 1024), b(768, 1024);
    eng::Renderer renderer;
    renderer.setThreads(4);
    // The queue with pending textures is drawn first, with four threads at work, so that the bands
    // may meet textures not yet decoded.
    renderer.execute(ahead, a, clear);
    renderer.execute(now, b, clear);
    EXPECT_TRUE(testsupport::imagesMatch(a, b, 0, 0, "bands"));
}

TEST_F(TextureDecodeTest, OnOneThreadArtIsDecodedOnTheSpot) {
    eng::WorkerPool::setDefaultThreads(1);
    EXPECT_FALSE(eng::DecodeQueue::enabled());
    const std::string path = dir.file("one.png");
    ASSERT_TRUE(picture(8, 8).savePng(path));
    Texture* t = cache().get(path);
    ASSERT_NE(t, nullptr);
    // Asked before the pixels are touched, as fetching them would end a pending decode and hide
    // it.
    EXPECT_FALSE(t->isDecoding());
}

}  // namespace

TEST_F(TextureDecodeTest, OnDemandArtWaitsForItsFirstUseAndGivesTheSamePixels) {
    // Random play's setting: one thread, and nothing decoded that is never looked at.
    eng::WorkerPool::setDefaultThreads(1);
    eng::DecodeQueue::setDecodeOnDemand(true);
    const std::string path = dir.file("later.png");
    const Image expected = picture(12, 7);
    ASSERT_TRUE(expected.savePng(path));
    Texture* t = cache().get(path);
    ASSERT_NE(t, nullptr);
    EXPECT_TRUE(t->isDecoding());
    EXPECT_EQ(t->width(), 12);
    EXPECT_EQ(t->height(), 7);
    // Frames that draw nothing leave it undecoded.
    rt.runFrames(3);
    EXPECT_TRUE(t->isDecoding());
    expectSameAsDecodedNow(*t, expected, "on demand");
    // A damaged file is still refused at once.
    const std::string broken = dir.file("broken.png");
    std::vector<std::uint8_t> bytes = expected.encodePng();
    bytes[bytes.size() / 2] ^= 0x5a;
    writeFile(broken, bytes);
    EXPECT_EQ(cache().get(broken), nullptr);
}
