/*
 * Brings up the headless runtime and the game's startup object as a pair, and answers a test's
 * questions by reading the services that startup owns. Input runs the other way: a node name is
 * looked up in the Stage's current scene, the centre of its box is turned into a view point, and
 * the runtime delivers the tap. The Stage is shared by the process, not owned here, so a lookup
 * sees whichever scene is current at the moment of the call.
 */
#include "support/GameHarness.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>

#include "engine/host/DesktopHost.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HeadlessAudio.hpp"
#include "engine/services/Platform.hpp"
#include "engine/services/SqliteStore.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameStartup.hpp"

namespace test {
namespace {

std::string assetsDir() {
    // Only a null result falls through to the built-in path, so a variable that is set but empty
    // still wins.
    if (const char* env = std::getenv("MAKEOVER_ASSETS")) return env;
    return MAKEOVER_TEST_ASSETS;
}

std::string freshTempDir() {
    static std::atomic<int> counter{0};
    // The process id keeps parallel test processes apart and the counter keeps harnesses within
    // one process apart: process 4242 gets makeover-test-4242-0, then makeover-test-4242-1. A
    // folder left by an earlier process with the same id is emptied first.
    const auto base =
        std::filesystem::temp_directory_path() /
        ("makeover-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base.string();
}

}  // namespace

GameHarness::GameHarness(GameOptions options) : m_options(std::move(options)) {
    // Ownership is settled from the option before m_dataDir is filled, since afterwards a
    // temporary folder and a caller's folder look alike.
    m_ownsDataDir = m_options.dataDir.empty();
    m_dataDir = m_ownsDataDir ? freshTempDir() : m_options.dataDir;
    m_rt = std::make_unique<eng::HeadlessRuntime>(eng::HeadlessConfig{m_options.size});
    game::StartupConfig config;
    config.services.dataDir = m_dataDir;
    config.services.assetPaths = {assetsDir()};
    config.services.seed = m_options.seed;
    config.services.online = m_options.online;
    // No test talks to anything but this machine: the built-in feed address becomes the test's
    // server, and every other address off this machine is refused.
    config.feedUrl = m_options.feedUrl;
    m_startup = std::make_unique<game::GameStartup>(config);
}

GameHarness::~GameHarness() {
    // The game goes before the runtime it was started on, and both go before the folder is
    // deleted. Left to the members' own destruction, they would outlive the removal below.
    m_startup.reset();
    m_rt.reset();
    if (m_ownsDataDir) {
        // The error code overload reports a failed removal instead of throwing, and an exception
        // leaving a destructor would end the whole test process.
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }
}

// A failed ASSERT returns from this function only, so the calling test carries on unless it checks
// for itself.
void GameHarness::launch() { ASSERT_TRUE(m_startup->launch()) << "the game did not launch"; }

eng::Node* GameHarness::node(std::string_view name) const {
    eng::Scene* scene = eng::Stage::instance().currentScene();
    return scene ? eng::findNode(scene, name) : nullptr;
}

void GameHarness::tap(std::string_view name) {
    eng::Node* n = node(name);
    ASSERT_NE(n, nullptr) << "no node named " << name;
    const eng::Rect box = n->worldBoundingBox();
    tapScene({box.midX(), box.midY()});
}

void GameHarness::tapScene(eng::Vec2 scene) { m_rt->tap(m_rt->viewPoint(scene)); }

void GameHarness::back() { m_rt->back(); }

eng::Node* GameHarness::screenLayer() const {
    eng::Scene* scene = eng::Stage::instance().currentScene();
    if (!scene || scene->children().empty()) return nullptr;
    // Relies on the screen's layer being the scene's first child.
    return scene->children().front().get();
}

std::string GameHarness::screen() const {
    eng::Node* layer = screenLayer();
    return layer ? layer->className() : std::string();
}

eng::KeyValueStore& GameHarness::store() const { return m_startup->services().store(); }

eng::DesktopHost& GameHarness::host() const { return m_startup->services().host(); }

void GameHarness::setOnline(bool online) { m_startup->services().host().setOnline(online); }

void GameHarness::reward() { (void)m_startup->services().host().report(game::kRewardCallback); }

int GameHarness::hostCalls(std::string_view method) const {
    return m_startup->services().host().callCount(method);
}

int GameHarness::audioCalls(std::string_view call) const {
    return m_startup->services().audio().callCount(call);
}

int GameHarness::soundStarts(std::string_view file) const {
    return m_startup->services().audio().startCount(file);
}

std::string GameHarness::music() const {
    return eng::HeadlessAudio::name(m_startup->services().audio().musicState());
}

float GameHarness::effectsVolume() const { return m_startup->services().audio().effectsVolume(); }

bool GameHarness::logged(std::string_view text) const {
    return m_startup->services().platform().logContains(text);
}

std::vector<std::string> GameHarness::logLines(std::string_view tag) const {
    std::vector<std::string> lines;
    for (const auto& record : m_startup->services().platform().logRecords()) {
        if (tag.empty() || record.tag == tag) lines.push_back(record.text);
    }
    return lines;
}

int GameHarness::messageBoxes(std::string_view titlePart) const {
    int n = 0;
    for (const auto& box : m_startup->services().platform().messageBoxes()) {
        // The comparison adds 0 or 1, so a title counts once however often it contains the text,
        // and an empty text counts every box.
        n += box.title.find(titlePart) != std::string::npos;
    }
    return n;
}

void toLevelSelect(GameHarness& game) {
    game.launch();
    // The clock must be past the title's run here, or the tap finds no playButton and fails.
    game.wait(8.5);
    game.tap("playButton");
    game.wait(0.6 + 0.5 + 0.1);  // the play button's delay, the fade, a frame
    ASSERT_EQ(game.screen(), "LevelSelect");
}

}  // namespace test
