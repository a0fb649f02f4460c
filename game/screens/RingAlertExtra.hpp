// One overlay in two modes, chosen by AlertIndexEx when it is created: the loading screen
// (199: a bar that fills in 200 ticks, then the screen named by loadingScreenTag) and the exit
// alert (51: a panel with Yes and No). The opener sets the variables, locks itself and adds
// the overlay to its own layer; closing without leaving sets RingIndex to 20 for its poll.
#pragma once

#include <vector>

#include "engine/scene/Layer.hpp"

namespace eng {
class ProgressBar;
class Sprite;
class Touch;
class TouchListener;
}  // namespace eng

namespace game {

class RingAlertExtra : public eng::Layer {
public:
    [[nodiscard]] static RingAlertExtra* create();
    bool init() override;
    [[nodiscard]] std::string className() const override { return "RingAlertExtra"; }

    void addMenuItem();
    void updateLines();
    void someDelayToSet();
    void onTouchesBegan(const std::vector<eng::Touch*>& touches);
    void onTouchesMoved(const std::vector<eng::Touch*>& touches);
    void onTouchesEnded(const std::vector<eng::Touch*>& touches);

    float scaleX = 1.f;
    float scaleY = 1.f;
    float scaleMin = 1.f;
    eng::TouchListener* touchListener = nullptr;
    eng::Sprite* backdrop = nullptr;
    eng::Sprite* alertBox = nullptr;
    eng::Sprite* yesButton = nullptr;
    eng::Sprite* noButton = nullptr;
    eng::Layer* loadingLayer = nullptr;
    eng::Sprite* loadingBackground = nullptr;
    eng::ProgressBar* progressBar = nullptr;
    int loadingTicks = 0;

private:
    void buildLoadingScreen();
    void buildExitAlert();
    [[nodiscard]] eng::Vec2 design(float x, float y) const { return {x * scaleX, y * scaleY}; }
};

}  // namespace game
