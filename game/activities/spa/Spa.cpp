#include "game/activities/spa/Spa.hpp"

namespace game {

Spa::Spa() : GameScreen(spaFrame()) {}

Spa* Spa::create() { return eng::createAutoreleased<Spa>(); }

eng::Scene* Spa::createScene() { return sceneWith<Spa>(); }

}  // namespace game
