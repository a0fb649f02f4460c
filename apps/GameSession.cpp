// Wiring a run: runtime, services, host and application.
#include "apps/GameSession.hpp"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "apps/DesktopHostView.hpp"
#include "apps/RecordingAudio.hpp"
#include "apps/SessionRecorder.hpp"
#include "apps/SignalCleanup.hpp"
#include "apps/StateDump.hpp"
#include "engine/base/Log.hpp"
#include "engine/host/DesktopHost.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/runtime/FrameStats.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/runtime/WindowRuntime.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/CurlLibrary.hpp"
#include "engine/services/Files.hpp"
#include "engine/services/HeadlessAudio.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/Platform.hpp"
#include "engine/services/SdlAudio.hpp"
#include "engine/services/SqliteStore.hpp"
#include "game/Game.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"

namespace app {
namespace fs = std::filesystem;

namespace {

// The key-value store the service bundle keeps in the data folder (and its journal files).
constexpr const char* kStoreFile = "store.db";

double stageTime() { return eng::Stage::instance().time(); }

bool isStoreFile(const std::string& name) { return name.starts_with(kStoreFile); }

// The title screen cannot be shown without these: an asset folder that lacks them is not the
// game's.
constexpr const char* kTitleImages[] = {"bg.png", "title.png", "play_btn.png"};

// A host that is this machine as libcurl gives it back: "localhost", 127.x.y.z in dotted
// decimal (libcurl normalises other IPv4 spellings to that) or "[::1]".
bool isLoopbackHost(std::string host) {
    for (char& c : host) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (host == "localhost" || host == "[::1]") return true;
    if (!host.starts_with("127.")) return false;
    int dots = 0;
    int digits = 0;
    for (char c : host) {
        if (c == '.') {
            if (digits == 0) return false;
            ++dots;
            digits = 0;
        } else if (c >= '0' && c <= '9' && ++digits <= 3) {
            continue;
        } else {
            return false;
        }
    }
    return dots == 3 && digits > 0;
}

}  // namespace

bool GameSession::isLoopbackAddress(std::string_view url) {
    // Without libcurl (its loading has said why) nothing could fetch the address anyway.
    const eng::CurlLibrary* curl = eng::CurlLibrary::get();
    if (!curl) return false;
    CURLU* parsed = curl->url();
    if (!parsed) return false;
    const std::string text(url);
    bool local = false;
    // No guessing of a scheme: "127.0.0.1" alone is not an address.
    if (curl->url_set(parsed, CURLUPART_URL, text.c_str(), 0) == CURLUE_OK) {
        const auto part = [curl, parsed](CURLUPart which) -> std::optional<std::string> {
            char* value = nullptr;
            if (curl->url_get(parsed, which, &value, 0) != CURLUE_OK) return std::nullopt;
            std::string out(value);
            curl->free(value);
            return out;
        };
        const auto scheme = part(CURLUPART_SCHEME);
        const auto host = part(CURLUPART_HOST);
        // User information could make "127.0.0.1@elsewhere" look local.
        const bool credentials =
            part(CURLUPART_USER) || part(CURLUPART_PASSWORD) || part(CURLUPART_OPTIONS);
        local = scheme && (*scheme == "http" || *scheme == "https") && host && !credentials &&
                isLoopbackHost(*host);
    }
    curl->url_cleanup(parsed);
    return local;
}

GameSession::GameSession(SessionConfig config) : m_config(std::move(config)) {}

std::unique_ptr<GameSession> GameSession::create(const SessionConfig& config, std::string& error) {
    std::unique_ptr<GameSession> session(new GameSession(config));
    if (!session->setUp(error)) return nullptr;
    return session;
}

bool GameSession::setUp(std::string& error) {
    // The runtime first: it resets the Stage, which forgets any services.
    if (!openRuntime(error) || !checkAssets(error) || !makeDataFolder(error)) return false;
    // A new process: fresh globals, no screens or callbacks left from an earlier run.
    game::resetProcessVariables();
    game::ScreenManager::clearScreens();
    eng::NativeCallbacks::clear();
    startServices();
    if (const std::string problem = dataFolderProblem(); !problem.empty()) {
        if (!m_window) {
            error = "cannot use the data folder " + m_dataDir.string() + ": " + problem;
            return false;
        }
        m_window->showNotice("Settings will not be saved: " + problem, 8.0);
    }
    keepHttpOnThisMachine();
    if (m_window) {
        wireWindow();
    } else {
        wireHeadless();
    }
    return true;
}

bool GameSession::openRuntime(std::string& error) {
    const eng::Size size{static_cast<float>(m_config.width), static_cast<float>(m_config.height)};
    if (!m_config.window) {
        m_headless = std::make_unique<eng::HeadlessRuntime>(eng::HeadlessConfig{size});
        // Timed frames are composed as the window composes them. Only the stage writes into
        // its frame (a grab takes it away, which the stage tells the renderer). Untimed runs
        // compose their grabs alone, far apart: those are split into bands at any size.
        eng::Stage& stage = eng::Stage::instance();
        eng::Renderer& renderer = stage.renderer();
        renderer.setSkipUnchanged(m_config.stats);
        renderer.setThreads(m_config.stats ? 0 : stage.renderContext().defaultThreads());
        m_stats = std::make_unique<eng::FrameStats>();
        return true;
    }
    eng::WindowConfig wc;
    wc.visibleSize = size;
    wc.collectStats = m_config.stats;
    if (m_config.fixedStep) wc.fixedDt = eng::HeadlessConfig{}.dt;
    wc.statsGroup = [] { return screenName(currentScene()); };
    m_window = eng::WindowRuntime::open(wc);
    if (!m_window) {
#if MAKEOVER_WINDOW
        error = "cannot open the window (is a display available?)";
#else
        error = "this build has no window: run it --headless";
#endif
        return false;
    }
    // With no display SDL settles for its invisible drivers, and the game would run unseen
    // until killed. Those are for whoever asks for them by name.
    const std::string driver = m_window->videoDriver();
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const bool invisible = driver == "offscreen" || driver == "dummy";
    if (invisible && !(asked && asked == driver)) {
        m_window.reset();
        error = "no display to open the window on (set DISPLAY or WAYLAND_DISPLAY)";
        return false;
    }
    return true;
}

bool GameSession::checkAssets(std::string& error) const {
    std::error_code ec;
    const fs::path& dir = m_config.assetsDir;
    if (!fs::is_directory(dir, ec)) {
        error = "the asset folder " + dir.string() + " does not exist";
        return false;
    }
    for (const char* image : kTitleImages) {
        if (!fs::is_regular_file(dir / image, ec)) {
            error =
                "the asset folder " + dir.string() + " lacks the game's images (no " + image + ")";
            return false;
        }
    }
    return true;
}

bool GameSession::makeDataFolder(std::string& error) {
    std::error_code ec;
    if (!m_config.dataDir.empty()) {
        m_dataDir = m_config.dataDir;
        fs::create_directories(m_dataDir, ec);
        if (!fs::is_directory(m_dataDir, ec)) {
            error = "cannot use the data folder " + m_dataDir.string();
            return false;
        }
        return true;
    }
    std::string pattern = (fs::temp_directory_path(ec) / "makeover-run-XXXXXX").string();
    if (!mkdtemp(pattern.data())) {
        error = "cannot create a temporary data folder";
        return false;
    }
    m_dataDir = pattern;
    m_ownsDataDir = true;
    setFolderToRemoveOnTermination(m_dataDir);
    // Removed at the end: what the run keeps there is not synced to disk.
    eng::setScratchFolder(fs::absolute(m_dataDir, ec).string());
    return true;
}

void GameSession::startServices() {
    eng::HeadlessServicesConfig sc;
    sc.dataDir = m_dataDir.string();
    sc.assetPaths = {m_config.assetsDir.string()};
    sc.seed = m_config.seed;
    sc.online = m_config.online;
    sc.echoLog = m_config.echoLog;
    m_services = std::make_unique<eng::HeadlessServices>(sc);
    // A long session in the window without a script need not keep every log line.
    m_services->platform().setRecording(m_config.record);
}

std::string GameSession::dataFolderProblem() const {
    const eng::SqliteStore& store = m_services->store();
    if (!store.isPersistent()) return store.problem();
    std::error_code ec;
    const std::string files = m_services->files().writablePath();
    if (fs::symlink_status(fs::path(files).parent_path(), ec).type() != fs::file_type::directory)
        return files + " is not a folder";
    return {};
}

void GameSession::keepHttpOnThisMachine() {
    // HTTP never leaves this machine; the built-in feed address becomes the run's feed.
    const std::string feed = m_config.feedUrl;
    m_services->http().setAddressFilter([feed](
                                            const std::string& url) -> std::optional<std::string> {
        const std::string target = !feed.empty() && url == game::bannerFeedUrl ? feed : url;
        if (!isLoopbackAddress(target)) {
            eng::logf("http", "refused %s: this build only talks to this machine", target.c_str());
            return std::nullopt;
        }
        return target;
    });
    // And at connect time, so no redirect or name can lead elsewhere either.
    m_services->http().setLoopbackOnly(true);
}

void GameSession::wireWindow() {
    eng::Stage& stage = eng::Stage::instance();
#if MAKEOVER_WINDOW
    std::unique_ptr<eng::AudioEngine> device = eng::SdlAudio::open(m_services->files());
#else
    std::unique_ptr<eng::AudioEngine> device;
#endif
    if (!device) eng::logLine("audio", "no sound device: playing silent");
    m_windowAudio = std::make_unique<RecordingAudio>(std::move(device), &stageTime);
    eng::Services services = stage.services();
    services.audio = m_windowAudio.get();
    stage.setServices(services);
    // A live window never waits for the network inside a frame, and takes each response as it
    // comes (held responses would only be handed over by the hook just removed). A recorded
    // one keeps the headless hand-over: each response arrives on the frame it does in a replay.
    if (!m_config.fixedStep) {
        stage.setBeforeQueueHook({});
        m_services->http().setHoldResponses(false);
    }
    m_hostView = std::make_unique<DesktopHostView>(m_services->host(), *m_window,
                                                   m_services->files().writablePath());
    // What this machine did for the game's host calls (a file saved, a browser opened) is told
    // on standard error, as the window's log lines are, but kept out of the game's log record:
    // a headless replay of the session only records those calls, and its dump must match.
    m_hostView->setReporter(
        [](const std::string& text) { std::fprintf(stderr, "host: %s\n", text.c_str()); });
    m_services->platform().setMessageBoxHook([this](std::string_view title, std::string_view text) {
        std::string line(title);
        if (!text.empty()) line += ": " + std::string(text);
        m_window->showNotice(line);
    });
    m_window->setFunctionKeyHandler([this](int n) {
        if (n != 8) return;
        eng::DesktopHost& host = m_services->host();
        host.setOnline(!host.online());
        std::fprintf(stderr, "host: connectivity switched %s\n", host.online() ? "on" : "off");
        if (m_recorder) m_recorder->online(host.online(), eng::Stage::instance().frameCount());
        m_window->showNotice(host.online() ? "Online" : "Offline", 2.0);
    });
}

void GameSession::wireHeadless() {
    // Headless, the record is the box.
    m_services->platform().setMessageBoxHook([](std::string_view, std::string_view) {});
}

GameSession::~GameSession() {
    if (m_launched) game::shutdownApplication();
    m_hostView.reset();
    // The scenes go before the services they might call.
    m_headless.reset();
    m_window.reset();
    m_services.reset();
    m_windowAudio.reset();
    eng::NativeCallbacks::clear();
    if (m_ownsDataDir) {
        setFolderToRemoveOnTermination({});
        std::error_code ec;
        fs::remove_all(m_dataDir, ec);
        eng::setScratchFolder({});
    }
}

bool GameSession::launch() {
    if (m_launched) return true;
    game::nativeEntry();
    eng::Application* application = eng::Application::instance();
    if (!application) return false;
    eng::Stage& stage = eng::Stage::instance();
    stage.setApplication(application);
    (void)application->contextAttributes();
    m_launched = application->didFinishLaunching();
    if (m_launched && m_recorder) m_recorder->launch(stage.frameCount());
    return m_launched;
}

void GameSession::headlessFrame() {
    eng::Stage& stage = eng::Stage::instance();
    const double dt = m_headless->dt();
    if (!m_config.stats) {
        stage.frame(dt);
        return;
    }
    // Drawing each frame only when asked to time it; a frame grab composes on demand anyway.
    eng::FrameTimer timer;
    const std::uint64_t before = stage.frameCount();
    stage.frame(dt);
    const double update = timer.lap();
    if (stage.frameCount() == before) return;
    stage.drawNow();
    const double draw = timer.lap();
    m_stats->add({update, draw, update + draw}, screenName(currentScene()),
                 stage.textureCache().bytes());
}

void GameSession::runFrames(std::int64_t n) {
    eng::Stage& stage = eng::Stage::instance();
    for (std::int64_t i = 0; i < n && !stage.hasEnded(); ++i) {
        if (m_window) {
            m_hostView->pump();
            const bool open = m_window->runFrame();
            if (m_recorder) m_recorder->frameRan(stage.frameCount());
            if (!open) return;
        } else {
            headlessFrame();
        }
    }
}

void GameSession::runSeconds(double seconds) {
    if (m_headless) {
        // 64-bit: the parser caps a wait at a virtual day, but no cast may wrap a count.
        runFrames(static_cast<std::int64_t>(std::llround(seconds / m_headless->dt())));
        return;
    }
    // In the window a wait follows the game's own clock, so a replay stays in step with what
    // the game did; while the loop is stopped (the app sent away) wall time counts instead,
    // and a host video that covers the game does not count at all.
    eng::Stage& stage = eng::Stage::instance();
    double waited = 0;
    auto last = std::chrono::steady_clock::now();
    while (waited < seconds && !isClosed() && !stage.hasEnded()) {
        const double before = stage.time();
        runFrames(1);
        const auto now = std::chrono::steady_clock::now();
        const double wall = std::chrono::duration<double>(now - last).count();
        last = now;
        if (m_window->isPlayingVideo()) continue;
        waited += stage.isLoopStopped() ? wall : stage.time() - before;
    }
}

void GameSession::record(SessionRecorder& recorder) {
    if (!m_window) return;
    m_recorder = &recorder;
    recorder.keys(m_services->store().entries());
    recorder.online(m_services->host().online(), 0);
    m_window->setInputObserver([this](const eng::WindowInput& in) {
        const eng::Stage& stage = eng::Stage::instance();
        const std::uint64_t frame = stage.frameCount();
        switch (in.kind) {
            case eng::WindowInput::Kind::Touch:
                m_recorder->touch(in.phase, in.id, in.view, stage.visibleSize(), frame);
                break;
            case eng::WindowInput::Kind::Back:
                m_recorder->back(frame);
                break;
            case eng::WindowInput::Kind::Background:
                m_recorder->background(frame);
                break;
            case eng::WindowInput::Kind::Foreground:
                m_recorder->foreground(frame);
                break;
        }
    });
    m_hostView->setRewardObserver(
        [this] { m_recorder->reward(eng::Stage::instance().frameCount()); });
}

bool GameSession::isClosed() const { return m_window && !m_window->isOpen(); }

void GameSession::play() {
    if (!m_window) return;
    while (!isClosed() && !eng::Stage::instance().hasEnded()) runFrames(1);
}

void GameSession::setOnline(bool online) { m_services->host().setOnline(online); }

void GameSession::reward() {
    if (!m_services->host().reportRewardWatched())
        eng::logLine("host", "no reward handler installed");
}

void GameSession::enterBackground() {
    if (eng::Application* a = eng::Application::instance()) {
        a->didEnterBackground();
    } else {
        eng::Stage::instance().stopLoop();
    }
}

void GameSession::enterForeground() {
    if (eng::Application* a = eng::Application::instance()) {
        a->willEnterForeground();
    } else {
        eng::Stage::instance().startLoop();
    }
}

eng::KeyValueStore& GameSession::store() { return m_services->store(); }

std::size_t GameSession::finishSaving(std::string& report) {
    return m_services->store().finishSaving(&report);
}

std::string GameSession::writableDir() const { return m_services->files().writablePath(); }

const eng::HeadlessAudio& GameSession::audioRecord() const {
    return m_windowAudio ? m_windowAudio->record() : m_services->audio();
}

RunRecords GameSession::records() const {
    RunRecords r;
    for (const auto& c : m_services->host().calls()) r.host.push_back({c.t, c.method, c.args});
    const eng::HeadlessAudio& audio = audioRecord();
    for (const auto& c : audio.calls()) r.audio.push_back({c.t, c.call, c.file, c.loop});
    r.music = eng::HeadlessAudio::name(audio.musicState());
    r.effectsVolume = audio.effectsVolume();
    const eng::Platform& platform = m_services->platform();
    for (const auto& b : platform.messageBoxes()) r.messageBoxes.push_back({b.t, b.title, b.text});
    for (const auto& l : platform.logRecords()) r.log.push_back({l.t, l.tag, l.text});
    for (const auto& f : m_services->files().listWritable()) {
        if (!isStoreFile(f.name)) r.files.push_back({f.name, f.bytes});
    }
    for (const auto& [name, value] : game::processVariables()) {
        const bool text = name == "webPosterURL" || name == "webPosterGameLink";
        r.variables.push_back({name, value, text});
    }
    return r;
}

void GameSession::forgetRecords() {
    m_services->host().clearRecord();
    m_services->audio().clearRecord();
}

std::string GameSession::statsSummary() const {
    if (m_window) return m_window->stats().summary();
    // How much faster than real time the virtual clock ran, from the session's start (the
    // launch, loading the art, every frame, the grabs) to the end of the script.
    const double game = static_cast<double>(eng::Stage::instance().frameCount()) * m_headless->dt();
    const double wall =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - m_created).count();
    return eng::format("run: %.2f s of game time in %.3f s, %.1fx real time\n", game, wall,
                       wall > 0 ? game / wall : 0.0) +
           m_stats->summary();
}

}  // namespace app
