// The step rows and the carousel that applies them.
#include "game/activities/spa/SpaSteps.hpp"

#include <algorithm>

#include "engine/base/Assert.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

const SpaStep kSteps[kLastSpaStep] = {
    // 1: cleansing with soap and the shower.
    {.shown = {&Spa::soapBar, &Spa::soapApplier, &Spa::shower},
     .moves = {{&Spa::shower, {550, 145}}},
     .prevArrow = false},
    // 2: acne remover, tweezers and the eye patches.
    {.shown = {&Spa::acneRemover, &Spa::tweezers, &Spa::cucumberPlate, &Spa::trayPatchLeft,
               &Spa::trayPatchRight},
     .moves = {{&Spa::cucumberPlate, {399, 90}}}},
    // 3: face mask, cucumber slices and the shower. The slices go back on the plate when the
    // step is left, so that the treatment can be done again on a later visit.
    {.shown = {&Spa::maskPot, &Spa::maskApplier, &Spa::cucumberPlate, &Spa::plateSliceLeft,
               &Spa::plateSliceRight, &Spa::shower},
     .moves = {{&Spa::cucumberPlate, {419, 90}}, {&Spa::shower, {590, 145}}},
     .hiddenOnLeave = {&Spa::eyeSliceLeft, &Spa::eyeSliceRight},
     .tagsResetOnLeave = {&Spa::plateSliceLeft, &Spa::plateSliceRight, &Spa::cucumberTargetLeft,
                          &Spa::cucumberTargetRight},
     .restoredOnLeave = {&Spa::plateSliceLeft, &Spa::plateSliceRight, &Spa::eyeSliceLeft,
                         &Spa::eyeSliceRight}},
    // 4: powder puff and steamer.
    {.shown = {&Spa::puffBottle, &Spa::puffApplier, &Spa::steamer}, .nextArrow = false},
};

void setArrow(eng::MenuItemImage* arrow, bool on) {
    if (!arrow) return;
    arrow->setVisible(on);
    arrow->setEnabled(on);
}

}  // namespace

const SpaStep& spaStep(int step) {
    ENG_ASSERT(step >= kFirstSpaStep && step <= kLastSpaStep, "spa step out of range");
    return kSteps[std::clamp(step, kFirstSpaStep, kLastSpaStep) - 1];
}

const std::vector<SpaSprite>& spaTrayTools() {
    static const std::vector<SpaSprite> tools = [] {
        std::vector<SpaSprite> all;
        for (const SpaStep& step : kSteps) {
            for (SpaSprite s : step.shown) {
                if (std::find(all.begin(), all.end(), s) == all.end()) all.push_back(s);
            }
        }
        return all;
    }();
    return tools;
}

void Spa::onPrevItem(eng::Ref* /*sender*/) { changeStep(currentItem - 1); }

void Spa::onNextItem(eng::Ref* /*sender*/) { changeStep(currentItem + 1); }

void Spa::changeStep(int step) {
    // The arrows are hidden at the ends; a stray call must not leave the four steps.
    if (step < kFirstSpaStep || step > kLastSpaStep) return;
    // A second finger on an arrow while the first holds a tool: the tool goes back with its
    // step, and the rest of that touch moves nothing.
    endHold();
    playEffect(kClick);
    // Foam or mask on the face goes with the step, and the next pick-up takes a new snapshot.
    canvasReady = false;
    for (eng::Sprite* layer : {soapLayer, faceMaskLayer}) {
        layer->setVisible(false);
        layer->setOpacity(0);
    }
    closedEyes->setVisible(false);
    canvas->setVisible(false);
    if (step < currentItem && nextItemButton) nextItemButton->setVisible(true);

    const SpaStep& leaving = spaStep(currentItem);
    for (SpaSprite s : leaving.hiddenOnLeave) (this->*s)->setVisible(false);
    for (SpaSprite s : leaving.tagsResetOnLeave) (this->*s)->setTag(0);
    for (SpaSprite s : leaving.restoredOnLeave) {
        (this->*s)->stopActionByTag(kSpaFinaleFadeTag);
        (this->*s)->setOpacity(255);
    }

    currentItem = step;
    const SpaStep& entering = spaStep(step);
    for (SpaSprite s : spaTrayTools()) {
        const bool shown =
            std::find(entering.shown.begin(), entering.shown.end(), s) != entering.shown.end();
        (this->*s)->setVisible(shown);
    }
    for (const SpaMove& m : entering.moves)
        (this->*m.sprite)->setPosition(designMin(m.at.x, m.at.y));
    setArrow(prevItemButton, entering.prevArrow);
    setArrow(nextItemButton, entering.nextArrow);
}

}  // namespace game
