// The stage: scene changes with the fade through black, input ignored during it, the frame
// order, the main-thread queue, the stopped loop and how frames not composed count for what the
// compositor keeps.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include "engine/input/TouchDispatcher.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Texture.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/scene/Transition.hpp"

namespace {

using eng::Scene;

// Steps the stage frame by frame on a headless runtime and checks which scene is current, running
// or gone, and what input, timers and queued calls get through. The fade tests mostly share one
// path: run a first scene, give replaceScene a FadeTransition wrapping the second, then advance a
// known number of frames. Each test builds its own runtime, so no stage state carries over between
// them.
TEST(Stage, FadeRunsItsDurationThenTheOldSceneLeaves) {
    struct Case {
        double duration;
        int frames;  // whole 1/60 s frames the fade takes
    };
    // At 60 frames a second, 0.5 s is 30 frames and 0.3 s is 18. Neither 0.3 nor 1/60 is exact in
    // binary, so this case would show a rounding error as a frame too many or too few.
    for (Case c : {Case{0.5, 30}, Case{0.3, 18}}) {
        SCOPED_TRACE(c.duration);
        eng::HeadlessRuntime rt;
        auto& stage = rt.stage();
        Scene* first = Scene::create();
        stage.runWithScene(first);
        rt.runFrames(1);
        Scene* second = Scene::create();
        // A weak reference lets the test see the old scene die without keeping it alive.
        eng::WeakRef<Scene> firstWeak(first);
        stage.replaceScene(eng::FadeTransition::create(c.duration, second));
        EXPECT_EQ(stage.currentScene(), second);  // the screen being entered
        rt.runFrames(1);                          // the transition starts
        EXPECT_TRUE(stage.isInTransition());
        EXPECT_TRUE(second->isRunning());  // the new scene runs during the fade
        EXPECT_TRUE(first->isRunning());   // the old one until it ends
        // The frame that starts the transition does not count towards its duration. For 0.5 s, 1 +
        // 29 frames are still in the fade and the 31st ends it.
        rt.runFrames(c.frames - 1);
        EXPECT_TRUE(stage.isInTransition());
        rt.runFrames(1);
        EXPECT_FALSE(stage.isInTransition());
        EXPECT_EQ(stage.runningScene(), second);
        EXPECT_EQ(firstWeak.get(), nullptr);  // released once it left
    }
}

TEST(Stage, TouchesAndKeysAreIgnoredDuringATransition) {
    eng::HeadlessRuntime rt;
    auto& stage = rt.stage();
    Scene* first = Scene::create();
    stage.runWithScene(first);
    rt.runFrames(1);
    Scene* second = Scene::create();
    int touches = 0, keys = 0;
    auto* listener = eng::AllAtOnceTouchListener::create();
    listener->onBegan = [&](const std::vector<eng::Touch*>&) { ++touches; };
    // The listeners belong to the incoming scene, which already runs during the fade, so it is the
    // transition that must hold their input back.
    stage.touchDispatcher().add(listener, second);
    auto* keyListener = eng::KeyListener::create();
    keyListener->onReleased = [&](eng::KeyCode) { ++keys; };
    stage.touchDispatcher().add(keyListener, second);

    stage.replaceScene(eng::FadeTransition::create(0.5, second));
    rt.runFrames(2);
    rt.tap({10, 10});
    rt.back();
    rt.runFrames(1);
    EXPECT_EQ(touches, 0);
    EXPECT_EQ(keys, 0);
    // With the three frames already run this makes 33, past the 31 the fade needs. The counts then
    // reach 1, not 2, so input ignored during the fade is dropped and not delivered late.
    rt.runSeconds(0.5);
    rt.tap({10, 10});
    rt.back();
    rt.runFrames(1);
    EXPECT_EQ(touches, 1);
    EXPECT_EQ(keys, 1);
}

TEST(Stage, TouchInProgressWhenAFadeStartsReachesNothingOfTheNewScene) {
    eng::HeadlessRuntime rt;
    auto& stage = rt.stage();
    stage.runWithScene(Scene::create());
    // The finger goes down before the second scene or its listener exists.
    rt.touchDown({10, 10});
    rt.runFrames(1);
    Scene* second = Scene::create();
    int events = 0;
    auto* listener = eng::AllAtOnceTouchListener::create();
    listener->onMoved = [&](const std::vector<eng::Touch*>&) { ++events; };
    listener->onEnded = [&](const std::vector<eng::Touch*>&) { ++events; };
    stage.touchDispatcher().add(listener, second);
    stage.replaceScene(eng::FadeTransition::create(0.3, second));
    rt.runSeconds(0.5);
    ASSERT_FALSE(stage.isInTransition());
    // The finger lifts after the fade: the new scene never saw it come down.
    rt.touchMove({20, 20});
    rt.touchUp({20, 20});
    rt.runFrames(1);
    EXPECT_EQ(events, 0);
}

// Records its exits, to see which scenes leave.
class ExitProbe : public eng::Node {
public:
    explicit ExitProbe(int& exits) : m_exits(exits) {}
    void onExit() override {
        ++m_exits;
        // The base call keeps the node's own exit handling working under the probe.
        Node::onExit();
    }

private:
    int& m_exits;
};

TEST(Stage, ResetDuringAFadeMakesBothScenesLeave) {
    // Declared before the runtime, the counter is destroyed after it, so a probe that exits during
    // the runtime's teardown still has a valid int to write to.
    int exits = 0;
    eng::HeadlessRuntime rt;
    auto& stage = rt.stage();
    auto inScene = [&exits] {
        Scene* scene = Scene::create();
        // new gives one reference and the RefPtr adds a second; the release below gives back the
        // first. When the RefPtr goes out of scope, the scene's reference keeps the probe alive.
        eng::RefPtr<ExitProbe> probe(new ExitProbe(exits));
        probe->release();  // the RefPtr is the one owner until the scene takes it
        scene->addChild(probe.get());
        return scene;
    };
    stage.runWithScene(inScene());
    rt.runFrames(1);
    Scene* second = inScene();
    stage.replaceScene(eng::FadeTransition::create(0.5, second));
    // A few frames into a 30-frame fade both scenes are running, so the reset owes each probe one
    // exit.
    rt.runFrames(3);
    ASSERT_TRUE(stage.isInTransition());
    stage.reset(rt.visibleSize());
    EXPECT_EQ(exits, 2);
}

TEST(Stage, FirstSceneMayStartWithAFade) {
    eng::HeadlessRuntime rt;
    Scene* only = Scene::create();
    // There is no earlier scene to fade from, and the wrapped scene, not the transition, must end
    // up as the running one.
    rt.stage().runWithScene(eng::FadeTransition::create(0.5, only));
    rt.runSeconds(0.6);
    EXPECT_EQ(rt.stage().runningScene(), only);
}

TEST(Stage, MainThreadQueueRunsAfterTimersOfTheSameFrame) {
    eng::HeadlessRuntime rt;
    auto& stage = rt.stage();
    Scene* scene = Scene::create();
    stage.runWithScene(scene);
    rt.runFrames(1);
    std::string order;
    // Interval 0 with a count of 1 makes the timer fire in a single frame, so it adds exactly one
    // 't'.
    scene->schedule(
        "timer", [&](float) { order += 't'; }, 0.f, 1);
    // Joining guarantees the call is queued before the frame begins. It could therefore run first,
    // and "tq" shows that the frame puts timers ahead of the queue.
    std::thread([&] { stage.runOnMainThread([&] { order += 'q'; }); }).join();
    rt.runFrames(1);
    EXPECT_EQ(order, "tq");
}

TEST(Stage, StoppedLoopRunsNoFrameAndRestartsWithZeroDt) {
    eng::HeadlessRuntime rt;
    auto& stage = rt.stage();
    Scene* scene = Scene::create();
    stage.runWithScene(scene);
    rt.runFrames(1);
    // Starting at −1, which no frame would report, keeps the later check for 0 from passing unless
    // the callback really ran.
    float lastDt = -1;
    int frames = 0;
    scene->schedule("dt", [&](float dt) {
        lastDt = dt;
        ++frames;
    });
    stage.stopLoop();
    rt.runFrames(10);
    EXPECT_EQ(frames, 0);
    stage.startLoop();
    rt.runFrames(1);
    EXPECT_EQ(frames, 1);
    // The stopped time is not handed to timers as one large step; the frame after this one is back
    // to the usual 1/60 s.
    EXPECT_EQ(lastDt, 0.f);
    rt.runFrames(1);
    EXPECT_NEAR(lastDt, 1.f / 60, 1e-6);
}

TEST(Stage, EndStopsTheRuntime) {
    eng::HeadlessRuntime rt;
    rt.stage().runWithScene(Scene::create());
    rt.runFrames(1);
    rt.stage().end();
    // Read after end(), so any frame the runtime still ran would change the count.
    const auto frames = rt.stage().frameCount();
    rt.runFrames(5);
    EXPECT_TRUE(rt.stage().hasEnded());
    EXPECT_EQ(rt.stage().frameCount(), frames);
}

// Art at a fixed fractional scale is kept resampled once drawn in three frames running:
// frames composed as they run (drawing on) or right after each (drawing off, the runner's
// --stats and the window) count one each; frames run without being composed between two
// grabs count too, so grabs seconds apart never make a copy that nothing draws again.
TEST(Stage, FramesNotComposedAgeTheResampledArt) {
    struct Case {
        const char* name;
        bool drawFrames;
        int framesBetween;  // frames run without composing between two draws
        bool kept;
    };
    const Case cases[] = {
        {"drawn as the frames run", true, 0, true},
        {"drawn after each frame", false, 0, true},
        {"grabs a second apart", false, 60, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        eng::HeadlessConfig config;
        config.drawFrames = c.drawFrames;
        eng::HeadlessRuntime rt(config);
        auto& stage = rt.stage();
        eng::Image art(256, 256);
        art.fill(0xff336699u);
        art.setPixel(5, 5, 0xffffffffu);  // not one colour: drawn as art, not as a fill
        Scene* scene = Scene::create();
        eng::Sprite* sprite = eng::Sprite::createWithTexture(eng::Texture::create(art));
        sprite->setScale(1.37f);
        sprite->setPosition({300.3f, 400.6f});
        scene->addChild(sprite);
        stage.runWithScene(scene);
        for (int i = 0; i < 4; ++i) {
            rt.runFrames(1 + c.framesBetween);
            if (!c.drawFrames) stage.drawNow();
        }
        EXPECT_EQ(stage.renderContext().resampledBytes() > 0, c.kept);
        stage.reset(rt.visibleSize());
    }
}

}  // namespace
