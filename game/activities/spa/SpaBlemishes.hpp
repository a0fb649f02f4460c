// The spa's two blemish tools as rows: the acne remover pops the pimples, the tweezers grip
// and then pluck the stray brow hairs. Both hit through the invisible probe, which follows the
// finger at a tool's own offset; the probe, not the finger or the picture, decides what is
// hit. Pick-up, drag and release are shared (SpaBlemishes.cpp); what the probe does at each
// drag event is the tool's own. Depends on Spa's fields only.
#pragma once

#include <vector>

#include "engine/base/Math.hpp"
#include "game/activities/spa/SpaSteps.hpp"

namespace game {

struct SpaBlemishTool {
    int tool;  // its number in Spa::activeTool
    SpaSprite sprite;
    const char* heldImage;
    const char* restImage;
    eng::Vec2 restAt;                // design position, placed at (x·scaleX, y·scaleMin)
    eng::Vec2 probeOffset;           // from the finger, in design units times scaleMin
    std::vector<SpaSprite> lowered;  // back to z 11 at pick-up (the tool itself goes to 12)
    void (Spa::*onProbe)();          // one drag event's work under the probe
};

// The row of the acne remover or the tweezers; null for any other tool.
[[nodiscard]] const SpaBlemishTool* spaBlemishTool(int tool);

}  // namespace game
