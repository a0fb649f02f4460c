/*
 * Assembles the loading overlay as one small node tree: the picture and the bar frame hang from
 * the layer and the bar hangs from the frame, so removing the layer takes everything with it, and
 * the caller shows progress through the returned bar.
 */
#include "game/frame/LoadingBar.hpp"

#include "engine/scene/Layer.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/ProgressBar.hpp"

namespace game {

LoadingBar buildLoadingBar(eng::Node* parent, int z, float scaleX, float scaleY) {
    LoadingBar out;
    out.layer = eng::Layer::create();
    out.layer->setName("loadingLayer");
    parent->addChild(out.layer, z);

    out.background = eng::Sprite::create("loading_bg.png");
    out.background->setName("loadingBackground");
    out.background->setPosition(384 * scaleX, 512 * scaleY);
    out.background->setScale(scaleX, scaleY);
    out.layer->addChild(out.background);

    out.frame = eng::Sprite::create("loading_bar_back.png");
    out.frame->setPosition(384 * scaleX, 225 * scaleY);
    out.frame->setScale(scaleX, scaleY);
    out.layer->addChild(out.frame);

    // Bar type along x only, midpoint at the left: fills from the left; centred in its frame.
    out.bar = eng::ProgressBar::create("loadnig_line_inside.png");
    out.bar->setName("progressBar");
    out.bar->setBarChangeRate({1, 0});
    out.bar->setMidpoint({0, 1});
    out.bar->setPercentage(0);
    // Given in the frame's own coordinates and without scaleX or scaleY, because the frame's scale
    // already applies to its child.
    out.bar->setPosition(243, 23);
    out.frame->addChild(out.bar);
    return out;
}

}  // namespace game
