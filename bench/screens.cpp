// Every screen's frame at a few moments, at the design size and at a tablet's 1536 × 2048:
// the game's draw (clear, visit and compose, Stage::drawNow) with the plain compositor (no
// optimisation, one thread), with the optimised one on one thread and on four band workers,
// against the floor: the same frame's draw commands composed by a bare pixman loop on one
// thread (one transformed bilinear composite per quad or particle through an opacity mask,
// clipped to its box; solids as solid fills; a std::fill clear). Each frame is timed on its
// own, so p50 and p99 are counters of the run (milliseconds); the floor is measured in the
// same process.
//
// The moments are reached by playing the game headless from its launch (taps by node name,
// virtual seconds), as the scenario scripts do; add a moment to kMoments when a screen lands.
// The poster's moment is fed by the runner's demo feed (assets/demo-feed served on 127.0.0.1
// for the run; every other address is refused), its answers handed over on fixed frames as in
// any headless run.
// Run the release build: build/release/bench/bench_screens [--benchmark_filter=1536].
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stdlib.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "apps/DemoFeed.hpp"
#include "bench/BareFloor.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Application.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/HttpClient.hpp"
#include "game/Game.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"

namespace {

std::string assetsDir() {
    if (const char* env = std::getenv("MAKEOVER_ASSETS")) return env;
    return MAKEOVER_BENCH_ASSETS;
}

// One step towards a moment: tap the named node, then wait.
struct Step {
    const char* tap;  // nullptr: none; "back": the back key
    double wait;
};

struct Moment {
    const char* name;
    std::vector<Step> steps;
    bool feed = false;            // online, with the demo feed as the banner feed
    const char* shows = nullptr;  // a node that must be visible and at rest by then
};

const std::vector<Moment>& moments() {
    static const std::vector<Moment> list = {
        {"title-loading", {{nullptr, 2.0}}},
        {"title", {{nullptr, 8.5}}},
        // Over the title as in "title": the poster holds it (the loading bar full), its
        // entrance and the dimmer's fade long over.
        {"poster", {{nullptr, 8.5}}, true, "poster"},
        {"exit-alert", {{nullptr, 8.5}, {"back", 0.5}}},
        {"select", {{nullptr, 8.0}, {"playButton", 2.0}}},
        {"loading", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons1", 2.2}}},
        {"spa", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons1", 4.0}}},
        {"makeup", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons2", 4.5}}},
        {"dressup", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons3", 4.5}}},
        {"photo",
         {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons3", 4.5}, {"cameraButton", 1.3}}},
    };
    return list;
}

// The game launched on a headless stage of the given size, played to a moment.
struct World {
    std::string dataDir;
    std::unique_ptr<app::DemoFeed> feed;  // outlives the HTTP client that talks to it
    std::unique_ptr<eng::HeadlessRuntime> rt;
    std::unique_ptr<eng::HeadlessServices> services;

    World(int width, int height, const Moment& moment) {
        char pattern[] = "/tmp/makeover-bench-XXXXXX";
        dataDir = mkdtemp(pattern) ? pattern : "/tmp";
        game::resetProcessVariables();
        game::ScreenManager::clearScreens();
        eng::NativeCallbacks::clear();
        rt = std::make_unique<eng::HeadlessRuntime>(
            eng::HeadlessConfig{{static_cast<float>(width), static_cast<float>(height)}});
        eng::HeadlessServicesConfig config;
        config.dataDir = dataDir;
        config.assetPaths = {assetsDir()};
        config.online = moment.feed;
        services = std::make_unique<eng::HeadlessServices>(config);
        // Started with the services in place, so that its log line goes to the run's record.
        if (moment.feed) {
            feed = app::DemoFeed::start(std::filesystem::path(assetsDir()) / "demo-feed");
            if (!feed) {
                problem = "the demo feed cannot be served";
                return;
            }
        }
        // Nothing leaves this machine: the game's feed address becomes the demo feed (or is
        // refused), and every connection is checked again when it is made.
        services->http().setAddressFilter(
            [url = feed ? feed->feedUrl()
                        : std::string()](const std::string& address) -> std::optional<std::string> {
                if (address != game::bannerFeedUrl) return address;
                if (url.empty()) return std::nullopt;
                return url;
            });
        services->http().setLoopbackOnly(true);
        game::nativeEntry();
        eng::Application* app = eng::Application::instance();
        eng::Stage::instance().setApplication(app);
        (void)app->contextAttributes();
        (void)app->didFinishLaunching();
        for (const Step& step : moment.steps) {
            if (step.tap && std::string(step.tap) == "back") {
                rt->back();
            } else if (step.tap) {
                eng::Node* node = eng::findNode(eng::Stage::instance().currentScene(), step.tap);
                if (!node) {
                    problem = std::string("no node ") + step.tap + " to tap";
                    return;
                }
                const eng::Rect box = node->worldBoundingBox();
                rt->tap(rt->viewPoint({box.midX(), box.midY()}));
            }
            rt->runSeconds(step.wait);
        }
        if (moment.shows) {
            const eng::Node* node =
                eng::findNode(eng::Stage::instance().currentScene(), moment.shows);
            if (!node || !node->isVisible() || node->numberOfRunningActions() != 0) {
                problem = std::string("the ") + moment.shows + " is not shown at rest";
            }
        }
    }
    ~World() {
        game::shutdownApplication();
        game::ScreenManager::clearScreens();
        rt.reset();  // the scenes go before the services they might call
        services.reset();
        eng::NativeCallbacks::clear();
        std::error_code ec;
        if (dataDir != "/tmp") std::filesystem::remove_all(dataDir, ec);
    }
    World(const World&) = delete;
    World& operator=(const World&) = delete;

    std::string problem;  // empty: the moment was reached
};

double percentileOf(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    const auto rank =
        static_cast<std::size_t>(std::ceil(p / 100.0 * static_cast<double>(v.size())));
    return v[std::clamp<std::size_t>(rank, 1, v.size()) - 1];
}

void report(benchmark::State& state, const std::vector<double>& seconds) {
    if (seconds.empty()) return;
    state.counters["p50_ms"] = percentileOf(seconds, 50) * 1e3;
    state.counters["p99_ms"] = percentileOf(seconds, 99) * 1e3;
}

using bench_floor::Composite;
using bench_floor::floorComposites;

constexpr int kFrames = 200;

// Arguments: width, height.
void screenFloor(benchmark::State& state, const Moment& moment) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    World world(width, height, moment);
    if (!world.problem.empty()) {
        state.SkipWithError(world.problem.c_str());
        return;
    }
    const std::vector<Composite> list = floorComposites(width, height);
    eng::Image frame(width, height);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, frame.pixels(), width * 4);
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        std::fill(
            frame.pixels(),
            frame.pixels() + static_cast<std::size_t>(width) * static_cast<std::size_t>(height),
            0xff000000u);
        for (const Composite& c : list) {
            pixman_image_composite32(c.op, c.src, c.mask, dst, c.x0, c.y0, 0, 0, c.x0, c.y0,
                                     c.x1 - c.x0, c.y1 - c.y0);
        }
        benchmark::DoNotOptimize(frame.pixels());
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    for (const Composite& c : list) {
        pixman_image_unref(c.src);
        if (c.mask) pixman_image_unref(c.mask);
    }
    pixman_image_unref(dst);
    report(state, seconds);
    state.counters["composites"] = static_cast<double>(list.size());
    state.SetLabel(std::string(moment.name) + ", bare pixman floor, one thread");
}

// Arguments: width, height, mode (0 plain, 1 one thread, 4 four workers).
void screenDraw(benchmark::State& state, const Moment& moment) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const auto mode = state.range(2);
    World world(width, height, moment);
    if (!world.problem.empty()) {
        state.SkipWithError(world.problem.c_str());
        return;
    }
    eng::Stage& stage = eng::Stage::instance();
    stage.renderer().setThreads(mode == 4 ? 4 : 1);
    stage.renderContext().setOptimised(mode != 0);
    // First use: decoded, cached and (drawn in three frames) resampled before the timing.
    stage.drawNow();
    stage.drawNow();
    stage.drawNow();
    std::vector<double> seconds;
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        stage.drawNow();
        benchmark::DoNotOptimize(stage.frameImage().pixels());
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    stage.renderer().setThreads(0);
    stage.renderContext().setOptimised(true);
    report(state, seconds);
    const char* how = mode == 0 ? "plain, one thread" : mode == 1 ? "one thread" : "four workers";
    state.SetLabel(std::string(moment.name) + ", game draw, " + how);
}

// Named by moment (BM_ScreenDraw/poster/1536/2048/4), so that a filter can pick one out; the
// floors first, as the run reads best.
const bool kRegistered = [] {
    const auto sizes = {std::pair{768, 1024}, std::pair{1536, 2048}};
    for (const bool draw : {false, true}) {
        for (const Moment& moment : moments()) {
            const std::string name =
                std::string(draw ? "BM_ScreenDraw/" : "BM_ScreenFloor/") + moment.name;
            benchmark::internal::Benchmark* b =
                benchmark::RegisterBenchmark(name.c_str(), draw ? screenDraw : screenFloor, moment);
            for (const auto& [w, h] : sizes) {
                if (draw) {
                    for (int mode : {0, 1, 4}) b->Args({w, h, mode});
                } else {
                    b->Args({w, h});
                }
            }
            b->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
        }
    }
    return true;
}();

}  // namespace
