// The navigator: fades, purges before the heavy screens, fresh instances.
#include <gtest/gtest.h>

#include "engine/render/Image.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/scene/Transition.hpp"
#include "game/app/ScreenManager.hpp"
#include "support/GameHarness.hpp"

namespace {

using game::ScreenManager;
using test::GameHarness;

// Frames until the running fade ends.
int fadeFrames(GameHarness& game) {
    int frames = 0;
    game.frames(1);
    while (eng::Stage::instance().isInTransition() && frames < 600) {
        game.frames(1);
        ++frames;
    }
    return frames;
}

TEST(Navigation, EachScreenHasItsFadeAndPurge) {
    struct Case {
        void (*open)();
        const char* screen;
        int fadeFrames;
        bool purges;
    };
    const Case cases[] = {
        {&ScreenManager::onSplash, "Splash", 30, false},
        {&ScreenManager::onLevelSelect, "LevelSelect", 30, false},
        {&ScreenManager::onSpa, "Spa", 18, true},
        {&ScreenManager::onMakeup, "Makeup", 18, true},
        {&ScreenManager::onDressup, "Dressup", 30, true},
        {&ScreenManager::onLastScreen, "LastScreen", 18, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.screen);
        GameHarness game;
        game.launch();
        game.wait(1.0);
        auto& cache = eng::Stage::instance().textureCache();
        cache.put("unused.png", eng::Texture::create(eng::Image(4, 4), "unused.png"));
        // An image only the screen being left shows: it survives the purge before the build
        // and goes with the left screen after the fade.
        eng::Texture* left = eng::Texture::create(eng::Image(4, 4), "left.png");
        cache.put("left.png", left);
        eng::Stage::instance().runningScene()->addChild(eng::Sprite::createWithTexture(left));
        game.frames(1);  // the autoreleased textures are now held by the cache and the sprite
        c.open();
        EXPECT_EQ(game.screen(), c.screen);
        EXPECT_EQ(cache.contains("unused.png"), !c.purges);
        EXPECT_TRUE(cache.contains("left.png"));
        EXPECT_EQ(fadeFrames(game), c.fadeFrames);
        game.frames(1);
        // Whatever the row says, the left screen's images go with it when the fade ends.
        EXPECT_FALSE(cache.contains("left.png"));
    }
}

TEST(Navigation, TheSameScreenTwiceBuildsTwoInstances) {
    GameHarness game;
    game.launch();
    game.wait(1.0);
    ScreenManager::onLevelSelect();
    eng::Node* first = eng::Stage::instance().currentScene();
    game.wait(1.0);
    ScreenManager::onLevelSelect();
    eng::Node* second = eng::Stage::instance().currentScene();
    EXPECT_NE(first, second);
    game.frames(1);
    EXPECT_TRUE(eng::Stage::instance().isInTransition());
    game.wait(0.6);
    EXPECT_EQ(eng::Stage::instance().runningScene(), second);
}

TEST(Navigation, GoToSceneWithNothingRunningStartsAtOnce) {
    GameHarness game;  // not launched: no scene yet
    eng::Scene* scene = eng::Scene::create();
    ScreenManager::goToScene(scene);
    game.frames(1);
    EXPECT_EQ(eng::Stage::instance().runningScene(), scene);
    EXPECT_FALSE(eng::Stage::instance().isInTransition());
}

}  // namespace
