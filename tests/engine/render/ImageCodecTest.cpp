// PNG and JPEG round trips, refusal of truncated, corrupted and oversized data, and the atomic
// savers (complete file or the old one, never a stray temporary).
#include <gtest/gtest.h>
#include <png.h>
#include <sys/stat.h>

#include <jpeglib.h>
#include <cstdio>  // before jpeglib.h, which uses FILE

#include <algorithm>
#include <csetjmp>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/base/WorkerPool.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/ImageCodecs.hpp"
#include "engine/render/Pixel.hpp"
#include "support/HandMadePng.hpp"
#include "support/ImageCompare.hpp"
#include "support/LogLines.hpp"
#include "support/PngReference.hpp"
#include "support/TempDir.hpp"

namespace {

namespace fs = std::filesystem;
using eng::Image;
namespace px = eng::px;
using testsupport::Chunk;
using testsupport::HandMade;
using testsupport::handMadePng;
using testsupport::RawRows;
using testsupport::rawRows;

// Every alpha level with colours that stress un-premultiplying: full-range channels at high
// alpha, tiny ones at low alpha.
Image alphaRamp(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // Alpha runs from 0 in the first column to 255 in the last; at width 64 column 1 gets
            // 255 / 63 = 4. The divisor makes 2 the smallest usable width.
            const auto a = static_cast<std::uint32_t>((x * 255) / (width - 1));
            const auto r = static_cast<std::uint32_t>((y * 97 + x * 13) % 256);
            const auto g = static_cast<std::uint32_t>((y * 31) % 256);
            const auto b = static_cast<std::uint32_t>(255 - (x * 7) % 256);
            // Colours are chosen as straight values and then premultiplied, so no channel exceeds
            // its alpha, as the image's pixels require.
            image.setPixel(x, y, px::premultiply(r, g, b, a));
        }
    }
    return image;
}

// A smooth opaque picture: JPEG's loss stays small on it.
Image smoothPicture(int width, int height) {
    Image image(width, height);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            // x is below width, so red stays under 255, and likewise green; blue stays under 127.
            // Neighbouring pixels differ by small steps, without the sharp edges that JPEG blurs.
            image.setPixel(x, y,
                           px::pack(255, static_cast<std::uint32_t>(x * 255 / width),
                                    static_cast<std::uint32_t>(y * 255 / height),
                                    static_cast<std::uint32_t>((x + y) * 127 / (width + height))));
        }
    }
    return image;
}

std::vector<std::uint8_t> readFile(const std::string& path) {
    // A file that cannot be opened gives an empty vector, not an error, so a comparison with known
    // non-empty contents still fails as it should.
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> filesIn(const std::string& dir) {
    std::vector<std::string> out;
    // Lists bare names, without descending into subfolders. Directory order is unspecified, so
    // callers sort before comparing.
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    return out;
}

// A new image starts transparent even where its memory held another picture a moment ago:
// small ones cleared on the calling thread, a tablet-sized one in bands on the workers, or
// alone on one thread.
TEST(ImageCodec, ANewImageIsTransparentWhateverItsMemoryHeldBefore) {
    const int threadsBefore = eng::WorkerPool::defaultThreads();
    for (const int threads : {1, 4}) {
        eng::WorkerPool::setDefaultThreads(threads);
        for (const auto& [w, h] : {std::pair{16, 16}, std::pair{1536, 2048}}) {
            SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h) + " on " +
                         std::to_string(threads));
            for (int round = 0; round < 3; ++round) {
                Image image(w, h);
                ASSERT_EQ(image.byteSize(), static_cast<std::size_t>(w) * h * 4);
                const std::uint32_t* words = image.pixels();
                const std::size_t count = image.byteSize() / 4;
                ASSERT_TRUE(
                    std::all_of(words, words + count, [](std::uint32_t p) { return p == 0; }));
                image.fill(0xffffffffu);
            }
        }
    }
    eng::WorkerPool::setDefaultThreads(threadsBefore);
}

// Large pixel blocks freed are kept, up to a bound, for the next image of their size or a
// smaller one (taken from the front of a larger block); release hands them all back.
TEST(ImageCodec, LargePixelBlocksAreKeptForReuseUpToTheirBound) {
    namespace pm = eng::pixelmemory;
    pm::release();
    constexpr std::size_t big = pm::kMappedFrom * 3;
    auto* a = static_cast<std::uint8_t*>(pm::take(big));
    const bool mapped = pm::takenZeroed();  // mapped blocks split and join; heap ones do not
    pm::give(a, big);
    EXPECT_GE(pm::keptNow(), big);
    auto* same = static_cast<std::uint8_t*>(pm::take(big));
    EXPECT_EQ(same, a);
    EXPECT_FALSE(pm::takenZeroed());
    EXPECT_EQ(pm::keptNow(), 0u);
    pm::give(same, big);
    // A smaller image is made at the front of a larger block; the rest stays kept, and the
    // two join again when it comes back.
    constexpr std::size_t smallerBytes = big - pm::kMappedFrom;
    auto* smaller = static_cast<std::uint8_t*>(pm::take(smallerBytes));
    smaller[0] = 1;
    smaller[smallerBytes - 1] = 2;
    if (mapped) {
        EXPECT_EQ(smaller, a);
        EXPECT_EQ(pm::keptNow(), pm::kMappedFrom);
    }
    pm::give(smaller, smallerBytes);
    if (mapped) {
        EXPECT_EQ(pm::take(big), a);
        pm::give(a, big);
    }
    // No more than the bound is ever kept, however many blocks come back.
    std::vector<void*> many;
    for (std::size_t kept = 0; kept <= pm::kKeptBytes; kept += big) many.push_back(pm::take(big));
    for (void* block : many) pm::give(block, big);
    EXPECT_LE(pm::keptNow(), pm::kKeptBytes);
    EXPECT_GT(pm::keptNow(), 0u);
    pm::release();
    EXPECT_EQ(pm::keptNow(), 0u);
}

TEST(ImageCodec, PngRoundTripKeepsSizeAndPixels) {
    // The level trades size for time only, so each one has to give back identical pixels, level 0,
    // which stores without compressing, included.
    for (int level : {0, Image::kDefaultPngLevel, 3, 4, 9}) {
        SCOPED_TRACE(level);
        const Image original = alphaRamp(64, 48);
        const auto bytes = original.encodePng(level);
        ASSERT_FALSE(bytes.empty());
        const auto decoded = Image::decode(bytes);
        ASSERT_TRUE(decoded);
        // Straight alpha in the file loses nothing that premultiplied words can hold.
        EXPECT_TRUE(testsupport::imagesMatch(*decoded, original, 0, 0, "png-roundtrip"));
    }
}

// The fast levels are written in bands of rows compressed apart and joined: one band, several
// with a short last one, an exact multiple of the band height, one row, one column.
TEST(ImageCodec, BandedPngIsOneValidStreamWhateverTheThreadCount) {
    // Encodes each shape with one thread and then with four. The output must decode to the same
    // pixels and also be the same bytes, so how the work is shared out cannot leak into the file.
    struct Shape {
        int width, height;
    };
    for (const Shape shape :
         {Shape{1, 1}, Shape{700, 2000}, Shape{1024, 254}, Shape{4096, 1}, Shape{1, 3000}}) {
        SCOPED_TRACE(testing::Message() << shape.width << " x " << shape.height);
        Image original(shape.width, shape.height);
        for (int y = 0; y < shape.height; ++y) {
            for (int x = 0; x < shape.width; ++x) {
                // The pattern varies along both axes, so bands joined in the wrong order, or a row
                // lost at a seam, would change pixels.
                const auto v = static_cast<std::uint32_t>(x * 7 + y * 13);
                original.setPixel(x, y,
                                  px::premultiply(v % 256, (v / 3) % 256, y % 256,
                                                  (x + y) % 4 == 0 ? 255 : v % 256));
            }
        }
        std::vector<std::uint8_t> single;
        // One thread has to come first: that pass fills single, which the pass with four threads
        // is compared with. In the first pass the comparison is of the bytes with themselves.
        for (int threads : {1, 4}) {
            eng::WorkerPool::setDefaultThreads(threads);
            const auto bytes = original.encodePng(Image::kGrabPngLevel);
            const auto decoded = Image::decode(bytes);
            ASSERT_TRUE(decoded);
            EXPECT_TRUE(testsupport::imagesMatch(*decoded, original, 0, 0, "png-banded"));
            if (threads == 1) single = bytes;
            EXPECT_EQ(bytes, single) << "the bytes depend on the thread count";
        }
        // The default thread count is shared by the whole process, so it is set explicitly here
        // for the tests that run afterwards, whatever the loop's list ends on.
        eng::WorkerPool::setDefaultThreads(4);
    }
}

// The size must survive exactly, while each channel may be off by up to 8 at quality 90.
TEST(ImageCodec, JpegRoundTripStaysWithinItsLoss) {
    const Image original = smoothPicture(160, 120);
    const auto bytes = original.encodeJpeg(90);
    ASSERT_FALSE(bytes.empty());
    const auto decoded = Image::decode(bytes);
    ASSERT_TRUE(decoded);
    EXPECT_EQ(decoded->width(), 160);
    EXPECT_EQ(decoded->height(), 120);
    EXPECT_TRUE(testsupport::imagesMatch(*decoded, original, 8, 0, "jpeg-roundtrip"));
}

// A JPEG encoded a slice at a time is decoded back as its bytes are written, the decoder
// stopping wherever they end (inside a marker, an MCU, a stuffed 0xff): it ends with the very
// pixels Image::decode gives for the finished file, on smooth pictures and noise, sizes off the
// 16-pixel MCU, qualities with either IDCT on the encoder's side.
TEST(ImageCodec, SlicedJpegReadBackHasTheFilesPixels) {
    struct Case {
        int width, height, quality;
        bool noise;
    };
    const Case cases[] = {{1, 1, 90, false},     {7, 5, 90, true},     {37, 53, 90, true},
                          {160, 120, 90, false}, {96, 300, 100, true}, {300, 17, 75, true},
                          {256, 384, 90, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality);
        Image image = smoothPicture(c.width, c.height);
        if (c.noise) {
            std::uint32_t seed = 12345;
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < c.width; ++x) {
                    seed = seed * 1664525u + 1013904223u;
                    image.setPixel(x, y, 0xff000000u | (seed >> 8));
                }
            }
        }
        const auto slices = eng::codec::jpegSlices(c.width, c.height, c.quality);
        std::string error;
        for (int slice = 0; slice < eng::codec::kSaveSlices; ++slice) {
            ASSERT_TRUE(slices->add(image, slice, error)) << error;
        }
        const auto bytes = slices->finish(error);
        ASSERT_FALSE(bytes.empty()) << error;
        EXPECT_EQ(bytes, image.encodeJpeg(c.quality));
        const auto decoded = Image::decode(bytes);
        ASSERT_TRUE(decoded);
        auto readBack = slices->decoded();
        ASSERT_TRUE(readBack);
        ASSERT_EQ(readBack->width(), decoded->width());
        ASSERT_EQ(readBack->height(), decoded->height());
        EXPECT_EQ(std::memcmp(readBack->pixels(), decoded->pixels(), decoded->byteSize()), 0);
        EXPECT_FALSE(slices->decoded()) << "handed out once";
    }
}

// JPEG has no alpha, and the premultiplied colour is already the colour over black. 200 at alpha
// 128 is stored as 200 * 128 / 255 = 100, and 100 and 40 become 50 and 20; these come back with
// alpha 255.
TEST(ImageCodec, JpegDropsAlphaAsIfComposedOverBlack) {
    Image image(16, 16);
    image.fill(px::premultiply(200, 100, 40, 128));  // half-transparent orange
    const auto decoded = Image::decode(image.encodeJpeg(95));
    ASSERT_TRUE(decoded);
    // A flat fill leaves JPEG little to lose, so 4 per channel is enough.
    EXPECT_TRUE(testsupport::pixelAt(*decoded, 8, 8, px::pack(255, 100, 50, 20), 4));
}

// Straight R G B A bytes (or R G B) as a PNG through libpng itself, with the given row filters
// and interlacing, the image data in IDATs of at most `idatBytes`. Empty on a libpng error.
struct PngWrite {
    std::vector<std::uint8_t> out;
};
void appendPng(png_structp png, png_bytep data, png_size_t n) {
    auto* w = static_cast<PngWrite*>(png_get_io_ptr(png));
    w->out.insert(w->out.end(), data, data + n);
}
void noFlush(png_structp) {}
bool writePngRows(PngWrite& w, int width, int height, bool alpha, int filters, bool interlaced,
                  std::size_t idatBytes, png_bytepp rows) {
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info || setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return false;
    }
    png_set_write_fn(png, &w, appendPng, noFlush);
    png_set_IHDR(png, info, static_cast<png_uint_32>(width), static_cast<png_uint_32>(height), 8,
                 alpha ? PNG_COLOR_TYPE_RGBA : PNG_COLOR_TYPE_RGB,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, filters);
    png_set_compression_buffer_size(png, idatBytes);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    png_destroy_write_struct(&png, &info);
    return true;
}

std::vector<std::uint8_t> noisyStraight(int width, int height, int channels) {
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(width * height * channels));
    std::uint32_t v = 12345;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        v = v * 1103515245u + 12345u;
        // Runs of one colour broken by noise: every filter has something to predict.
        bytes[i] = static_cast<std::uint8_t>((i / 37) % 3 == 0 ? (v >> 16) : (i * 5) / 7);
    }
    return bytes;
}

// Every row filter, alone and mixed, in RGBA and RGB, progressive and interlaced, in one IDAT
// or many: the same premultiplied pixels whichever decoder takes the file.
TEST(ImageCodec, PngFiltersLayoutsAndChunkingDecodeAlike) {
    constexpr int kWidth = 37, kHeight = 23;
    struct Filter {
        const char* name;
        int flags;
    };
    const Filter filters[] = {{"none", PNG_FILTER_NONE},   {"sub", PNG_FILTER_SUB},
                              {"up", PNG_FILTER_UP},       {"average", PNG_FILTER_AVG},
                              {"paeth", PNG_FILTER_PAETH}, {"all", PNG_ALL_FILTERS}};
    for (const bool alpha : {true, false}) {
        const int channels = alpha ? 4 : 3;
        std::vector<std::uint8_t> straight = noisyStraight(kWidth, kHeight, channels);
        std::vector<std::uint8_t> rgba;
        for (std::size_t i = 0; i < straight.size(); i += static_cast<std::size_t>(channels)) {
            rgba.insert(rgba.end(), straight.begin() + static_cast<std::ptrdiff_t>(i),
                        straight.begin() + static_cast<std::ptrdiff_t>(i) + 3);
            rgba.push_back(alpha ? straight[i + 3] : 255);
        }
        const Image expected = Image::fromStraightRgba(kWidth, kHeight, rgba);
        std::vector<png_bytep> rows;
        for (int y = 0; y < kHeight; ++y) {
            rows.push_back(straight.data() + static_cast<std::size_t>(y * kWidth * channels));
        }
        for (const Filter& f : filters) {
            for (const bool interlaced : {false, true}) {
                for (const std::size_t idat : {std::size_t{8192}, std::size_t{64}}) {
                    SCOPED_TRACE(testing::Message()
                                 << (alpha ? "rgba " : "rgb ") << f.name
                                 << (interlaced ? " interlaced" : "") << " idat " << idat);
                    PngWrite w;
                    ASSERT_TRUE(writePngRows(w, kWidth, kHeight, alpha, f.flags, interlaced, idat,
                                             rows.data()));
                    const auto decoded = Image::decode(w.out);
                    ASSERT_TRUE(decoded);
                    EXPECT_TRUE(testsupport::imagesMatch(*decoded, expected, 0, 0, "png-filters"));
                }
            }
        }
    }
}

// Damage, and files out of the ordinary, that a faster decoder could judge otherwise than
// libpng: the verdict and the pixels stay libpng's own (under the engine's limits), whichever
// decoder takes the file. Chunk names are letters only; one PLTE at most, with entries, and
// one in a truecolour file is only a suggestion; a zlib window smaller than the rows is held
// to.
TEST(ImageCodec, PngDamageAndOddFilesGetLibpngsVerdict) {
    constexpr int kWidth = 5, kHeight = 4;
    const RawRows rows = rawRows(kWidth, kHeight, kHeight);
    const std::vector<std::uint8_t>& raw = rows.raw;
    std::vector<std::uint8_t> badFilter = raw;
    badFilter[static_cast<std::size_t>(2 * (kWidth * 4 + 1))] = 7;  // row 2: no such filter
    std::vector<std::uint8_t> shortRows(raw.begin(), raw.end() - kWidth * 4 - 1);
    std::vector<std::uint8_t> longRows = raw;
    longRows.insert(longRows.end(), raw.begin(), raw.begin() + kWidth * 4 + 1);
    const HandMade sound{.width = kWidth, .height = kHeight, .raw = raw};
    const auto with = [&](const std::function<void(HandMade&)>& change) {
        HandMade m = sound;
        change(m);
        return handMadePng(m);
    };
    const std::vector<std::uint8_t> text = {'a', 0, 'b'};
    const Chunk palette{"PLTE", {1, 2, 3, 4, 5, 6}};
    // 64 x 8 rows repeating every other row: deflate reaches 514 bytes back, past a window of
    // 256 (zlib refuses) but not of 8192.
    const RawRows wide = rawRows(64, 8, 2);
    const HandMade wideRows{.width = 64, .height = 8, .raw = wide.raw};
    const auto wideWith = [&](std::uint8_t header) {
        HandMade m = wideRows;
        m.zlibHeader = header;
        return handMadePng(m);
    };
    struct Case {
        const char* name;
        std::vector<std::uint8_t> png;
        bool decodes;
        const Image* expected = nullptr;  // the sound picture unless given
    };
    const Case cases[] = {
        {"sound", handMadePng(sound), true},
        {"wrong Adler-32 (the CRCs cover the bytes)",
         with([](HandMade& m) { m.breakAdler = true; }), true},
        {"unknown row filter", with([&](HandMade& m) { m.raw = badFilter; }), false},
        {"a row short", with([&](HandMade& m) { m.raw = shortRows; }), false},
        {"a row too many", with([&](HandMade& m) { m.raw = longRows; }), true},
        {"an ancillary chunk named with a digit", with([&](HandMade& m) {
             m.before = {{"a1cd", text}};
         }),
         false},
        {"an ancillary chunk named with a blank", with([&](HandMade& m) {
             m.before = {{"te t", text}};
         }),
         false},
        {"a chunk named with a digit after the image data", with([&](HandMade& m) {
             m.after = {{"a1cd", text}};
         }),
         false},
        {"a chunk with the reserved bit set", with([&](HandMade& m) {
             m.after = {{"tEst", text}};
         }),
         true},
        {"a suggested palette", with([&](HandMade& m) { m.before = {palette}; }), true},
        {"two palettes", with([&](HandMade& m) {
             m.before = {palette, palette};
         }),
         false},
        {"a palette before and one after the image data", with([&](HandMade& m) {
             m.before = {palette};
             m.after = {palette};
         }),
         false},
        {"a palette of no entries", with([&](HandMade& m) {
             m.before = {{"PLTE", {}}};
         }),
         false},
        {"a palette of a byte and a third", with([&](HandMade& m) {
             m.before = {{"PLTE", {1, 2, 3, 4}}};
         }),
         true},
        {"a palette after the image data", with([&](HandMade& m) { m.after = {palette}; }), true},
        {"rows back past the zlib window", wideWith(0x08), false},
        {"rows back within the zlib window", wideWith(0x58), true, &wide.image},
        {"a zlib window larger than the rows", with([](HandMade& m) { m.zlibHeader = 0x08; }),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const testsupport::PngVerdict libpng = testsupport::decodeWithLibpng(c.png);
        EXPECT_EQ(libpng.image.has_value(), c.decodes) << "libpng: " << libpng.error;
        test::LogLines log;
        const auto decoded = Image::decode(c.png, "hand-made");
        EXPECT_EQ(decoded.has_value(), c.decodes);
        if (decoded.has_value() != c.decodes) continue;
        if (c.decodes) {
            const Image& expected = c.expected ? *c.expected : rows.image;
            EXPECT_TRUE(testsupport::imagesMatch(*decoded, expected, 0, 0, "png-damage"));
            EXPECT_TRUE(log.lines().empty());
        } else {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find("cannot decode hand-made"), std::string::npos)
                << log.lines()[0];
        }
    }
}

// A flat grey progressive JPEG written by libjpeg with the scans given (its own progression
// when none are), then one scan's bytes, marker to marker, repeated to `copies` in all. A
// repeated first scan of the AC coefficients sets nothing new and draws no warning.
std::vector<std::uint8_t> progressiveJpeg(int width, int height, int components,
                                          const std::vector<jpeg_scan_info>& scans,
                                          int repeatedScan = -1, int copies = 1) {
    jpeg_compress_struct c{};
    jpeg_error_mgr errors{};
    c.err = jpeg_std_error(&errors);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = components;
    c.in_color_space = components == 3 ? JCS_RGB : JCS_GRAYSCALE;
    jpeg_set_defaults(&c);
    if (scans.empty()) {
        jpeg_simple_progression(&c);
    } else {
        c.scan_info = scans.data();
        c.num_scans = static_cast<int>(scans.size());
    }
    jpeg_start_compress(&c, TRUE);
    std::vector<JSAMPLE> row(static_cast<std::size_t>(width * components), 128);
    while (c.next_scanline < c.image_height) {
        JSAMPROW rows[] = {row.data()};
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    std::vector<std::uint8_t> jpeg(buffer, buffer + size);
    std::free(buffer);
    jpeg_destroy_compress(&c);
    if (repeatedScan < 0) return jpeg;
    // The scan's SOS segment and entropy-coded data, up to the next marker.
    std::size_t from = 0, to = 0;
    int seen = -1;
    for (std::size_t pos = 2; pos + 1 < jpeg.size() && to == 0;) {
        const std::uint8_t marker = jpeg[pos + 1];
        if (from != 0 && jpeg[pos] == 0xff && marker != 0 && (marker < 0xd0 || marker > 0xd7)) {
            to = pos;
        } else if (from == 0 && jpeg[pos] == 0xff && marker != 0 && marker != 0xd9) {
            const std::size_t length = (std::size_t{jpeg[pos + 2]} << 8) | jpeg[pos + 3];
            if (marker == 0xda && ++seen == repeatedScan) from = pos;
            pos += 2 + length;
            continue;
        }
        ++pos;
    }
    EXPECT_NE(to, 0u) << "no scan " << repeatedScan;
    const std::vector<std::uint8_t> scan(jpeg.begin() + static_cast<std::ptrdiff_t>(from),
                                         jpeg.begin() + static_cast<std::ptrdiff_t>(to));
    std::vector<std::uint8_t> out(jpeg.begin(), jpeg.begin() + static_cast<std::ptrdiff_t>(to));
    for (int i = 1; i < copies; ++i) out.insert(out.end(), scan.begin(), scan.end());
    out.insert(out.end(), jpeg.begin() + static_cast<std::ptrdiff_t>(to), jpeg.end());
    return out;
}

// The DC coefficients of every component, then each component's AC ones in one first scan.
std::vector<jpeg_scan_info> dcThenAc(int components) {
    std::vector<jpeg_scan_info> scans{{components, {0, 1, 2, 0}, 0, 0, 0, 0}};
    for (int i = 0; i < components; ++i) scans.push_back({1, {i, 0, 0, 0}, 1, 63, 0, 0});
    return scans;
}

// Each coefficient of a grey image in a scan of its own: the finest split there is.
std::vector<jpeg_scan_info> everyCoefficientAlone() {
    std::vector<jpeg_scan_info> scans;
    for (int k = 0; k <= 63; ++k) scans.push_back({1, {0, 0, 0, 0}, k, k, 0, 0});
    return scans;
}

// A progressive file decodes only while its scans pass over its blocks at most 64 times, so
// that no file holds the thread decoding it for long (an AC scan repeated a hundred thousand
// times took 22 s at a poster's size). In 4:2:0 the luma has two thirds of the blocks.
TEST(ImageCodec, JpegScansPassOverTheBlocksABoundedNumberOfTimes) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> jpeg;
        const char* said;  // nullptr: decodes
    };
    const char* const passes = "cannot decode scans: its scans pass over its blocks more than 64";
    const Case cases[] = {
        {"libjpeg's progression", progressiveJpeg(48, 40, 3, {}), nullptr},
        {"every coefficient alone: 64 passes", progressiveJpeg(48, 40, 1, everyCoefficientAlone()),
         nullptr},
        {"the luma's AC scan 100 times: 63.9 passes",
         progressiveJpeg(48, 40, 3, dcThenAc(3), 1, 100), nullptr},
        {"the luma's AC scan 101 times: 64.5 passes",
         progressiveJpeg(48, 40, 3, dcThenAc(3), 1, 101), passes},
        {"a grey AC scan 100000 times", progressiveJpeg(8, 8, 1, dcThenAc(1), 1, 100000), passes},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        test::LogLines log;
        const auto image = Image::decode(c.jpeg, "scans");
        ASSERT_EQ(image.has_value(), c.said == nullptr);
        if (!c.said) {
            EXPECT_TRUE(testsupport::pixelAt(*image, 3, 3, px::pack(255, 128, 128, 128), 1));
            EXPECT_TRUE(log.lines().empty());
        } else {
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find(c.said), std::string::npos) << log.lines()[0];
        }
    }
}

// Cuts both formats at five places and expects one log line each time, carrying the name given to
// decode.
TEST(ImageCodec, TruncatedDataIsRefused) {
    const Image picture = smoothPicture(40, 30);
    struct Format {
        const char* name;
        std::vector<std::uint8_t> bytes;
    };
    for (const Format& f :
         {Format{"png", alphaRamp(40, 30).encodePng()}, Format{"jpeg", picture.encodeJpeg()}}) {
        // With more than 100 bytes, half the file lies beyond byte 30, so the cuts fall in rising
        // order at distinct places.
        ASSERT_GT(f.bytes.size(), 100u);
        // Inside the signature, inside the header, in the image data, just before the end.
        for (std::size_t keep : {std::size_t{0}, std::size_t{5}, std::size_t{30},
                                 f.bytes.size() / 2, f.bytes.size() - 3}) {
            SCOPED_TRACE(std::string(f.name) + " cut to " + std::to_string(keep));
            // Created anew for each cut, so that the line count belongs to this decode alone.
            test::LogLines log;
            const std::vector<std::uint8_t> cut(
                f.bytes.begin(), f.bytes.begin() + static_cast<std::ptrdiff_t>(keep));
            EXPECT_FALSE(Image::decode(cut, "cut"));
            ASSERT_EQ(log.lines().size(), 1u);
            EXPECT_NE(log.lines()[0].find("cannot decode cut"), std::string::npos)
                << log.lines()[0];
            // A JPEG cut inside its header has no size yet: that is said, not a size limit.
            if (f.name == std::string("jpeg") && keep > 0 && keep <= 30) {
                EXPECT_NE(log.lines()[0].find("truncated"), std::string::npos) << log.lines()[0];
            }
        }
    }
}

TEST(ImageCodec, CorruptedBytesNeverFault) {
    // Deterministic byte flips all over valid files: each decode either succeeds with a sane
    // image or is refused; the sanitizer build makes any memory fault visible.
    const std::vector<std::uint8_t> sources[] = {alphaRamp(33, 17).encodePng(),
                                                 smoothPicture(33, 17).encodeJpeg()};
    // A fixed start value makes every run damage the same bytes, so a failure can be repeated.
    std::uint32_t seed = 12345;
    auto next = [&seed] {
        seed = seed * 1664525u + 1013904223u;
        // The low bits of such a generator repeat after short cycles, so the lowest 8 are dropped.
        return seed >> 8;
    };
    // Takes in the refusals' messages; their number is not checked, because some damaged files
    // still decode.
    test::LogLines log;
    for (const auto& source : sources) {
        for (int round = 0; round < 300; ++round) {
            std::vector<std::uint8_t> bytes = source;
            const int flips = 1 + static_cast<int>(next() % 4);
            for (int i = 0; i < flips; ++i) {
                // Keep the signature so the decoder under test is the one that sees the damage.
                const std::size_t at = 4 + next() % (bytes.size() - 4);
                // The mask is between 1 and 255, never 0, so each flip really changes its byte.
                // Only two flips on the same byte can cancel out.
                bytes[at] = static_cast<std::uint8_t>(bytes[at] ^ (1u + next() % 255u));
            }
            const auto image = Image::decode(bytes);
            // Either outcome is accepted, but a damaged header must not yield an image larger than
            // the default limit.
            if (image) {
                EXPECT_LE(image->width(), Image::kDefaultMaxSide);
                EXPECT_LE(image->height(), Image::kDefaultMaxSide);
            }
        }
    }
}

// The limit is inclusive and holds for each side separately: 64 by 64 passes at 64, while 8 by 65
// does not. The last case shows that the caller's limit replaces the default, in the upward
// direction too.
TEST(ImageCodec, OversizedImagesAreRefused) {
    struct Case {
        const char* what;
        int width, height, maxSide;
        bool jpeg;
        bool accepted;
    };
    const Case cases[] = {
        {"png wider than the default", Image::kDefaultMaxSide + 1, 2, Image::kDefaultMaxSide, false,
         false},
        {"png taller than a small limit", 8, 65, 64, false, false},
        {"png at the limit", 64, 64, 64, false, true},
        {"jpeg wider than the default", Image::kDefaultMaxSide + 1, 8, Image::kDefaultMaxSide, true,
         false},
        {"jpeg at a raised limit", Image::kDefaultMaxSide + 1, 8, 8192, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogLines log;
        const Image big(c.width, c.height);
        const auto bytes = c.jpeg ? big.encodeJpeg() : big.encodePng();
        // The encoders must accept these sizes, so that the refusal checked below can only come
        // from decode.
        ASSERT_FALSE(bytes.empty());
        const auto image = Image::decode(bytes, "big", c.maxSide);
        EXPECT_EQ(image.has_value(), c.accepted);
        if (!c.accepted) {
            ASSERT_EQ(log.lines().size(), 1u);
            // The message must name the limit, which tells this refusal from one for damaged data.
            EXPECT_NE(log.lines()[0].find("limit"), std::string::npos) << log.lines()[0];
        }
    }
}

TEST(ImageCodec, ForgedHugeHeaderIsRefusedBeforeAllocating) {
    // A valid signature and IHDR claiming 100000 × 100000 RGBA (40 GB), then nothing.
    auto bytes = Image(1, 1).encodePng();
    // 33 bytes are the 8-byte signature, a 4-byte length, a 4-byte type, 13 bytes of header data
    // and a 4-byte CRC.
    ASSERT_GT(bytes.size(), 33u);
    bytes.resize(33);  // signature + IHDR chunk
    // PNG stores numbers with the high byte first, so i = 0 takes the top 8 bits.
    auto put32 = [&](std::size_t at, std::uint32_t v) {
        for (int i = 0; i < 4; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    };
    // Width is at byte 16, just after the chunk's type, and height at byte 20. Both are written
    // before the CRC is computed, since the CRC covers them.
    put32(16, 100000);
    put32(20, 100000);
    // The IHDR CRC over type and data, so the only fault is the size.
    std::uint32_t crc = 0xffffffffu;
    // Bytes 12 to 28 are the type and the 13 data bytes. The bitwise form needs no table: 0 - (crc
    // & 1) is all ones when the low bit is set and zero otherwise, so the polynomial is applied
    // only when it should be.
    for (std::size_t i = 12; i < 29; ++i) {
        crc ^= bytes[i];
        for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xedb88320u & (0u - (crc & 1u)));
    }
    put32(29, ~crc);
    test::LogLines log;
    EXPECT_FALSE(Image::decode(bytes, "forged"));
    ASSERT_EQ(log.lines().size(), 1u);
    // Seeing both numbers in the message shows that the header was read and refused for its size,
    // not for being cut short.
    EXPECT_NE(log.lines()[0].find("100000 x 100000"), std::string::npos) << log.lines()[0];
}

// An unsupported format, no data at all and a missing file each give an empty result and exactly
// one log line, three in all.
TEST(ImageCodec, UnknownAndEmptyDataAreRefused) {
    test::LogLines log;
    const std::vector<std::uint8_t> gif = {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0};
    EXPECT_FALSE(Image::decode(gif, "gif"));
    EXPECT_FALSE(Image::decode({}, "nothing"));
    EXPECT_FALSE(Image::loadFile("/nonexistent/folder/picture.png"));
    EXPECT_EQ(log.lines().size(), 3u);
}

// A name that holds no file is said to be what it is; a FIFO or a device is never read (a
// read would block or never end).
TEST(ImageCodec, AFolderFifoOrDeviceUnderAnImageNameIsNamedAndNotRead) {
    // Each name ends in .png, so only the kind of thing behind it can lead to the message
    // expected.
    test::TempDir dir("render");
    fs::create_directory(dir.file("folder.png"));
    // Opening a FIFO for reading waits for a writer, and none ever comes here, so a loader that
    // simply opened it would hang the test.
    ASSERT_EQ(::mkfifo(dir.file("pipe.png").c_str(), 0644), 0);
    // The link has to be followed to find the device: the message expected names a device, not a
    // link.
    fs::create_symlink("/dev/zero", dir.file("zero.png"));
    struct Case {
        const char* name;
        const char* said;
    };
    for (const Case& c : {Case{"folder.png", "a directory"}, Case{"pipe.png", "a FIFO"},
                          Case{"zero.png", "a device"}, Case{"none.png", "No such file"}}) {
        SCOPED_TRACE(c.name);
        test::LogLines log;
        EXPECT_FALSE(Image::loadFile(dir.file(c.name)));
        ASSERT_EQ(log.lines().size(), 1u);
        EXPECT_NE(log.lines()[0].find(c.said), std::string::npos) << log.lines()[0];
    }
}

TEST(ImageSave, WritesCompleteFilesWithoutLeftovers) {
    test::TempDir dir("render");
    const Image image = alphaRamp(32, 32);
    ASSERT_TRUE(image.savePng(dir.file("a.png")));
    ASSERT_TRUE(image.saveJpeg(dir.file("a.jpg")));
    const auto png = Image::loadFile(dir.file("a.png"));
    const auto jpg = Image::loadFile(dir.file("a.jpg"));
    ASSERT_TRUE(png && jpg);
    // PNG is compared exactly, alpha included; JPEG loses both detail and alpha, so only its width
    // is checked.
    EXPECT_TRUE(testsupport::imagesMatch(*png, image, 0));
    EXPECT_EQ(jpg->width(), 32);
    // A second save replaces the first.
    const Image other = smoothPicture(20, 10);
    ASSERT_TRUE(other.savePng(dir.file("a.png")));
    // The width changes from 32 to 20, which tells the new file from the old one.
    EXPECT_EQ(Image::loadFile(dir.file("a.png"))->width(), 20);
    std::vector<std::string> names = filesIn(dir.folder());
    std::sort(names.begin(), names.end());
    // The exact list of names, not just the presence of both files, is what would reveal a
    // temporary file left behind.
    EXPECT_EQ(names, (std::vector<std::string>{"a.jpg", "a.png"}));
}

// Fails in three ways: before writing, with an image that has no pixels; when the target's folder
// does not exist; and when a folder already has the target's name.
TEST(ImageSave, FailureLogsOnceAndKeepsTheOldFile) {
    test::TempDir dir("render");
    const std::string path = dir.file("keep.png");
    ASSERT_TRUE(alphaRamp(8, 8).savePng(path));
    const auto before = readFile(path);
    fs::create_directory(dir.file("folder"));
    struct Case {
        const char* what;
        std::string path;
        Image image;
    };
    const Case cases[] = {
        {"nothing to encode", path, Image()},
        {"folder missing", dir.file("missing/x.png"), alphaRamp(8, 8)},
        {"a folder is in the way", dir.file("folder"), alphaRamp(8, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        test::LogLines log;
        EXPECT_FALSE(c.image.savePng(c.path));
        EXPECT_FALSE(c.image.saveJpeg(c.path));
        // Two savers ran, so two lines mean that each reported its failure once.
        EXPECT_EQ(log.lines().size(), 2u);
    }
    // Compared byte for byte: an old file that was rewritten or shortened would not match.
    EXPECT_EQ(readFile(path), before);
    EXPECT_TRUE(fs::is_directory(dir.file("folder")));
    std::vector<std::string> names = filesIn(dir.folder());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"folder", "keep.png"})) << "no temporary file left";
}

}  // namespace
