// Per-frame cost of particle effects: 10 systems of 200 particles each (the most a screen
// shows at once is a few sparkles) on a 768 × 1024 surface. Four figures: the simulation
// alone (update), recording the draw commands (visit), the compositing of the recorded
// batches alone, and a whole frame composed by the renderer (update, visit and compositing of
// 2,000 additive soft-dot quads). Compositing and frame run on one thread and in parallel bands.
// A fifth: the most one description can cost once the loader has bounded it: the most
// particles, and the most area they may cover (as many small ones or a few large ones).
#include <benchmark/benchmark.h>

#include "engine/base/Log.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"

namespace {

constexpr int kSystems = 10;
constexpr int kParticles = 200;

// A sparkle burst: 200 live particles at any time, spread, shrinking and fading.
eng::ParticleDescription sparkle() {
    eng::ParticleDescription d;
    d.maxParticles = kParticles;
    d.lifespan = 1.0f;
    d.lifespanVariance = 0.2f;
    d.angle = 90;
    d.angleVariance = 180;
    d.speed = 120;
    d.speedVariance = 40;
    d.gravity = {0, -60};
    d.radialAccel = 20;
    d.tangentialAccel = 30;
    d.startSize = 24;
    d.startSizeVariance = 8;
    d.finishSize = 4;
    d.rotationEnd = 180;
    d.rotationEndVariance = 90;
    d.startColor = {1, 0.8f, 0.9f, 1};
    d.startColorVariance = {0, 0.2f, 0.1f, 0};
    d.finishColor = {1, 1, 1, 0};
    d.sourcePositionVariance = {20, 20};
    d.blend = eng::kBlendAdditive;
    return d;
}

// A scene of the given size with kSystems full systems spread over it.
struct Bench {
    explicit Bench(bool drawFrames)
        : rt([&] {
              eng::HeadlessConfig c;
              c.visibleSize = {768, 1024};
              c.drawFrames = drawFrames;
              return c;
          }()) {
        eng::setParticleSeed(7);
        scene = eng::Scene::create();
        rt.stage().runWithScene(scene);
        rt.runFrames(1);
        for (int i = 0; i < kSystems; ++i) {
            eng::ParticleSystem* ps = eng::ParticleSystem::createWithDescription(sparkle());
            ps->setPosition(static_cast<float>(100 + (i % 5) * 140),
                            static_cast<float>(250 + (i / 5) * 500));
            scene->addChild(ps);
            systems.push_back(ps);
        }
        rt.runSeconds(2.0);  // every system is full by now
    }
    [[nodiscard]] std::size_t live() const {
        std::size_t n = 0;
        for (const auto* ps : systems) n += ps->particleCount();
        return n;
    }
    eng::HeadlessRuntime rt;
    eng::Scene* scene = nullptr;
    std::vector<eng::ParticleSystem*> systems;
};

void report(benchmark::State& state, const Bench& b) {
    state.counters["particles"] = static_cast<double>(b.live());
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(b.live()));
}

void BM_ParticlesUpdate(benchmark::State& state) {
    Bench b(false);
    for (auto _ : state) {
        for (eng::ParticleSystem* ps : b.systems) ps->update(1.0f / 60.0f);
    }
    report(state, b);
}

void BM_ParticlesVisit(benchmark::State& state) {
    Bench b(false);
    eng::RenderQueue queue;
    for (auto _ : state) {
        queue.clear();
        b.scene->visit(queue, eng::Affine::identity(), 255);
        benchmark::DoNotOptimize(queue.entries().data());
    }
    report(state, b);
}

// The compositing alone: the recorded batches drawn onto a cleared 768 × 1024 frame.
void BM_ParticlesCompose(benchmark::State& state) {
    Bench b(false);
    eng::RenderQueue queue;
    b.scene->visit(queue, eng::Affine::identity(), 255);
    eng::Renderer renderer;
    const bool parallel = state.range(0) == 1;
    renderer.setParallel(parallel);
    eng::Image frame(768, 1024);
    for (auto _ : state) {
        frame.fill(0xff000000u);
        renderer.execute(queue, frame);
        benchmark::DoNotOptimize(frame.pixels());
    }
    report(state, b);
    state.SetLabel(parallel ? "4 bands in parallel" : "one thread");
}

// A whole frame through the stage: input, update, draw and compositing at 768 × 1024, on one
// thread and in the renderer's parallel bands.
void BM_ParticlesFrame(benchmark::State& state) {
    Bench b(true);
    const bool parallel = state.range(0) == 1;
    b.rt.stage().renderer().setParallel(parallel);
    for (auto _ : state) b.rt.runFrames(1);
    report(state, b);
    state.SetLabel(parallel ? "4 bands in parallel" : "one thread");
}

// One system read from a description asking for `range(1)` particles of size `range(0)` (20,000
// of 1e30 once made frames of 60 ms to seconds), full, composed on one thread.
void BM_ParticlesAtTheBounds(benchmark::State& state) {
    eng::HeadlessConfig c;
    c.visibleSize = {768, 1024};
    eng::HeadlessRuntime rt(c);
    eng::setParticleSeed(7);
    eng::Scene* scene = eng::Scene::create();
    rt.stage().runWithScene(scene);
    rt.runFrames(1);
    const std::string text = eng::format(
        "<plist><dict><key>maxParticles</key><integer>%d</integer>"
        "<key>particleLifespan</key><real>2</real><key>duration</key><real>-1</real>"
        "<key>startParticleSize</key><real>%g</real><key>speed</key><real>100</real>"
        "<key>angleVariance</key><real>180</real><key>sourcePositionVariancex</key><real>300</real>"
        "<key>sourcePositionVariancey</key><real>400</real></dict></plist>",
        static_cast<int>(state.range(1)), static_cast<double>(state.range(0)));
    const auto d = eng::parseParticleDescription(text, "bench");
    if (!d) {
        state.SkipWithError("the description does not load");
        return;
    }
    eng::ParticleSystem* ps = eng::ParticleSystem::createWithDescription(*d);
    ps->setPosition(384, 512);
    scene->addChild(ps);
    rt.runSeconds(2.0);
    eng::RenderQueue queue;
    scene->visit(queue, eng::Affine::identity(), 255);
    eng::Renderer renderer;
    renderer.setParallel(false);
    eng::Image frame(768, 1024);
    for (auto _ : state) {
        frame.fill(0xff000000u);
        renderer.execute(queue, frame);
        benchmark::DoNotOptimize(frame.pixels());
    }
    state.counters["particles"] = static_cast<double>(ps->particleCount());
    state.counters["size"] = static_cast<double>(d->startSize);
}

BENCHMARK(BM_ParticlesUpdate)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticlesVisit)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_ParticlesCompose)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticlesFrame)->Arg(0)->Arg(1)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParticlesAtTheBounds)
    ->Args({12, 20000})
    ->Args({std::int64_t{1} << 62, 20000})
    ->Args({std::int64_t{1} << 62, 20})
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
