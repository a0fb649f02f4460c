// What the spa's tests share: opening the spa on the headless game (with a chosen random draw
// for the pimple layout), the layer's named children, and a finger that touches, moves a few
// pixels per frame and lifts, as a player's would: the drags of the tools and pieces, from and
// to a point or a node's centre.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/InputEvents.hpp"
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

// The centre of a node's world box, in scene coordinates.
inline eng::Vec2 centre(const eng::Node* node) {
    const eng::Rect box = node->worldBoundingBox();
    return {box.midX(), box.midY()};
}

// The game on a screen of `size`.
inline test::GameOptions sized(eng::Size size) {
    test::GameOptions options;
    options.size = size;
    return options;
}

// Goes to the given step (1 to 4) with the tray's arrows.
inline void toStep(test::GameHarness& game, game::Spa* spa, int step) {
    while (spa->currentItem < step) game.tap("nextItemButton");
    while (spa->currentItem > step) game.tap("prevItemButton");
}

// One finger on the glass, in scene coordinates. Every phase is delivered on the frame it runs.
class Finger {
public:
    explicit Finger(test::GameHarness& game, int id = 0) : m_game(game), m_id(id) {}

    void down(eng::Vec2 scene) {
        m_at = scene;
        m_game.rt().touchDown(m_game.rt().viewPoint(scene), m_id);
        m_game.frames(1);
    }
    // On the centre of a node's world box: a tool or a piece picked up.
    void down(const eng::Node* node) { down(centre(node)); }
    // Straight to `scene` in moves of at most `step` pixels, one a frame.
    void moveTo(eng::Vec2 scene, float step = 4) {
        const eng::Vec2 from = m_at;
        const float dx = scene.x - from.x;
        const float dy = scene.y - from.y;
        const int n = std::max(1, static_cast<int>(std::ceil(std::hypot(dx, dy) / step)));
        for (int i = 1; i <= n; ++i) {
            const float f = static_cast<float>(i) / static_cast<float>(n);
            moveExactly({from.x + dx * f, from.y + dy * f});
        }
    }
    void moveTo(const eng::Node* node, float step = 4) { moveTo(centre(node), step); }
    // One move event to `scene`, however far.
    void moveExactly(eng::Vec2 scene) {
        m_at = scene;
        m_game.rt().touchMove(m_game.rt().viewPoint(scene), m_id);
        m_game.frames(1);
    }
    void up() {
        m_game.rt().touchUp(m_game.rt().viewPoint(m_at), m_id);
        m_game.frames(1);
    }
    // The system takes the touch away: no end is delivered.
    void cancel() {
        eng::Stage::instance().queueTouch(eng::TouchPhase::Cancelled, m_id,
                                          m_game.rt().viewPoint(m_at));
        m_game.frames(1);
    }
    // Down, moves to `to`, up: from and to a point, or a node's centre.
    void drag(eng::Vec2 from, eng::Vec2 to, float step = 4) {
        down(from);
        moveTo(to, step);
        up();
    }
    void drag(const eng::Node* from, eng::Vec2 to, float step = 4) { drag(centre(from), to, step); }
    void drag(const eng::Node* from, const eng::Node* onto, float step = 4) {
        drag(centre(from), centre(onto), step);
    }
    [[nodiscard]] eng::Vec2 at() const { return m_at; }

private:
    test::GameHarness& m_game;
    int m_id;
    eng::Vec2 m_at;
};

}  // namespace spatest
