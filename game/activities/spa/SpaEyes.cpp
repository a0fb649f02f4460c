// The eye pieces and the clock: the four piece rows, their pick-up, drag and release, the two
// completion checks every touch ends with, and the cucumber clock (touches locked while it
// runs, a tick every 0.5 s, then hearts and a voice).
#include "game/activities/spa/SpaEyes.hpp"

#include <algorithm>

#include "engine/actions/Actions.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/activities/spa/SpaTouch.hpp"

namespace game {
namespace {

constexpr std::array<eng::Vec2, 2> kPatchSnap = {{{279, 469}, {474, 466}}};
constexpr std::array<eng::Vec2, 2> kSliceSnap = {{{276, 507}, {467, 502}}};

// Either piece goes to either eye; a patch on the other side's eye is turned towards it.
const SpaPiece kPieces[] = {
    {spaTool::kPatchLeft,
     &Spa::trayPatchLeft,
     &Spa::wornPatchLeft,
     {&Spa::patchTargetLeft, &Spa::patchTargetRight},
     kPatchSnap,
     {std::nullopt, -20.f},
     true},
    {spaTool::kPatchRight,
     &Spa::trayPatchRight,
     &Spa::wornPatchRight,
     {&Spa::patchTargetLeft, &Spa::patchTargetRight},
     kPatchSnap,
     {20.f, std::nullopt},
     true},
    {spaTool::kSliceLeft,
     &Spa::plateSliceLeft,
     &Spa::eyeSliceLeft,
     {&Spa::cucumberTargetLeft, &Spa::cucumberTargetRight},
     kSliceSnap,
     {},
     false,
     220,
     12},
    {spaTool::kSliceRight,
     &Spa::plateSliceRight,
     &Spa::eyeSliceRight,
     {&Spa::cucumberTargetLeft, &Spa::cucumberTargetRight},
     kSliceSnap,
     {},
     false,
     205,
     13},
};

// The patches' fade carries this tag: each touch end starts it again from where it is.
constexpr int kPatchFadeTag = 0x5a2;
constexpr const char* kPlacedSparkle = "flowershine3.plist";
constexpr const char* kTick = "Tick-Bramblecue-397275646.mp3";

}  // namespace

const SpaPiece* spaPiece(int tool) {
    const auto* it = std::find_if(std::begin(kPieces), std::end(kPieces),
                                  [tool](const SpaPiece& p) { return p.tool == tool; });
    return it == std::end(kPieces) ? nullptr : it;
}

void Spa::pickUpPatch(int tool) {
    activeTool = tool;
    tweezers->setLocalZOrder(11);
    acneRemover->setLocalZOrder(11);
    wornPatchLeft->setLocalZOrder(12);
    wornPatchRight->setLocalZOrder(12);
}

void Spa::pickUpSlice(int tool) {
    const SpaPiece* piece = spaPiece(tool);
    if (!piece) return;
    if (canvasReady) {
        activeTool = tool;
    } else {
        // The mask goes on first: its applier hops, and nothing is picked up.
        maskApplier->stopAllActions();
        maskApplier->setPosition(designMin(220, 145));
        runToolMove(maskApplier,
                    eng::JumpTo::create(0.5, designMin(piece->hopToX, 145), 10 * scaleMin, 2));
    }
    shower->setLocalZOrder(piece->showerZ);
    maskApplier->setLocalZOrder(14);
    eyeSliceRight->setLocalZOrder(15);
    eyeSliceLeft->setLocalZOrder(15);
}

void Spa::dragPiece(int tool) {
    const SpaPiece* piece = spaPiece(tool);
    if (!piece) return;
    eng::Sprite* pickedUp = this->*piece->pickedUp;
    eng::Sprite* worn = this->*piece->worn;
    pickedUp->setVisible(false);
    worn->setVisible(true);
    if (piece->patch) worn->setOpacity(255);
    worn->setPosition(touchPoint);
    probe->setPosition(touchPoint);
    // Both eyes are tested in the same event; a piece on an eye is left there by the rest of
    // the touch (activeTool -1).
    for (std::size_t eye = 0; eye < 2; ++eye) {
        eng::Sprite* target = this->*piece->targets[eye];
        if (target->tag() == 1 || !probe->boundingBox().intersects(target->boundingBox())) continue;
        scheduleParticalEffect(kPlacedSparkle, model->position());
        target->setTag(1);
        activeTool = spaTool::kPlaced;
        pickedUp->setTag(1);
        if (piece->patch) pickedUp->setOpacity(0);
        worn->setPosition(designMin(piece->snapAt[eye].x, piece->snapAt[eye].y));
        if (piece->turnOn[eye]) worn->setRotation(*piece->turnOn[eye]);
    }
}

void Spa::releasePiece(int tool) {
    const SpaPiece* piece = spaPiece(tool);
    if (!piece) return;
    (this->*piece->pickedUp)->setVisible(true);
    (this->*piece->worn)->setVisible(false);
}

void Spa::checkCompletions() {
    if (cucumberTargetLeft->tag() == 1 && cucumberTargetRight->tag() == 1) startClock();
    if (patchTargetLeft->tag() == 1 && patchTargetRight->tag() == 1) {
        for (eng::Sprite* s : {wornPatchLeft, wornPatchRight, darkCircles}) {
            s->stopActionByTag(kPatchFadeTag);
            eng::Action* fade = eng::FadeTo::create(3.0, 0);
            fade->setTag(kPatchFadeTag);
            s->runAction(fade);
        }
    }
}

void Spa::startClock() {
    // Once per pair: leaving the step sets the tags back to 0.
    cucumberTargetLeft->setTag(2);
    cucumberTargetRight->setTag(2);
    TouchStatus(false);
    const eng::Vec2 at = designMin(670, 670);
    for (eng::Sprite* part : {clockFace, minuteHand, secondHand}) {
        part->setVisible(true);
        // A later run finds the clock faded out by the last one.
        part->setOpacity(255);
    }
    clockFace->runAction(eng::MoveTo::create(0.5, at));
    minuteHand->runAction(
        eng::Sequence::create({eng::MoveTo::create(0.5, at), eng::RotateBy::create(3.0, 33)}));
    secondHand->runAction(
        eng::Sequence::create({eng::MoveTo::create(0.5, at), eng::RotateBy::create(3.0, 360),
                               eng::CallFunc::create(eng::bind(this, &Spa::stopClock))}));
    schedule("clockSound", eng::bindIgnoringArgs<Spa, float>(this, &Spa::clockSound), 0.5);
}

void Spa::clockSound() { playEffect(kTick); }

void Spa::stopClock() {
    const auto hearts = [this](eng::Sprite* over) {
        eng::ParticleSystem* p = eng::ParticleSystem::create("Pink_Hearts.plist");
        if (!p) return p;
        p->setPosition(over->position());
        p->setScale(scaleMin);
        p->setName(over == eyeSliceLeft ? "toolParticle" : "heartsRight");
        addChild(p, 11);
        return p;
    };
    toolParticle = hearts(eyeSliceLeft);
    heartsRight = hearts(eyeSliceRight);
    endOwnLock();
    const auto finale = [](eng::Sprite* s, eng::Action* fade) {
        fade->setTag(kSpaFinaleFadeTag);
        s->runAction(fade);
    };
    for (eng::Sprite* s : {eyeSliceLeft, plateSliceLeft}) finale(s, eng::FadeTo::create(1.0, 0));
    for (eng::Sprite* s : {eyeSliceRight, plateSliceRight, clockFace, minuteHand, secondHand})
        finale(s, eng::Sequence::create({eng::FadeTo::create(1.0, 0), eng::Hide::create()}));
    unschedule("clockSound");
    eng::Stage::instance().audio().stopAllEffects();
    playEffect("fabuslous.mp3");
}

}  // namespace game
