// What the spa's tests share: opening the spa on the headless game (with a chosen random draw
// for the pimple layout), and the layer's named children.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Node.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Platform.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/app/ScreenManager.hpp"
#include "support/GameHarness.hpp"

namespace spatest {

// Launches the game and opens the spa straight away, past its fade and the soap applier's
// first hop. With `seed`, the
// platform's random sequence is seeded just before the spa is built, so that its one draw
// (the pimple layout) is the first number of that sequence.
inline game::Spa* openSpa(test::GameHarness& game, std::optional<std::uint32_t> seed = {}) {
    game.launch();
    game.frames(1);
    if (seed) eng::Stage::instance().platform().seed(*seed);
    game::ScreenManager::goToScene(game::Spa::createScene());
    game.wait(1.5);
    return game.screenAs<game::Spa>();
}

// The first number a platform seeded with `seed` draws.
inline std::uint32_t firstDraw(std::uint32_t seed) {
    eng::Platform platform;
    platform.seed(seed);
    return platform.arc4random();
}

// A seed whose first draw has the given parity.
inline std::uint32_t seedWithParity(bool odd) {
    for (std::uint32_t s = 1;; ++s) {
        if ((firstDraw(s) % 2 == 1) == odd) return s;
    }
}

// The layer's named children in drawing order.
inline std::vector<const eng::Node*> namedChildren(const eng::Node* layer) {
    std::vector<const eng::Node*> out;
    for (const auto& child : layer->children()) {
        if (!child->name().empty()) out.push_back(child.get());
    }
    return out;
}

}  // namespace spatest
