/*
 * Puts a chosen hair, lens, earring, necklace or lash on the face. The thumbnail callbacks for the
 * first four hand their category to wearItem, which finds the matching row in kWorn, swaps the
 * sprite's image and stores the item number in one step. Lashes are spread over time instead:
 * lashChange stores the number, locks touches and starts the wands, and the scheduled SelectedLash
 * reads that number back, shows the lashes and ends the lock.
 */
#include "game/activities/makeup/MakeupItems.hpp"

#include <span>
#include <vector>

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/scene/Sprite.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

// clang-format off
const WornItemRow kWorn[] = {
    {1, &Makeup::hairSprite,     "hair_%d.png",     &indexhair,     "full_clean.plist",   true,  false},
    {2, &Makeup::lensSprite,     "lens_%d.png",     &indexlense,    "flowershine3.plist", false, false},
    {7, &Makeup::earringSprite,  "earing_%d.png",   &indexearing,   "flowershine3.plist", false, true},
    {8, &Makeup::necklaceSprite, "necklace_%d.png", &indexnecklace, "flowershine3.plist", false, true},
};
// clang-format on

constexpr const char* kLashImage = "lash_%d.png";
constexpr const char* kLashSparkle = "flowershine3.plist";

// Tag 703 in category 7 gives item 3. A sender that is no node gives 0, which both callers reject
// together with every other number below 1.
int itemNumber(eng::Ref* sender, int category) {
    auto* thumb = dynamic_cast<eng::Node*>(sender);
    return thumb ? thumb->tag() - 100 * category : 0;
}

// The wand's sweep from the first point of `path` through the others, then it fades out.
eng::Action* sweep(std::span<const eng::Vec2> path) {
    // The loop starts at 1 because lashChange has already put the wand on path[0]; five points
    // therefore make four moves.
    std::vector<eng::Action*> steps;
    for (std::size_t i = 1; i < path.size(); ++i) {
        steps.push_back(eng::MoveTo::create(kLashSweepStep, path[i]));
    }
    steps.push_back(eng::FadeTo::create(kLashWandFade, 0));
    return eng::Sequence::create(steps);
}

}  // namespace

std::span<const WornItemRow> wornItemRows() { return kWorn; }

void Makeup::hairChange(eng::Ref* sender) { wearItem(1, sender); }
void Makeup::lenseChange(eng::Ref* sender) { wearItem(2, sender); }
void Makeup::earingChange(eng::Ref* sender) { wearItem(7, sender); }
void Makeup::necklaceChange(eng::Ref* sender) { wearItem(8, sender); }

void Makeup::wearItem(int category, eng::Ref* sender) {
    const int k = itemNumber(sender, category);
    if (k < 1) return;
    for (const WornItemRow& row : kWorn) {
        if (row.category != category) continue;
        eng::Sprite* sprite = this->*row.sprite;
        if (row.clicks) playEffect(kClick);
        if (row.showsSprite) sprite->setVisible(true);
        (void)sprite->setImage(numbered(row.image, k));
        *row.index = k;
        scheduleParticalEffect(row.sparkle, sprite->position());
        return;
    }
}

void Makeup::lashChange(eng::Ref* sender) {
    const int k = itemNumber(sender, kLashCategory);
    if (k < 1) return;
    // Stored before the sweep because SelectedLash takes no argument and reads the choice from
    // here 1.5 s later.
    indexlash = k;
    lashIcon->setOpacity(0);  // the wand leaves the category button
    // The lock outlasts this method: the last step of the sequence in SelectedLash ends it.
    TouchStatus(false);
    lashWandLeft->setOpacity(255);
    lashWandRight->setOpacity(255);
    lashWandLeft->setPosition(kLashWandLeftPath[0]);
    lashWandRight->setPosition(kLashWandRightPath[0]);
    lashWandLeft->runAction(sweep(kLashWandLeftPath));
    lashWandRight->runAction(sweep(kLashWandRightPath));
    // With 0.5 s per move, the switch falls at the end of the third of the four moves.
    scheduleOnce("SelectedLash", eng::bindIgnoringArgs<Makeup, float>(this, &Makeup::SelectedLash),
                 kLashSwitchTime);
}

void Makeup::SelectedLash() {
    (void)lashSprite->setImage(numbered(kLashImage, indexlash));
    scheduleParticalEffect(kLashSparkle, lashSprite->position());
    lashSprite->setOpacity(kLashFadeFrom);
    // The callback runs after the fade, so it holds no strong reference and does nothing if the
    // screen is gone by then.
    eng::WeakRef<Makeup> weak(this);
    lashSprite->runAction(
        eng::Sequence::create({eng::FadeTo::create(kLashFadeIn, 255), eng::CallFunc::create([weak] {
                                   if (Makeup* self = weak.get()) self->endOwnLock();
                               })}));
    // Counted from the choice, the icon starts to return at 2.0 s and is back at 2.1 s, just as
    // the wands have faded out.
    lashIcon->runAction(eng::Sequence::create(
        {eng::DelayTime::create(0.5), eng::FadeTo::create(kLashWandFade, 255)}));
}

}  // namespace game
