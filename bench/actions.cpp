// Per-frame cost of the action system: many nodes, each looping a five-step sequence (move,
// scale, rotate, fade, wait), advanced through the stage's action manager with a 1/60 s dt.
// The "per_node" counter is the figure to watch: the cost of one node's actions in one
// frame. Drawing and timers are left out; only ActionManager::update is timed.
#include <benchmark/benchmark.h>

#include "engine/actions/Actions.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/Stage.hpp"

namespace {

eng::Action* loopingSequence(int i) {
    // Steps of slightly different lengths per node, so rounds end in different frames and
    // the leftover-carrying paths run as often as in a real scene.
    const double jitter = 0.01 * (i % 7);
    return eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveBy::create(0.5 + jitter, {40, -20}), eng::ScaleTo::create(0.3, 1.2f, 0.8f),
         eng::RotateBy::create(0.4 + jitter, 90), eng::FadeTo::create(0.25, 128),
         eng::DelayTime::create(0.2 + jitter)}));
}

void BM_ActionManagerUpdate(benchmark::State& state) {
    const int nodes = static_cast<int>(state.range(0));
    eng::HeadlessRuntime rt;
    eng::Stage& stage = rt.stage();
    stage.setDrawingEnabled(false);
    eng::Scene* scene = eng::Scene::create();
    stage.runWithScene(scene);
    rt.runFrames(1);
    for (int i = 0; i < nodes; ++i) {
        eng::Node* node = eng::Node::create();
        node->setPosition(static_cast<float>(i % 768), static_cast<float>(i % 1024));
        node->runAction(loopingSequence(i));
        scene->addChild(node);
    }
    rt.runFrames(1);  // drains the autoreleased factories

    eng::ActionManager& actions = stage.actionManager();
    for (auto _ : state) actions.update(1.0 / 60.0);

    state.SetItemsProcessed(state.iterations() * nodes);
    // Inverted rate: seconds per node update, printed with an SI prefix (e.g. "38ns").
    state.counters["per_node"] = benchmark::Counter(
        static_cast<double>(nodes),
        benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(BM_ActionManagerUpdate)->Arg(10000)->Arg(1000)->Unit(benchmark::kMicrosecond);

}  // namespace
