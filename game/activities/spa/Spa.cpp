#include "game/activities/spa/Spa.hpp"

#include "engine/scene/Sprite.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {

Spa::Spa() : GameScreen(spaFrame()) {}

Spa* Spa::create() { return eng::createAutoreleased<Spa>(); }

eng::Scene* Spa::createScene() { return sceneWith<Spa>(); }

bool Spa::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    AdmobHelper::showAd();
    initLayout();
    background = addBackground("spa_bg.png");
    startActivityFrame();
    return true;
}

}  // namespace game
