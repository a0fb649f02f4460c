#include "game/activities/makeup/Makeup.hpp"

namespace game {

Makeup::Makeup() : GameScreen(makeupFrame()) {}

Makeup* Makeup::create() { return eng::createAutoreleased<Makeup>(); }

eng::Scene* Makeup::createScene() { return sceneWith<Makeup>(); }

}  // namespace game
