// The spa activity. For now its frame only: the background, the control bar, the back key
// and the forward button; its content arrives with the activity itself.
#pragma once

#include "game/frame/GameScreen.hpp"

namespace game {

class Spa : public GameScreen {
public:
    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static Spa* create();
    Spa();
    [[nodiscard]] std::string className() const override { return "Spa"; }
};

}  // namespace game
