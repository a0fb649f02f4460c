// The spa's cleansing tools: the soap applier and the shower (step 1, the shower again in step
// 3), the face-mask applier (step 3), the powder puff and the steamer (step 4). The appliers
// rub their layer on through the reveal canvas (SpaCanvas.cpp); the shower and the puff wear
// a layer away, 2 of 255 per drag event. The pipeline that calls these is in SpaTouch.cpp.
#include "engine/actions/Actions.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/activities/spa/SpaTouch.hpp"

namespace game {
namespace {

void stopAllEffects() { eng::Stage::instance().audio().stopAllEffects(); }

// A drag event over `layer` takes 2 of its opacity while it is above 2: 127 events from full
// to its floor of 1. The layer is never hidden this way.
void wear(eng::Sprite* layer, const eng::Sprite* by) {
    if (layer->opacity() > 2 && layer->boundingBox().intersects(by->boundingBox()))
        layer->setOpacity(static_cast<std::uint8_t>(layer->opacity() - 2));
}

}  // namespace

// --- soap applier -------------------------------------------------------------------------

void Spa::soapHint(int /*tool*/) {
    // A hop still running from an earlier hint would pull against this one.
    soapApplier->stopActionByTag(kSpaToolMoveTag);
    soapApplier->setPosition(designMin(260, 153));
    runToolMove(soapApplier, eng::JumpTo::create(0.5, designMin(260, 145), 15 * scaleMin, 2));
}

void Spa::pickUpSoap(int tool) {
    closedEyes->setVisible(true);
    activeTool = tool;
    soapApplier->setLocalZOrder(15);
    shower->setLocalZOrder(14);
    turnTool(soapApplier, 0.2, 20);
    turnTool(soapBrush, 0.2, 20);
    // The first stamp lands where the brush was at the previous event: under the finger, not
    // where the shower last left the brush.
    soapBrush->setPosition(touchPoint);
    prepareCanvas(1, soapLayer);
}

void Spa::dragSoap(int /*tool*/) {
    // The stamp lands where the brush was at the previous event.
    drawTextureRendering();
    moveTool(soapApplier, touchPoint);
    soapBrush->setPosition(touchPoint);
    if (!rubSoundBusy && soapApplier->boundingBox().intersects(soapLayer->boundingBox()))
        soapSound(2);
}

void Spa::releaseSoap(int /*tool*/) {
    closedEyes->setVisible(false);
    stopAllEffects();
    // Put down by scaleY, then hopped to its resting place by scaleMin: one place on 3:4.
    soapApplier->setPosition(design(260, 145));
    soapApplier->setRotation(0);
    soapBrush->setRotation(0);
    if (canvasReady) {
        soapApplier->stopAllActions();
        runToolMove(soapApplier, eng::JumpTo::create(0.5, designMin(260, 145), 5 * scaleMin, 2));
    }
    soapApplier->setLocalZOrder(12);
    shower->setLocalZOrder(13);
}

// --- shower -------------------------------------------------------------------------------

void Spa::pickUpShower(int tool) {
    activeTool = tool;
    soapApplier->setLocalZOrder(14);
    shower->setLocalZOrder(15);
    shower->setImage("shower_back.png");
    // A touch cancelled while showering leaves its spray on: one spray at a time.
    if (showerSpray) showerSpray->removeFromParent();
    showerSpray = eng::ParticleSystem::create("shower1.plist");
    if (showerSpray) {
        showerSpray->setName("showerSpray");
        showerSpray->setPosition(85, 150);
        shower->addChild(showerSpray, -1);
    }
}

void Spa::dragShower(int /*tool*/) {
    // The picture sits right of the finger; it washes with the soap brush's area around it.
    moveTool(shower, {touchPoint.x + 10 * scaleMin, touchPoint.y});
    soapBrush->setPosition(touchPoint);
    closedEyes->setVisible(true);
    if (!showerSoundOn) {
        showerSoundOn = true;
        playLooped("spa_shower.mp3");
    }
    for (eng::Sprite* layer : {dirtLayer, soapLayer, faceMaskLayer}) wear(layer, soapBrush);
    if (showerSpray) showerSpray->setVisible(true);
}

void Spa::releaseShower(int /*tool*/) {
    closedEyes->setVisible(false);
    stopAllEffects();
    if (showerSpray) {
        showerSpray->removeFromParent();
        showerSpray = nullptr;
    }
    shower->setImage("shower.png");
    shower->setPosition(currentItem == 3 ? designMin(590, 145) : designMin(550, 170));
    showerSoundOn = false;
    soapApplier->setLocalZOrder(12);
    shower->setLocalZOrder(13);
}

// --- face-mask applier --------------------------------------------------------------------

void Spa::pickUpMask(int tool) {
    closedEyes->setVisible(true);
    turnTool(maskApplier, 0.25, 20);
    turnTool(maskBrush, 0.25, 20);
    maskBrush->setPosition(touchPoint);  // the first stamp under the finger, as the soap's
    activeTool = tool;
    prepareCanvas(2, faceMaskLayer);
    eyeSliceLeft->setLocalZOrder(12);
    eyeSliceRight->setLocalZOrder(12);
    shower->setLocalZOrder(13);
    maskApplier->setLocalZOrder(14);
}

void Spa::dragMask(int /*tool*/) {
    drawTextureRendering();
    moveTool(maskApplier, touchPoint);
    maskBrush->setPosition(touchPoint);
    if (!rubSoundBusy && maskBrush->boundingBox().intersects(faceMaskLayer->boundingBox()))
        soapSound(1);
}

void Spa::releaseMask(int /*tool*/) {
    closedEyes->setVisible(false);
    showerSoundOn = false;
    stopAllEffects();
    maskApplier->setPosition(designMin(220, 145));
    maskApplier->setRotation(25);
    maskBrush->setRotation(20);  // the brush keeps its held turn
    if (canvasReady) {
        maskApplier->stopAllActions();
        runToolMove(maskApplier, eng::JumpTo::create(0.25, designMin(220, 145), 5 * scaleMin, 2));
    }
}

// --- powder puff --------------------------------------------------------------------------

void Spa::puffHint(int /*tool*/) {
    puffApplier->stopAllActions();
    puffApplier->setPosition(designMin(220, 98));
    // Lands by scaleY, off the resting place on screens that are not 3:4, until its next
    // release takes it home.
    runToolMove(puffApplier, eng::JumpTo::create(1.5, design(220, 98), 15 * scaleY, 2));
}

void Spa::pickUpPuff(int tool) {
    activeTool = tool;
    const eng::Size size = puffApplier->contentSize();
    attachToolParticle(puffApplier, "fenshua_android.plist", {size.width / 2, size.height / 2}, -1);
    steamer->setLocalZOrder(12);
    puffBottle->setLocalZOrder(12);
    puffApplier->setLocalZOrder(13);
}

void Spa::dragPuff(int /*tool*/) {
    moveTool(puffApplier, touchPoint);
    closedEyes->setVisible(true);
    wear(blemishLayer, puffApplier);
}

void Spa::releasePuff(int /*tool*/) {
    stopAllEffects();
    returnLocked(puffApplier, designMin(220, 98));
    closedEyes->setVisible(false);
    detachToolParticle(puffApplier);
}

// --- steamer ------------------------------------------------------------------------------

void Spa::pickUpSteamer(int tool) {
    activeTool = tool;
    attachToolParticle(steamer, "smoke.plist", {56, 192}, 0);
    playLooped("p3_steam face.mp3");
    puffBottle->setLocalZOrder(12);
    puffApplier->setLocalZOrder(12);
    steamer->setLocalZOrder(13);
    steamer->setImage("stremer.png");
}

void Spa::dragSteamer(int /*tool*/) {
    // Steam changes nothing on the face.
    moveTool(steamer, touchPoint);
    closedEyes->setVisible(true);
}

void Spa::releaseSteamer(int /*tool*/) {
    stopAllEffects();
    returnLocked(steamer, designMin(560, 125));
    steamer->setImage("stremer_shadow.png");
    closedEyes->setVisible(false);
    detachToolParticle(steamer);
}

}  // namespace game
