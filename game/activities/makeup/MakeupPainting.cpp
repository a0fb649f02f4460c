/*
 * Lets the player rub one of three colours onto the face, with all differences between them read
 * from kPaint. A thumbnail callback goes to armColour, which prepares the layer, the base and the
 * tool; onTouchBegan then finds the tool under the finger, and onTouchMoved sends its row to
 * paintStep, which shifts the opacities until the layer is complete. Two pieces of state tie these
 * steps together: activeTool says which tool the finger holds, and the layer's tag says whether
 * the colour is still open (0) or finished (1).
 */
#include "game/activities/makeup/MakeupPainting.hpp"

#include <algorithm>

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/InputEvents.hpp"
#include "engine/scene/Sprite.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

// clang-format off
const PaintRow kPaint[] = {
    {1, 300, &Makeup::blusherLayer, &Makeup::blusherBase, &Makeup::blusherBrush, &Makeup::blusherIcon,
     &Makeup::blusherDone, &indexblusher, "blusher_%d.png", nullptr, {448, 401}, false, 0,
     "flowershine3.plist"},
    {2, 600, &Makeup::shadowLayer, &Makeup::shadowBase, &Makeup::shadowBrush, &Makeup::shadowIcon,
     &Makeup::shadowDone, &indexshadow, "shadow_%d.png", nullptr, {458, 384}, false, 0,
     "flowershine3.plist"},
    {3, 400, &Makeup::lipsLayer, &Makeup::lipsBase, &Makeup::lipstick, nullptr,
     nullptr, &indexlips, "lips_%d.png", "lip_btn_color%d.png", {225, 312}, true, 20,
     "giftShopSuccessStars.plist"},
};
// clang-format on

const PaintRow& paintRow(int tool) { return kPaint[tool - 1]; }

// What soapSound plays for kinds 1 and 2 (the tools' rubbing).
constexpr const char* kRubSound = "scrubber.mp3";

}  // namespace

std::span<const PaintRow> paintRows() { return kPaint; }

void Makeup::blusherChange(eng::Ref* sender) { armColour(paintRow(1), sender); }
void Makeup::shadowChange(eng::Ref* sender) { armColour(paintRow(2), sender); }
void Makeup::lipsChange(eng::Ref* sender) { armColour(paintRow(3), sender); }

void Makeup::armColour(const PaintRow& row, eng::Ref* sender) {
    auto* thumb = dynamic_cast<eng::Node*>(sender);
    if (!thumb) return;
    // Tag 603 with tagBase 600 gives k = 3, hence "shadow_3.png" and index 3.
    const int k = thumb->tag() - row.tagBase;
    eng::Sprite* layer = this->*row.layer;
    eng::Sprite* base = this->*row.base;
    eng::Sprite* tool = this->*row.toolSprite;

    layer->setVisible(true);
    base->setVisible(true);
    // Reopens the layer for painting; paintStep ignores a layer whose tag is not 0.
    layer->setTag(0);
    if (row.icon) (this->*row.icon)->setOpacity(0);
    tool->setOpacity(255);
    tool->setPosition(row.toolStart);
    if (row.turnsTool) tool->setRotation(row.toolTurn);
    if (row.toolImage) (void)tool->setImage(numbered(row.toolImage, k));
    hop(tool);

    // Has to come before the layer gets its new image and opacity 0, since both old values are
    // read here. A layer at 50 is dropped, one at 52 becomes the base.
    if (layer->opacity() > kKeepOldColourAbove) (void)base->setImage(layer->imageName());
    base->setOpacity(255);
    (void)layer->setImage(numbered(row.colourImage, k));
    layer->setOpacity(0);
    *row.index = k;
    // Before the first completion there is no older colour for the base to show.
    if (row.done && !(this->*row.done)) base->setOpacity(0);
}

// The jump ends where it starts, and the last step of the sequence gives the touch lock back if
// the screen still exists.
void Makeup::hop(eng::Node* tool) {
    TouchStatus(false);
    eng::WeakRef<Makeup> weak(this);
    tool->runAction(eng::Sequence::create(
        {eng::JumpTo::create(kHopTime, tool->position(), kHopHeight, kHopJumps),
         eng::CallFunc::create([weak] {
             if (Makeup* self = weak.get()) self->endOwnLock();
         })}));
}

bool Makeup::onTouchBegan(eng::Touch& touch) {
    // (A second finger while one holds a tool does not get here: the frame leaves it alone.)
    const eng::Vec2 p = model->convertToNodeSpace(touch.location());
    activeTool = -1;  // a touch that begins on no tool holds nothing
    // Only a fully opaque tool can be picked up, which rules out tools that are put away at
    // opacity 0. The loop does not stop at a match, so where boxes overlap the later row is the
    // one held.
    for (const PaintRow& row : kPaint) {
        eng::Sprite* tool = this->*row.toolSprite;
        if (tool->opacity() == 255 && tool->boundingBox().contains(p)) {
            activeTool = row.tool;
            tool->setLocalZOrder(20);  // in front of the face
        }
    }
    if (activeTool != -1) takeHold(touch);
    return true;
}

void Makeup::onTouchMoved(eng::Touch& touch) {
    const eng::Vec2 scene = touch.location();
    const eng::Vec2 p = model->convertToNodeSpace(scene);
    eng::logf("Makeup", "location.x =%3.0f  location.y=%3.0f", static_cast<double>(scene.x),
              static_cast<double>(scene.y));
    eng::logf("Makeup", "modelPnt.x =%3.0f  modelPnt.y=%3.0f", static_cast<double>(p.x),
              static_cast<double>(p.y));
    // paintRow subtracts 1 and indexes without a check, so -1 (nothing held) and 0 (colour just
    // completed) must be kept out here.
    if (activeTool >= 1 && activeTool <= static_cast<int>(std::size(kPaint))) {
        paintStep(paintRow(activeTool), p);
    }
}

void Makeup::paintStep(const PaintRow& row, eng::Vec2 modelPoint) {
    eng::Sprite* tool = this->*row.toolSprite;
    eng::Sprite* layer = this->*row.layer;
    eng::Sprite* base = this->*row.base;
    if (kPaintArea.contains(modelPoint)) {
        tool->setPosition(modelPoint);
    } else {
        hop(tool);
    }
    // The tool has already followed the finger by now; a finished layer or a missing overlap only
    // stops the painting.
    if (layer->tag() != 0 || !tool->boundingBox().intersects(layer->boundingBox())) return;
    if (!rubSoundBusy) soapSound(1);
    if (layer->opacity() < kPaintComplete) {
        // The cast drops the fraction: 0 becomes 2, then 4, so a fresh layer needs 125 overlapping
        // moves to reach 250. Starting below 250, the sum stays under 252 and fits the byte.
        layer->setOpacity(static_cast<std::uint8_t>(layer->opacity() + kPaintStep));
        // Without a done flag the base always fades; with one it fades only after a first
        // completion, because until then armColour has left it at opacity 0.
        if (!row.done || this->*row.done) {
            const float faded = static_cast<float>(base->opacity()) - kPaintStep;
            // 255 becomes 252, so a full base is gone after 85 moves, when a layer begun at 0
            // stands at 170. The clamp matters at the end: 1 - 2.5 is cut to -1, which would wrap
            // to 255 in a byte.
            base->setOpacity(static_cast<std::uint8_t>(std::max(0, static_cast<int>(faded))));
        }
    }
    // The move that reaches 250 falls through to the completion below; the tag set there keeps it
    // from running twice for one colour.
    if (layer->opacity() < kPaintComplete) return;
    scheduleParticalEffect(row.sparkle, layer->position());
    layer->setTag(1);
    // The finger may still be down; with 0 its further moves paint nothing.
    activeTool = 0;
    tool->setOpacity(0);
    if (row.icon) (this->*row.icon)->setOpacity(255);
    if (row.done) this->*row.done = true;
}

void Makeup::onTouchEnded(eng::Touch& /*touch*/) {}

void Makeup::releaseHeldTool() { activeTool = -1; }

// Sets the flag but does not test it: the caller checks rubSoundBusy first, and the scheduled
// changeSoundVarValue clears it again.
void Makeup::soapSound(int kind) {
    rubSoundBusy = true;
    if (kind == 1 || kind == 2) playEffect(kRubSound);
    scheduleOnce("changeSoundVarValue",
                 eng::bindIgnoringArgs<Makeup, float>(this, &Makeup::changeSoundVarValue),
                 kRubSoundPause);
}

void Makeup::changeSoundVarValue() { rubSoundBusy = false; }

}  // namespace game
