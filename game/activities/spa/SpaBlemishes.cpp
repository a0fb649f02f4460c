// The acne remover and the tweezers: their rows, the pick-up, drag and release they share,
// and what each does under the probe. Pimples and hairs keep their progress in their tags
// (pimple 0 on the face, 1 popped; hair 0 untouched, 1 gripped, 2 plucked), never reset while
// the scene lives.
#include "game/activities/spa/SpaBlemishes.hpp"

#include <algorithm>

#include "engine/actions/Actions.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/activities/spa/SpaTouch.hpp"

namespace game {
namespace {

// Each row's lowered list names the other three pieces that share the tray with it, so whichever
// tool is held ends up above them, alone at z 12.
const SpaBlemishTool kBlemishTools[] = {
    {spaTool::kAcneRemover,
     &Spa::acneRemover,
     "acne_remover.png",
     "acne_remover_shadow.png",
     {155, 108},
     {-65, 70},
     {&Spa::trayPatchLeft, &Spa::trayPatchRight, &Spa::tweezers},
     &Spa::popPimple},
    {spaTool::kTweezers,
     &Spa::tweezers,
     "twizzer_1.png",
     "twizzer_shadow.png",
     {615, 100},
     {-50, 58},
     {&Spa::acneRemover, &Spa::trayPatchLeft, &Spa::trayPatchRight},
     &Spa::pluckHair},
};

constexpr float kHeldTurn = 30;
constexpr float kRestTurn = 20;
// The pluck's two-frame animation: the release stops it, so that the tweezers rest on their
// resting image.
constexpr int kPluckTag = 0x5a4;

}  // namespace

const SpaBlemishTool* spaBlemishTool(int tool) {
    const auto* it = std::find_if(std::begin(kBlemishTools), std::end(kBlemishTools),
                                  [tool](const SpaBlemishTool& t) { return t.tool == tool; });
    return it == std::end(kBlemishTools) ? nullptr : it;
}

void Spa::pickUpBlemishTool(int tool) {
    const SpaBlemishTool* row = spaBlemishTool(tool);
    if (!row) return;
    eng::Sprite* sprite = this->*row->sprite;
    activeTool = tool;
    turnTool(sprite, 0.2, kHeldTurn);
    sprite->setImage(row->heldImage);
    for (SpaSprite other : row->lowered) (this->*other)->setLocalZOrder(11);
    sprite->setLocalZOrder(12);
}

void Spa::dragBlemishTool(int tool) {
    const SpaBlemishTool* row = spaBlemishTool(tool);
    if (!row) return;
    moveTool(this->*row->sprite, touchPoint);
    // The probe must move before onProbe runs, since its box is what gets tested. With the finger
    // at (300, 400) and scaleMin 0.5, the acne remover's probe goes to (267.5, 435).
    probe->setPosition(touchPoint + row->probeOffset * scaleMin);
    (this->*row->onProbe)();
}

void Spa::releaseBlemishTool(int tool) {
    const SpaBlemishTool* row = spaBlemishTool(tool);
    if (!row) return;
    eng::Sprite* sprite = this->*row->sprite;
    sprite->stopActionByTag(kPluckTag);
    sprite->setImage(row->restImage);
    runToolMove(sprite, eng::Spawn::create(
                            {eng::MoveTo::create(0.2, designMin(row->restAt.x, row->restAt.y)),
                             eng::RotateTo::create(0.2, kRestTurn)}));
}

void Spa::popPimple() {
    const eng::Rect under = probe->boundingBox();
    for (eng::Sprite* pimple : pimples) {
        if (pimple->tag() == 1 || !pimple->boundingBox().intersects(under)) continue;
        playEffect("pimple_burst.mp3");
        playEffect("particle.mp3");
        if (eng::ParticleSystem* burst = eng::ParticleSystem::create("fW_Red.plist")) {
            // The burst is a child of the pimple, so it is placed in the pimple's own coordinates:
            // a 40 x 30 image gives its centre, (20, 15).
            const eng::Size size = pimple->contentSize();
            burst->setPosition(size.width / 2, size.height / 2);
            pimple->addChild(burst);
        }
        // Marked at once, not when the fade ends, so the next drag event cannot burst it again
        // during those 0.5 seconds.
        pimple->setTag(1);
        pimple->runAction(eng::FadeTo::create(0.5, 0));
        return;  // one pimple per drag event
    }
}

void Spa::pluckHair() {
    const eng::Rect under = probe->boundingBox();
    for (eng::Sprite* hair : browHairs) {
        if (hair->tag() == 2 || !hair->boundingBox().intersects(under)) continue;
        if (hair->tag() == 0) {
            hair->setTag(1);  // gripped; the next event that finds it here plucks it
            continue;
        }
        eng::Action* pluck = eng::Animate::create({"twizzer.png", "twizzer_1.png"}, 0.2);
        pluck->setTag(kPluckTag);
        tweezers->runAction(pluck);
        playEffect("tooth pluck.wav");
        hair->setTag(2);
        hair->runAction(eng::RepeatForever::create(eng::RotateBy::create(0.5, 360)));
        const eng::Vec2 at = hair->position();
        hair->runAction(eng::MoveTo::create(1.0, {at.x, at.y - 800 * scaleY}));
        return;  // one pluck per drag event
    }
}

}  // namespace game
