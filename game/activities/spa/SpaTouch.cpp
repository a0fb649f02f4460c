// The spa's touch pipeline: the pick-up order and the tools' steps as rows, the handlers that
// walk them, and what the tools share (following the finger, their hops and returns, their
// particles and looped sounds).
#include "game/activities/spa/SpaTouch.hpp"

#include <algorithm>

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/InputEvents.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

using namespace spaTool;

const SpaPickUp kPickUpOrder[] = {
    {&Spa::soapBar, false, true, kClick, kNone, &Spa::soapHint},
    {&Spa::soapApplier, false, false, kClick, kSoapApplier, &Spa::pickUpSoap},
    {&Spa::shower, false, false, kClick, kShower, &Spa::pickUpShower},
    {&Spa::acneRemover, false, false, kClick, kAcneRemover, &Spa::pickUpBlemishTool},
    {&Spa::trayPatchLeft, true, false, kClick, kPatchLeft, &Spa::pickUpPatch},
    {&Spa::trayPatchRight, true, false, kClick, kPatchRight, &Spa::pickUpPatch},
    {&Spa::tweezers, false, false, kClick, kTweezers, &Spa::pickUpBlemishTool},
    {&Spa::maskPot, false, false, kClick, kNone, nullptr},
    {&Spa::maskApplier, false, false, kClick, kMaskApplier, &Spa::pickUpMask},
    {&Spa::plateSliceLeft, true, false, kClick, kSliceLeft, &Spa::pickUpSlice},
    {&Spa::plateSliceRight, true, false, kClick, kSliceRight, &Spa::pickUpSlice},
    {&Spa::puffBottle, false, true, kClick, kNone, &Spa::puffHint},
    {&Spa::puffApplier, false, false, kClick, kPuff, &Spa::pickUpPuff},
    {&Spa::steamer, false, false, kClick, kSteamer, &Spa::pickUpSteamer},
};

const SpaToolSteps kToolSteps[] = {
    {kSoapApplier, &Spa::dragSoap, &Spa::releaseSoap},
    {kShower, &Spa::dragShower, &Spa::releaseShower},
    {kAcneRemover, &Spa::dragBlemishTool, &Spa::releaseBlemishTool},
    {kPatchLeft, &Spa::dragPiece, &Spa::releasePiece},
    {kPatchRight, &Spa::dragPiece, &Spa::releasePiece},
    {kTweezers, &Spa::dragBlemishTool, &Spa::releaseBlemishTool},
    {kMaskApplier, &Spa::dragMask, &Spa::releaseMask},
    {kSliceLeft, &Spa::dragPiece, &Spa::releasePiece},
    {kSliceRight, &Spa::dragPiece, &Spa::releasePiece},
    {kPuff, &Spa::dragPuff, &Spa::releasePuff},
    {kSteamer, &Spa::dragSteamer, &Spa::releaseSteamer},
};

}  // namespace

std::span<const SpaPickUp> spaPickUpOrder() { return kPickUpOrder; }

const SpaToolSteps* spaToolSteps(int tool) {
    const auto* it = std::find_if(std::begin(kToolSteps), std::end(kToolSteps),
                                  [tool](const SpaToolSteps& s) { return s.tool == tool; });
    return it == std::end(kToolSteps) ? nullptr : it;
}

void Spa::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    // One tool per finger: while one is held, a second finger picks up nothing, hints included.
    if (holding()) return;
    touchPoint = convertToWorldSpace(touches.front()->location());
    eng::logf("Spa", "X= %f  and  Y=%f", static_cast<double>(touchPoint.x),
              static_cast<double>(touchPoint.y));
    for (const SpaPickUp& row : kPickUpOrder) {
        eng::Sprite* sprite = this->*row.sprite;
        if (!sprite->isVisible() || !sprite->boundingBox().contains(touchPoint)) continue;
        if (row.untilPlaced && sprite->tag() == 1) continue;
        if (!row.hint || activeTool == kNone) playEffect(row.sound);
        if (row.onHit) (this->*row.onHit)(row.tool);
    }
    if (activeTool != kNone) takeHold(*touches.front());
}

void Spa::onTouchesMoved(const std::vector<eng::Touch*>& touches) {
    // Only the finger that took the tool gets here while it is held (the frame sees to it).
    if (touches.empty()) return;
    touchPoint = convertToWorldSpace(touches.front()->location());
    eng::logf("Spa", "BGLocation.x= %f  and  BGLocation.Y=%f", static_cast<double>(touchPoint.x),
              static_cast<double>(touchPoint.y));
    if (const SpaToolSteps* steps = spaToolSteps(activeTool)) (this->*steps->drag)(activeTool);
}

void Spa::onTouchesEnded(const std::vector<eng::Touch*>& /*touches*/) {
    // The holder's lift or cancel has put its tool back already (releaseHeldTool); every end
    // with nothing held looks at the eyes.
    if (!holding()) checkCompletions();
}

void Spa::releaseHeldTool() {
    // A turn to the held angle still running would finish after the tool is put down.
    for (SpaSprite s : spaTrayTools()) (this->*s)->stopActionByTag(kSpaToolTurnTag);
    for (eng::Sprite* brush : {soapBrush, maskBrush}) brush->stopActionByTag(kSpaToolTurnTag);
    if (const SpaToolSteps* steps = spaToolSteps(activeTool)) (this->*steps->release)(activeTool);
    activeTool = kNone;
}

void Spa::turnTool(eng::Node* tool, double seconds, float angle) {
    eng::Action* turn = eng::RotateTo::create(seconds, angle);
    turn->setTag(kSpaToolTurnTag);
    tool->runAction(turn);
}

void Spa::moveTool(eng::Node* tool, eng::Vec2 at) {
    tool->stopActionByTag(kSpaToolMoveTag);
    tool->setPosition(at);
}

void Spa::runToolMove(eng::Node* tool, eng::Action* move) {
    move->setTag(kSpaToolMoveTag);
    tool->runAction(move);
}

void Spa::returnLocked(eng::Node* tool, eng::Vec2 home) {
    tool->runAction(eng::Sequence::create(
        {eng::CallFunc::create([this] { TouchStatus(false); }), eng::MoveTo::create(0.3, home),
         eng::CallFunc::create(
             eng::bind(static_cast<GameScreen*>(this), &GameScreen::endOwnLock))}));
}

void Spa::attachToolParticle(eng::Node* tool, const char* file, eng::Vec2 at, int z) {
    detachToolParticle(tool);
    toolParticle = eng::ParticleSystem::create(file);
    if (!toolParticle) return;
    toolParticle->setName("toolParticle");
    toolParticle->setPosition(at);
    tool->addChild(toolParticle, z);
}

void Spa::detachToolParticle(eng::Node* tool) {
    // Only the tool's own: after the clock the field names the hearts, which stay.
    if (!toolParticle || toolParticle->parent() != tool) return;
    toolParticle->removeFromParent();
    toolParticle = nullptr;
}

void Spa::playLooped(const char* file) {
    eng::Stage::instance().audio().playEffect(file, true, 1.f, 0.f, 1.f);
}

}  // namespace game
