// Real-world particle descriptions from the shared corpus (read in place, never copied: some
// have no licence). Every well-formed file loads and runs for two seconds; the malformed ones,
// a missing file and a truncated one give no system and a log line. Skips when the corpus is
// not next to the project, as on a clone outside this workplace.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/base/Log.hpp"
#include "engine/particles/EmbeddedImage.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"

namespace {

namespace fs = std::filesystem;

// $MAKEOVER_SHARED: set by ctest, defaulted by the test support to the folder beside the
// source tree.
fs::path corpusDir() {
    const char* shared = std::getenv("MAKEOVER_SHARED");
    return shared && *shared ? fs::path(shared) / "corpora" / "particles" : fs::path{};
}

std::vector<fs::path> plists(const fs::path& dir, bool malformed) {
    std::vector<fs::path> out;
    for (const auto& entry : fs::recursive_directory_iterator(dir)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".plist") continue;
        const bool inMalformed = entry.path().string().find("/malformed/") != std::string::npos;
        if (inMalformed == malformed) out.push_back(entry.path());
    }
    std::sort(out.begin(), out.end());
    return out;
}

class ParticleCorpus : public testing::Test {
protected:
    void SetUp() override {
        m_dir = corpusDir();
        std::error_code ec;
        if (m_dir.empty() || !fs::is_directory(m_dir, ec)) {
            GTEST_SKIP() << "no particle corpus at " << m_dir;
        }
        m_previousSink = eng::setLogSink(
            [this](std::string_view, std::string_view text) { m_log.emplace_back(text); });
        m_sinkInstalled = true;
    }
    void TearDown() override {
        if (m_sinkInstalled) eng::setLogSink(m_previousSink);
    }

    fs::path m_dir;
    bool m_sinkInstalled = false;
    std::vector<std::string> m_log;
    eng::LogSink m_previousSink;
};

TEST_F(ParticleCorpus, EveryWellFormedFileLoadsAndRunsForTwoSeconds) {
    const auto files = plists(m_dir, false);
    EXPECT_EQ(files.size(), 25u) << "the corpus lists 25 well-formed descriptions";
    // Every twelfth frame is composed, so drawing each system runs too without the whole
    // test waiting on the compositor; on a small surface, as nothing here looks at pixels.
    eng::HeadlessConfig config;
    config.visibleSize = {320, 480};
    eng::HeadlessRuntime rt(config);
    eng::Scene* scene = eng::Scene::create();
    rt.stage().runWithScene(scene);
    rt.runFrames(1);
    for (const fs::path& file : files) {
        SCOPED_TRACE(file.string());
        eng::ParticleSystem* ps = eng::ParticleSystem::create(file.string());
        ASSERT_NE(ps, nullptr);
        ASSERT_NE(ps->texture(), nullptr);
        EXPECT_GT(ps->texture()->width(), 0);
        const auto& d = ps->description();
        ps->setPosition(160, 240);
        scene->addChild(ps);
        std::size_t most = 0;
        for (int frame = 0; frame < 120; ++frame) {
            rt.runFrames(1);
            if (frame % 12 == 11) rt.stage().drawNow();
            most = std::max(most, ps->particleCount());
            ASSERT_LE(ps->particleCount(), static_cast<std::size_t>(d.maxParticles));
        }
        for (const eng::Particle& p : ps->particles()) {
            ASSERT_TRUE(std::isfinite(p.offset.x) && std::isfinite(p.offset.y) &&
                        std::isfinite(p.size) && std::isfinite(p.rotation) &&
                        std::isfinite(p.color.r) && std::isfinite(p.color.a));
        }
        if (d.maxParticles > 0) {
            EXPECT_GT(most, 0u);
        }
        ps->removeFromParent();
    }
}

// The embedded images are gzip'd PNG or TIFF; both kinds must decode rather than fall back.
TEST_F(ParticleCorpus, EmbeddedTexturesDecode) {
    eng::HeadlessRuntime rt;
    // PNG decoding belongs to the image codecs; where they cannot read a plain PNG file either,
    // only the TIFF half of this check applies.
    const fs::path probe = m_dir.parent_path() / "png" / "pngsuite" / "basn6a08.png";
    const bool pngDecoding = eng::Image::loadFile(probe.string()).has_value();
    int tiffs = 0, pngs = 0;
    for (const fs::path& file : plists(m_dir, false)) {
        SCOPED_TRACE(file.string());
        auto d = eng::loadParticleDescription(file.string());
        ASSERT_TRUE(d.has_value());
        if (d->textureImageData.find_first_not_of(" \t\r\n") == std::string::npos) continue;
        auto raw = eng::decodeBase64(d->textureImageData);
        ASSERT_TRUE(raw.has_value());
        auto bytes = eng::inflateGzipOrZlib(*raw);
        ASSERT_TRUE(bytes.has_value());
        const bool tiff = eng::looksLikeTiff(*bytes);
        if (!tiff && !pngDecoding) continue;
        auto image = eng::decodeEmbeddedImage(d->textureImageData, file.string());
        ASSERT_TRUE(image.has_value());
        EXPECT_GT(image->width(), 0);
        ++(tiff ? tiffs : pngs);
    }
    EXPECT_GE(tiffs, 5) << "the corpus embeds TIFF in several files";
    if (pngDecoding) {
        EXPECT_GE(pngs, 10) << "and PNG in more";
    }
}

TEST_F(ParticleCorpus, BrokenDescriptionsGiveNoSystemAndALogLine) {
    eng::HeadlessRuntime rt;
    std::vector<fs::path> broken = plists(m_dir, true);
    EXPECT_EQ(broken.size(), 2u);
    broken.push_back(m_dir / "no-such-effect.plist");

    // A truncated copy of a real file, in a scratch folder outside the project.
    const fs::path scratch = fs::temp_directory_path() / "makeover-particles-truncated";
    fs::create_directories(scratch);
    const fs::path source = m_dir / "chemtd" / "burn.plist";
    std::string text(static_cast<std::size_t>(fs::file_size(source)), '\0');
    std::ifstream(source, std::ios::binary)
        .read(text.data(), static_cast<std::streamsize>(text.size()));
    ASSERT_GT(text.size(), 1000u);
    const fs::path truncated = scratch / "burn.plist";
    std::ofstream(truncated, std::ios::binary) << text.substr(0, text.size() / 2);
    broken.push_back(truncated);

    for (const fs::path& file : broken) {
        SCOPED_TRACE(file.string());
        m_log.clear();
        EXPECT_EQ(eng::ParticleSystem::create(file.string()), nullptr);
        ASSERT_EQ(m_log.size(), 1u);
        EXPECT_NE(m_log.front().find(file.string()), std::string::npos);
    }
    fs::remove_all(scratch);
}

}  // namespace
