#include "support/GameHarness.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <optional>

#include "engine/host/DesktopHost.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HeadlessAudio.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/Platform.hpp"
#include "engine/services/SqliteStore.hpp"
#include "game/Game.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"

namespace test {
namespace {

std::string assetsDir() {
    if (const char* env = std::getenv("MAKEOVER_ASSETS")) return env;
    return MAKEOVER_TEST_ASSETS;
}

std::string freshTempDir() {
    static std::atomic<int> counter{0};
    const auto base =
        std::filesystem::temp_directory_path() /
        ("makeover-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base);
    return base.string();
}

}  // namespace

struct GameHarness::Services {
    std::unique_ptr<eng::HeadlessServices> bundle;
};

GameHarness::GameHarness(GameOptions options) : m_options(std::move(options)) {
    m_ownsDataDir = m_options.dataDir.empty();
    m_dataDir = m_ownsDataDir ? freshTempDir() : m_options.dataDir;
    // A new process: fresh globals, no screens or callbacks left from an earlier one.
    game::resetProcessVariables();
    game::ScreenManager::clearScreens();
    eng::NativeCallbacks::clear();
    m_rt = std::make_unique<eng::HeadlessRuntime>(eng::HeadlessConfig{m_options.size});
    eng::HeadlessServicesConfig config;
    config.dataDir = m_dataDir;
    config.assetPaths = {assetsDir()};
    config.seed = m_options.seed;
    config.online = m_options.online;
    m_services = std::make_unique<Services>();
    m_services->bundle = std::make_unique<eng::HeadlessServices>(config);
    // No test talks to anything but this machine: the built-in feed address becomes the test's
    // server (or is refused), and connections are checked again when they are made.
    eng::HttpClient& http = m_services->bundle->http();
    http.setAddressFilter(
        [feed = m_options.feedUrl](const std::string& url) -> std::optional<std::string> {
            if (url == game::bannerFeedUrl) {
                if (feed.empty()) return std::nullopt;
                return feed;
            }
            return url;
        });
    http.setLoopbackOnly(true);
}

GameHarness::~GameHarness() {
    game::shutdownApplication();
    m_rt.reset();  // the scenes go before the services they might call
    m_services.reset();
    eng::NativeCallbacks::clear();
    if (m_ownsDataDir) {
        std::error_code ec;
        std::filesystem::remove_all(m_dataDir, ec);
    }
}

void GameHarness::launch() {
    game::nativeEntry();
    eng::Application* app = eng::Application::instance();
    ASSERT_NE(app, nullptr);
    (void)app->contextAttributes();
    ASSERT_TRUE(app->didFinishLaunching());
}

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
    return scene->children().front().get();
}

std::string GameHarness::screen() const {
    eng::Node* layer = screenLayer();
    return layer ? layer->className() : std::string();
}

eng::KeyValueStore& GameHarness::store() const { return m_services->bundle->store(); }

eng::DesktopHost& GameHarness::host() const { return m_services->bundle->host(); }

void GameHarness::setOnline(bool online) { m_services->bundle->host().setOnline(online); }

void GameHarness::reward() { (void)m_services->bundle->host().report(game::kRewardCallback); }

int GameHarness::hostCalls(std::string_view method) const {
    return m_services->bundle->host().callCount(method);
}

int GameHarness::audioCalls(std::string_view call) const {
    return m_services->bundle->audio().callCount(call);
}

int GameHarness::soundStarts(std::string_view file) const {
    return m_services->bundle->audio().startCount(file);
}

std::string GameHarness::music() const {
    return eng::HeadlessAudio::name(m_services->bundle->audio().musicState());
}

float GameHarness::effectsVolume() const { return m_services->bundle->audio().effectsVolume(); }

bool GameHarness::logged(std::string_view text) const {
    return m_services->bundle->platform().logContains(text);
}

std::vector<std::string> GameHarness::logLines(std::string_view tag) const {
    std::vector<std::string> lines;
    for (const auto& record : m_services->bundle->platform().logRecords()) {
        if (tag.empty() || record.tag == tag) lines.push_back(record.text);
    }
    return lines;
}

int GameHarness::messageBoxes(std::string_view titlePart) const {
    int n = 0;
    for (const auto& box : m_services->bundle->platform().messageBoxes()) {
        n += box.title.find(titlePart) != std::string::npos;
    }
    return n;
}

void toLevelSelect(GameHarness& game) {
    game.launch();
    game.wait(8.5);
    game.tap("playButton");
    game.wait(0.6 + 0.5 + 0.1);  // the play button's delay, the fade, a frame
    ASSERT_EQ(game.screen(), "LevelSelect");
}

}  // namespace test
