#include "game/app/GameStartup.hpp"

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "engine/base/Log.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/Platform.hpp"
#include "game/Game.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"

namespace game {
namespace {

// The compositor's switches, set here and nowhere else when a run starts: the process-wide
// path as a new process has it, and the run's own split of a frame.
void setUpCompositor(const std::optional<StartupConfig::Compositor>& compositor) {
    eng::Stage& stage = eng::Stage::instance();
    stage.renderContext().setOptimised(true);
    if (!compositor) return;
    eng::Renderer& renderer = stage.renderer();
    renderer.setSkipUnchanged(compositor->skipUnchanged);
    renderer.setThreads(compositor->threads);
}

void keepOnThisMachine(eng::HttpClient& http, const std::string& feedUrl) {
    http.setAddressFilter([feedUrl](const std::string& url) -> std::optional<std::string> {
        const std::string target = !feedUrl.empty() && url == bannerFeedUrl ? feedUrl : url;
        if (!eng::HttpClient::isLoopbackAddress(target)) {
            eng::logf("http", "refused %s: this build only talks to this machine", target.c_str());
            return std::nullopt;
        }
        return target;
    });
    // And at connect time, so that no redirect or name leads elsewhere either.
    http.setLoopbackOnly(true);
}

}  // namespace

GameStartup::GameStartup(const StartupConfig& config) {
    resetProcessVariables();
    ScreenManager::clearScreens();
    eng::NativeCallbacks::clear();
    setUpCompositor(config.compositor);
    m_services = std::make_unique<eng::HeadlessServices>(config.services);
    if (config.thisMachineOnly) keepOnThisMachine(m_services->http(), config.feedUrl);
}

GameStartup::~GameStartup() {
    stop();
    m_services.reset();
    eng::NativeCallbacks::clear();
}

bool GameStartup::launch() {
    if (m_launched) return true;
    nativeEntry();
    m_launched = eng::Application::launch();
    return m_launched;
}

void GameStartup::stop() {
    if (m_stopped) return;
    m_stopped = true;
    shutdownApplication();
    eng::Stage& stage = eng::Stage::instance();
    stage.setApplication(nullptr);
    // The scenes go before the services they might call.
    stage.reset(stage.visibleSize());
}

namespace {
// A game frame larger than this on a side is a mistake of the host, not a screen.
constexpr std::int32_t kMaxHostSide = 8192;
}  // namespace

std::string hostArgumentProblem(const MakeoverGameConfig* c) {
    if (!c) return "no configuration";
    if (!c->assetsDir || !*c->assetsDir) return "no asset folder";
    if (!c->dataDir || !*c->dataDir) return "no data folder";
    if (c->width <= 0 || c->height <= 0 || c->width > kMaxHostSide || c->height > kMaxHostSide)
        return "a frame size of " + std::to_string(c->width) + "x" + std::to_string(c->height);
    return {};
}

std::string hostFolderProblem(const MakeoverGameConfig& c) {
    namespace fs = std::filesystem;
    std::error_code ec;
    // The title cannot be shown without its background: a folder without it is not the game's.
    if (!fs::is_regular_file(fs::path(c.assetsDir) / "bg.png", ec))
        return std::string("the asset folder ") + c.assetsDir + " lacks the game's images";
    fs::create_directories(c.dataDir, ec);
    if (!fs::is_directory(c.dataDir, ec))
        return std::string("cannot use the data folder ") + c.dataDir;
    return {};
}

StartupConfig hostStartupConfig(const MakeoverGameConfig& c) {
    StartupConfig sc;
    sc.services.dataDir = c.dataDir;
    sc.services.assetPaths = {c.assetsDir};
    sc.services.seed = c.seed != 0
                           ? c.seed
                           : static_cast<std::uint32_t>(
                                 std::chrono::steady_clock::now().time_since_epoch().count());
    sc.services.echoLog = true;
    sc.thisMachineOnly = c.loopbackOnly != 0;
    return sc;
}

void runForHost(GameStartup& startup) {
    startup.services().platform().setRecording(false);
    eng::Stage::instance().setBeforeQueueHook({});
    startup.services().http().setHoldResponses(false);
    eng::NativeCallbacks::setHostThreadDispatcher(
        [](std::function<void()> fn) { eng::Stage::instance().runOnMainThread(std::move(fn)); });
}

}  // namespace game
