// The spa's touch pipeline as data: the numbers of the tools a touch can hold, the pick-up
// order a touch's beginning walks (each row tested on its own, so a later row may take over
// the tool an earlier one picked up), and each tool's drag and release steps. The handlers
// (Spa::onTouchesBegan, ...) in SpaTouch.cpp read the rows; the steps themselves live with
// their tools (SpaTools.cpp, SpaBlemishes.cpp, SpaEyes.cpp). Depends on Spa's fields only.
#pragma once

#include <span>

#include "game/activities/spa/SpaSteps.hpp"

namespace game {

// What `Spa::activeTool` holds.
namespace spaTool {
inline constexpr int kPlaced = -1;  // a piece went on an eye in this touch: the rest moves nothing
inline constexpr int kNone = 0;
inline constexpr int kSoapApplier = 1;
inline constexpr int kShower = 2;
inline constexpr int kAcneRemover = 3;
inline constexpr int kPatchLeft = 4;
inline constexpr int kPatchRight = 5;
inline constexpr int kTweezers = 6;
inline constexpr int kMaskApplier = 7;
inline constexpr int kSliceLeft = 8;
inline constexpr int kSliceRight = 9;
inline constexpr int kPuff = 10;
inline constexpr int kSteamer = 11;
}  // namespace spaTool

// The action tag of a tool's hint hops and unlocked returns: a drag of the tool stops them,
// so that the tool follows the finger at once, and leaves its turn to the held angle alone.
inline constexpr int kSpaToolMoveTag = 0x5a1;
// The action tag of a pick-up's turn to the held angle: the release stops it, so that a quick
// tap leaves the tool at its resting turn.
inline constexpr int kSpaToolTurnTag = 0x5a3;

// A step of a tool, given the tool's number (the left and right pieces share their steps).
using SpaToolStep = void (Spa::*)(int tool);

// One row of the pick-up order.
struct SpaPickUp {
    SpaSprite sprite;  // hit when visible and the touch begins in its bounding box
    bool untilPlaced;  // only while the sprite's tag is not 1 (a piece not yet on an eye)
    bool hint;         // a hint: clicks only when no tool is held, and picks up nothing
    const char* sound;
    int tool;           // handed to `onHit`
    SpaToolStep onHit;  // null: the click is all
};

struct SpaToolSteps {
    int tool;
    SpaToolStep drag;     // every move of the touch that holds it
    SpaToolStep release;  // the end of that touch
};

// The fourteen rows, in the order a touch's beginning tests them.
[[nodiscard]] std::span<const SpaPickUp> spaPickUpOrder();
// The steps of `tool`, or null for none and for a placed piece.
[[nodiscard]] const SpaToolSteps* spaToolSteps(int tool);

}  // namespace game
