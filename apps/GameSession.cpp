// Wiring a run: the runtime, the game's start-up (services and application), the host.
#include "apps/GameSession.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "apps/DesktopHostView.hpp"
#include "apps/RecordingAudio.hpp"
#include "apps/SessionRecorder.hpp"
#include "apps/SignalCleanup.hpp"
#include "apps/StateDump.hpp"
#include "engine/base/Log.hpp"
#include "engine/host/DesktopHost.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/runtime/FrameStats.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/runtime/WindowRuntime.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"
#include "engine/services/HeadlessAudio.hpp"
#include "engine/services/HttpClient.hpp"
#include "engine/services/Platform.hpp"
#include "engine/services/SdlAudio.hpp"
#include "engine/services/SqliteStore.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameStartup.hpp"
#include "game/app/GameState.hpp"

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

}  // namespace

GameSession::GameSession(SessionConfig config) : m_config(std::move(config)) {}

std::unique_ptr<GameSession> GameSession::create(const SessionConfig& config, std::string& error) {
    std::unique_ptr<GameSession> session(new GameSession(config));
    if (!session->setUp(error)) return nullptr;
    return session;
}

bool GameSession::setUp(std::string& error) {
    // The runtime first: it resets the Stage, which forgets any services.
    if (!openRuntime(error) || !checkAssets(error) || !makeDataFolder(error)) return false;
    start();
    const std::string problem = dataFolderProblem();
    if (!problem.empty() && !m_window) {
        error = "cannot use the data folder " + m_dataDir.string() + ": " + problem;
        return false;
    }
    if (m_window) {
        wireWindow();
        if (!problem.empty()) m_hostView->showNotice("Settings will not be saved: " + problem, 8.0);
    } else {
        wireHeadless();
    }
    return true;
}

bool GameSession::openRuntime(std::string& error) {
    const eng::Size size{static_cast<float>(m_config.width), static_cast<float>(m_config.height)};
    if (!m_config.window) {
        m_headless = std::make_unique<eng::HeadlessRuntime>(eng::HeadlessConfig{size});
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

void GameSession::start() {
    game::StartupConfig sc;
    sc.services.dataDir = m_dataDir.string();
    sc.services.assetPaths = {m_config.assetsDir.string()};
    sc.services.seed = m_config.seed;
    sc.services.online = m_config.online;
    sc.services.echoLog = m_config.echoLog;
    // HTTP never leaves this machine; the built-in feed address becomes the run's feed.
    sc.feedUrl = m_config.feedUrl;
    if (m_headless) {
        // Timed frames are composed as the window composes them. Only the stage writes into
        // its frame (a grab takes it away, which the stage tells the renderer). Untimed runs
        // compose their grabs alone, far apart: those are split into bands at any size.
        sc.compositor = game::StartupConfig::Compositor{
            m_config.stats,
            m_config.stats ? 0 : eng::Stage::instance().renderContext().defaultThreads()};
    } else {
        sc.compositor.reset();  // the window's own
    }
    m_startup = std::make_unique<game::GameStartup>(sc);
    // A long session in the window without a script need not keep every log line.
    bundle().platform().setRecording(m_config.record);
}

std::string GameSession::dataFolderProblem() const {
    const eng::SqliteStore& store = bundle().store();
    if (!store.isPersistent()) return store.problem();
    std::error_code ec;
    const std::string files = bundle().files().writablePath();
    if (fs::symlink_status(fs::path(files).parent_path(), ec).type() != fs::file_type::directory)
        return files + " is not a folder";
    return {};
}

void GameSession::wireWindow() {
    eng::Stage& stage = eng::Stage::instance();
#if MAKEOVER_WINDOW
    std::unique_ptr<eng::AudioEngine> device = eng::SdlAudio::open(bundle().files());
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
        bundle().http().setHoldResponses(false);
    }
    m_hostView = std::make_unique<DesktopHostView>(
        bundle().host(), *m_window, bundle().files().writablePath(), m_config.assetsDir,
        VideoLengths{}, m_config.ads);
    // What this machine did for the game's host calls (a file saved, a browser opened) is told
    // on standard error, as the window's log lines are, but kept out of the game's log record:
    // a headless replay of the session only records those calls, and its dump must match.
    m_hostView->setReporter(
        [](const std::string& text) { std::fprintf(stderr, "host: %s\n", text.c_str()); });
    bundle().platform().setMessageBoxHook([this](std::string_view title, std::string_view text) {
        std::string line(title);
        if (!text.empty()) line += ": " + std::string(text);
        m_hostView->showNotice(line);
    });
    m_window->setFunctionKeyHandler([this](int n) {
        if (n != 8) return;
        eng::DesktopHost& host = bundle().host();
        host.setOnline(!host.online());
        std::fprintf(stderr, "host: connectivity switched %s\n", host.online() ? "on" : "off");
        if (m_recorder) m_recorder->online(host.online(), eng::Stage::instance().frameCount());
        m_hostView->showNotice(host.online() ? "Online" : "Offline", 2.0);
    });
}

void GameSession::wireHeadless() {
    // Headless, the record is the box.
    bundle().platform().setMessageBoxHook([](std::string_view, std::string_view) {});
}

GameSession::~GameSession() {
    // The application and its scenes go first, while the services they might call are there.
    if (m_startup) m_startup->stop();
    m_hostView.reset();
    m_headless.reset();
    m_window.reset();
    m_startup.reset();
    m_windowAudio.reset();
    if (m_ownsDataDir) {
        setFolderToRemoveOnTermination({});
        std::error_code ec;
        fs::remove_all(m_dataDir, ec);
        eng::setScratchFolder({});
    }
}

bool GameSession::launch() {
    if (m_startup->isLaunched()) return true;
    if (!m_startup->launch()) return false;
    // A window or a timed run composes every frame: its first one draws into touched memory.
    if (m_window || m_config.stats) eng::Stage::instance().prepareFrame();
    if (m_recorder) m_recorder->launch(eng::Stage::instance().frameCount());
    return true;
}

bool GameSession::isLaunched() const { return m_startup && m_startup->isLaunched(); }

eng::HeadlessServices& GameSession::bundle() const { return m_startup->services(); }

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
        if (m_window->isCovered()) continue;
        waited += stage.isLoopStopped() ? wall : stage.time() - before;
    }
}

void GameSession::record(SessionRecorder& recorder) {
    if (!m_window) return;
    m_recorder = &recorder;
    recorder.keys(bundle().store().entries());
    recorder.online(bundle().host().online(), 0);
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

void GameSession::setOnline(bool online) { bundle().host().setOnline(online); }

void GameSession::reward() {
    if (!bundle().host().report(game::kRewardCallback))
        eng::logLine("host", "no reward handler installed");
}

void GameSession::enterBackground() { eng::Application::enterBackground(); }

void GameSession::enterForeground() { eng::Application::enterForeground(); }

eng::KeyValueStore& GameSession::store() { return bundle().store(); }

std::size_t GameSession::finishSaving(std::string& report) {
    return bundle().store().finishSaving(&report);
}

std::string GameSession::writableDir() const { return bundle().files().writablePath(); }

const eng::HeadlessAudio& GameSession::audioRecord() const {
    return m_windowAudio ? m_windowAudio->record() : bundle().audio();
}

RunRecords GameSession::records() const {
    RunRecords r;
    for (const auto& c : bundle().host().calls()) r.host.push_back({c.t, c.method, c.args});
    const eng::HeadlessAudio& audio = audioRecord();
    for (const auto& c : audio.calls()) r.audio.push_back({c.t, c.call, c.file, c.loop});
    r.music = eng::HeadlessAudio::name(audio.musicState());
    r.effectsVolume = audio.effectsVolume();
    const eng::Platform& platform = bundle().platform();
    for (const auto& b : platform.messageBoxes()) r.messageBoxes.push_back({b.t, b.title, b.text});
    for (const auto& l : platform.logRecords()) r.log.push_back({l.t, l.tag, l.text});
    for (const auto& f : bundle().files().listWritable()) {
        if (!isStoreFile(f.name)) r.files.push_back({f.name, f.bytes});
    }
    for (const auto& [name, value] : game::processVariables()) {
        const bool text = name == "webPosterURL" || name == "webPosterGameLink";
        r.variables.push_back({name, value, text});
    }
    return r;
}

void GameSession::forgetRecords() {
    bundle().host().clearRecord();
    bundle().audio().clearRecord();
}

double GameSession::gameSeconds() const {
    return m_headless ? static_cast<double>(eng::Stage::instance().frameCount()) * m_headless->dt()
                      : 0.0;
}

double GameSession::wallSeconds() const {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - m_created).count();
}

std::string GameSession::statsSummary() const {
    if (m_window) return m_window->stats().summary();
    // How much faster than real time the virtual clock ran, from the session's start (the
    // launch, loading the art, every frame, the grabs) to the end of the script.
    const double game = gameSeconds();
    const double wall = wallSeconds();
    return eng::format("run: %.2f s of game time in %.3f s, %.1fx real time\n", game, wall,
                       wall > 0 ? game / wall : 0.0) +
           m_stats->summary();
}

}  // namespace app
