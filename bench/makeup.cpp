// The makeup screen's first use of a category: the tap on a category button builds its seven
// or eight thumbnails (image decoding included, from a texture cache purged beforehand), hides
// the others and lays the new ones out. It runs inside one frame's update, so its p99 must stay
// under a frame (16.7 ms at 60 Hz). Each repetition is one first use on a fresh screen; the
// p99 statistic is taken over the repetitions.
// Run the release build: build/release/bench/bench_makeup.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/runtime/HeadlessServices.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/SqliteStore.hpp"
#include "engine/ui/WidgetButton.hpp"
#include "game/activities/makeup/Makeup.hpp"
#include "game/app/GameStartup.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"

namespace {

std::string assetsDir() {
    if (const char* env = std::getenv("MAKEOVER_ASSETS")) return env;
    return MAKEOVER_BENCH_ASSETS;
}

struct World {
    std::string dataDir;
    std::unique_ptr<eng::HeadlessRuntime> rt;
    std::unique_ptr<game::GameStartup> startup;

    World() {
        char pattern[] = "/tmp/makeover-bench-XXXXXX";
        dataDir = mkdtemp(pattern);
        rt = std::make_unique<eng::HeadlessRuntime>(eng::HeadlessConfig{game::kDesignSize});
        game::StartupConfig config;
        config.services.dataDir = dataDir;
        config.services.assetPaths = {assetsDir()};
        startup = std::make_unique<game::GameStartup>(config);
        // Unlocked, so that the tap also lays the rows out.
        for (int lock = 1; lock <= 4; ++lock) {
            startup->services().store().setBool(game::keys::playVideo(lock), true);
        }
    }
    ~World() {
        startup.reset();
        rt.reset();
        std::error_code ec;
        std::filesystem::remove_all(dataDir, ec);
    }

    // A fresh makeup screen with no thumbnail image left in the texture cache.
    game::Makeup* freshMakeup() {
        game::ScreenManager::goToScene(eng::Scene::create());
        rt->runFrames(1);
        eng::Stage::instance().textureCache().purgeUnused();
        game::ScreenManager::goToScene(game::Makeup::createScene());
        rt->runFrames(1);
        auto* scene = eng::Stage::instance().currentScene();
        return scene && !scene->children().empty()
                   ? dynamic_cast<game::Makeup*>(scene->children().front().get())
                   : nullptr;
    }
};

double percentile(const std::vector<double>& v, double p) {
    std::vector<double> s = v;
    std::sort(s.begin(), s.end());
    const auto i = static_cast<std::size_t>(p * static_cast<double>(s.size() - 1) + 0.5);
    return s[std::min(i, s.size() - 1)];
}

// Argument: the category's tag (2..8; the hair's are built with the screen).
void BM_MakeupFirstUseOfACategory(benchmark::State& state) {
    World world;
    const auto tag = static_cast<std::size_t>(state.range(0));
    for (auto _ : state) {
        state.PauseTiming();
        game::Makeup* makeup = world.freshMakeup();
        if (!makeup) {
            state.SkipWithError("no makeup screen");
            break;
        }
        eng::WidgetButton* button = makeup->categoryButtons[tag - 1];
        state.ResumeTiming();
        const auto start = std::chrono::steady_clock::now();
        makeup->btnAction(button);
        const auto end = std::chrono::steady_clock::now();
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
        benchmark::DoNotOptimize(makeup->categoryBuilt);
    }
}
BENCHMARK(BM_MakeupFirstUseOfACategory)
    ->DenseRange(2, 8)
    ->UseManualTime()
    ->Iterations(1)
    ->Repetitions(60)
    ->ReportAggregatesOnly(true)
    ->ComputeStatistics("p99", [](const std::vector<double>& v) { return percentile(v, 0.99); })
    ->ComputeStatistics("max",
                        [](const std::vector<double>& v) {
                            return *std::max_element(v.begin(), v.end());
                        })
    ->Unit(benchmark::kMillisecond);

}  // namespace
