#include "game/activities/dressup/Dressup.hpp"

#include "engine/scene/Sprite.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {

Dressup::Dressup() : GameScreen(dressupFrame()) {}

Dressup* Dressup::create() { return eng::createAutoreleased<Dressup>(); }

eng::Scene* Dressup::createScene() { return sceneWith<Dressup>(); }

bool Dressup::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    AdmobHelper::showAd();
    initLayout();
    background = addBackground("dressup_bg.png");
    startActivityFrame();
    return true;
}

}  // namespace game
