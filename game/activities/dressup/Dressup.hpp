// The dress-up activity. For now what its snapshot draws and its sparkles stand on: the
// backdrop (from its frame row), the character `model`, and the control bar with the camera
// button that takes the snapshot; the wardrobe arrives with the activity itself.
#pragma once

#include "game/frame/GameScreen.hpp"

namespace game {

class Dressup : public GameScreen {
public:
    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static Dressup* create();
    Dressup();
    [[nodiscard]] std::string className() const override { return "Dressup"; }

    // The dressed character: what is worn and the sparkles go on it.
    eng::Sprite* model = nullptr;

protected:
    bool buildScreen() override;
    [[nodiscard]] eng::Node* praiseParent() override;
    [[nodiscard]] eng::Node* snapshotCharacter() override;
};

}  // namespace game
