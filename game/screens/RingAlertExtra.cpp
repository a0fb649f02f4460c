/*
 * Runs one of two overlays, the loading screen or the exit question, chosen by the shared
 * AlertIndexEx. init reads that value while building, so it must be set before create is called.
 * The loading screen is driven by updateLines, which fills the bar, requests an ad halfway and
 * finally shows the screen named by loadingScreenTag. The exit question is driven by
 * onTouchesBegan; both its answers end in someDelayToSet, which reports the overlay closed and
 * removes it.
 */
#include "game/screens/RingAlertExtra.hpp"

#include <iterator>

#include "engine/actions/Actions.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "engine/ui/ProgressBar.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/frame/LoadingBar.hpp"

namespace game {
namespace {

eng::AudioEngine& audio() { return eng::Stage::instance().audio(); }
void click() { audio().playEffect(kClick, false, 1.f, 0.f, 1.f); }

// Where a full loading bar leads, by loadingScreenTag. 4, the photo screen, is a target no
// screen of the game asks for; it keeps every screen reachable through the one route.
constexpr ScreenId kLoadingTargets[] = {ScreenId::LevelSelect, ScreenId::Spa, ScreenId::Makeup,
                                        ScreenId::Dressup, ScreenId::LastScreen};

}  // namespace

RingAlertExtra* RingAlertExtra::create() { return eng::createAutoreleased<RingAlertExtra>(); }

bool RingAlertExtra::init() {
    if (!Layer::init()) return false;
    auto* touches = eng::AllAtOnceTouchListener::create();
    touches->onBegan = eng::bind(this, &RingAlertExtra::onTouchesBegan);
    touches->onMoved = eng::bind(this, &RingAlertExtra::onTouchesMoved);
    touches->onEnded = eng::bind(this, &RingAlertExtra::onTouchesEnded);
    eng::Stage::instance().touchDispatcher().add(touches, this);
    touchListener = touches;

    const eng::Size visible = eng::Stage::instance().visibleSize();
    scaleX = visible.width / kDesignSize.width;
    scaleY = visible.height / kDesignSize.height;
    // The smaller factor keeps pictures in proportion and within the screen on both axes; the
    // backdrop uses both factors to cover it.
    scaleMin = scaleX <= scaleY ? scaleX : scaleY;

    if (AlertIndexEx < overlay::kBackdropBelow) {
        backdrop = eng::Sprite::create("black_screen.png");
        backdrop->setName("backdrop");
        backdrop->setPosition(design(384, 512));
        backdrop->setScale(scaleX, scaleY);
        backdrop->setOpacity(180);
        addChild(backdrop);
    }
    if (AlertIndexEx == overlay::kLoadingScreen) {
        buildLoadingScreen();
    } else if (AlertIndexEx == overlay::kExitAlert) {
        buildExitAlert();
    }
    // Must follow buildExitAlert, since the buttons are attached to the box made there.
    addMenuItem();
    return true;
}

void RingAlertExtra::buildLoadingScreen() {
    // The opening screen is still present here, so only textures nobody uses are released before
    // the next screen loads its own.
    eng::Stage::instance().textureCache().purgeUnused();
    AdmobHelper::hideAd();
    const LoadingBar loading = buildLoadingBar(this, 50, scaleX, scaleY);
    loadingLayer = loading.layer;
    loadingBackground = loading.background;
    progressBar = loading.bar;
    eng::Sprite* barFrame = loading.frame;

    schedule("updateLines",
             eng::bindIgnoringArgs<RingAlertExtra, float>(this, &RingAlertExtra::updateLines),
             0.01);

    // Over everything of the opening screen.
    for (eng::Node* n :
         {static_cast<eng::Node*>(loadingLayer), static_cast<eng::Node*>(loadingBackground),
          static_cast<eng::Node*>(barFrame), static_cast<eng::Node*>(progressBar)}) {
        n->setGlobalZOrder(3);
    }
}

void RingAlertExtra::buildExitAlert() {
    eng::logLine("RingAlertExtra", "ex-init1");
    alertBox = eng::Sprite::create("Alert_Exit.png");
    alertBox->setName("alertBox");
    alertBox->setPosition(design(384, 512));
    alertBox->setScale(scaleMin);
    addChild(alertBox);
    eng::logLine("RingAlertExtra", "ex-init2");
}

// Does nothing without an alert box, as on the loading screen. The buttons are placed in the box's
// own coordinates, so they follow its scale and its short pop to 1.1 times and back.
void RingAlertExtra::addMenuItem() {
    if (!alertBox) return;
    yesButton = eng::Sprite::create("BT_Yes.png");
    yesButton->setName("yesButton");
    yesButton->setPosition(158, 72);
    alertBox->addChild(yesButton);
    noButton = eng::Sprite::create("BT_No.png");
    noButton->setName("noButton");
    noButton->setPosition(318, 72);
    alertBox->addChild(noButton);
    alertBox->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(0.2, 1.1f * scaleMin), eng::ScaleTo::create(0.2, scaleMin)}));
}

// Each tick adds half a percent, so the bar reaches 50 at tick 100 and is full at tick 200.
void RingAlertExtra::updateLines() {
    // The exact comparison works because steps of 0.5 have no rounding error. It is met on the
    // tick after the bar reached 50, and that same tick moves it to 50.5, so one ad request is
    // made per loading.
    if (progressBar->percentage() == 50.f) {
        if (loadChartboost != 0) {
            // Cleared even when offline, so the next loading takes the other branch unless the
            // flag is set again elsewhere.
            loadChartboost = 0;
            if (AdmobHelper::isInternetConnected()) AdmobHelper::load_V_Interstital_Ad();
        } else {
            AdmobHelper::loadAdmob();
        }
    }
    if (progressBar->percentage() >= 100.f) return;
    ++loadingTicks;
    progressBar->setPercentage(static_cast<float>(loadingTicks) * 0.5f);
    if (progressBar->percentage() < 100.f) return;
    unschedule("updateLines");
    loadingLayer->runAction(eng::RemoveSelf::create());
    // The tag is checked before it is used as an index: 2 shows Makeup, while 5 or -1 only writes
    // a log line and changes no screen.
    if (loadingScreenTag >= 0 &&
        static_cast<std::size_t>(loadingScreenTag) < std::size(kLoadingTargets)) {
        ScreenManager::show(kLoadingTargets[loadingScreenTag]);
    } else {
        eng::logf("RingAlertExtra", "no screen for loadingScreenTag %d", loadingScreenTag);
    }
}

void RingAlertExtra::onTouchesBegan(const std::vector<eng::Touch*>& touches) {
    if (AlertIndexEx != overlay::kExitAlert || touches.empty() || !alertBox) return;
    // The buttons' boxes are in the alert box's space; converting the touch there also undoes the
    // box's scale.
    const eng::Vec2 p = alertBox->convertToNodeSpace(touches.front()->location());
    if (noButton->boundingBox().contains(p)) {
        click();
        scheduleOnce(
            "someDelayToSet",
            eng::bindIgnoringArgs<RingAlertExtra, float>(this, &RingAlertExtra::someDelayToSet),
            0.25);
        // Leaving the exit mode at once makes the test at the top ignore further taps during the
        // 0.25 s before removal.
        AlertIndexEx = overlay::kNone;
    } else if (yesButton->boundingBox().contains(p)) {
        AlertIndexEx = overlay::kNone;
        audio().stopAllEffects();
        click();
        // Moves the overlay out of sight at once, while it stays in the scene so that the
        // scheduled clean-up can still run.
        setPosition(50000, 50000);
        scheduleOnce(
            "someDelayToSet",
            eng::bindIgnoringArgs<RingAlertExtra, float>(this, &RingAlertExtra::someDelayToSet),
            0.25);
        // On scene 0 a yes ends the application; on other scenes it leads back to the activity
        // select.
        if (indexScene == 0) {
            eng::Stage::instance().end();
        } else {
            ScreenManager::onLevelSelect();
        }
    }
}

void RingAlertExtra::onTouchesMoved(const std::vector<eng::Touch*>& /*touches*/) {}
void RingAlertExtra::onTouchesEnded(const std::vector<eng::Touch*>& /*touches*/) {}

// The shared state is reset first and the removal comes last, so nothing here touches the layer
// after it has left its parent.
void RingAlertExtra::someDelayToSet() {
    RingIndex = overlay::kClosed;
    AlertIndexEx = overlay::kNone;
    removeFromParent();
}

}  // namespace game
