#include "game/screens/LevelSelect.hpp"

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"

namespace game {
namespace {

constexpr eng::Vec2 kButtonAt[3] = {{226, 515}, {561, 322}, {257, 54}};

}  // namespace

LevelSelect::LevelSelect() : GameScreen(levelSelectFrame()) {}

LevelSelect* LevelSelect::create() { return eng::createAutoreleased<LevelSelect>(); }

eng::Scene* LevelSelect::createScene() { return sceneWith<LevelSelect>(); }

bool LevelSelect::init() {
    if (!Layer::init()) return false;
    indexScene = 1;
    auto* touches = eng::AllAtOnceTouchListener::create();
    touches->onBegan = eng::bind(this, &LevelSelect::onTouchesBegan);
    touches->onMoved = eng::bind(this, &LevelSelect::onTouchesMoved);
    touches->onEnded = eng::bind(this, &LevelSelect::onTouchesEnded);
    eng::Stage::instance().touchDispatcher().add(touches, this);
    touchListener = touches;
    AdmobHelper::showAd();
    initLayout();

    background = addBackground("selection_bg.png");

    // Two fish cross the screen and turn round; the third rests at the bottom edge, breathing.
    fishUpper = eng::Sprite::create("selection_bg_fish2.png");
    fishUpper->setName("fishUpper");
    fishUpper->setPosition(design(1400, 716));
    fishUpper->setScale(scaleX, scaleY);
    fishUpper->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveTo::create(20, design(-400, 716)), eng::FlipX::create(true),
         eng::MoveTo::create(20, design(1400, 716)), eng::FlipX::create(false)})));
    addChild(fishUpper, 0);

    fishLower = eng::Sprite::create("selection_bg_fish1.png");
    fishLower->setName("fishLower");
    fishLower->setPosition(design(-100, 450));
    fishLower->setScale(scaleX, scaleY);
    fishLower->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::MoveTo::create(10, design(1400, 450)), eng::FlipX::create(true),
         eng::MoveTo::create(10, design(-200, 450)), eng::FlipX::create(false)})));
    addChild(fishLower, 0);

    fishBottom = eng::Sprite::create("selection_bg_fish3.png");
    fishBottom->setName("fishBottom");
    fishBottom->setPosition(design(704, 0));
    fishBottom->setScale(scaleX, scaleY);
    fishBottom->setAnchorPoint({0.5f, 0.27f});
    fishBottom->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(0.5, scaleMin, 0.95f * scaleMin),
                               eng::ScaleTo::create(0.5, scaleMin)})));
    addChild(fishBottom, 0);

    for (int i = 0; i < 3; ++i) {
        const int n = i + 1;
        eng::Sprite* button = eng::Sprite::create(eng::format("BT_Level%d.png", n));
        button->setName(eng::format("activityButtons%d", n));
        button->setScale(scaleMin);
        button->setAnchorPoint({0.5f, 0});
        button->setPosition(design(kButtonAt[i].x, kButtonAt[i].y));
        std::vector<eng::Action*> steps;
        if (n > 1) steps.push_back(eng::DelayTime::create(n - 1));
        steps.push_back(eng::ScaleTo::create(0.5, 0.98f * scaleMin));
        steps.push_back(eng::ScaleTo::create(0.5, scaleMin));
        if (n < 3) steps.push_back(eng::DelayTime::create(3 - n));
        button->runAction(eng::RepeatForever::create(eng::Sequence::create(steps)));
        addChild(button, 0);
        activityButtons[static_cast<std::size_t>(i)] = button;
    }

    addMenuItem();
    SoundChecking();
    scheduleCheck();
    registerBackKey();
    return true;
}

void LevelSelect::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    touchPoint = convertToNodeSpace(touches.front()->location());
    eng::logf("LevelSelect", "began: X= %f  and  Y=%f", static_cast<double>(touchPoint.x),
              static_cast<double>(touchPoint.y));
    for (int i = 0; i < 3; ++i) {
        eng::Sprite* button = activityButtons[static_cast<std::size_t>(i)];
        if (!button->boundingBox().contains(touchPoint)) continue;
        playEffect("particle.mp3");
        loadingScreenTag = i + 1;
        activityBurst = eng::ParticleSystem::create("successParticles.plist");
        if (activityBurst) {
            activityBurst->setName("activityBurst");
            activityBurst->setPosition(176, 176);
            activityBurst->setGlobalZOrder(1);
            button->addChild(activityBurst);
        }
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

void LevelSelect::Next_Wait() { openOverlay(199, 110, 101); }

}  // namespace game
