#include "game/activities/makeup/Makeup.hpp"

#include "engine/scene/Sprite.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {

Makeup::Makeup() : GameScreen(makeupFrame()) {}

Makeup* Makeup::create() { return eng::createAutoreleased<Makeup>(); }

eng::Scene* Makeup::createScene() {
    eng::Scene* scene = eng::Scene::create();
    Makeup* layer = Makeup::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

bool Makeup::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    AdmobHelper::showAd();
    initLayout();
    background = eng::Sprite::create("makeup_bg.png");
    background->setName("background");
    background->setPosition(design(384, 512));
    background->setScale(scaleX, scaleY);
    addChild(background, 0);
    addMenuItem();
    SoundChecking();
    scheduleCheck();
    registerBackKey();
    return true;
}

}  // namespace game
