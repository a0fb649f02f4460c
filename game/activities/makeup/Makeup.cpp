#include "game/activities/makeup/Makeup.hpp"

#include "engine/scene/Sprite.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {

Makeup::Makeup() : GameScreen(makeupFrame()) {}

Makeup* Makeup::create() { return eng::createAutoreleased<Makeup>(); }

eng::Scene* Makeup::createScene() { return sceneWith<Makeup>(); }

bool Makeup::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    AdmobHelper::showAd();
    initLayout();
    background = addBackground("makeup_bg.png");
    startActivityFrame();
    return true;
}

}  // namespace game
