// The spa tray's four steps as rows: which tools a step shows and where it moves them on
// entry, which arrows it leaves, and what leaving it undoes. The carousel (Spa::onPrevItem,
// Spa::onNextItem) reads the rows; the tools of a step find their sprites in them too.
// Depends on Spa's sprite fields only.
#pragma once

#include <vector>

#include "engine/base/Math.hpp"

namespace eng {
class Sprite;
}

namespace game {

class Spa;

// One of Spa's sprite fields.
using SpaSprite = eng::Sprite* Spa::*;

struct SpaMove {
    SpaSprite sprite;
    eng::Vec2 at;  // design position, placed at (x·scaleX, y·scaleMin)
};

struct SpaStep {
    std::vector<SpaSprite> shown = {};  // the step's tray tools; every other tray tool is hidden
    std::vector<SpaMove> moves = {};    // where shared tools go on entry
    bool prevArrow = true;              // the arrows after entering (shown and enabled, or neither)
    bool nextArrow = true;
    // Leaving the step, for the step's pieces that can be put on again on a later visit.
    std::vector<SpaSprite> hiddenOnLeave = {};
    std::vector<SpaSprite> tagsResetOnLeave = {};  // back to 0
    // What the step's finale faded (the clock's slices): the fade stops and they are opaque
    // again, so that a visit soon after finds them in place and a second run shows them.
    std::vector<SpaSprite> restoredOnLeave = {};
};

// The action tag of the fades a step's finale runs on its pieces (stopped on leaving it).
inline constexpr int kSpaFinaleFadeTag = 0x5a5;

inline constexpr int kFirstSpaStep = 1;
inline constexpr int kLastSpaStep = 4;

// The row of `step` (kFirstSpaStep to kLastSpaStep).
[[nodiscard]] const SpaStep& spaStep(int step);
// Every tray tool some step shows, each once: what a step hides when it does not show it.
[[nodiscard]] const std::vector<SpaSprite>& spaTrayTools();

}  // namespace game
