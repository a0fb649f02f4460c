// The title screen: the title in three squashing parts, the breathing character and the play
// button, under a loading overlay whose bar fills in 500 ticks; then the sound and more-games
// buttons bounce in and the play button starts to rock. Online, it opens the cross-promotion
// poster on top and stays locked while the poster reports itself on screen.
#pragma once

#include <array>

#include "game/frame/GameScreen.hpp"

namespace eng {
class ParticleSystem;
class ProgressBar;
class Touch;
}  // namespace eng

namespace game {

class Splash : public GameScreen {
public:
    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static Splash* create();
    Splash();
    [[nodiscard]] std::string className() const override { return "Splash"; }

    void Generatebird();
    void updateLines();
    void addMenuItem() override;
    void PlayEnable();
    void Next_Wait() override;
    void checkSchedule(float dt) override;
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);

    eng::Sprite* titleLogo = nullptr;
    std::array<eng::Sprite*, 3> titleParts{};
    eng::Sprite* model = nullptr;
    eng::Sprite* playButton = nullptr;
    eng::Sprite* playLabel = nullptr;
    eng::ParticleSystem* playStars = nullptr;
    eng::ParticleSystem* playBurst = nullptr;
    eng::Vec2 touchPoint;
    eng::Layer* loadingLayer = nullptr;
    eng::Sprite* loadingBackground = nullptr;
    eng::ProgressBar* progressBar = nullptr;
    int loadingTicks = 0;

protected:
    bool buildScreen() override;
    void startScreen() override;

private:
    // The title's own unlocks (bar full, PlayEnable): none while an overlay holds the screen.
    void unlockUnlessHeld();
};

}  // namespace game
