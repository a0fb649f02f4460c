#include "engine/runtime/HeadlessServices.hpp"

#include <filesystem>
#include <memory>

#include "engine/host/DesktopHost.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/particles/ParticleLoader.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"
#include "engine/services/HeadlessAudio.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/Platform.hpp"
#include "engine/services/SqliteStore.hpp"
#include "engine/ui/MessageBox.hpp"

namespace eng {

HeadlessServices::HeadlessServices(HeadlessServicesConfig config) : m_config(std::move(config)) {
    Stage& stage = Stage::instance();
    auto clock = [] { return Stage::instance().time(); };
    std::error_code ec;
    std::filesystem::create_directories(m_config.dataDir, ec);

    m_platform = std::make_unique<Platform>(clock);
    m_platform->setRecording(true);
    m_platform->captureEngineLog(m_config.echoLog);
    m_platform->seed(m_config.seed);
    setParticleSeed(m_config.seed);

    // The data folder holds the store and, beside it, the writable directory, so the files
    // the game writes are not mixed with the store's own.
    const std::filesystem::path data(m_config.dataDir);
    m_store = SqliteStore::open((data / "store.db").string());
    m_audio = std::make_unique<HeadlessAudio>(clock);
    m_files = std::make_unique<Files>((data / "files").string(), m_config.assetPaths);
    m_host = std::make_unique<DesktopHost>(clock);
    m_host->setOnline(m_config.online);
    m_http = std::make_unique<HttpClient>(
        [](std::function<void()> fn) { Stage::instance().runOnMainThread(std::move(fn)); });

    Services services;
    services.audio = m_audio.get();
    services.store = m_store.get();
    services.http = m_http.get();
    services.files = m_files.get();
    services.platform = m_platform.get();
    services.host = m_host.get();
    stage.setServices(services);

    Files* files = m_files.get();
    // Only the asset folders and the writable directory: a name found in neither is missing,
    // never tried against whatever folder the program was started from.
    auto resolve = [files](std::string_view name) { return files->locate(name); };
    stage.textureCache().setResolver(resolve);
    setParticleFileResolver(resolve);
    Platform* platform = m_platform.get();
    MessageBox::setPresenter([platform](const std::string& title, const std::string& message) {
        platform->messageBox(title, message);
    });
    // Deterministic HTTP: a response is handled on the frame after its request was sent,
    // however fast it came back.
    HttpClient* http = m_http.get();
    http->setHoldResponses(true);
    auto generation = std::make_shared<std::uint64_t>(0);
    stage.setFrameStartHook([http, generation] { *generation = http->nextGeneration(); });
    stage.setBeforeQueueHook([http, generation] { http->releaseSentBefore(*generation); });
}

HeadlessServices::~HeadlessServices() {
    Stage& stage = Stage::instance();
    stage.setFrameStartHook({});
    stage.setBeforeQueueHook({});
    m_http.reset();  // no callback after this point
    MessageBox::setPresenter({});
    setParticleFileResolver({});
    stage.textureCache().setResolver({});
    stage.setServices({});
    NativeCallbacks::setHostThreadDispatcher({});
    m_platform->releaseEngineLog();
}

}  // namespace eng
