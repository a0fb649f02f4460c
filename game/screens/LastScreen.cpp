#include "game/screens/LastScreen.hpp"

#include "engine/scene/Sprite.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {

LastScreen::LastScreen() : GameScreen(photoFrame()) {}

LastScreen* LastScreen::create() { return eng::createAutoreleased<LastScreen>(); }

eng::Scene* LastScreen::createScene() {
    eng::Scene* scene = eng::Scene::create();
    LastScreen* layer = LastScreen::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

bool LastScreen::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    initLayout();
    AdmobHelper::hideAd();
    background = eng::Sprite::create("makeup_bg.png");
    background->setName("background");
    background->setPosition(design(384, 512));
    background->setScale(scaleX, scaleY);
    addChild(background);
    addMenuItem();
    scheduleCheck();
    return true;
}

}  // namespace game
