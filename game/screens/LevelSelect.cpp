/*
 * Builds an animated menu of three activities and turns a tap into a choice of the next screen.
 * The choice travels in the shared loadingScreenTag: onTouchesBegan sets it, and the loading
 * overlay that Next_Wait opens one second later uses it to pick its target. The fish and the
 * button pulses are endless actions started in buildScreen, and they need no further care from the
 * touch code.
 */
#include "game/screens/LevelSelect.hpp"

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

// Design coordinates of each button's bottom centre, because buildScreen moves the anchor there.
constexpr eng::Vec2 kButtonAt[3] = {{226, 515}, {561, 322}, {257, 54}};

}  // namespace

LevelSelect::LevelSelect() : GameScreen(levelSelectFrame()) {}

LevelSelect* LevelSelect::create() { return eng::createAutoreleased<LevelSelect>(); }

eng::Scene* LevelSelect::createScene() { return sceneWith<LevelSelect>(); }

bool LevelSelect::buildScreen() {
    listenToTouches(&LevelSelect::onTouchesBegan, &LevelSelect::onTouchesMoved,
                    &LevelSelect::onTouchesEnded);

    // Two fish cross the screen and turn round; the third rests at the bottom edge, breathing.
    fishUpper = addSprite("selection_bg_fish2.png", "fishUpper", {1400, 716}, Place::Stretch);
    // Each crossing covers 1800 design units in 20 s, out of sight at both ends, where the flip
    // happens. The last flip restores the first direction, so the loop can start again.
    fishUpper->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveTo::create(20, design(-400, 716)), eng::FlipX::create(true),
         eng::MoveTo::create(20, design(1400, 716)), eng::FlipX::create(false)})));

    fishLower = addSprite("selection_bg_fish1.png", "fishLower", {-100, 450}, Place::Stretch);
    // Targets are absolute: the first crossing starts at -100, later ones at -200, without a jump
    // between loops.
    fishLower->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveTo::create(10, design(1400, 450)), eng::FlipX::create(true),
         eng::MoveTo::create(10, design(-200, 450)), eng::FlipX::create(false)})));

    fishBottom = addSprite("selection_bg_fish3.png", "fishBottom", {704, 0}, Place::Stretch);
    // The anchor lies on the screen's bottom edge, so 27% of the fish's height hangs below it, and
    // the breathing stretches the picture around that line.
    fishBottom->setAnchorPoint({0.5f, 0.27f});
    fishBottom->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(0.5, scaleMin, 0.95f * scaleMin),
                               eng::ScaleTo::create(0.5, scaleMin)})));

    for (int i = 0; i < 3; ++i) {
        const int n = i + 1;
        eng::Sprite* button =
            addSprite(eng::format("BT_Level%d.png", n).c_str(), eng::format("activityButtons%d", n),
                      kButtonAt[i], Place::Fit);
        button->setAnchorPoint({0.5f, 0});
        std::vector<eng::Action*> steps;
        // Each button's loop lasts 3 s, so the pulses stay in turn: button 1 pulses for 1 s and
        // rests 2, button 2 waits 1, pulses and rests 1, button 3 waits 2 and pulses. Changing one
        // delay alone would make them drift.
        if (n > 1) steps.push_back(eng::DelayTime::create(n - 1));
        steps.push_back(eng::ScaleTo::create(0.5, 0.98f * scaleMin));
        steps.push_back(eng::ScaleTo::create(0.5, scaleMin));
        if (n < 3) steps.push_back(eng::DelayTime::create(3 - n));
        button->runAction(eng::RepeatForever::create(eng::Sequence::create(steps)));
        activityButtons[static_cast<std::size_t>(i)] = button;
    }
    return true;
}

void LevelSelect::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    // Bounding boxes are in the parent's space, so the touch is converted to this layer's space
    // before the test.
    touchPoint = convertToNodeSpace(touches.front()->location());
    eng::logf("LevelSelect", "began: X= %f  and  Y=%f", static_cast<double>(touchPoint.x),
              static_cast<double>(touchPoint.y));
    for (int i = 0; i < 3; ++i) {
        eng::Sprite* button = activityButtons[static_cast<std::size_t>(i)];
        if (!button->boundingBox().contains(touchPoint)) continue;
        playEffect("particle.mp3");
        loadingScreenTag = i + 1;
        activityBurst = eng::ParticleSystem::create("successParticles.plist");
        // The sparkle is optional: if it cannot be created, the tap still leads on.
        if (activityBurst) {
            activityBurst->setName("activityBurst");
            activityBurst->setPosition(176, 176);
            // Above the buttons, but below the loading screen, whose nodes use 3.
            activityBurst->setGlobalZOrder(1);
            button->addChild(activityBurst);
        }
        // Comes before the wait, so that a second tap does not start another sequence or change
        // the tag.
        TouchStatus(false);
        runAction(eng::Sequence::create(
            {eng::DelayTime::create(1.0),
             eng::CallFunc::create(eng::bind(this, &LevelSelect::Next_Wait))}));
        return;
    }
}

void LevelSelect::onTouchesMoved(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    touchPoint = convertToNodeSpace(touches.front()->location());
    eng::logf("LevelSelect", "Move: X= %f  and  Y=%f", static_cast<double>(touchPoint.x),
              static_cast<double>(touchPoint.y));
}

void LevelSelect::onTouchesEnded(const std::vector<eng::Touch*>& /*touches*/) {}

void LevelSelect::Next_Wait() {
    openOverlay(OverlayId::RingAlertExtra, overlay::kLoadingScreen, overlay::kLoadingZ,
                overlay::kOverlayTag);
}

}  // namespace game
