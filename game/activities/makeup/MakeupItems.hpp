// Worn items: hair, lenses, earrings and necklace swap their sprite's image at once when a
// thumbnail is chosen; lashes first let two mascara wands sweep over the eyes. Each choice
// goes into its index variable (GameState.hpp), which the next visit and the dress-up read,
// and is celebrated with a sparkle on the item and a praise voice. The direct swaps differ
// only in the rows below; the member functions are Makeup's (MakeupItems.cpp).
// Depends on Makeup's fields and the frame's touch lock and praise.
#pragma once

#include <span>

#include "engine/base/Math.hpp"
#include "game/activities/makeup/Makeup.hpp"

namespace game {

// One item swapped at once.
struct WornItemRow {
    int category;  // item k's thumbnail has the tag 100·category + k
    eng::Sprite* Makeup::*sprite;
    const char* image;  // item k's image, %d = k
    int* index;         // the item's index variable
    const char* sparkle;
    bool clicks;       // the hair plays the click before the praise
    bool showsSprite;  // hidden at creation (earrings, necklace): shown by the first choice
};

// Hair, lenses, earrings, necklace.
[[nodiscard]] std::span<const WornItemRow> wornItemRows();

// The lashes: the wands sweep for 2.1 s; the new lashes appear at kLashSwitchTime and fade
// in, and touches come back when that fade ends.
inline constexpr int kLashCategory = 5;
inline constexpr double kLashSweepStep = 0.5;  // each of the wands' four moves
inline constexpr double kLashWandFade = 0.1;
inline constexpr double kLashSwitchTime = 1.5;
inline constexpr double kLashFadeIn = 0.5;
inline constexpr std::uint8_t kLashFadeFrom = 150;
inline constexpr eng::Vec2 kLashWandLeftPath[] = {
    {253, 425}, {217, 452}, {160, 464}, {217, 452}, {253, 425}};
inline constexpr eng::Vec2 kLashWandRightPath[] = {
    {345, 430}, {381, 458}, {439, 458}, {381, 458}, {345, 430}};

}  // namespace game
