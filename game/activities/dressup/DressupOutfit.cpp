// The worn sprites, the model's opening pulse and the six change functions of the item buttons.
#include "game/activities/dressup/DressupOutfit.hpp"

#include <string>

#include "engine/actions/Actions.hpp"
#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/scene/Sprite.hpp"
#include "game/activities/dressup/Dressup.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

// Tags the model's opening pulse, so the snapshot can end it.
constexpr int kOpeningPulseTag = 7001;

}  // namespace

std::string numberedImage(const char* stem, int n) {
    return std::string(stem) + std::to_string(n) + ".png";
}

const std::vector<WornPiece>& wornPieces() {
    // The table is built on the first call and kept until the program ends, so the returned
    // reference stays valid. The rows hold addresses of the index variables, not their values, so
    // a later visit reads whatever the makeup last stored.
    static const std::vector<WornPiece> pieces = {
        {&Dressup::necklaceSprite,
         "necklaceSprite",
         "necklace_",
         &indexnecklace,
         {221, 585},
         0.3f,
         true},
        {&Dressup::tailSprite, "tailSprite", "tail_", nullptr, {128, 210}, 1.f, true},
        {&Dressup::dressSprite, "dressSprite", "dress_", nullptr, {231, 276}, 1.f, true},
        {&Dressup::skirtSprite, "skirtSprite", "pent_", nullptr, {250, 217}, 1.f, false},
        {&Dressup::topSprite, "topSprite", "top_", nullptr, {230, 521}, 1.f, false},
        {&Dressup::earringSprite,
         "earringSprite",
         "earing_",
         &indexearing,
         {220, 649},
         0.35f,
         true},
        {&Dressup::hairSprite, "hairSprite", "dressUp_hair", &indexhair, {227, 554}, 1.f, true},
        {&Dressup::bagSprite, "bagSprite", "bag_", nullptr, {236, 499}, 1.f, false},
    };
    return pieces;
}

const OutfitChange& outfitChange(int category) {
    // A dress takes the place of top and skirt, and either of those brings the other back
    // (each with the image it had last) in place of the dress.
    static const OutfitChange changes[Dressup::kCategoryCount] = {
        {100, {}, {}, &Dressup::hairSprite, "dressUp_hair", "flowershine3.plist"},
        {200,
         {&Dressup::dressSprite},
         {&Dressup::topSprite, &Dressup::skirtSprite},
         &Dressup::dressSprite,
         "dress_",
         "flowershine3.plist"},
        {300,
         {&Dressup::topSprite, &Dressup::skirtSprite},
         {&Dressup::dressSprite},
         &Dressup::topSprite,
         "top_",
         "giftShopSuccessStars.plist"},
        {400,
         {&Dressup::topSprite, &Dressup::skirtSprite},
         {&Dressup::dressSprite},
         &Dressup::skirtSprite,
         "pent_",
         "particle_for_frontpart.plist"},
        {500,
         {&Dressup::tailSprite},
         {},
         &Dressup::tailSprite,
         "tail_",
         "giftShopSuccessStars.plist"},
        {600, {&Dressup::bagSprite}, {}, &Dressup::bagSprite, "bag_", "flowershine3.plist"},
    };
    // This must come before the lookup, since category 0 would index in front of the array. Rows
    // stand in category order: category 2 reads changes[1], the dress.
    ENG_ASSERT(category >= 1 && category <= Dressup::kCategoryCount, "no such category");
    return changes[category - 1];
}

// Fills the eight sprite fields that changeOutfit later reaches through member pointers, so it has
// to run before any item button can act. It needs model to exist already, as every sprite becomes
// its child.
void Dressup::addWornSprites() {
    for (const WornPiece& piece : wornPieces()) {
        const int n = piece.carriedOver ? *piece.carriedOver : 1;
        eng::Sprite* sprite = eng::Sprite::create(numberedImage(piece.stem, n));
        sprite->setName(piece.name);
        sprite->setPosition(piece.at);
        sprite->setScale(piece.scale);
        sprite->setVisible(piece.shown);
        // All pieces share z 0, so the order of the rows alone decides what covers what: the bag,
        // added last, lies over the hair.
        model->addChild(sprite, 0);
        this->*piece.sprite = sprite;
    }
    // Shrinks the model to nine tenths in half a second and grows it back in another half. With
    // scaleX at 2 the width scale goes 2, 1.8, 2, ending at the resting scale.
    eng::Action* pulse =
        eng::Sequence::create({eng::ScaleTo::create(0.5, 0.9f * scaleX, 0.9f * scaleY),
                               eng::ScaleTo::create(0.5, scaleX, scaleY)});
    pulse->setTag(kOpeningPulseTag);
    model->runAction(pulse);
}

// Stopping the action leaves the model at whatever scale it had reached, so the resting scale is
// set again afterwards.
void Dressup::endOpeningPulse() {
    model->stopActionByTag(kOpeningPulseTag);
    model->setScale(scaleX, scaleY);
}

// Shared body of the six callbacks: the button's tag gives the item and the category's row gives
// the rest. For category 2, tag 203 gives n = 3 and the image "dress_3.png".
void Dressup::changeOutfit(int category, eng::Ref* sender) {
    auto* button = dynamic_cast<eng::Node*>(sender);
    if (!button) return;
    const OutfitChange& change = outfitChange(category);
    const int n = button->tag() - change.tagBase;
    // Checked before anything is touched, so a tag from outside the category leaves the outfit as
    // it was. Tag 200 in category 2 gives 0 and is refused.
    if (n < 1 || n > kItemsPerCategory) {
        eng::logf("Dressup", "item tag %d is not one of category %d", button->tag(), category);
        return;
    }
    // Both lists are empty for the hair, whose sprite is visible from the opening on and only
    // changes its image.
    for (WornSprite s : change.show) (this->*s)->setVisible(true);
    for (WornSprite s : change.hide) (this->*s)->setVisible(false);
    eng::Sprite* worn = this->*change.sprite;
    worn->setImage(numberedImage(change.stem, n));
    scheduleParticalEffect(change.sparkle, worn->position());
}

// The number passed is the category, counted from 1, and must agree with the order of the rows in
// outfitChange.
void Dressup::hairChange(eng::Ref* sender) { changeOutfit(1, sender); }
void Dressup::dressChange(eng::Ref* sender) { changeOutfit(2, sender); }
void Dressup::topChange(eng::Ref* sender) { changeOutfit(3, sender); }
void Dressup::skirtChange(eng::Ref* sender) { changeOutfit(4, sender); }
// Category 5 shows and changes the tail sprite.
void Dressup::brasletChange(eng::Ref* sender) { changeOutfit(5, sender); }
void Dressup::bagChange(eng::Ref* sender) { changeOutfit(6, sender); }

}  // namespace game
