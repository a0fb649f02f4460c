// The makeover executable: the game in an SDL2 window for people, or a scenario script run
// headless for testers and CI (see docs/running.md). Exit statuses: apps/ExitStatus.hpp.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <memory>
#include <random>
#include <vector>

#include "apps/DemoFeed.hpp"
#include "apps/ExitStatus.hpp"
#include "apps/GameSession.hpp"
#include "apps/Options.hpp"
#include "apps/RandomRuns.hpp"
#include "apps/ScenarioRunner.hpp"
#include "apps/ScenarioScript.hpp"
#include "apps/SessionRecorder.hpp"
#include "apps/SignalCleanup.hpp"
#include "apps/StateDump.hpp"
#include "apps/UserFolders.hpp"
#include "engine/base/Log.hpp"
#include "engine/base/WorkerPool.hpp"
#include "engine/render/DecodeQueue.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/CurlLibrary.hpp"
#include "engine/services/HttpClient.hpp"

namespace {
namespace fs = std::filesystem;

// The process's parallel work on `threads` threads, the calling one included: decoding and
// encoding art (the worker pool's default) and composing frames (the stage's renderers').
void useThreads(int threads) {
    eng::WorkerPool::setDefaultThreads(threads);
    eng::Stage::instance().renderContext().setDefaultThreads(threads);
}

bool displayAvailable() {
    const char* x = std::getenv("DISPLAY");
    const char* wayland = std::getenv("WAYLAND_DISPLAY");
    // A variable that is set but empty counts as no display.
    return (x && *x) || (wayland && *wayland);
}

// The asset folder: the one asked for, the source tree's, or the one installed beside us.
fs::path assetsFolder(const app::Options& o, const char* argv0) {
    if (!o.assetsDir.empty()) return o.assetsDir;
    std::error_code ec;
    // The source tree wins when it exists on this machine, so a build run from its checkout uses
    // the assets there even if a set is installed. The error_code keeps a failed look-up from
    // throwing.
    if (fs::is_directory(MAKEOVER_SOURCE_ASSETS, ec)) return MAKEOVER_SOURCE_ASSETS;
    const fs::path exe = fs::canonical("/proc/self/exe", ec);
    const fs::path installed =
        (ec ? fs::path(argv0) : exe).parent_path() / "../share/makeover/assets";
    // For /usr/bin/makeover the joined path /usr/bin/../share/makeover/assets becomes
    // /usr/share/makeover/assets. This last choice is returned without checking that it exists.
    return installed.lexically_normal();
}

// Returns the code it was given so that a caller can report and leave in one statement.
int fail(const std::string& message, int code) {
    std::cerr << "makeover: " << message << "\n";
    return code;
}

// The headless run's one line: what it played, how far and how long, where its grabs and dump
// went.
std::string runLine(const app::Options& o, const app::RunOutcome& outcome, int grabs,
                    double gameSeconds, double wallSeconds) {
    std::error_code ec;
    std::string line = "makeover: played " + o.script + " headless ";
    line += outcome.exitCode == app::kExitOk
                ? std::string("to its end")
                : "up to line " + std::to_string(outcome.line) + " (exit status " +
                      std::to_string(outcome.exitCode) + ")";
    line += eng::format(": %.1f s of game time in %.2f s; ", gameSeconds, wallSeconds);
    const fs::path shots = fs::absolute(o.shotsDir.empty() ? "." : o.shotsDir, ec);
    if (grabs == 0) {
        line += "no frame grabs";
    } else {
        line += std::to_string(grabs) + (grabs == 1 ? " frame grab in " : " frame grabs in ") +
                (shots.lexically_normal() / "").string();
    }
    line += o.dumpFile.empty()
                ? std::string(", no state dump")
                : ", state dump in " + fs::absolute(o.dumpFile, ec).lexically_normal().string();
    return line;
}

// The window's data folder, said once at the start.
std::string dataFolderLine(const app::Options& o, const fs::path& folder) {
    return "makeover: data folder " + folder.string() +
           (o.dataDir.empty() ? " (settings, photos and the poster cache; --data DIR uses another)"
                              : " (from --data)");
}

// The `#!` line of a recording: what its replay needs from the command line.
std::string recordedFlags(const app::Options& o, std::uint32_t seed) {
    // The seed is a parameter because the options may hold none: the one drawn at start-up has to
    // be written. A typical result is "--seed 7 --size 640x960".
    std::string flags = "--seed " + std::to_string(seed) + " --size " + std::to_string(o.width) +
                        "x" + std::to_string(o.height);
    if (o.demoFeed) flags += " --demo-feed";
    if (!o.feedUrl.empty()) flags += " --feed-url " + o.feedUrl;
    return flags;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<std::string_view> args(argv + 1, argv + argc);
    const app::OptionsResult parsed = app::parseOptions(args);
    if (!parsed.options) return fail(parsed.error + " (see --help)", app::kExitUsage);
    app::Options o = *parsed.options;
    if (o.help) {
        std::cout << app::usageText();
        return app::kExitOk;
    }

    if (!o.randomPlay.empty()) {
        const auto seeds = app::parseSeedRange(o.randomPlay);
        app::RandomRunsConfig rc;
        rc.first = seeds->first;
        rc.last = seeds->second;
        rc.frames = o.frames;
        rc.jobs = o.jobs;
        rc.failuresDir = o.failuresDir;
        rc.assetsDir = assetsFolder(o, argv[0]).string();
        std::error_code ec;
        const fs::path exe = fs::canonical("/proc/self/exe", ec);
        rc.executable = ec ? std::string(argv[0]) : exe.string();
        rc.threads = o.threads > 0 ? o.threads : 1;
        rc.stats = o.stats;
        rc.warmUp = o.warmUp;
        // Set before any run is forked: each starts with them. A random run draws nothing but
        // its snapshots and canvases, so art is decoded only where they need it, unless asked.
        useThreads(rc.threads);
        eng::DecodeQueue::setDecodeOnDemand(!o.decodeAll);
        return app::runRandomPlay(rc, std::cout);
    }

    bool window = o.mode == app::Options::Mode::Window;
    if (o.mode == app::Options::Mode::Auto) {
        window = displayAvailable();
        if (!window && o.script.empty()) {
            return fail(
                "no display to open a window on; run a script with --headless --script FILE",
                app::kExitCannotStart);
        }
    }

    if (!window && o.ads != app::Options::Ads::Timed) {
        return fail("--ads is for the window (headless runs only record the host's calls)",
                    app::kExitUsage);
    }

    // Before any thread starts: a headless run stopped by a signal removes its temporary
    // data folder.
    if (!window) app::removeFolderOnTermination();

    std::optional<app::Script> script;
    if (!o.script.empty()) {
        app::ScriptResult loaded = app::loadScript(o.script);
        if (!loaded.script) {
            std::cerr << o.script << ":" << loaded.errorLine << ": " << loaded.error << "\n";
            return app::kExitUsage;
        }
        script = std::move(loaded.script);
        // The script's own flags (a recording's seed and size) come first, so that the
        // command line overrides them.
        if (!script->flags.empty()) {
            std::vector<std::string_view> words(script->flags.begin(), script->flags.end());
            if (const std::string error = app::checkScriptFlags(words); !error.empty()) {
                std::cerr << o.script << ":1: " << error << "\n";
                return app::kExitUsage;
            }
            words.insert(words.end(), args.begin(), args.end());
            const app::OptionsResult merged = app::parseOptions(words);
            if (!merged.options) {
                std::cerr << o.script << ":1: " << merged.error << "\n";
                return app::kExitUsage;
            }
            o = *merged.options;
        }
    }
    // A feed is fetched with libcurl; without it (its loading has said why) the run cannot use
    // one.
    if (!o.feedUrl.empty() && !eng::CurlLibrary::get())
        return fail("--feed-url needs libcurl, which cannot be loaded", app::kExitCannotStart);
    if (!o.feedUrl.empty() && !eng::HttpClient::isLoopbackAddress(o.feedUrl)) {
        return fail(
            "--feed-url must be an http address on this machine (127.0.0.1, localhost "
            "or [::1], with an optional port)",
            app::kExitUsage);
    }

    const fs::path assets = assetsFolder(o, argv[0]);
    std::unique_ptr<app::DemoFeed> demoFeed;
    std::string feedUrl = o.feedUrl;
    if (o.demoFeed) {
        demoFeed = app::DemoFeed::start(assets / "demo-feed");
        if (demoFeed && feedUrl.empty()) feedUrl = demoFeed->feedUrl();
    }

    if (o.threads > 0) useThreads(o.threads);

    app::SessionConfig config;
    config.window = window;
    config.width = o.width;
    config.height = o.height;
    config.assetsDir = assets;
    config.feedUrl = feedUrl;
    config.stats = o.stats;
    config.echoLog = window || o.verbose;
    config.record = !window || script.has_value() || !o.recordFile.empty() || !o.dumpFile.empty();
    config.fixedStep = !o.recordFile.empty();
    config.ads = o.ads == app::Options::Ads::Instant ? app::AdMode::Instant
                 : o.ads == app::Options::Ads::Off   ? app::AdMode::Off
                                                     : app::AdMode::Timed;
    if (!o.dataDir.empty()) {
        config.dataDir = o.dataDir;
    } else if (window) {
        config.dataDir = app::dataFolder(app::processEnvironment());
        if (config.dataDir.empty())
            return fail("no HOME for the data folder; use --data DIR", app::kExitCannotStart);
    }
    config.seed = o.seed ? *o.seed : (window ? std::random_device{}() : 0u);
    // Headless runs are online only when they have a feed to talk to; the window is online
    // (every address but this machine's is refused anyway).
    config.online = !o.offline && (window || !feedUrl.empty());

    std::string error;
    // Declared first, so that it outlives the session that writes to it.
    std::unique_ptr<app::SessionRecorder> recorder;
    std::unique_ptr<app::GameSession> session = app::GameSession::create(config, error);
    if (!session) return fail(error, app::kExitCannotStart);
    if (window && !o.quiet) std::cerr << dataFolderLine(o, session->dataDir()) << "\n";
    if (!o.recordFile.empty()) {
        recorder = app::SessionRecorder::create(o.recordFile, recordedFlags(o, config.seed), error);
        if (!recorder) return fail("cannot record the session: " + error, app::kExitUsage);
        recorder->handleSignals();
        session->record(*recorder);
    }

    int status = app::kExitOk;
    std::string runSummary;
    if (script) {
        app::RunnerConfig rc{fs::path(o.script).filename().string(), o.shotsDir, o.dumpFile,
                             fs::path(o.script).parent_path().string()};
        app::ScenarioRunner runner(*session, rc, std::cerr);
        const app::RunOutcome outcome = runner.run(*script);
        status = outcome.exitCode;
        // Headless, settings that never reached the store are a result the run did not give.
        std::string lost;
        if (!window && session->finishSaving(lost) > 0) {
            std::cerr << "makeover: " << lost << "\n";
            if (status == app::kExitOk) status = app::kExitUsage;
        }
        if (!window && !o.quiet) {
            runSummary = runLine(o, outcome, runner.grabCount(), session->gameSeconds(),
                                 session->wallSeconds());
        }
        if (window && !o.exitWhenDone && !session->isClosed()) session->play();
    } else {
        if (!session->launch())
            return fail("the application did not launch", app::kExitCannotStart);
        session->play();
        if (recorder) {
            recorder->finish(eng::Stage::instance().frameCount(),
                             session->isClosed() ? "the window was closed" : "the game ended");
        }
        if (!o.dumpFile.empty() && !app::writeStateDump(*session, o.dumpFile, &error)) {
            std::cerr << "cannot write the state dump " << o.dumpFile << ": " << error << "\n";
            status = app::kExitUsage;
        }
    }
    if (o.stats) std::cout << session->statsSummary();
    if (!runSummary.empty()) std::cout << runSummary << "\n";
    return status;
}
