#include "game/app/GameStartup.hpp"

#include <optional>
#include <string>

#include "engine/base/Log.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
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

}  // namespace game
