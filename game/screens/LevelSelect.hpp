// The activity select: an underwater backdrop with swimming fish and three activity buttons;
// a tap sparkles the button, waits a second and opens the loading screen towards the spa,
// makeup or dress-up.
#pragma once

#include <array>

#include "game/frame/GameScreen.hpp"

namespace eng {
class ParticleSystem;
class Touch;
}  // namespace eng

namespace game {

class LevelSelect : public GameScreen {
public:
    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static LevelSelect* create();
    LevelSelect();
    [[nodiscard]] std::string className() const override { return "LevelSelect"; }

    void Next_Wait() override;
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);

    eng::Vec2 touchPoint;
    std::array<eng::Sprite*, 3> activityButtons{};
    eng::Sprite* fishUpper = nullptr;
    eng::Sprite* fishLower = nullptr;
    eng::Sprite* fishBottom = nullptr;
    eng::ParticleSystem* activityBurst = nullptr;

protected:
    bool buildScreen() override;
};

}  // namespace game
