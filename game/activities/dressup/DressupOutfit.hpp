// What the dress-up character wears, as rows: the eight worn sprites on the model (image,
// place, scale, shown at opening, in drawing order) and, per wardrobe category, what a choice
// shows and hides first, which sprite takes the chosen image and which sparkle follows. The
// rule that a dress and the top-and-skirt pair exclude each other lives in these rows alone.
// Depends on Dressup's sprite fields only.
#pragma once

#include <string>
#include <vector>

#include "engine/base/Math.hpp"

namespace eng {
class Sprite;
}

namespace game {

class Dressup;

// One of Dressup's worn-sprite fields.
using WornSprite = eng::Sprite* Dressup::*;

struct WornPiece {
    WornSprite sprite;
    const char* name;  // the field's name, for the node
    const char* stem;  // the image is stem, item number, ".png"
    // The item number at opening: what the makeup left in this variable, or 1 when none.
    const int* carriedOver;
    eng::Vec2 at;  // in model's own pixels
    float scale;
    bool shown;
};

struct OutfitChange {
    int tagBase;  // item n of the category carries tagBase + n
    std::vector<WornSprite> show;
    std::vector<WornSprite> hide;
    WornSprite sprite;    // takes the chosen image
    const char* stem;     // of the chosen image (see numberedImage)
    const char* sparkle;  // particle description
};

// "hair_thumb" and 3 → "hair_thumb3.png": the asset names of numbered items.
[[nodiscard]] std::string numberedImage(const char* stem, int n);

// The worn sprites in the order they are added to the model (a later one draws over).
[[nodiscard]] const std::vector<WornPiece>& wornPieces();
// The change of wardrobe category `category` (1..6).
[[nodiscard]] const OutfitChange& outfitChange(int category);

}  // namespace game
