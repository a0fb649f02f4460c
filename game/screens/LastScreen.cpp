#include "game/screens/LastScreen.hpp"

#include "engine/scene/Sprite.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {

LastScreen::LastScreen() : GameScreen(photoFrame()) {}

LastScreen* LastScreen::create() { return eng::createAutoreleased<LastScreen>(); }

eng::Scene* LastScreen::createScene() { return sceneWith<LastScreen>(); }

bool LastScreen::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    initLayout();
    AdmobHelper::hideAd();
    background = addBackground("makeup_bg.png");
    addMenuItem();
    scheduleCheck();
    return true;
}

}  // namespace game
