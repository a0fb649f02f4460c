// One run of the game: the runtime (headless on a virtual clock, or the SDL window), the
// services wired into the Stage for it (key-value store and writable directory in the data
// folder, assets, recorded or real audio, HTTP, the platform with its seed, the desktop host
// with its connectivity switch) and the application itself, started on launch(). It is the
// Session a scenario script runs on, and what the window plays without a script.
//
// HTTP only ever reaches this machine: addresses on other hosts are refused before any
// connection, and the built-in banner feed address is replaced by the run's feed address.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <string>

#include "apps/DesktopHostView.hpp"
#include "apps/Session.hpp"
#include "game/app/GameState.hpp"

namespace eng {
class FrameStats;
class HeadlessAudio;
class HeadlessRuntime;
class HeadlessServices;
class WindowRuntime;
}  // namespace eng

namespace game {
class GameStartup;
}  // namespace game

namespace app {

class DesktopHostView;
class RecordingAudio;
class SessionRecorder;

struct SessionConfig {
    bool window = false;
    int width = static_cast<int>(game::kDesignSize.width);
    int height = static_cast<int>(game::kDesignSize.height);
    std::filesystem::path dataDir;  // empty: a fresh temporary folder, removed at the end
    std::filesystem::path assetsDir;
    std::uint32_t seed = 0;
    bool online = false;  // what the host answers at the start
    std::string feedUrl;  // the banner feed address for this run ("" keeps none)
    bool stats = false;
    bool echoLog = false;  // log lines also go to standard error
    bool record = true;    // keep the log and message-box record (scripts, dumps)
    // Window: the game's clock steps 1/60 s a frame and HTTP responses are handed over as
    // headless runs hand them over, so a recorded session replays frame for frame.
    bool fixedStep = false;
    AdMode ads = AdMode::Timed;  // window: what its host does with video ads
};

class GameSession final : public Session {
public:
    // Sets up the runtime and services; nullptr (with a message on `error`) when the window
    // cannot be had (no display), the asset folder lacks the game's images, or the data folder
    // cannot be used. The window takes a data folder it can only read, or not at all: it says
    // so once at the bottom of the window and plays on with the settings it could read.
    [[nodiscard]] static std::unique_ptr<GameSession> create(const SessionConfig& config,
                                                             std::string& error);
    ~GameSession() override;
    GameSession(const GameSession&) = delete;
    GameSession& operator=(const GameSession&) = delete;

    bool launch() override;
    [[nodiscard]] bool isLaunched() const override;
    void runFrames(std::int64_t n) override;
    void runSeconds(double seconds) override;
    [[nodiscard]] bool isClosed() const override;
    void setOnline(bool online) override;
    void reward() override;
    void enterBackground() override;
    void enterForeground() override;
    eng::KeyValueStore& store() override;
    [[nodiscard]] std::string writableDir() const override;
    [[nodiscard]] RunRecords records() const override;
    // Forgets the host's and the audio engine's records so far (not the music's state): a long
    // run that checks none of them keeps its memory flat.
    void forgetRecords();

    // Window, before launch: writes the keys and connectivity to `recorder`, then every input,
    // trip to the background, reward and connectivity switch as it happens. `recorder` must
    // outlive the session's play.
    void record(SessionRecorder& recorder);
    // Window: plays until the window closes or the game ends.
    void play();
    // The end of the run for the store: the settings written that could not be saved (after a
    // last try), with what to tell in `report`.
    [[nodiscard]] std::size_t finishSaving(std::string& report);
    // The frame-time summary (update, draw, total percentiles and peak memory).
    [[nodiscard]] std::string statsSummary() const;
    // Headless: the virtual seconds played, and the wall seconds since the session was made.
    [[nodiscard]] double gameSeconds() const;
    [[nodiscard]] double wallSeconds() const;
    [[nodiscard]] const std::filesystem::path& dataDir() const { return m_dataDir; }

private:
    explicit GameSession(SessionConfig config);
    [[nodiscard]] bool setUp(std::string& error);
    [[nodiscard]] bool openRuntime(std::string& error);
    [[nodiscard]] bool checkAssets(std::string& error) const;
    [[nodiscard]] bool makeDataFolder(std::string& error);
    // The game's start-up: a fresh process state and the run's services (the bundle).
    void start();
    [[nodiscard]] eng::HeadlessServices& bundle() const;
    // Why the data folder cannot be used as it should ("" when it can).
    [[nodiscard]] std::string dataFolderProblem() const;
    void wireWindow();
    void wireHeadless();
    void headlessFrame();
    [[nodiscard]] const eng::HeadlessAudio& audioRecord() const;

    SessionConfig m_config;
    std::filesystem::path m_dataDir;
    bool m_ownsDataDir = false;

    std::unique_ptr<eng::HeadlessRuntime> m_headless;
    std::unique_ptr<eng::WindowRuntime> m_window;
    std::unique_ptr<game::GameStartup> m_startup;
    std::unique_ptr<RecordingAudio> m_windowAudio;  // real sound with a record beside it
    std::unique_ptr<DesktopHostView> m_hostView;
    std::unique_ptr<eng::FrameStats> m_stats;
    std::chrono::steady_clock::time_point m_created = std::chrono::steady_clock::now();
    SessionRecorder* m_recorder = nullptr;
};

}  // namespace app
