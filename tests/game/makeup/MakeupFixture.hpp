// What the makeup tests share: the real game on the headless runtime with the makeup screen
// open, taps on named nodes (category buttons brought into the bar first), and the rubbing of
// a held tool over the face as the player does it, one move event per frame.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "engine/input/TouchDispatcher.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/ScrollView.hpp"
#include "engine/ui/WidgetButton.hpp"
#include "game/activities/makeup/Makeup.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "support/GameHarness.hpp"

namespace makeup_test {

class MakeupTest : public ::testing::Test {
protected:
    explicit MakeupTest(test::GameOptions options = {}) : game(options) {}

    void SetUp() override {
        game.launch();
        game.frames(1);
        open();
    }

    // A fresh makeup screen (a new visit).
    void open() {
        game::ScreenManager::goToScene(game::Makeup::createScene());
        game.frames(1);
        makeup = game.screenAs<game::Makeup>();
        ASSERT_NE(makeup, nullptr);
    }

    void unlockAll() {
        for (int lock = 1; lock <= 4; ++lock)
            game.store().setBool(game::keys::playVideo(lock), true);
    }

    // Scrolls the bar so that category button `tag` is in view, then taps it.
    void tapCategory(int tag) {
        eng::WidgetButton* button = makeup->categoryButtons[static_cast<std::size_t>(tag - 1)];
        const float viewWidth = makeup->categoryBar->contentSize().width;
        makeup->categoryBar->setInnerPosition({viewWidth / 2 - button->position().x, 0});
        game.tap(button->name());
        game.frames(1);
    }

    // Taps thumbnail `n` of the list `items` ("blusherItems"), and lets the hop of an armed
    // tool end.
    void choose(const std::string& items, int n, double settle = 0.6) {
        game.tap(items + std::to_string(n));
        game.wait(settle);
    }

    [[nodiscard]] eng::Vec2 viewPointOf(const eng::Node* node) {
        const eng::Rect box = node->worldBoundingBox();
        return game.rt().viewPoint({box.midX(), box.midY()});
    }
    [[nodiscard]] eng::Vec2 viewPointInModel(eng::Vec2 modelPoint) {
        return game.rt().viewPoint(makeup->model->convertToWorldSpace(modelPoint));
    }

    // Puts a finger down on `tool`.
    void pickUp(const eng::Node* tool) {
        finger = viewPointOf(tool);
        game.rt().touchDown(finger);
        game.frames(1);
    }
    // `moves` move events of a pixel to and fro around where the finger is.
    void rub(int moves) {
        for (int i = 0; i < moves; ++i) {
            wiggle = -wiggle;
            game.rt().touchMove({finger.x + wiggle, finger.y});
            game.frames(1);
        }
    }
    void lift() {
        game.rt().touchUp(finger);
        game.frames(1);
    }
    void moveTo(eng::Vec2 view) {
        finger = view;
        game.rt().touchMove(view);
        game.frames(1);
    }

    [[nodiscard]] int sparklesOnModel() const {
        int n = 0;
        for (const auto& child : makeup->model->children()) {
            n += dynamic_cast<eng::ParticleSystem*>(child.get()) != nullptr;
        }
        return n;
    }
    [[nodiscard]] static std::string image(const eng::Node* node) {
        const auto* sprite = dynamic_cast<const eng::Sprite*>(node);
        return sprite ? sprite->imageName() : std::string();
    }
    // Every thumbnail of every category that is shown.
    [[nodiscard]] int shownThumbnails() const {
        int n = 0;
        for (const auto* list : {&makeup->hairItems, &makeup->lensItems, &makeup->blusherItems,
                                 &makeup->lipItems, &makeup->lashItems, &makeup->shadowItems,
                                 &makeup->earringItems, &makeup->necklaceItems}) {
            for (const eng::WidgetButton* thumb : *list) n += thumb->isVisible();
        }
        return n;
    }
    [[nodiscard]] bool touchesLocked() const { return !makeup->touchListener->isEnabled(); }

    test::GameHarness game;
    game::Makeup* makeup = nullptr;
    eng::Vec2 finger;
    float wiggle = 1.f;
};

}  // namespace makeup_test
