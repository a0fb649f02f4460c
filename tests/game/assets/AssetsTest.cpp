// The generated asset set as the game sees it: every name the game can request exists, the
// manifest describes the files on disk, images decode (with the engine's decoder once it has
// one), sounds decode with SDL2_mixer, particle descriptions parse and name a texture that is
// shipped, and the demo banner feed is a feed the poster overlay can read.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <pugixml.hpp>
#include <set>
#include <span>
#include <string>

#include "AssetFiles.hpp"
#include "engine/base/Log.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/render/Image.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#if MAKEOVER_WINDOW
#include "engine/services/SdlLibrary.hpp"
#endif
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"

namespace {

namespace fs = std::filesystem;
using assets::Entry;

// The size test comes first because s.size() - tail.size() is unsigned: with a tail longer than s
// it would wrap round to a huge position, and compare throws when the position is past the end. An
// empty tail matches every name.
bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Derives a name's kind from its folder and extension alone, so the manifest's kind column can be
// checked against something independent of it. The folder rules need both prefix and extension:
// "demo-feed/feed.json" is a feed, while a .png in the same folder falls through to "image". A
// .txt outside desktop/ or a .json outside demo-feed/ ends as "unknown".
std::string kindForName(const std::string& name) {
    if (name.rfind("demo-feed/", 0) == 0 && endsWith(name, ".json")) return "feed";
    if (name.rfind("desktop/", 0) == 0 && endsWith(name, ".txt")) return "font";
    if (endsWith(name, ".png")) return "image";
    if (endsWith(name, ".mp3") || endsWith(name, ".wav")) return "sound";
    if (endsWith(name, ".plist")) return "particle";
    return "unknown";
}

// The pointers refer to entries inside the map that manifest() returns by reference, so they hold
// as long as that map does and must not be freed. They come in name order, as the map iterates. An
// unmatched kind gives an empty list, over which a caller's loop checks nothing.
std::vector<const Entry*> entriesOfKind(const std::string& kind) {
    std::vector<const Entry*> out;
    for (const auto& [name, e] : assets::manifest()) {
        if (e.kind == kind) out.push_back(&e);
    }
    return out;
}

// Reads the raw text again instead of relying on the parsed map, because the map cannot show a
// malformed or repeated line.
TEST(AssetManifest, IsPresentAndWellFormed) {
    std::ifstream in(assets::path("MANIFEST.tsv"));
    ASSERT_TRUE(in) << "no MANIFEST.tsv in " << assets::dir();
    std::string line;
    int lines = 0;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#') continue;
        ++lines;
        // Three tabs separate four columns, one for each field of an Entry.
        EXPECT_EQ(std::count(line.begin(), line.end(), '\t'), 3) << "malformed line: " << line;
    }
    // The map keeps one entry per name, so a name listed on two lines makes the line count exceed
    // the map's size and fails here.
    EXPECT_EQ(lines, static_cast<int>(assets::manifest().size()));
    // With an empty list the loop in EveryRequestedNameIsShipped would pass without checking a
    // single name.
    ASSERT_FALSE(assets::requested().empty()) << "no REQUESTED.txt in " << assets::dir();
}

TEST(AssetManifest, EveryRequestedNameIsShipped) {
    for (const std::string& name : assets::requested()) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(assets::manifest().count(name)) << "not in the manifest";
        EXPECT_TRUE(assets::exists(name)) << "no such file";
        // The count guard keeps at() from throwing for an unlisted name. The empty string used
        // instead never equals a result of kindForName, so such a name fails here as well and the
        // loop goes on to the next.
        EXPECT_EQ(assets::manifest().count(name) ? assets::manifest().at(name).kind : "",
                  kindForName(name));
    }
}

// Checks both directions: first that each listed entry has a file that fits its description, then
// that each file on disk, apart from the meta files, is listed.
TEST(AssetManifest, MatchesTheFilesOnDisk) {
    static const std::set<std::string> kScreens = {"title",  "select", "loading", "alert",
                                                   "spa",    "makeup", "dressup", "photo",
                                                   "poster", "frame",  "desktop"};
    for (const auto& [name, e] : assets::manifest()) {
        SCOPED_TRACE(name);
        // This one is an ASSERT because the checks below read the file, and fs::file_size throws
        // when there is none.
        ASSERT_TRUE(assets::exists(name)) << "listed but missing";
        EXPECT_EQ(e.kind, kindForName(name));
        if (e.kind == "image") {
            const auto size = assets::pngHeaderSize(assets::path(name));
            ASSERT_TRUE(size) << "not a PNG";
            EXPECT_EQ(e.size, std::to_string(size->width) + "x" + std::to_string(size->height));
        } else {
            // Kinds other than images carry their byte count as plain decimal text, so an asset
            // that is regenerated at another length without its manifest line fails here.
            EXPECT_EQ(e.size, std::to_string(fs::file_size(assets::path(name))));
        }
        EXPECT_FALSE(e.screens.empty());
        for (const std::string& s : e.screens) EXPECT_TRUE(kScreens.count(s)) << s;
    }
    // The loop above cannot see a file that the manifest leaves out, so the folder is walked as
    // well.
    for (const std::string& name : assets::filesOnDisk()) {
        if (assets::isMetaFile(name)) continue;
        EXPECT_TRUE(assets::manifest().count(name)) << name << " is on disk but not listed";
    }
}

// A 1 x 1 RGBA PNG: tells whether the engine has a PNG decoder yet.
const std::uint8_t kTinyPng[] = {
    0x89, 0x50, 0x4e, 0x47, 0x0d, 0x0a, 0x1a, 0x0a, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x48,
    0x44, 0x52, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x08, 0x06, 0x00, 0x00,
    0x00, 0x1f, 0x15, 0xc4, 0x89, 0x00, 0x00, 0x00, 0x0d, 0x49, 0x44, 0x41, 0x54, 0x78,
    0x9c, 0x63, 0xf8, 0xcf, 0xd0, 0xf0, 0x1f, 0x00, 0x06, 0x00, 0x02, 0x7f, 0x21, 0x02,
    0x73, 0x3b, 0x00, 0x00, 0x00, 0x00, 0x49, 0x45, 0x4e, 0x44, 0xae, 0x42, 0x60, 0x82};

TEST(AssetImages, DecodeWithTheEngineDecoder) {
    // The probe tells a build without a PNG decoder from a broken asset: if even this tiny image
    // fails, the test is skipped, and once it decodes, each failure below counts against the
    // asset.
    if (!eng::Image::decode(std::span<const std::uint8_t>(kTinyPng), "probe")) {
        GTEST_SKIP() << "the engine has no PNG decoder yet; the PNG headers are checked by "
                        "AssetManifest.MatchesTheFilesOnDisk and the pixels by the placement "
                        "tests (libpng)";
    }
    for (const Entry* e : entriesOfKind("image")) {
        SCOPED_TRACE(e->name);
        const auto img = eng::Image::loadFile(assets::path(e->name));
        ASSERT_TRUE(img);
        // The manifest's size is compared with the decoded image here, not with the PNG header as
        // in MatchesTheFilesOnDisk, so a decoder that reports wrong dimensions is caught too.
        EXPECT_EQ(std::to_string(img->width()) + "x" + std::to_string(img->height()), e->size);
    }
}

TEST(AssetImages, DecodeWithLibpngAndAreNotBlank) {
    for (const Entry* e : entriesOfKind("image")) {
        SCOPED_TRACE(e->name);
        const assets::Pixels* p = assets::pixels(e->name);
        ASSERT_NE(p, nullptr) << "libpng cannot decode it";
        bool anyVisible = false;
        // Pixels are four bytes, RGBA, so the alpha values sit at indices 3, 7, 11 and so on. The
        // scan stops at the first one above zero; a single pixel with alpha 1 is enough to pass.
        for (std::size_t i = 3; i < p->rgba.size() && !anyVisible; i += 4) {
            anyVisible = p->rgba[i] > 0;
        }
        EXPECT_TRUE(anyVisible) << "fully transparent";
    }
}

// --- sounds ----------------------------------------------------------------------------------

#if MAKEOVER_WINDOW

class AssetSounds : public ::testing::Test {
protected:
    // Used both to open the device and to turn sample counts into seconds. The two must agree,
    // since SDL_mixer converts loaded clips to the device's format.
    static constexpr int kRate = 22050;

    // Runs once for the whole suite, so the tests share one open audio device.
    static void SetUpTestSuite() {
        // Must happen before the audio subsystem starts, which is when SDL reads the variable. The
        // dummy driver needs no sound hardware; a driver already chosen in the environment is
        // kept.
        if (!std::getenv("SDL_AUDIODRIVER")) setenv("SDL_AUDIODRIVER", "dummy", 1);
        s_sdl = eng::SdlLibrary::get();
        s_mix = eng::MixerLibrary::get();
        if (!s_mix) {
            s_error = "the libraries could not be loaded";
            return;
        }
        // The steps run in order and stop at the first failure. Mix_Init returns a mask of the
        // decoders it has ready, so the MP3 bit is tested, whereas the other two calls return 0 on
        // success. The device is opened as signed 16-bit mono, which the sample arithmetic in the
        // decoding test depends on.
        s_ready = s_sdl->InitSubSystem(SDL_INIT_AUDIO) == 0 &&
                  (s_mix->Init(MIX_INIT_MP3) & MIX_INIT_MP3) &&
                  s_mix->OpenAudio(kRate, AUDIO_S16SYS, 1, 1024) == 0;
        if (!s_ready) s_error = s_sdl->GetError();
    }
    // Undoes the set-up in reverse: the device first, then the decoders, then SDL itself.
    static void TearDownTestSuite() {
        if (!s_mix) return;
        s_mix->CloseAudio();
        s_mix->Quit();
        s_sdl->Quit();
    }

    // Static because GoogleTest makes a new fixture object for each test, while these have to last
    // from the suite's set-up to its tear-down.
    static inline const eng::SdlLibrary* s_sdl = nullptr;
    static inline const eng::MixerLibrary* s_mix = nullptr;

    // The set-up records its outcome here, and each test asserts it first, so a failed start is
    // reported with its reason.
    static inline bool s_ready = false;
    static inline std::string s_error;
};

// Both bounds are inclusive.
struct SoundLimits {
    double minSeconds;
    double maxSeconds;
};

// Matches exact file names, so a sound added under a new name gets the last range, 0.25 to 3 s,
// until it is listed here.
SoundLimits limitsFor(const std::string& name) {
    if (name == "salon_game_bg3.mp3") return {10, 20};
    if (name == "spa_shower.mp3" || name == "p3_steam face.mp3") return {1, 5};  // looped
    static const std::set<std::string> kEffects = {
        "button.mp3",       "camera.mp3",      "drag.mp3",
        "rubbing_soap.mp3", "scrubber.mp3",    "particle.mp3",
        "pimple_burst.mp3", "tooth pluck.wav", "Tick-Bramblecue-397275646.mp3"};
    if (kEffects.count(name)) return {0.02, 1.5};
    return {0.25, 3};  // spoken praise
}

TEST_F(AssetSounds, DecodeWithSdlMixerToAudibleClipsOfSensibleLength) {
    ASSERT_TRUE(s_ready) << "SDL2_mixer could not start: " << s_error;
    std::uintmax_t total = 0;
    for (const Entry* e : entriesOfKind("sound")) {
        SCOPED_TRACE(e->name);
        total += fs::file_size(assets::path(e->name));
        // LoadWAV decodes the whole file into memory in the device's format, whether it is an MP3
        // or a WAV. That is why the buffer can be read as Sint16 below.
        Mix_Chunk* chunk = s_mix->LoadWAV(assets::path(e->name).c_str());
        ASSERT_NE(chunk, nullptr) << s_sdl->GetError();
        const auto* samples = reinterpret_cast<const Sint16*>(chunk->abuf);
        // alen counts bytes and a mono sample takes two, so 44100 bytes are 22050 samples, which
        // is 1 s at kRate.
        const std::size_t count = chunk->alen / sizeof(Sint16);
        int peak = 0;
        // A Sint16 is widened to int before abs, so the lowest sample, -32768, gives 32768 without
        // overflow.
        for (std::size_t i = 0; i < count; ++i) peak = std::max(peak, std::abs(samples[i]));
        const double seconds = static_cast<double>(count) / kRate;
        const SoundLimits lim = limitsFor(e->name);
        EXPECT_GE(seconds, lim.minSeconds);
        EXPECT_LE(seconds, lim.maxSeconds);
        // The loudest sample must exceed 4096, an eighth of full scale.
        EXPECT_GT(peak, 32768 / 8) << "too quiet to hear";
        s_mix->FreeChunk(chunk);
    }
    // The total is of the encoded files as shipped, not of the decoded samples, and must stay
    // under 3 MiB (3145728 bytes).
    EXPECT_LT(total, 3u * 1024 * 1024) << "the audio set should stay small";
}

// Music goes through LoadMUS, a separate path from LoadWAV that reads the file as it plays, so
// decoding as a clip does not prove that it opens here.
TEST_F(AssetSounds, MusicLoadsAsAStream) {
    ASSERT_TRUE(s_ready) << "SDL2_mixer could not start: " << s_error;
    Mix_Music* music = s_mix->LoadMUS(assets::path("salon_game_bg3.mp3").c_str());
    ASSERT_NE(music, nullptr) << s_sdl->GetError();
    s_mix->FreeMusic(music);
}

#else
// Keeps the suite visible as skipped in builds without the window, instead of letting it vanish
// from the results.
TEST(AssetSounds, Skipped) {
    GTEST_SKIP() << "this build has no SDL2_mixer to decode them with (MAKEOVER_WINDOW=OFF)";
}
#endif

// --- particles -------------------------------------------------------------------------------

// The praise sparkles of the activities (removed by the game after 1.5 s).
bool isSparkle(const std::string& name) {
    // Decides in both particle tests which descriptions have to end within the sparkle's life.
    return name == "flowershine3.plist" || name == "giftShopSuccessStars.plist" ||
           name == "full_clean.plist" || name == "particle_for_frontpart.plist";
}

// The top-level values of one description, split by type. Problems are gathered rather than
// raised, so that the caller can report all of them under the file's name.
struct Plist {
    std::map<std::string, double> numbers;
    std::map<std::string, std::string> strings;
    std::vector<std::string> problems;
};

Plist readPlist(const std::string& file) {
    Plist out;
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_file(file.c_str());
    if (!parsed) {
        out.problems.push_back(std::string("not XML: ") + parsed.description());
        return out;
    }
    // pugixml returns a null node for a missing child, and asking that for a child gives null
    // again, so a wrong root reaches the check below without a test at each step.
    const pugi::xml_node dict = doc.child("plist").child("dict");
    if (!dict) out.problems.push_back("no plist/dict root");
    // A plist dict is a flat run of siblings, key, value, key, value. The value is the element
    // right after its key, and next_sibling("key") then steps over it. A key without a value gets
    // a null node with an empty name and lands in the unexpected-type branch.
    for (pugi::xml_node key = dict.child("key"); key; key = key.next_sibling("key")) {
        const pugi::xml_node value = key.next_sibling();
        const std::string name = key.text().get();
        const std::string type = value.name();
        if (type == "real" || type == "integer") {
            char* end = nullptr;
            const std::string text = value.text().get();
            const double v = std::strtod(text.c_str(), &end);
            // strtod stops at the first character it cannot use, so both ends are tested: "12px"
            // leaves end at the "p", and an empty text leaves end at its start.
            if (end == text.c_str() || *end != '\0') out.problems.push_back(name + " not a number");
            out.numbers[name] = v;
        } else if (type == "string") {
            out.strings[name] = value.text().get();
        } else {
            out.problems.push_back(name + " has an unexpected <" + type + ">");
        }
    }
    return out;
}

TEST(AssetParticles, ParseAndNameAShippedTexture) {
    static const char* const kRequired[] = {"maxParticles",
                                            "duration",
                                            "particleLifespan",
                                            "particleLifespanVariance",
                                            "emitterType",
                                            "angle",
                                            "angleVariance",
                                            "speed",
                                            "speedVariance",
                                            "gravityx",
                                            "gravityy",
                                            "startParticleSize",
                                            "finishParticleSize",
                                            "startColorRed",
                                            "startColorGreen",
                                            "startColorBlue",
                                            "startColorAlpha",
                                            "finishColorRed",
                                            "finishColorGreen",
                                            "finishColorBlue",
                                            "finishColorAlpha",
                                            "blendFuncSource",
                                            "blendFuncDestination",
                                            "sourcePositionVariancex",
                                            "sourcePositionVariancey"};
    static const std::set<int> kBlendFactors = {0, 1, 768, 769, 770, 771, 772, 773, 774, 775, 776};
    // Seconds after which a sparkle is removed, matching the 90 frames run in the engine test.
    constexpr double kSparkleLife = 1.5;
    const auto plists = entriesOfKind("particle");
    ASSERT_FALSE(plists.empty());
    for (const Entry* e : plists) {
        SCOPED_TRACE(e->name);
        const Plist p = readPlist(assets::path(e->name));
        for (const std::string& problem : p.problems) ADD_FAILURE() << problem;
        for (const char* key : kRequired) EXPECT_TRUE(p.numbers.count(key)) << "missing " << key;
        // A file with parse problems has already failed, and its values would only add follow-on
        // failures. Missing required keys are not among the problems, so such a file still goes
        // on.
        if (!p.problems.empty()) continue;
        // An absent key reads as 0 instead of throwing; for required keys the loop above has
        // already reported it.
        auto num = [&](const char* k) { return p.numbers.count(k) ? p.numbers.at(k) : 0.0; };
        EXPECT_GT(num("maxParticles"), 0);
        EXPECT_GT(num("particleLifespan"), 0);
        const double duration = num("duration");
        // -1 marks an emitter that runs without end; 0 and other negative values are refused.
        EXPECT_TRUE(duration == -1 || duration > 0) << "duration " << duration;
        if (isSparkle(e->name)) {
            EXPECT_GT(duration, 0) << "a sparkle must end by itself";
            // The last particle can be born as the emitter stops and then live for the lifespan
            // plus its full variance. With a duration of 0.5, a lifespan of 0.6 and a variance of
            // 0.3 the sparkle is over by 1.4 s and passes; a variance of 0.5 makes 1.6 s and
            // fails.
            EXPECT_LE(duration + num("particleLifespan") + num("particleLifespanVariance"),
                      kSparkleLife)
                << "particles would be cut off when the sparkle is removed";
        }
        EXPECT_TRUE(kBlendFactors.count(static_cast<int>(num("blendFuncSource"))));
        EXPECT_TRUE(kBlendFactors.count(static_cast<int>(num("blendFuncDestination"))));
        EXPECT_TRUE(num("emitterType") == 0 || num("emitterType") == 1);
        if (num("emitterType") == 1) {
            // maxRadius matters for this emitter type alone, so it is not in kRequired; when
            // absent it reads as 0 and fails here.
            EXPECT_GT(num("maxRadius"), 0);
        }
        for (const char* c :
             {"startColorRed", "startColorGreen", "startColorBlue", "startColorAlpha",
              "finishColorRed", "finishColorGreen", "finishColorBlue", "finishColorAlpha"}) {
            // Colour channels are fractions from 0 to 1, so a value written on a 0 to 255 scale
            // fails.
            EXPECT_GE(num(c), 0) << c;
            EXPECT_LE(num(c), 1) << c;
        }
        ASSERT_TRUE(p.strings.count("textureFileName"));
        const std::string texture = p.strings.at("textureFileName");
        EXPECT_TRUE(assets::exists(texture)) << texture;
        // count comes before at() so that an unlisted texture fails the expectation instead of
        // throwing.
        EXPECT_TRUE(assets::manifest().count(texture) &&
                    assets::manifest().at(texture).kind == "image")
            << texture << " is not a listed image";
    }
}

TEST(AssetParticles, LoadWithTheEngineFindTheirTextureAndRun) {
    std::vector<std::string> log;
    // The sink writes into log by reference, so log is declared first. The runtime lives in the
    // inner block and is torn down while this sink is still installed; the previous one is put
    // back after that.
    const eng::LogSink previous =
        eng::setLogSink([&log](std::string_view tag, std::string_view text) {
            log.push_back(std::string(tag) + ": " + std::string(text));
        });
    {
        eng::HeadlessConfig config;
        config.visibleSize = {320, 480};
        eng::HeadlessRuntime rt(config);
        eng::Scene* scene = eng::Scene::create();
        rt.stage().runWithScene(scene);
        rt.runFrames(1);
        for (const Entry* e : entriesOfKind("particle")) {
            SCOPED_TRACE(e->name);
            // Cleared for each description, so the lines reported below belong to the one named in
            // the trace.
            log.clear();
            eng::ParticleSystem* ps = eng::ParticleSystem::create(assets::path(e->name));
            ASSERT_NE(ps, nullptr);
            // the named texture file, not the loader's fallback dot
            const auto texture =
                assets::pngHeaderSize(assets::path(ps->description().textureFileName));
            ASSERT_TRUE(texture);
            ASSERT_NE(ps->texture(), nullptr);
            // The texture is recognised by its dimensions, compared with the PNG header of the
            // file that the description names.
            EXPECT_EQ(ps->texture()->width(), texture->width);
            EXPECT_EQ(ps->texture()->height(), texture->height);
            for (const std::string& line : log) ADD_FAILURE() << "logged " << line;
            ps->setPosition(160, 240);
            scene->addChild(ps);
            std::size_t most = 0;
            for (int frame = 0; frame < 90; ++frame) {  // the 1.5 s a sparkle lives
                rt.runFrames(1);
                // The peak is kept because a sparkle that has ended by the last frame has no
                // particles left to count.
                most = std::max(most, ps->particleCount());
            }
            EXPECT_GT(most, 0u) << "emits nothing";
            if (isSparkle(e->name)) {
                EXPECT_TRUE(ps->isFinished()) << "still showing when the game removes it";
            } else if (ps->description().duration < 0) {
                EXPECT_TRUE(ps->isActive()) << "a tool's stream must keep running";
            }
            // Each system leaves the scene before the next is made, so they run one at a time.
            ps->removeFromParent();
        }
    }
    eng::setLogSink(previous);
}

// --- demo banner feed ------------------------------------------------------------------------

TEST(DemoFeed, IsABannerFeedWhosePostersAreShipped) {
    std::ifstream in(assets::path("demo-feed/feed.json"), std::ios::binary);
    ASSERT_TRUE(in);
    // The extra parentheses keep this from being parsed as a function declaration.
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    rapidjson::Document doc;
    doc.Parse(text.c_str(), text.size());
    ASSERT_FALSE(doc.HasParseError());
    ASSERT_TRUE(doc.IsObject());
    struct Orientation {
        const char* member;
        assets::Size size;
    };
    const Orientation orientations[] = {{"bannerportrait", {700, 960}},
                                        {"bannerlandscape", {960, 700}}};
    // All five members, banner1 to banner5, must be present and hold at least one poster each.
    for (int turn = 1; turn <= 5; ++turn) {
        const std::string member = "banner" + std::to_string(turn);
        SCOPED_TRACE(member);
        ASSERT_TRUE(doc.HasMember(member.c_str()));
        const auto& list = doc[member.c_str()];
        ASSERT_TRUE(list.IsArray());
        ASSERT_GE(list.Size(), 1u);
        for (const auto& poster : list.GetArray()) {
            ASSERT_TRUE(poster.IsObject());
            // HasMember goes first because RapidJSON's operator[] requires the member to exist; &&
            // stops before the lookup when it does not.
            ASSERT_TRUE(poster.HasMember("ituneslink") && poster["ituneslink"].IsString());
            for (const Orientation& o : orientations) {
                SCOPED_TRACE(o.member);
                ASSERT_TRUE(poster.HasMember(o.member) && poster[o.member].IsString());
                const std::string url = poster[o.member].GetString();
                EXPECT_EQ(url.rfind("http://127.0.0.1:", 0), 0u) << "demo data stays local";
                // Only the part after the last slash is used, so a link ending in "/a/p.png" is
                // looked up as "demo-feed/p.png", whatever port or folders come before it.
                const std::string file = "demo-feed/" + url.substr(url.rfind('/') + 1);
                const auto size = assets::pngHeaderSize(assets::path(file));
                ASSERT_TRUE(size) << file;
                // The two orientations are checked against mirrored sizes, 700 x 960 and 960 x
                // 700, so posters swapped between the members fail.
                EXPECT_EQ(size->width, o.size.width);
                EXPECT_EQ(size->height, o.size.height);
            }
        }
    }
}

}  // namespace
