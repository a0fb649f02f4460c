// Every screen's frame at a few moments, at the design size and at a tablet's 1536 × 2048:
// the game's draw (clear, visit and compose, Stage::drawNow) with the plain compositor (no
// optimisation, one thread), with the optimised one on one thread and on four band workers,
// against the floor: the same frame's draw commands composed by a bare pixman loop on one
// thread (one composite per quad or particle through an opacity mask, clipped to its box: a
// blit for a whole-pixel move, else transformed and bilinear; solids as solid fills; a
// std::fill clear). Each frame is timed on its
// own, so p50 and p99 are counters of the run (milliseconds); the floor is measured in the
// same process.
//
// The moments are reached by playing the game headless from its launch (taps by node name,
// virtual seconds), as the scenario scripts do; they are the drawing-less test's too
// (tests/support/ScreenMoments.hpp), where a moment is added when a screen lands.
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
#include "engine/render/RenderContext.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/SqliteStore.hpp"
#include "game/app/GameStartup.hpp"
#include "tests/support/ScreenMoments.hpp"

namespace {

std::string assetsDir() {
    if (const char* env = std::getenv("MAKEOVER_ASSETS")) return env;
    return MAKEOVER_BENCH_ASSETS;
}

using test::ScreenMoment;

// The game launched on a headless stage of the given size, played to a moment.
struct World {
    std::string dataDir;
    std::unique_ptr<app::DemoFeed> feed;  // outlives the HTTP client that talks to it
    std::unique_ptr<eng::HeadlessRuntime> rt;
    std::unique_ptr<game::GameStartup> startup;

    // `unlocked`: stored keys set true before the launch (a video-locked category).
    World(int width, int height, const ScreenMoment& moment,
          const std::vector<const char*>& unlocked = {}) {
        char pattern[] = "/tmp/makeover-bench-XXXXXX";
        dataDir = mkdtemp(pattern) ? pattern : "/tmp";
        rt = std::make_unique<eng::HeadlessRuntime>(
            eng::HeadlessConfig{{static_cast<float>(width), static_cast<float>(height)}});
        game::StartupConfig config;
        config.services.dataDir = dataDir;
        config.services.assetPaths = {assetsDir()};
        config.services.online = moment.feed;
        // Nothing leaves this machine: the game's feed address becomes the demo feed, and every
        // other address off it is refused.
        if (moment.feed) {
            feed = app::DemoFeed::start(std::filesystem::path(assetsDir()) / "demo-feed");
            if (!feed) {
                problem = "the demo feed cannot be served";
                return;
            }
            config.feedUrl = feed->feedUrl();
        }
        startup = std::make_unique<game::GameStartup>(config);
        for (const char* key : unlocked) startup->services().store().setBool(key, true);
        if (!startup->launch()) {
            problem = "the game did not launch";
            return;
        }
        problem = test::playTo(*rt, moment);
    }
    ~World() {
        startup.reset();
        rt.reset();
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
void screenFloor(benchmark::State& state, const ScreenMoment& moment) {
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
        bench_floor::composeFloor(list, frame, dst);
        benchmark::DoNotOptimize(frame.pixels());
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    bench_floor::releaseComposites(list);
    pixman_image_unref(dst);
    report(state, seconds);
    state.counters["composites"] = static_cast<double>(list.size());
    state.SetLabel(std::string(moment.name) + ", bare pixman floor, one thread");
}

// Arguments: width, height, mode (0 plain, 1 one thread, 4 four workers).
void screenDraw(benchmark::State& state, const ScreenMoment& moment) {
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

// A tool rubbed over the face, one move event a frame, as the player does it: the soap in the
// spa, a blusher colour in makeup. Each frame is the game's draw (Stage::drawNow, optimised)
// timed against the floor of the same frame's commands, measured on it in turn, so that
// of_floor (p50 over p50) compares the same frames.
struct Rubbing {
    const char* name;
    const char* moment;
    std::vector<const char*> taps;  // before the tool is picked up, each with half a second
    const char* tool;
    std::vector<const char*> unlocked;  // stored keys the taps need set
};

const Rubbing kRubbings[] = {
    {"soap", "spa", {}, "soapApplier", {}},
    {"colour",
     "makeup",
     {"categoryButtons3", "blusherItems2"},
     "blusherBrush",
     {"V4VC_PlayVideo1"}},
};

// Arguments: width, height, threads.
void screenRub(benchmark::State& state, const Rubbing& rubbing) {
    const int width = static_cast<int>(state.range(0)), height = static_cast<int>(state.range(1));
    const ScreenMoment* moment = nullptr;
    for (const ScreenMoment& m : test::screenMoments()) {
        if (std::string(m.name) == rubbing.moment) moment = &m;
    }
    World world(width, height, *moment, rubbing.unlocked);
    if (!world.problem.empty()) {
        state.SkipWithError(world.problem.c_str());
        return;
    }
    eng::Stage& stage = eng::Stage::instance();
    eng::HeadlessRuntime& rt = *world.rt;
    const auto centreOf = [&](const char* name, eng::Vec2& at) {
        const eng::Node* node = eng::findNode(stage.currentScene(), name);
        if (!node) return false;
        const eng::Rect box = node->worldBoundingBox();
        at = {box.midX(), box.midY()};
        return true;
    };
    eng::Vec2 tool, face;
    for (const char* tap : rubbing.taps) {
        if (!centreOf(tap, tool)) {
            state.SkipWithError((std::string("no node ") + tap).c_str());
            return;
        }
        rt.tap(rt.viewPoint(tool));
        rt.runSeconds(0.5);
    }
    // A tool armed by a tap hops into place for half a second, touches locked meanwhile.
    rt.runSeconds(0.5);
    if (!centreOf(rubbing.tool, tool) || !centreOf("model", face)) {
        state.SkipWithError("no tool or face");
        return;
    }
    // Carried onto the face and held there (a drag would lift the finger and drop the tool).
    rt.touchDown(rt.viewPoint(tool));
    rt.runFrames(1);
    for (int step = 1; step <= 10; ++step) {
        rt.touchMove(rt.viewPoint(tool + (face - tool) * (static_cast<float>(step) / 10.f)));
        rt.runFrames(1);
    }
    stage.renderer().setThreads(static_cast<int>(state.range(2)));
    // Composed as the window composes: only what changed since the previous frame.
    stage.renderer().setSkipUnchanged(true);
    stage.drawNow();
    stage.drawNow();
    eng::Image frame(width, height);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, frame.pixels(), width * 4);
    std::vector<double> seconds, floor;
    int i = 0, changedFrames = 0;
    const float reach = static_cast<float>(width) / 8;
    for (auto _ : state) {
        // Around the face's middle, a small circle a second.
        const double t = 0.1 * i++;
        rt.touchMove(rt.viewPoint({face.x + reach * static_cast<float>(std::sin(t)),
                                   face.y + reach * static_cast<float>(std::cos(t * 0.7))}));
        rt.runFrames(1);
        auto start = std::chrono::steady_clock::now();
        stage.drawNow();
        benchmark::DoNotOptimize(stage.frameImage().pixels());
        seconds.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        state.PauseTiming();
        if (!stage.renderer().lastFrameUnchanged()) ++changedFrames;
        const std::vector<Composite> list = floorComposites(width, height);
        start = std::chrono::steady_clock::now();
        bench_floor::composeFloor(list, frame, dst);
        benchmark::DoNotOptimize(frame.pixels());
        floor.push_back(
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
        bench_floor::releaseComposites(list);
        state.ResumeTiming();
    }
    pixman_image_unref(dst);
    rt.touchUp(rt.viewPoint(face));
    stage.renderer().setThreads(0);
    stage.renderer().setSkipUnchanged(false);
    // Frames that change nothing would time a still screen, not the rubbing.
    if (changedFrames < i / 2) {
        state.SkipWithError("the tool was not held: most frames changed nothing");
        return;
    }
    report(state, seconds);
    state.counters["floor_p50_ms"] = percentileOf(floor, 50) * 1e3;
    state.counters["of_floor"] = percentileOf(seconds, 50) / percentileOf(floor, 50);
    state.SetLabel(std::string("rubbing the ") + rubbing.name + ", game draw against its floor");
}

// Named by moment (BM_ScreenDraw/poster/1536/2048/4), so that a filter can pick one out; the
// floors first, as the run reads best.
const bool kRegistered = [] {
    const auto sizes = {std::pair{768, 1024}, std::pair{1536, 2048}};
    for (const bool draw : {false, true}) {
        for (const ScreenMoment& moment : test::screenMoments()) {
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
    for (const Rubbing& rubbing : kRubbings) {
        const std::string name = std::string("BM_ScreenRub/") + rubbing.name;
        benchmark::internal::Benchmark* b =
            benchmark::RegisterBenchmark(name.c_str(), screenRub, rubbing);
        for (const auto& [w, h] : sizes) {
            for (int threads : {1, 4}) b->Args({w, h, threads});
        }
        b->Iterations(kFrames)->UseRealTime()->Unit(benchmark::kMillisecond);
    }
    return true;
}();

}  // namespace
