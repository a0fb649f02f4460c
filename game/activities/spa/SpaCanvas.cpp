// The spa's reveal canvas and the rubbing-sound throttle. The canvas is a render target of the
// visible size above the face (z 10) and below the tools (11 and up). An applier's first
// pick-up in a step paints the face into it and shows its layer opaque beneath; each drag
// event then stamps the brush into the canvas' alpha alone, so that the layer shows through
// where the finger has been. Nothing is read back: the treatment has no threshold.
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "game/activities/spa/Spa.hpp"

namespace game {

std::vector<eng::Node*> Spa::snapshotNodes() const {
    // The foam and mask layers stay out: they are what the rubbing reveals.
    std::vector<eng::Node*> nodes = {background, model,        table,    darkCircles,
                                     dirtLayer,  blemishLayer, headTowel};
    nodes.insert(nodes.end(), pimples.begin(), pimples.end());
    nodes.insert(nodes.end(), browHairs.begin(), browHairs.end());
    return nodes;
}

void Spa::GeneratingRenderTexture() {
    canvas->setVisible(true);
    canvas->clear({0, 0, 0, 1});
    canvas->begin();
    // Ordinary node drawing: a hidden sprite adds nothing, a fading pimple its current opacity.
    for (eng::Node* node : snapshotNodes()) canvas->drawNode(node);
    canvas->end();
    canvas->setPosition(visibleSize.width / 2, visibleSize.height / 2);
}

void Spa::drawTextureRendering() {
    eng::Sprite* brush = brushMode == 1 ? soapBrush : brushMode == 2 ? maskBrush : nullptr;
    canvas->begin();
    canvas->setColorMask(false, false, false, true);
    if (brush) canvas->drawNode(brush);
    canvas->setColorMask(true, true, true, true);
    // end() composes at once: the stamp is in the canvas before the tool moves the brush on.
    canvas->end();
}

void Spa::prepareCanvas(int mode, eng::Sprite* layer) {
    // A second pick-up in the step keeps the snapshot and every stamp since.
    if (canvasReady) return;
    brushMode = mode;
    canvasReady = true;
    GeneratingRenderTexture();
    layer->setOpacity(255);
    layer->setVisible(true);
}

void Spa::soapSound(int kind) {
    rubSoundBusy = true;
    if (kind == 1) {
        playEffect("drag.mp3");
    } else if (kind == 2) {
        playEffect("rubbing_soap.mp3");
    }
    scheduleOnce("changeSoundVarValue",
                 eng::bindIgnoringArgs<Spa, float>(this, &Spa::changeSoundVarValue), 1.0);
}

void Spa::changeSoundVarValue() { rubSoundBusy = false; }

}  // namespace game
