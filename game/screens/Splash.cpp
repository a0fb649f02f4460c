/*
 * Runs the title from its build to the jump to the activity select, mostly through named timers
 * and one touch lock set by TouchStatus. startScreen locks the title and starts the bar,
 * updateLines fills it and then schedules PlayEnable, and a tap on the play button goes through
 * onTouchesBegan to Next_Wait. Beside this chain, checkSchedule turns the process-wide RingIndex
 * and isWebPosterLoaded into locks and unlocks. The timers and the overlays share that lock, so
 * the title's own unlocks first ask whether an overlay holds the screen.
 */
#include "game/screens/Splash.hpp"

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/frame/LoadingBar.hpp"

namespace game {
namespace {

// Each title part squashes once in a 3 s cycle, one second after the previous part.
struct TitlePart {
    // In titleLogo's coordinates, since the parts are its children and take on its scale.
    eng::Vec2 at;
    double before;
    double after;
};
// before + 1 s of squash + after must be 3 for every part, or the wave drifts apart: 0+1+2, 1+1+1,
// 2+1+0.
constexpr TitlePart kTitleParts[3] = {{{240, 142}, 0, 2}, {{586, 45}, 1, 1}, {{2, 32}, 2, 0}};

}  // namespace

Splash::Splash() : GameScreen(titleFrame()) {}

Splash* Splash::create() { return eng::createAutoreleased<Splash>(); }

eng::Scene* Splash::createScene() { return sceneWith<Splash>(); }

bool Splash::buildScreen() {
    titleLogo = addSprite("title.png", "titleLogo", {401, 809}, Place::Fit, 10);
    // Anchored at the bottom centre, like the parts, so that a change of height leaves the foot in
    // place.
    titleLogo->setAnchorPoint({0.5f, 0});
    for (int i = 0; i < 3; ++i) {
        eng::Sprite* part = eng::Sprite::create(eng::format("title%d.png", i + 1));
        part->setName(eng::format("titleParts%d", i + 1));
        part->setAnchorPoint({0.5f, 0});
        part->setPosition(kTitleParts[i].at);
        std::vector<eng::Action*> steps{eng::DelayTime::create(kTitleParts[i].before),
                                        eng::ScaleTo::create(0.5, 1.f, 0.9f),
                                        eng::ScaleTo::create(0.5, 1.f)};
        if (kTitleParts[i].after > 0) steps.push_back(eng::DelayTime::create(kTitleParts[i].after));
        part->runAction(eng::RepeatForever::create(eng::Sequence::create(steps)));
        titleLogo->addChild(part);
        titleParts[static_cast<std::size_t>(i)] = part;
    }

    playButton = addSprite("play_btn.png", "playButton", {618, 460}, Place::Fit, 10);
    playLabel = eng::Sprite::create("play_btn1.png");
    playLabel->setName("playLabel");
    playLabel->setPosition(105, 15);
    playLabel->setAnchorPoint({0.5f, 0});
    playLabel->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::RotateTo::create(0.3, 3), eng::RotateTo::create(0.3, 0),
                               eng::RotateTo::create(0.3, -3), eng::RotateTo::create(0.3, 0)})));
    // A separate action from the rocking, so both run at once: 1.2 s per rock against 1.0 s per
    // squash, in step again every 6 s.
    playLabel->runAction(eng::RepeatForever::create(eng::Sequence::create(
        {eng::ScaleTo::create(0.5, 1.f, 0.9f), eng::ScaleTo::create(0.5, 1.f)})));
    playButton->addChild(playLabel);

    model = addSprite("model.png", "model", {295, -95}, Place::Stretch, 0);
    model->setAnchorPoint({0.5f, 0});
    // ScaleTo sets absolute scales, so the screen's own scaleX and scaleY have to be multiplied
    // in; a plain 1 would undo the stretch.
    model->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::ScaleTo::create(1.0, scaleX, 0.98f * scaleY),
                               eng::ScaleTo::create(1.0, scaleX, scaleY)})));

    listenToTouches(&Splash::onTouchesBegan, &Splash::onTouchesMoved, &Splash::onTouchesEnded);
    return true;
}

void Splash::startScreen() {
    if (AdmobHelper::isInternetConnected()) {
        AlertIndex = overlay::kPoster;
        openOverlay(OverlayId::RingAlert, overlay::kPoster, overlay::kAlertZ, overlay::kOverlayTag);
    }
    TouchStatus(false);
    eng::Stage::instance().audio().setBackgroundMusicVolume(0.8f);
    Generatebird();
}

// When an overlay holds the screen this does nothing, and the unlock is left to checkSchedule once
// the overlay reports itself closed.
void Splash::unlockUnlessHeld() {
    if (!overlayHolds()) TouchStatus(true);
}

void Splash::addMenuItem() {
    GameScreen::addMenuItem();
    scheduleOnce("PlayEnable", eng::bindIgnoringArgs<Splash, float>(this, &Splash::PlayEnable),
                 2.5);
}

void Splash::Generatebird() {
    // Above everything of the title, below the poster.
    const LoadingBar loading = buildLoadingBar(this, 50, scaleX, scaleY);
    loadingLayer = loading.layer;
    loadingBackground = loading.background;
    progressBar = loading.bar;
    schedule("updateLines", eng::bindIgnoringArgs<Splash, float>(this, &Splash::updateLines), 0.01);
}

void Splash::updateLines() {
    if (progressBar->percentage() >= 100.f) return;
    // Repeated on each tick because checkSchedule or PlayEnable can unlock the title while the bar
    // is still filling.
    TouchStatus(false);
    ++loadingTicks;
    // Tick 1 gives 0.2 %, tick 500 gives 100 %, nominally 5 s at the 0.01 s interval.
    progressBar->setPercentage(static_cast<float>(loadingTicks) * 0.2f);
    if (progressBar->percentage() < 100.f) return;

    unlockUnlessHeld();
    loadingLayer->runAction(eng::RemoveSelf::create());
    unschedule("updateLines");
    soundButton->runAction(eng::EaseBounceOut::create(eng::MoveTo::create(1.0, design(516, 305))));
    moreGamesButton->runAction(
        eng::EaseBounceOut::create(eng::MoveTo::create(1.0, design(707, 305))));
    // Ends 3 s after the bar is full (1.5 + 1.5), so the rocking that PlayEnable starts at 2.5 s
    // overlaps its last half second.
    playButton->runAction(eng::Sequence::create(
        {eng::DelayTime::create(1.5),
         eng::EaseBounceOut::create(eng::MoveTo::create(1.5, design(618, 460)))}));
    scheduleOnce("PlayEnable", eng::bindIgnoringArgs<Splash, float>(this, &Splash::PlayEnable),
                 2.5);
}

void Splash::PlayEnable() {
    unlockUnlessHeld();
    playButton->runAction(eng::RepeatForever::create(
        eng::Sequence::create({eng::RotateTo::create(1.0, 15), eng::RotateTo::create(1.0, -15)})));
    playStars = eng::ParticleSystem::create("giftShopSuccessStars-1.plist");
    if (playStars) {
        playStars->setName("playStars");
        playStars->setPosition(79, 79);
        playStars->setScale(0.5f);
        // Tag 1 is what onTouchesBegan uses to remove the stars when the button is tapped.
        playButton->addChild(playStars, 50, 1);
    }
}

void Splash::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    touchPoint = convertToNodeSpace(touches.front()->location());
    eng::logf("Splash", "began: X= %f  and  Y=%f", static_cast<double>(touchPoint.x),
              static_cast<double>(touchPoint.y));
    if (!playButton->boundingBox().contains(touchPoint)) return;
    // Locked before anything else, so that a second tap cannot start the exit again during the 0.6
    // s wait.
    TouchStatus(false);
    // The player is on the way to the activity select: a poster still coming is not shown.
    dropPendingOverlays();
    playEffect(kClick);
    playButton->removeChildByTag(1);
    playBurst = eng::ParticleSystem::create("fW_Yellow.plist");
    if (playBurst) {
        playBurst->setName("playBurst");
        playBurst->setPosition(98, 77);
        playBurst->setScale(0.5f);
        playButton->addChild(playBurst, 500);
    }
    playButton->runAction(eng::Sequence::create({eng::DelayTime::create(0.2),
                                                 eng::ScaleTo::create(0.2, 1.1f * scaleMin),
                                                 eng::ScaleTo::create(0.2, scaleMin)}));
    // 0.6 s is the length of the button's pulse (0.2 wait, 0.2 up, 0.2 back), so the screen
    // changes as it ends.
    scheduleOnce("Next_Wait", eng::bindIgnoringArgs<Splash, float>(this, &Splash::Next_Wait), 0.6);
}

void Splash::onTouchesMoved(const std::vector<eng::Touch*>& touches) {
    if (touches.empty()) return;
    touchPoint = convertToNodeSpace(touches.front()->location());
    eng::logf("Splash", "Move: X= %f  and  Y=%f", static_cast<double>(touchPoint.x),
              static_cast<double>(touchPoint.y));
    const eng::Vec2 inLogo = titleLogo->convertToNodeSpace(touches.front()->location());
    eng::logf("Splash", "location1:X= %f  and  Y=%f", static_cast<double>(inLogo.x),
              static_cast<double>(inLogo.y));
}

void Splash::onTouchesEnded(const std::vector<eng::Touch*>& /*touches*/) {}

void Splash::Next_Wait() {
    // The variable outlives this screen; the noted state matches neither poster case in
    // checkSchedule, so a later title does not react to an old poster.
    isWebPosterLoaded = overlay::kPosterNoted;
    ScreenManager::onLevelSelect();
}

// Each closing report is overwritten as it is handled, so it unlocks the title once. The RingIndex
// check comes first: if it unlocks while the poster is shown, the next check can lock the title
// again in the same call.
void Splash::checkSchedule(float /*dt*/) {
    if (RingIndex == overlay::kClosed) {
        RingIndex = 0;
        TouchStatus(true);
    }
    // The menu's enabled state stands for the lock here, so a shown poster locks the title only
    // when it is open, not on every poll.
    if (isWebPosterLoaded == overlay::kPosterShown && menu->isEnabled()) {
        TouchStatus(false);
    } else if (isWebPosterLoaded == overlay::kPosterClosed) {
        isWebPosterLoaded = overlay::kPosterNoted;
        if (!menu->isEnabled()) TouchStatus(true);
    }
}

}  // namespace game
