#include "game/activities/dressup/Dressup.hpp"

#include "engine/scene/Sprite.hpp"

namespace game {

Dressup::Dressup() : GameScreen(dressupFrame()) {}

Dressup* Dressup::create() { return eng::createAutoreleased<Dressup>(); }

eng::Scene* Dressup::createScene() { return sceneWith<Dressup>(); }

bool Dressup::buildScreen() {
    model = addSprite("dressup_model.png", "model", {355, 470}, Place::Stretch);
    return true;
}

eng::Node* Dressup::praiseParent() { return model; }

eng::Node* Dressup::snapshotCharacter() { return model; }

}  // namespace game
