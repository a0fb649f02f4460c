// Painting blusher, lips and eye shadow: a colour thumbnail arms a tool, the player drags it
// over the face, and while its box overlaps the colour's sprite the new colour fades in step
// by step and the colour worn before fades out; nearly opaque, it counts as complete. Nothing
// is drawn or read per pixel: whole sprites change opacity, driven by bounding-box overlap.
// The colours differ only in the rows of the paint table below; the member functions they
// share are Makeup's (MakeupPainting.cpp).
// Depends on Makeup's fields and the frame's touch lock and praise.
#pragma once

#include <cstdint>
#include <span>

#include "engine/base/Math.hpp"
#include "game/activities/makeup/Makeup.hpp"

namespace game {

// One paintable colour.
struct PaintRow {
    int tool;     // activeTool while its tool is held: 1 blusher, 2 eye shadow, 3 lips
    int tagBase;  // colour k's thumbnail has the tag tagBase + k
    eng::Sprite* Makeup::*layer;  // fades in; its tag is the completion mark
    eng::Sprite* Makeup::*base;   // fades out: the colour worn before
    eng::Sprite* Makeup::*toolSprite;
    eng::Sprite* Makeup::*icon;  // the tool resting on its category button; nullptr: none
    // The colour was completed in this visit; until then the base has no colour to show.
    // nullptr: the base always shows the previous colour (the lips start natural).
    bool Makeup::*done;
    int* index;               // the colour's index variable
    const char* colourImage;  // colour k's image, %d = k
    const char* toolImage;    // the tool's image per colour, %d = k; nullptr: one image
    eng::Vec2 toolStart;      // where the armed tool appears
    bool turnsTool;           // arming turns the tool to toolTurn
    float toolTurn;
    const char* sparkle;  // on completion
};

// The three colours, by tool number 1..3.
[[nodiscard]] std::span<const PaintRow> paintRows();

// Where a held tool follows the finger, in the model's coordinates; a move outside hops it.
inline constexpr eng::Rect kPaintArea{40, 225, 565, 575};  // 40 ≤ x ≤ 605, 225 ≤ y ≤ 800
// Each overlapping move brings the layer this much in and the base this much out (as whole
// opacities: +2 and −3).
inline constexpr float kPaintStep = 2.5f;
// The layer is complete from this opacity on.
inline constexpr std::uint8_t kPaintComplete = 250;
// Choosing a colour keeps the layer's image as the base only above this opacity: a colour
// barely begun is discarded.
inline constexpr std::uint8_t kKeepOldColourAbove = 50;
// The rubbing sound starts at most once per this many seconds.
inline constexpr double kRubSoundPause = 1.0;
// The tools' hop: a jump in place with touches locked.
inline constexpr double kHopTime = 0.5;
inline constexpr float kHopHeight = 20;
inline constexpr int kHopJumps = 2;

}  // namespace game
