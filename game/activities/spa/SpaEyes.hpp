// The spa's eye pieces as rows: two under-eye patches (step 2) and two cucumber slices (step
// 3), each dragged from the tray onto either eye and placed there as soon as the probe under
// the finger touches an eye's target. Covering both patch targets fades the patches and the
// dark circles; covering both cucumber targets runs the clock, then hearts and a voice
// (SpaEyes.cpp). Depends on Spa's fields only.
#pragma once

#include <array>
#include <optional>

#include "engine/base/Math.hpp"
#include "game/activities/spa/SpaSteps.hpp"

namespace game {

struct SpaPiece {
    int tool;                          // its number in Spa::activeTool
    SpaSprite pickedUp;                // the copy on the tray or the plate; its tag 1: placed
    SpaSprite worn;                    // what follows the finger and stays on the eye
    std::array<SpaSprite, 2> targets;  // the left eye's, then the right eye's
    std::array<eng::Vec2, 2> snapAt;   // design positions, placed at (x·scaleX, y·scaleMin)
    std::array<std::optional<float>, 2> turnOn;  // the worn piece's rotation on that eye
    // Patches are fully opaque while dragged and leave their tray copy transparent; slices
    // keep whatever opacity the last clock left them with.
    bool patch;
    // Slices only, when picked up before the face mask: where the mask applier's hop ends
    // (design x), and the shower's z.
    float hopToX = 0;
    int showerZ = 0;
};

// The row of a patch or a slice; null for any other tool.
[[nodiscard]] const SpaPiece* spaPiece(int tool);

}  // namespace game
