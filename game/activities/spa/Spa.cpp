#include "game/activities/spa/Spa.hpp"

#include "engine/scene/Sprite.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {

Spa::Spa() : GameScreen(spaFrame()) {}

Spa* Spa::create() { return eng::createAutoreleased<Spa>(); }

eng::Scene* Spa::createScene() {
    eng::Scene* scene = eng::Scene::create();
    Spa* layer = Spa::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

bool Spa::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    AdmobHelper::showAd();
    initLayout();
    background = eng::Sprite::create("spa_bg.png");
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
