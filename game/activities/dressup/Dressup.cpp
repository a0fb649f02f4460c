#include "game/activities/dressup/Dressup.hpp"

namespace game {

Dressup::Dressup() : GameScreen(dressupFrame()) {}

Dressup* Dressup::create() { return eng::createAutoreleased<Dressup>(); }

eng::Scene* Dressup::createScene() { return sceneWith<Dressup>(); }

}  // namespace game
