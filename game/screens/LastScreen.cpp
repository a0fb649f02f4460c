#include "game/screens/LastScreen.hpp"

namespace game {

LastScreen::LastScreen() : GameScreen(photoFrame()) {}

LastScreen* LastScreen::create() { return eng::createAutoreleased<LastScreen>(); }

eng::Scene* LastScreen::createScene() { return sceneWith<LastScreen>(); }

}  // namespace game
