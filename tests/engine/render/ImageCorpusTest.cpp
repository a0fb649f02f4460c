// Decoding the PNG and JPEG test corpora in tests/data: PngSuite decodes or is refused as each
// file's name says, libpng's crashers and bad palettes never fault, and the decoded pixels
// keep the invariants the compositor relies on (premultiplied, gray stays gray, interlaced
// equals progressive).
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/Pixel.hpp"
#include "support/ImageCompare.hpp"
#include "support/PngReference.hpp"

namespace {

namespace fs = std::filesystem;
using eng::Image;

std::vector<fs::path> filesIn(const std::string& relative, const std::string& extension) {
    std::vector<fs::path> out;
    const fs::path dir = fs::path(testsupport::testDataDir()) / relative;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == extension) {
            out.push_back(entry.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Every PNG under `dir`, its subfolders included.
std::vector<fs::path> pngsUnder(const fs::path& dir) {
    std::vector<fs::path> out;
    std::error_code ec;
    for (const auto& entry : fs::recursive_directory_iterator(dir, ec)) {
        if (entry.is_regular_file() && entry.path().extension() == ".png") {
            out.push_back(entry.path());
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// Silences the decoder's refusals for the duration of a corpus sweep, counting them.
class LogCounter {
public:
    LogCounter() {
        m_previous = eng::setLogSink([this](std::string_view, std::string_view) { ++m_lines; });
    }
    ~LogCounter() { eng::setLogSink(m_previous); }
    [[nodiscard]] int lines() const { return m_lines; }

private:
    eng::LogSink m_previous;
    int m_lines = 0;
};

// Premultiplied words never have a colour channel above their alpha.
bool isPremultiplied(const Image& image) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const std::uint32_t p = image.pixel(x, y);
            const std::uint32_t a = eng::px::alpha(p);
            if (eng::px::red(p) > a || eng::px::green(p) > a || eng::px::blue(p) > a) return false;
        }
    }
    return true;
}

TEST(ImageCorpus, PngSuiteDecodesOrRefusesAsNamed) {
    const auto files = filesIn("png/pngsuite", ".png");
    ASSERT_GE(files.size(), 170u) << "PngSuite missing under " << testsupport::testDataDir();
    int refused = 0;
    for (const fs::path& file : files) {
        const std::string name = file.filename().string();
        SCOPED_TRACE(name);
        LogCounter log;
        const auto image = Image::loadFile(file.string());
        // The x* files are deliberately corrupt; everything else is a valid PNG.
        const bool corrupt = name[0] == 'x';
        if (corrupt) {
            EXPECT_FALSE(image.has_value());
            EXPECT_EQ(log.lines(), 1) << "a refusal logs exactly one line";
            ++refused;
            continue;
        }
        ASSERT_TRUE(image.has_value());
        EXPECT_EQ(log.lines(), 0);
        EXPECT_TRUE(isPremultiplied(*image));
        // sNN*: an NN × NN image; the basic and most other sets are 32 × 32.
        if (name[0] == 's' && std::isdigit(static_cast<unsigned char>(name[1]))) {
            const int side = std::atoi(name.substr(1, 2).c_str());
            EXPECT_EQ(image->width(), side);
            EXPECT_EQ(image->height(), side);
        }
        // The colour-type digit: 0 gray, 4 gray + alpha.
        const char colorType = name.size() > 5 ? name[5] : '?';
        if ((name.rfind("basn", 0) == 0 || name.rfind("basi", 0) == 0) &&
            (colorType == '0' || colorType == '4')) {
            for (int y = 0; y < image->height(); ++y) {
                for (int x = 0; x < image->width(); ++x) {
                    const std::uint32_t p = image->pixel(x, y);
                    ASSERT_TRUE(eng::px::red(p) == eng::px::green(p) &&
                                eng::px::green(p) == eng::px::blue(p))
                        << "gray image has colour at " << x << "," << y;
                }
            }
        }
        // Colour types without alpha and no tRNS ("n" in the last-but-one group) are opaque.
        if (name.rfind("basn", 0) == 0 && (colorType == '0' || colorType == '2')) {
            EXPECT_EQ(eng::px::alpha(image->pixel(0, 0)), 255u);
        }
    }
    EXPECT_EQ(refused, 14);
}

TEST(ImageCorpus, InterlacedImagesEqualTheirProgressiveTwins) {
    // basiXXXX is the Adam7 version of basnXXXX; libpng's own copies of basn differ from the
    // suite's only in a smaller zlib window. All must give identical pixels.
    const std::string data = testsupport::testDataDir() + "/png/";
    int pairs = 0;
    for (const fs::path& file : filesIn("png/pngsuite", ".png")) {
        const std::string name = file.filename().string();
        if (name.rfind("basn", 0) != 0) continue;
        SCOPED_TRACE(name);
        const auto progressive = Image::loadFile(file.string());
        ASSERT_TRUE(progressive);
        for (const std::string& twin :
             {data + "pngsuite/basi" + name.substr(4), data + "libpng-contrib/pngsuite/" + name}) {
            if (!fs::exists(twin)) continue;
            SCOPED_TRACE(twin);
            const auto other = Image::loadFile(twin);
            ASSERT_TRUE(other);
            EXPECT_TRUE(testsupport::imagesMatch(*other, *progressive, 0, 0, "twin-" + name));
            ++pairs;
        }
    }
    EXPECT_GE(pairs, 25);
}

TEST(ImageCorpus, LibpngTestImagesDecode) {
    for (const char* folder :
         {"png/libpng-contrib/pngsuite", "png/libpng-contrib/pngsuite/interlaced",
          "png/libpng-contrib/testpngs", "png/libpng-contrib/testpngs/png-3"}) {
        const auto files = filesIn(folder, ".png");
        EXPECT_FALSE(files.empty()) << folder;
        for (const fs::path& file : files) {
            SCOPED_TRACE(file.string());
            const auto image = Image::loadFile(file.string());
            ASSERT_TRUE(image.has_value());
            EXPECT_TRUE(isPremultiplied(*image));
        }
    }
}

TEST(ImageCorpus, CrashersAndBadPalettesNeverFault) {
    // Decoding or refusing are both acceptable here; what matters is no crash, no hang, no
    // memory error (the sanitizer build runs this too) and one log line per refusal.
    int files = 0;
    for (const char* folder :
         {"png/libpng-contrib/testpngs/crashers", "png/libpng-contrib/testpngs/badpal"}) {
        for (const fs::path& file : filesIn(folder, ".png")) {
            SCOPED_TRACE(file.string());
            LogCounter log;
            const auto image = Image::loadFile(file.string());
            EXPECT_EQ(log.lines(), image ? 0 : 1);
            if (image) {
                EXPECT_TRUE(isPremultiplied(*image));
            }
            ++files;
        }
    }
    EXPECT_EQ(files, 32);
}

// The engine's decoder (its own fast path for 8-bit RGB and RGBA, libpng for the rest) against
// libpng alone under the same limits, file by file: the same verdict and the same pixels, over
// every PNG of the corpora and of the art.
TEST(ImageCorpus, EveryPngGetsLibpngsVerdictAndPixels) {
    std::vector<fs::path> files = pngsUnder(fs::path(testsupport::testDataDir()) / "png");
    ASSERT_GE(files.size(), 370u) << "the corpora are missing under " << testsupport::testDataDir();
    const char* art = std::getenv("MAKEOVER_ASSETS");
    ASSERT_NE(art, nullptr);
    const std::vector<fs::path> artFiles = pngsUnder(art);
    ASSERT_GE(artFiles.size(), 100u) << "no art under " << art;
    files.insert(files.end(), artFiles.begin(), artFiles.end());
    int refused = 0;
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        const auto bytes = Image::readFile(file.string());
        ASSERT_TRUE(bytes);
        const testsupport::PngVerdict libpng = testsupport::decodeWithLibpng(*bytes);
        LogCounter log;
        const auto ours = Image::decode(*bytes, file.string());
        ASSERT_EQ(ours.has_value(), libpng.image.has_value()) << "libpng: " << libpng.error;
        if (!ours) {
            ++refused;
            continue;
        }
        // Compared word by word only when they differ, for the message: the art is 31 Mpx.
        if (ours->width() != libpng.image->width() || ours->height() != libpng.image->height() ||
            std::memcmp(ours->pixels(), libpng.image->pixels(), ours->byteSize()) != 0) {
            EXPECT_TRUE(testsupport::imagesMatch(*ours, *libpng.image, 0, 0,
                                                 "libpng-" + file.stem().string()));
        }
    }
    EXPECT_EQ(refused, 35);
}

TEST(ImageCorpus, Jpegs) {
    struct Case {
        const char* file;
        bool mustDecode;
        int width, height;
    };
    const std::string dir = testsupport::testDataDir() + "/jpeg/";
    const auto reference = Image::loadFile(dir + "testorig.jpg");
    ASSERT_TRUE(reference);
    // Arithmetic coding and 12-bit samples depend on how libjpeg-turbo was built: decoding or
    // a clean refusal are both fine.
    for (const Case& c :
         {Case{"testorig.jpg", true, 227, 149}, Case{"testimgint.jpg", true, 227, 149},
          Case{"testimgari.jpg", false, 227, 149}, Case{"monkey12.jpg", false, 149, 227}}) {
        SCOPED_TRACE(c.file);
        LogCounter log;
        const auto image = Image::loadFile(dir + c.file);
        if (c.mustDecode) {
            ASSERT_TRUE(image.has_value());
        }
        EXPECT_EQ(log.lines(), image ? 0 : 1);
        if (!image) continue;
        EXPECT_EQ(image->width(), c.width);
        EXPECT_EQ(image->height(), c.height);
        for (int y = 0; y < image->height(); y += 7) {
            for (int x = 0; x < image->width(); x += 7) {
                ASSERT_EQ(eng::px::alpha(image->pixel(x, y)), 255u);
            }
        }
        // The 8-bit test images all encode the same picture.
        if (c.width == 227) {
            EXPECT_TRUE(testsupport::imagesMatch(*image, *reference, 48,
                                                 image->width() * image->height() / 50,
                                                 std::string("jpeg-") + c.file));
        }
    }
}

}  // namespace
