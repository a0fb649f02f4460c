// The photo screen. For now its frame only: the background and the more-games and home
// buttons; the framed snapshot, save and share arrive with the screen itself.
#pragma once

#include "game/frame/GameScreen.hpp"

namespace game {

class LastScreen : public GameScreen {
public:
    [[nodiscard]] static eng::Scene* createScene();
    [[nodiscard]] static LastScreen* create();
    LastScreen();
    [[nodiscard]] std::string className() const override { return "LastScreen"; }
};

}  // namespace game
