// The spa at 768 × 1024, built from the game's own assets:
// - one reveal stamp with its flush, through Spa::drawTextureRendering, with the soap brush
//   (0.9, turned 20°) and the mask brush, moving over the face as a drag does; and a drag of
//   125 stamps, the most one drag event burst gives a frame;
// - a spa frame with the canvas shown over the face and a sparkle running, drawn by the game
//   (visit and compose, one thread and in parallel bands), against the floor: the very draw
//   commands of that frame composed by a bare pixman loop (per quad or particle one composite
//   through an opacity mask, clipped to its box: a blit when it moves by whole pixels alone,
//   else transformed and filtered; OVER, or ADD for additive particles; no scene graph, no
//   antialiased edges, no blend rules beyond those).
// Run the release build: build/release/bench/bench_spa.
#include <benchmark/benchmark.h>
#include <pixman.h>
#include <stdlib.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench/BareFloor.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/app/GameStartup.hpp"

namespace {

constexpr int kWidth = 768, kHeight = 1024;

// The spa on a headless stage of its own, past its opening.
struct SpaBench {
    std::string dataDir;
    std::unique_ptr<eng::HeadlessRuntime> rt;
    std::unique_ptr<game::GameStartup> startup;
    game::Spa* spa = nullptr;

    SpaBench() {
        char dir[] = "/tmp/bench-spa-XXXXXX";
        dataDir = mkdtemp(dir) ? dir : "/tmp";
        rt = std::make_unique<eng::HeadlessRuntime>(
            eng::HeadlessConfig{{static_cast<float>(kWidth), static_cast<float>(kHeight)}});
        game::StartupConfig config;
        config.services.dataDir = dataDir;
        config.services.assetPaths = {MAKEOVER_BENCH_ASSETS};
        startup = std::make_unique<game::GameStartup>(config);
        eng::Scene* scene = game::Spa::createScene();
        rt->stage().runWithScene(scene);
        rt->runSeconds(1.5);
        spa = dynamic_cast<game::Spa*>(scene->children().front().get());
    }
    ~SpaBench() {
        startup.reset();  // the scene goes before the services it might call
        rt.reset();
        std::error_code ec;
        if (dataDir != "/tmp") std::filesystem::remove_all(dataDir, ec);
    }
    SpaBench(const SpaBench&) = delete;
    SpaBench& operator=(const SpaBench&) = delete;
};

// A point of a drag across the face, as drag events arrive.
eng::Vec2 dragPoint(int i) {
    const double t = i * 0.05;
    return {static_cast<float>(384 + 150 * std::sin(t)),
            static_cast<float>(520 + 180 * std::sin(t * 0.7 + 1))};
}

void BM_SpaRevealStamp(benchmark::State& state) {
    SpaBench bench;
    game::Spa* spa = bench.spa;
    if (!spa) {
        state.SkipWithError("no spa");
        return;
    }
    const bool soap = state.range(0) == 1;
    spa->prepareCanvas(soap ? 1 : 2, soap ? spa->soapLayer : spa->faceMaskLayer);
    eng::Sprite* brush = soap ? spa->soapBrush : spa->maskBrush;
    brush->setRotation(20);  // as the appliers hold them
    int i = 0;
    for (auto _ : state) {
        brush->setPosition(dragPoint(i++));
        spa->drawTextureRendering();
        benchmark::DoNotOptimize(spa->canvas->image().pixels());
    }
    state.SetLabel(soap ? "soap brush 120 px at 0.9, 20 deg" : "mask brush 90x130 at 1, 20 deg");
}
BENCHMARK(BM_SpaRevealStamp)->Arg(1)->Arg(2)->Unit(benchmark::kMicrosecond);

void BM_SpaDragOf125Stamps(benchmark::State& state) {
    SpaBench bench;
    game::Spa* spa = bench.spa;
    if (!spa) {
        state.SkipWithError("no spa");
        return;
    }
    spa->prepareCanvas(1, spa->soapLayer);
    spa->soapBrush->setRotation(20);
    int i = 0;
    for (auto _ : state) {
        for (int k = 0; k < 125; ++k) {
            spa->soapBrush->setPosition(dragPoint(i++));
            spa->drawTextureRendering();
        }
        benchmark::DoNotOptimize(spa->canvas->image().pixels());
    }
}
BENCHMARK(BM_SpaDragOf125Stamps)->Unit(benchmark::kMillisecond);

// The frame the spa shows while the soap is rubbed on: canvas up with a few stamps in it, the
// foam beneath, a sparkle half a second into its life.
void prepareFrame(SpaBench& bench) {
    game::Spa* spa = bench.spa;
    spa->prepareCanvas(1, spa->soapLayer);
    spa->soapBrush->setRotation(20);
    for (int i = 0; i < 40; ++i) {
        spa->soapBrush->setPosition(dragPoint(i * 3));
        spa->drawTextureRendering();
    }
    spa->scheduleParticalEffect("flowershine3.plist", spa->model->position());
    bench.rt->runSeconds(0.5);
}

void BM_SpaFrame(benchmark::State& state) {
    SpaBench bench;
    if (!bench.spa) {
        state.SkipWithError("no spa");
        return;
    }
    prepareFrame(bench);
    eng::Node* root = &*bench.rt->stage().runningScene();
    eng::Renderer renderer;
    const bool parallel = state.range(0) == 1;
    renderer.setParallel(parallel);
    eng::Image frame(kWidth, kHeight);
    eng::RenderQueue queue;
    std::size_t commands = 0;
    for (auto _ : state) {
        frame.fill(0xff000000u);
        queue.clear();
        root->visit(queue, eng::Affine::identity(), 255);
        renderer.execute(queue, frame);
        commands = queue.entries().size();
        benchmark::DoNotOptimize(frame.pixels());
    }
    state.counters["commands"] = static_cast<double>(commands);
    state.SetLabel(parallel ? "visit + compose, 4 bands" : "visit + compose, one thread");
}
BENCHMARK(BM_SpaFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);

// One composite of the floor: a source through an opacity mask onto the frame.
using bench_floor::Composite;

void BM_SpaFrameBarePixman(benchmark::State& state) {
    SpaBench bench;
    if (!bench.spa) {
        state.SkipWithError("no spa");
        return;
    }
    prepareFrame(bench);
    // The frame's drawing commands, recorded once; only their composition is timed.
    const std::vector<Composite> list = bench_floor::floorComposites(kWidth, kHeight);
    eng::Image frame(kWidth, kHeight);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_a8r8g8b8, kWidth, kHeight, frame.pixels(), kWidth * 4);
    for (auto _ : state) {
        bench_floor::composeFloor(list, frame, dst);
        benchmark::DoNotOptimize(frame.pixels());
    }
    bench_floor::releaseComposites(list);
    pixman_image_unref(dst);
    state.counters["composites"] = static_cast<double>(list.size());
    state.SetLabel("the same commands, bare pixman, one thread");
}
BENCHMARK(BM_SpaFrameBarePixman)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
