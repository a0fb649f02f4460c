// One start of the game, written once for everything that starts it: the tests' harness, the
// benchmarks, the runner's sessions (headless and in the window) and the native library. A start
// is, in this order: the process as a new one has it (the process-wide variables at their first
// values, no screen, overlay or native callback left from an earlier run in this process, the
// compositor on its optimised path), the headless services of the run installed into the stage,
// HTTP kept on this machine where the run asks for it, then the native entry and the launch. The
// end goes the other way: the application, the scenes, then the services they might call, then
// the callbacks. The stage is reset for the run before a start (a runtime's constructor does it,
// and it forgets any services). Main thread only. Depends on the engine's headless services, the
// frame table's configuration (engine/host/HostFrame.h) and the game's entry point.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "engine/host/HostFrame.h"
#include "engine/runtime/HeadlessServices.hpp"

namespace game {

struct StartupConfig {
    eng::HeadlessServicesConfig services;
    // Desktop and test runs: HTTP reaches this machine only (another host is refused before any
    // connection, with a log line, and any connection off it when it is made), and the
    // built-in banner feed address leads to `feedUrl` ("" keeps the built-in one). Off on a
    // phone, which talks to the real feed.
    bool thisMachineOnly = true;
    std::string feedUrl;
    // The compositor of a headless run: whether a frame whose draw list did not change is left
    // as it is (only where nothing but the stage writes into its frame), and the threads a frame
    // is split over (0: the default count, which splits only a tablet's frame). A window's
    // runtime sets its own: nullopt leaves them.
    struct Compositor {
        bool skipUnchanged = false;
        int threads = 0;
    };
    std::optional<Compositor> compositor = Compositor{};
};

class GameStartup {
public:
    // Puts the process state back as a new process has it and installs the run's services.
    explicit GameStartup(const StartupConfig& config);
    // stop(), then the services go, then the native callbacks.
    ~GameStartup();
    GameStartup(const GameStartup&) = delete;
    GameStartup& operator=(const GameStartup&) = delete;

    // The native entry and the application's launch; false when the game made no application
    // or it did not finish launching. Once only.
    [[nodiscard]] bool launch();
    [[nodiscard]] bool isLaunched() const { return m_launched; }
    // Ends the application and lets the stage's scenes go, while the services they might call
    // are still there. Nothing happens the second time.
    void stop();

    [[nodiscard]] eng::HeadlessServices& services() const { return *m_services; }

private:
    std::unique_ptr<eng::HeadlessServices> m_services;
    bool m_launched = false;
    bool m_stopped = false;
};

// A host's start through the frame table (the phone's library, the browser's page). Why its
// configuration cannot start the game, or "": what the call got wrong (no configuration, no
// folder, a frame size of no screen), and what its folders lack (the game's images, a data
// folder that can be made; the data folder is made here).
[[nodiscard]] std::string hostArgumentProblem(const MakeoverGameConfig* config);
[[nodiscard]] std::string hostFolderProblem(const MakeoverGameConfig& config);
// The start-up the configuration asks for: its folders, its seed (the clock's for 0), the log
// echoed, HTTP kept on this machine as `loopbackOnly` says.
[[nodiscard]] StartupConfig hostStartupConfig(const MakeoverGameConfig& config);
// A host's run, once started: no record of its log, network responses taken as they come (no
// frame waits for them), and the host's own thread reaching the game's callbacks through the
// main-thread queue.
void runForHost(GameStartup& startup);

}  // namespace game
