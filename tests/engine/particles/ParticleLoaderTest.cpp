// Reading particle descriptions written the ways real files write them, refusing broken ones,
// bounding what is too much (while the game's own files load as written), and decoding
// embedded textures (base64, gzip or zlib, TIFF) with their fallbacks.
#include <gtest/gtest.h>
#include <tiffio.h>
#include <unistd.h>
#include <zlib.h>

#include <pugixml.hpp>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/particles/EmbeddedImage.hpp"
#include "engine/particles/ParticleLoader.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Stage.hpp"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// Puts the given keys inside the XML declaration, plist root and dictionary that a description
// needs. The body goes in unescaped and unchecked, which is what lets a case pass an unterminated
// element on purpose.
std::string plist(const std::string& body) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\"><dict>" + body +
           "</dict></plist>";
}

// Packs three bytes into a 24-bit number and writes its four six-bit groups from the top down, so
// "Man" gives "TWFu". A remainder of one or two bytes is padded with '=', which keeps the length a
// multiple of four; empty input gives empty text.
std::string encodeBase64(const Bytes& bytes) {
    static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    // Written as i + 2 < size because size() is unsigned: size() - 2 would wrap round for fewer
    // than two bytes and the loop would read past the end.
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8) | bytes[i + 2];
        for (int s = 18; s >= 0; s -= 6) out += digits[(v >> s) & 63];
    }
    // One byte left: its 8 bits fill two digits, the second with four zero bits at the end, as "M"
    // gives "TQ==". When the size is a multiple of three, i equals the size here and neither
    // branch runs.
    if (i + 1 == bytes.size()) {
        const unsigned v = bytes[i] << 16;
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += "==";
    } else if (i + 2 == bytes.size()) {
        // Two bytes left: 16 bits fill three digits, the last with two zero bits at the end, as
        // "Ma" gives "TWE=".
        const unsigned v = (bytes[i] << 16) | (bytes[i + 1] << 8);
        out += digits[(v >> 18) & 63];
        out += digits[(v >> 12) & 63];
        out += digits[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

// windowBits 15 + 16 writes gzip, 15 writes zlib.
Bytes deflateBytes(const Bytes& in, int windowBits) {
    // Zeroing the stream leaves its allocator pointers null, which tells zlib to use its own
    // allocator.
    z_stream zs{};
    EXPECT_EQ(deflateInit2(&zs, 6, Z_DEFLATED, windowBits, 8, Z_DEFAULT_STRATEGY), Z_OK);
    // deflateBound needs the initialised stream, as the bound depends on its settings. With that
    // much room a single deflate call with Z_FINISH reaches Z_STREAM_END, so no output loop is
    // needed.
    Bytes out(deflateBound(&zs, static_cast<uLong>(in.size())) + 32);
    zs.next_in = const_cast<Bytef*>(in.data());
    zs.avail_in = static_cast<uInt>(in.size());
    zs.next_out = out.data();
    zs.avail_out = static_cast<uInt>(out.size());
    EXPECT_EQ(deflate(&zs, Z_FINISH), Z_STREAM_END);
    // Cuts the buffer down to what was written. The tests take halves and middles of the result by
    // its size, so a tail of unused zeros would shift where they cut or corrupt the stream.
    out.resize(zs.total_out);
    deflateEnd(&zs);
    return out;
}

// The process id keeps test processes running side by side out of each other's folders. Within one
// process the same name gives the same folder again, since create_directories accepts one that
// exists.
fs::path scratchDir(const std::string& name) {
    fs::path dir = fs::temp_directory_path() /
                   ("makeover-particles-" + name + "-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    return dir;
}

// A 2 × 1 RGBA TIFF with unassociated alpha: opaque red, then half-transparent green.
Bytes tinyTiff() {
    // The image is written to a named file through libtiff and then read back as bytes. Mode "w"
    // starts the file afresh, so a second call gives the same image again.
    const fs::path path = scratchDir("tiff") / "tiny.tif";
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, 2u);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, 1u);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 4);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // Marks the fourth sample as alpha that has not been multiplied into the colour. That is why
    // the green below stays 255 beside an alpha of 128, and why the decoder has multiplying left
    // to do. The tag takes a count first, then the array.
    const std::uint16_t extra[] = {EXTRASAMPLE_UNASSALPHA};
    TIFFSetField(tif, TIFFTAG_EXTRASAMPLES, 1, extra);
    std::uint8_t row[] = {255, 0, 0, 255, 0, 255, 0, 128};
    EXPECT_EQ(TIFFWriteScanline(tif, row, 0, 0), 1);
    // Closing writes out the TIFF directory, so the file's size and contents are complete only
    // after this call.
    TIFFClose(tif);
    Bytes bytes(static_cast<std::size_t>(fs::file_size(path)));
    std::ifstream(path, std::ios::binary)
        .read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Takes over the log sink for as long as it lives and keeps the text of each message in `lines`,
// dropping the sink's first argument. The destructor puts back the sink that was there before, so
// nested instances must end in reverse order. The installed callback holds `this`, so the object
// must stay where it was built.
class QuietLog {
public:
    QuietLog() {
        m_previous = eng::setLogSink(
            [this](std::string_view, std::string_view t) { lines.emplace_back(t); });
    }
    ~QuietLog() { eng::setLogSink(m_previous); }
    std::vector<std::string> lines;

private:
    eng::LogSink m_previous;
};

// Each case parses a small dictionary and hands the result to its own check. Nearly all of them
// carry maxParticles even when they test another key, because a description without it is refused.
TEST(ParticleDescriptionParse, ReadsNumbersHoweverTheyAreWritten) {
    struct Case {
        const char* name;
        std::string body;
        std::function<void(const eng::ParticleDescription&)> check;
    };
    const Case cases[] = {
        {"fractional maxParticles as real", "<key>maxParticles</key><real>1486.30</real>",
         [](auto& d) { EXPECT_EQ(d.maxParticles, 1486); }},
        {"numbers as strings",
         "<key>maxParticles</key><string>852.94</string><key>duration</key><string> -1 </string>"
         "<key>startColorAlpha</key><string>1</string>",
         [](auto& d) {
             // The fraction is dropped, not rounded: 852.94 gives 852, where rounding would give
             // 853. The case above does not tell the two apart, as 1486.30 gives 1486 either way.
             EXPECT_EQ(d.maxParticles, 852);
             EXPECT_FLOAT_EQ(d.duration, -1);
             EXPECT_FLOAT_EQ(d.startColor.a, 1);
         }},
        {"emitter type as real",
         "<key>maxParticles</key><integer>5</integer>"
         "<key>emitterType</key><real>1.0</real>",
         [](auto& d) { EXPECT_EQ(d.mode, eng::EmitterMode::Radius); }},
        {"emitter type as integer",
         "<key>maxParticles</key><integer>5</integer>"
         "<key>emitterType</key><integer>0</integer>",
         [](auto& d) { EXPECT_EQ(d.mode, eng::EmitterMode::Gravity); }},
        {"booleans", "<key>maxParticles</key><integer>5</integer><key>rotationIsDir</key><true/>",
         [](auto& d) { EXPECT_TRUE(d.rotationIsDirection); }},
        {"radius keys",
         "<key>maxParticles</key><integer>5</integer>"
         "<key>maxRadius</key><real>100</real><key>minRadius</key><real>20</real>"
         "<key>rotatePerSecond</key><integer>-90</integer>",
         [](auto& d) {
             // The file's maximum radius is where a particle starts and its minimum is where it
             // ends, so the names do not match word for word. The negative turn rate must keep its
             // sign.
             EXPECT_FLOAT_EQ(d.startRadius, 100);
             EXPECT_FLOAT_EQ(d.endRadius, 20);
             EXPECT_FLOAT_EQ(d.rotatePerSecond, -90);
         }},
        {"blend function",
         "<key>maxParticles</key><integer>5</integer>"
         "<key>blendFuncSource</key><integer>770</integer>"
         "<key>blendFuncDestination</key><real>771</real>",
         [](auto& d) { EXPECT_EQ(d.blend, eng::kBlendStraightAlpha); }},
        {"unknown blend falls back",
         "<key>maxParticles</key><integer>5</integer>"
         "<key>blendFuncSource</key><integer>9999</integer>",
         [](auto& d) { EXPECT_EQ(d.blend, eng::kBlendPremultiplied); }},
        {"blend factors beyond any integer fall back",
         "<key>maxParticles</key><integer>5</integer>"
         "<key>blendFuncSource</key><real>7.7e93</real>"
         "<key>blendFuncDestination</key><real>-3e12</real>",
         [](auto& d) { EXPECT_EQ(d.blend, eng::kBlendPremultiplied); }},
        {"position type",
         "<key>maxParticles</key><integer>5</integer>"
         "<key>positionType</key><integer>2</integer>",
         [](auto& d) { EXPECT_EQ(d.positionType, eng::ParticlePositionType::Grouped); }},
        {"texture keys and extra keys",
         "<key>maxParticles</key><integer>5</integer><key>emissionRate</key><real>999</real>"
         "<key>textureFileName</key><string>fire.png</string>"
         "<key>textureImageData</key><string>\n  H4sI\n</string>",
         [](auto& d) {
             // The file name and the image text come through as written, line breaks and spaces
             // included. Skipping the white space is left to the base64 decoder, which has its own
             // case for it.
             EXPECT_EQ(d.textureFileName, "fire.png");
             EXPECT_EQ(d.textureImageData, "\n  H4sI\n");
             // The rate is worked out from the particle count and the lifespan, so the 999 in the
             // file must have no effect.
             EXPECT_FLOAT_EQ(d.emissionRate(), 5.f / d.lifespan);  // emissionRate is ignored
         }},
    };
    // The captured lines are not looked at in this test, so whether a fallback case logs something
    // does not decide the result.
    QuietLog log;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto d = eng::parseParticleDescription(plist(c.body), c.name);
        ASSERT_TRUE(d.has_value());
        c.check(*d);
    }
    // Roots as some exporters write them.
    EXPECT_TRUE(eng::parseParticleDescription(
        "<plist><dict><key>maxParticles</key><real>3</real></dict></plist>", "no version"));
    EXPECT_TRUE(eng::parseParticleDescription("<dict><key>maxParticles</key><real>3</real></dict>",
                                              "bare dict"));
}

TEST(ParticleDescriptionParse, RefusesBrokenDescriptionsWithOneLogLine) {
    // A description of a kind that loads. The truncated, junk and two-root cases are built from
    // it, so what is cut off or added is the sole reason for the refusal.
    const std::string good = plist("<key>maxParticles</key><real>5</real>");
    const struct {
        const char* name;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"not XML", "this is not a plist"},
        {"truncated", good.substr(0, good.size() / 2)},
        {"junk after the root", good + "wcm9maWxlAAB42p1T"},
        {"two roots", good + "<plist/>"},
        {"no dictionary", "<plist><array/></plist>"},
        {"no maxParticles", plist("<key>duration</key><real>-1</real>")},
        {"a number that is not one", plist("<key>maxParticles</key><real>5</real>"
                                           "<key>speed</key><string>fast</string>")},
        {"not finite", plist("<key>maxParticles</key><real>5</real>"
                             "<key>angle</key><real>nan</real>")},
        {"unterminated value", plist("<key>maxParticles</key><real>5")},
        {"too many particles, then a bad number", plist("<key>maxParticles</key><real>1e9</real>"
                                                        "<key>speed</key><string>fast</string>")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new log for each case, so the count below starts from zero.
        QuietLog log;
        EXPECT_FALSE(eng::parseParticleDescription(c.text, c.name).has_value());
        // Exactly one line, also in the last case: 1e9 particles would be reported as taken at the
        // bound if the description loaded, but as "fast" gets it refused, only the refusal may be
        // logged.
        EXPECT_EQ(log.lines.size(), 1u);
    }
}

// Sizes, rotations, speeds, distances and counts past their bounds are taken at the bound, and
// the particles of a system that would cover more than four design frames (768 x 1024) at
// their largest are made smaller, as many as before; one log line says what was taken for
// what.
TEST(ParticleDescriptionParse, BoundsWhatADescriptionAsksForWithOneLine) {
    using D = eng::ParticleDescription;
    // 3,145,728 square pixels. Particle count times the square of the largest size is measured
    // against this.
    constexpr double kFourFrames = 4.0 * 768 * 1024;
    // The area the particles cover at their largest: four frames, where it was more.
    const auto coverage = [](const D& d) {
        // Size and variance count by magnitude, since either may be negative. A finish size left
        // at the marker is -1 and so counts as 1 here, which does not matter while the start size
        // is larger.
        const double largest = std::max(std::abs(d.startSize) + std::abs(d.startSizeVariance),
                                        std::abs(d.finishSize) + std::abs(d.finishSizeVariance));
        return d.maxParticles * largest * largest;
    };
    struct Case {
        const char* name;
        std::string body;
        std::function<void(const D&)> check;
        const char* said;  // a text of the one log line; nullptr: no line
    };
    const Case cases[] = {
        {"a huge start size",
         "<key>maxParticles</key><integer>20000</integer>"
         "<key>startParticleSize</key><real>1e30</real>",
         [&](const D& d) {
             EXPECT_EQ(d.maxParticles, 20000);
             // Two steps: the size is first held at 1024, then scaled by the square root of
             // allowed over covered area. 20000 particles of 1024 px cover about 2.1e10, so the
             // factor is about 0.01225 and the size comes out near 12.54.
             EXPECT_NEAR(d.startSize, 1024 * std::sqrt(kFourFrames / (20000 * 1024.0 * 1024)),
                         1e-3);
             // The marker must be left out of the scaling. Multiplied by the factor it would turn
             // into a small negative size of its own instead of meaning "same as the start".
             EXPECT_EQ(d.finishSize, D::kSameAsStart);
         },
         "startParticleSize 1024 (asked 1e+30), particle sizes 12.5"},
        {"size and rotation at the edge of float",
         "<key>maxParticles</key><integer>20000</integer>"
         "<key>startParticleSize</key><real>3e38</real>"
         "<key>startParticleSizeVariance</key><real>3e38</real>"
         "<key>rotationStart</key><real>1e38</real><key>rotationEnd</key><real>-1e38</real>",
         [&](const D& d) {
             // Both are held at 1024 first, so they are still equal after sharing one factor:
             // about 6.27 each, which together make the 12.54 that 20000 particles may have.
             EXPECT_EQ(d.startSize, d.startSizeVariance);
             EXPECT_NEAR(coverage(d), kFourFrames, 1);
             EXPECT_EQ(d.rotationStart, 36000.f);
             EXPECT_EQ(d.rotationEnd, -36000.f);
         },
         "rotationStart 36000 (asked 1e+38)"},
        {"beyond float",
         "<key>maxParticles</key><integer>5</integer><key>speed</key><real>1e300</real>"
         "<key>gravityy</key><real>-1e300</real><key>particleLifespan</key><real>1e300</real>"
         "<key>maxRadius</key><real>1e20</real><key>rotatePerSecond</key><real>1e10</real>",
         [](const D& d) {
             // 1e300 does not fit in a float, whose largest value is about 3.4e38, so the bound
             // has to be applied to the wider number before it is narrowed.
             EXPECT_EQ(d.speed, 100000.f);
             EXPECT_EQ(d.gravity.y, -100000.f);
             // The lifespan is held only at the largest float, not at a smaller bound like the
             // speeds and distances, which keeps it finite.
             EXPECT_EQ(d.lifespan, FLT_MAX);
             EXPECT_EQ(d.startRadius, 100000.f);
             EXPECT_EQ(d.rotatePerSecond, 36000.f);
         },
         "speed 100000 (asked 1e+300)"},
        {"many particles of an ordinary size",
         "<key>maxParticles</key><integer>20000</integer>"
         "<key>startParticleSize</key><real>20</real>"
         "<key>finishParticleSize</key><real>25</real>"
         "<key>finishParticleSizeVariance</key><real>-5</real>",
         [&](const D& d) {
             EXPECT_EQ(d.maxParticles, 20000);
             // The largest size is the finish, 25 + |-5| = 30, and 20000 × 30 × 30 = 18,000,000 is
             // over the limit. The factor is about 0.418, taking 30 to 12.54, the start from 20 to
             // 8.36 and the finish from 25 to 10.45.
             EXPECT_NEAR(coverage(d), kFourFrames, 1);
             // One factor goes to all the sizes, so their proportions hold and the variance keeps
             // its sign.
             EXPECT_FLOAT_EQ(d.startSize / d.finishSize, 20.f / 25.f);
             EXPECT_FLOAT_EQ(d.finishSizeVariance / d.finishSize, -5.f / 25.f);
         },
         "particle sizes 12.5414 (asked 30 px at their largest, for 20000 particles)"},
        {"a negative finish size scaled onto the marker",
         "<key>maxParticles</key><integer>16</integer>"
         "<key>startParticleSize</key><real>886.81</real>"
         "<key>finishParticleSize</key><real>-2</real>",
         [](const D& d) {
             // 16 particles of 886.81 px cover four times the limit, so the factor is one half and
             // the finish of -2 lands on -1, the very value of the marker.
             EXPECT_NEAR(d.finishSize, -1.f, 1e-6);
             // The scaled size must be moved just off the marker. Left equal to it, the finish
             // would be read as the start size, about 443 px, instead of -1.
             EXPECT_NE(d.finishSize, D::kSameAsStart);
         },
         "particle sizes 443"},
        {"more particles than the cap",
         "<key>maxParticles</key><real>1e9</real><key>startParticleSize</key><real>4</real>",
         [](const D& d) {
             // Once the count is cut to 20000, 20000 × 4 × 4 = 320,000 is well under the limit, so
             // the size is not touched.
             EXPECT_EQ(d.maxParticles, 20000);
             EXPECT_EQ(d.startSize, 4.f);
         },
         "maxParticles 20000 (asked 1e+09)"},
        {"negative sizes, the finish as the start",
         "<key>maxParticles</key><integer>2</integer>"
         "<key>startParticleSize</key><real>-1e30</real>"
         "<key>finishParticleSize</key><real>-1</real>",
         [](const D& d) {
             // The bound works on the magnitude and keeps the sign. Two particles of 1024 px cover
             // 2,097,152, under the limit, so no scaling follows.
             EXPECT_EQ(d.startSize, -1024.f);
             EXPECT_EQ(d.finishSize, D::kSameAsStart);
         },
         "startParticleSize -1024 (asked -1e+30)"},
        {"at every bound",
         "<key>maxParticles</key><integer>3</integer>"
         "<key>startParticleSize</key><real>1024</real>"
         "<key>rotationEndVariance</key><real>-36000</real>"
         "<key>tangentialAcceleration</key><real>100000</real>"
         "<key>sourcePositionVariancex</key><real>100000</real>",
         [](const D& d) {
             EXPECT_EQ(d.maxParticles, 3);
             // 3 × 1024 × 1024 is exactly four frames. The limits are inclusive: a value that sits
             // on one is neither changed nor mentioned in the log.
             EXPECT_EQ(d.startSize, 1024.f);
             EXPECT_EQ(d.rotationEndVariance, -36000.f);
             EXPECT_EQ(d.tangentialAccel, 100000.f);
             EXPECT_EQ(d.sourcePositionVariance.x, 100000.f);
         },
         nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QuietLog log;
        const auto d = eng::parseParticleDescription(plist(c.body), c.name);
        ASSERT_TRUE(d.has_value());
        c.check(*d);
        // An assertion that stops the test, because lines[0] below exists only when the count is
        // one.
        ASSERT_EQ(log.lines.size(), c.said ? 1u : 0u);
        if (c.said) {
            // Looks for a part of the line, since several changes in one description share it: the
            // "beyond float" case alters five values and checks the text of one.
            EXPECT_NE(log.lines[0].find(c.said), std::string::npos) << log.lines[0];
            EXPECT_NE(log.lines[0].find(c.name), std::string::npos) << log.lines[0];
        }
    }
}

// Every description the game ships loads as written: each number the loader reads is the
// file's own, and nothing is said about it.
TEST(ParticleDescriptionParse, TheGamesOwnDescriptionsLoadAsWritten) {
    using D = eng::ParticleDescription;
    // Pairs each key with the member it fills, including the ones named differently, such as
    // maxRadius for the start radius. A key the loader starts to read as a plain float belongs
    // here too, or this test will not compare it.
    const std::vector<std::pair<const char*, float D::*>> fields = {
        {"duration", &D::duration},
        {"particleLifespan", &D::lifespan},
        {"particleLifespanVariance", &D::lifespanVariance},
        {"angle", &D::angle},
        {"angleVariance", &D::angleVariance},
        {"startParticleSize", &D::startSize},
        {"startParticleSizeVariance", &D::startSizeVariance},
        {"finishParticleSize", &D::finishSize},
        {"finishParticleSizeVariance", &D::finishSizeVariance},
        {"rotationStart", &D::rotationStart},
        {"rotationStartVariance", &D::rotationStartVariance},
        {"rotationEnd", &D::rotationEnd},
        {"rotationEndVariance", &D::rotationEndVariance},
        {"speed", &D::speed},
        {"speedVariance", &D::speedVariance},
        {"radialAcceleration", &D::radialAccel},
        {"radialAccelVariance", &D::radialAccelVariance},
        {"tangentialAcceleration", &D::tangentialAccel},
        {"tangentialAccelVariance", &D::tangentialAccelVariance},
        {"maxRadius", &D::startRadius},
        {"maxRadiusVariance", &D::startRadiusVariance},
        {"minRadius", &D::endRadius},
        {"minRadiusVariance", &D::endRadiusVariance},
        {"rotatePerSecond", &D::rotatePerSecond},
        {"rotatePerSecondVariance", &D::rotatePerSecondVariance},
    };
    // A pointer to a float member of the description cannot reach inside its vectors, so these
    // keys come with small functions that fetch the component.
    const std::vector<std::pair<const char*, float (*)(const D&)>> vectors = {
        {"sourcePositionx", [](const D& d) { return d.sourcePosition.x; }},
        {"sourcePositiony", [](const D& d) { return d.sourcePosition.y; }},
        {"sourcePositionVariancex", [](const D& d) { return d.sourcePositionVariance.x; }},
        {"sourcePositionVariancey", [](const D& d) { return d.sourcePositionVariance.y; }},
        {"gravityx", [](const D& d) { return d.gravity.x; }},
        {"gravityy", [](const D& d) { return d.gravity.y; }},
    };
    const char* assets = std::getenv("MAKEOVER_ASSETS");
    // Must come before the directory is opened, as a path cannot be built from a null pointer.
    ASSERT_NE(assets, nullptr);
    int files = 0;
    for (const auto& entry : fs::directory_iterator(assets)) {
        if (entry.path().extension() != ".plist") continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++files;
        // The file's numbers, read here on their own.
        pugi::xml_document doc;
        ASSERT_TRUE(doc.load_file(entry.path().c_str()));
        std::map<std::string, double> written;
        // A plist dictionary alternates keys and values, so the element after each key is its
        // value. pugixml drops text that is only white space by default, so line breaks do not get
        // in between.
        for (pugi::xml_node key : doc.child("plist").child("dict").children("key")) {
            const pugi::xml_node value = key.next_sibling();
            if (std::string_view(value.name()) == "real" ||
                std::string_view(value.name()) == "integer") {
                written[key.child_value()] = std::strtod(value.child_value(), nullptr);
            }
        }
        QuietLog log;
        const auto d = eng::loadParticleDescription(entry.path().string());
        ASSERT_TRUE(d.has_value());
        // The message is evaluated only when the expectation fails, so front() is not called on an
        // empty list.
        EXPECT_TRUE(log.lines.empty()) << log.lines.front();
        // Checked first because operator[] on the map would insert a zero for a missing key.
        ASSERT_TRUE(written.contains("maxParticles"));
        EXPECT_EQ(d->maxParticles, static_cast<int>(written["maxParticles"]));
        for (const auto& [key, field] : fields) {
            if (written.contains(key)) {
                // Compared exactly: both sides are the same decimal text narrowed to float, so a
                // value that was bounded or scaled even slightly shows up.
                EXPECT_EQ((*d).*field, static_cast<float>(written[key])) << key;
            }
        }
        for (const auto& [key, get] : vectors) {
            if (written.contains(key)) {
                EXPECT_EQ(get(*d), static_cast<float>(written[key])) << key;
            }
        }
    }
    // Without this, a folder with no descriptions would pass with nothing compared.
    EXPECT_GT(files, 0);
}

// A case without bytes must be refused. Empty text is not such a case: it decodes to zero bytes
// and counts as success.
TEST(EmbeddedImage, Base64) {
    struct Case {
        std::string text;
        std::optional<std::string> bytes;
    };
    const Case cases[] = {
        {"", std::string{}},
        {"TWFu", std::string{"Man"}},
        {"TWE=", std::string{"Ma"}},
        {"TQ==", std::string{"M"}},
        {"TW\n Fu\r\n", std::string{"Man"}},  // line breaks as plist editors write them
        {"TWE", std::string{"Ma"}},           // padding left out
        {"TW!u", std::nullopt},
        {"TQ==TQ", std::nullopt},  // data after the padding
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        auto out = eng::decodeBase64(c.text);
        // Stops the test when only one side has a value, so c.bytes can be dereferenced below.
        ASSERT_EQ(out.has_value(), c.bytes.has_value());
        if (out) {
            EXPECT_EQ(std::string(out->begin(), out->end()), *c.bytes);
        }
    }
}

TEST(EmbeddedImage, InflatesGzipAndZlibAndRefusesBrokenStreams) {
    Bytes payload(5000);
    // Runs through all 256 byte values, as 7 is odd, and then repeats: i = 37 gives 259, stored as
    // 3. The repetition makes the data compress well.
    for (std::size_t i = 0; i < payload.size(); ++i) payload[i] = static_cast<std::uint8_t>(i * 7);
    const Bytes gz = deflateBytes(payload, 15 + 16);
    const Bytes zl = deflateBytes(payload, 15);
    EXPECT_EQ(eng::inflateGzipOrZlib(gz), payload);
    EXPECT_EQ(eng::inflateGzipOrZlib(zl), payload);
    // The first half still starts with a proper gzip header, but the stream never reaches its end.
    // What was inflated up to there must not be returned as a result.
    EXPECT_FALSE(eng::inflateGzipOrZlib(Bytes(gz.begin(), gz.begin() + gz.size() / 2)));
    Bytes corrupt = zl;
    // Flips every bit of one byte in the middle. Either the compressed data no longer makes sense
    // or the checksum at the end of the zlib stream does not match.
    corrupt[corrupt.size() / 2] ^= 0xff;
    EXPECT_FALSE(eng::inflateGzipOrZlib(corrupt));
    EXPECT_FALSE(eng::inflateGzipOrZlib(Bytes{1, 2, 3, 4}));
    // A bomb: more output than allowed.
    EXPECT_FALSE(eng::inflateGzipOrZlib(gz, payload.size() - 1));
}

TEST(EmbeddedImage, DecodesTiffToPremultipliedArgb) {
    const Bytes tiff = tinyTiff();
    ASSERT_TRUE(eng::looksLikeTiff(tiff));
    // The same image twice, compressed and as plain base64 of the TIFF, so the decoder has to cope
    // with bytes that need no inflating.
    for (const auto& text : {encodeBase64(deflateBytes(tiff, 15 + 16)), encodeBase64(tiff)}) {
        auto image = eng::decodeEmbeddedImage(text, "tiny");
        ASSERT_TRUE(image.has_value());
        ASSERT_EQ(image->width(), 2);
        ASSERT_EQ(image->height(), 1);
        EXPECT_EQ(image->pixel(0, 0), 0xffff0000u);
        const std::uint32_t green = image->pixel(1, 0);
        EXPECT_EQ(green >> 24, 128u);
        EXPECT_NEAR(static_cast<int>((green >> 8) & 0xff), 128, 1);  // premultiplied
        // The mask picks out red and blue, which must both stay zero.
        EXPECT_EQ(green & 0x00ff00ffu, 0u);
    }
    QuietLog log;
    // Twelve bytes keep the 8-byte TIFF header but cut off the image behind it. The log is
    // installed after the good decodes and counted before the next call, so the one line belongs
    // to this refusal.
    EXPECT_FALSE(eng::decodeTiff(Bytes(tiff.begin(), tiff.begin() + 12), "cut"));
    EXPECT_EQ(log.lines.size(), 1u);
    // A sound zlib stream whose three bytes are no image, so the refusal has to come after
    // inflating.
    EXPECT_FALSE(eng::decodeEmbeddedImage(encodeBase64(deflateBytes(Bytes{1, 2, 3}, 15)), "junk"));
}

// Walks down the sources in order by taking away the better one each time. The steps build on each
// other through the description, the scratch folder and the texture cache, so they cannot be
// reordered.
TEST(ParticleTexture, FallsBackFromEmbeddedToFileToTheCacheToASoftDot) {
    eng::HeadlessRuntime rt;
    QuietLog log;
    auto& cache = rt.stage().textureCache();
    const fs::path dir = scratchDir("fallback");
    const std::string plistPath = (dir / "effect.plist").string();
    // Makes a texture whose width tells which source answered: 3 for the file beside the
    // description and 4 for the bare name in the cache, against 2 for the embedded image and 32
    // for the dot.
    auto marker = [](int w) { return eng::Texture::create(eng::Image(w, 1), ""); };

    eng::ParticleDescription d;
    d.maxParticles = 10;
    d.textureFileName = "sub/fire.png";  // only the file name counts
    d.textureImageData = encodeBase64(deflateBytes(tinyTiff(), 15 + 16));

    // 1. A good embedded image wins, and is decoded once per description.
    eng::Texture* embedded = eng::particleTexture(d, plistPath);
    ASSERT_NE(embedded, nullptr);
    EXPECT_EQ(embedded->width(), 2);
    EXPECT_EQ(eng::particleTexture(d, plistPath), embedded);

    // 2. A broken one: the named file next to the description.
    d.textureImageData = "H4sIAAAAAAAAA8WbCVBWZ5rvQQRBkUZUkCgq7hrX1";
    // The file only has to exist, its contents are no image. The texture itself comes from the
    // cache entry stored under the full path on the next line.
    std::ofstream(dir / "fire.png") << "stand-in";
    cache.put((dir / "fire.png").string(), marker(3));
    // A different description path from here on, so that the texture remembered for effect.plist
    // in step 1 cannot be the answer.
    const std::string other = (dir / "other.plist").string();
    EXPECT_EQ(eng::particleTexture(d, other)->width(), 3);

    // 3. No file next to it: the name through the texture cache (the assets).
    fs::remove(dir / "fire.png");
    // The width 3 entry is still in the cache under the full path. Getting 4 shows that the file's
    // presence on disk decides whether that path is used.
    cache.put("fire.png", marker(4));
    EXPECT_EQ(eng::particleTexture(d, other)->width(), 4);

    // 4. Nothing at all: the soft dot.
    cache.remove("fire.png");
    // Forgets the messages of the earlier steps, so the count below covers the last lookup alone.
    log.lines.clear();
    eng::Texture* dot = eng::particleTexture(d, other);
    EXPECT_EQ(dot, eng::softDotTexture());
    EXPECT_EQ(dot->width(), 32);
    EXPECT_GE(log.lines.size(), 2u);  // the embedded image and the final fallback at least
    fs::remove_all(dir);
}

TEST(ParticleTexture, SoftDotIsBrightInTheMiddleAndClearAtTheRim) {
    const eng::Image dot = eng::makeSoftDot(32);
    // At 32 px the centre lies between pixels 15 and 16, so even the brightest pixel is slightly
    // off it and may fall short of 255. The corner lies outside the circle, (0, 16) just inside
    // its rim, and (8, 16) about halfway out.
    EXPECT_GE(dot.pixel(16, 16) >> 24, 250u);
    EXPECT_EQ(dot.pixel(0, 0) >> 24, 0u);
    EXPECT_LT(dot.pixel(0, 16) >> 24, 8u);
    EXPECT_GT(dot.pixel(8, 16) >> 24, 0u);
    EXPECT_LT(dot.pixel(8, 16) >> 24, 255u);
}

}  // namespace
