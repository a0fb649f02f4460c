#include "game/activities/dressup/Dressup.hpp"

#include "engine/scene/Sprite.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {

Dressup::Dressup() : GameScreen(dressupFrame()) {}

Dressup* Dressup::create() { return eng::createAutoreleased<Dressup>(); }

eng::Scene* Dressup::createScene() {
    eng::Scene* scene = eng::Scene::create();
    Dressup* layer = Dressup::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

bool Dressup::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    AdmobHelper::showAd();
    initLayout();
    background = eng::Sprite::create("dressup_bg.png");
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
