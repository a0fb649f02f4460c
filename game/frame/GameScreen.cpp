/*
 * Runs what all screens have in common, steered by the values in m_config. init builds the frame
 * once in a fixed order; after that, control arrives through callbacks: button handlers, the
 * wrapped touch handlers, the back key and the checkSchedule poll. The touch wrappers compare each
 * finger with m_holder before the derived screen's handlers run. TouchStatus is the shared lock:
 * the exit alert and the hand-off switch it off, and the poll switches it on again when RingIndex
 * reads kClosed, as endOwnLock does for a screen's own locks. The forward button runs onNextScene,
 * then Next_Wait, which opens the loading overlay or takes a snapshot and waits for its file.
 */
#include "game/frame/GameScreen.hpp"

#include <algorithm>

#include "engine/actions/Actions.hpp"
#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/services/Platform.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MessageBox.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"

namespace game {
namespace {

eng::AudioEngine& audio() { return eng::Stage::instance().audio(); }
eng::KeyValueStore& store() { return eng::Stage::instance().store(); }

using Handler = void (GameScreen::*)(eng::Ref*);
using Slot = eng::MenuItemImage* GameScreen::*;

// One row per bar button: its image, the node name (its field's name), its handler and the
// field that holds it.
struct BarRow {
    BarButton button;
    const char* image;
    const char* name;
    Handler handler;
    Slot slot;
};

// The member pointers let addMenuItem build any button, and onMenu find it again, from its
// BarButton value alone. Next and Camera share one handler; what differs between them comes from
// the screen's FrameConfig. A new BarButton needs a row here, or barRow asserts.
constexpr BarRow kBarRows[] = {
    {BarButton::Menu, "BT_Menu.png", "menuButton", &GameScreen::onMenu, &GameScreen::menuButton},
    {BarButton::Home, "BT_Home.png", "homeButton", &GameScreen::onHome, &GameScreen::homeButton},
    {BarButton::Sound, "BT_Sound.png", "soundButton", &GameScreen::onSound,
     &GameScreen::soundButton},
    {BarButton::MoreGames, "BT_More_Game.png", "moreGamesButton", &GameScreen::onMoreGame,
     &GameScreen::moreGamesButton},
    {BarButton::Next, "BT_Level_Next.png", "nextButton", &GameScreen::onNextScene,
     &GameScreen::nextButton},
    {BarButton::Camera, "BT_Camera.png", "cameraButton", &GameScreen::onNextScene,
     &GameScreen::cameraButton},
};

// Searches by value, so the order of the table is free. The fallback after the assert gives the
// function a valid reference to return if execution carries on.
const BarRow& barRow(BarButton b) {
    for (const BarRow& row : kBarRows) {
        if (row.button == b) return row;
    }
    ENG_ASSERT(false, "bar button without a row");
    return kBarRows[0];
}

// The praise voices, indexed as the activities draw them.
constexpr const char* kVoices[15] = {
    "awesome.mp3",    "fabuslous.mp3",   "fantastic.mp3",      "have_so_much_funn.mp3",
    "impressive.mp3", "looks_great.mp3", "my_favorite-02.mp3", "nicework.mp3",
    "perfect-04.mp3", "super.mp3",       "super.mp3",          "thank_kindly.mp3",
    "woderful.mp3",   "wow-01.mp3",      "fabuslous.mp3"};
// The sizes 12 here and 15 above are repeated as divisors in scheduleParticalEffect, so a longer
// table needs its divisor changed too. In kVoices, super.mp3 and fabuslous.mp3 fill two slots each
// and come up twice as often as the others.
constexpr const char* kSpaVoices[12] = {
    "awesome-job-01.wav", "blush.mp3",     "bracelet.mp3",          "cheer.mp3",
    "crown.mp3",          "hair_clip.mp3", "have_so_much_funn.mp3", "lips.mp3",
    "necklace.mp3",       "nice.mp3",      "that_is_great-01.mp3",  "well_done.mp3"};

}  // namespace

bool GameScreen::init() {
    if (!Layer::init()) return false;
    indexScene = m_config.indexScene;
    initLayout();
    if (m_config.banner == Banner::Show) {
        AdmobHelper::showAd();
    } else {
        AdmobHelper::hideAd();
    }
    if (m_config.background) {
        background =
            addSprite(m_config.background, "background", m_config.backgroundAt, Place::Stretch);
    }
    // The layout factors are ready here, so content can use design() and addSprite, but the bar is
    // not: `menu` and the button fields are still null until addMenuItem has run.
    if (!buildScreen()) return false;
    addMenuItem();
    // A screen without a sound button, such as the photo screen, leaves the music and the effects
    // volume as the previous screen set them.
    if (soundButton) SoundChecking();
    if (m_config.back != BackKey::None) registerBackKey();
    schedule("checkSchedule", eng::bind(this, &GameScreen::checkSchedule));
    startScreen();
    return true;
}

// With scaleX 1.25 and scaleY 1.5, scaleMin is 1.25: design(100, 200) gives (125, 300), while
// designMin(100, 200) gives (125, 250). Anything scaled by scaleMin keeps its proportions.
void GameScreen::initLayout() {
    visibleSize = eng::Stage::instance().visibleSize();
    scaleX = visibleSize.width / kDesignSize.width;
    scaleY = visibleSize.height / kDesignSize.height;
    scaleMin = std::min(scaleX, scaleY);
}

// Position and scale are set from the screen's factors whatever the parent is, so under a parent
// with a scale of its own the two scales multiply.
eng::Sprite* GameScreen::addSprite(const char* image, const std::string& name, eng::Vec2 at,
                                   Place place, int z, eng::Node* parent) {
    eng::Sprite* sprite = eng::Sprite::create(image);
    sprite->setName(name);
    switch (place) {
        case Place::Stretch:
            sprite->setPosition(design(at.x, at.y));
            sprite->setScale(scaleX, scaleY);
            break;
        case Place::Fit:
            sprite->setPosition(design(at.x, at.y));
            sprite->setScale(scaleMin);
            break;
        case Place::FitMinRow:
            sprite->setPosition(designMin(at.x, at.y));
            sprite->setScale(scaleMin);
            break;
    }
    (parent ? parent : this)->addChild(sprite, z);
    return sprite;
}

void GameScreen::addTouchListener(TouchesFn began, TouchesFn moved, TouchesFn ended) {
    auto* touches = eng::AllAtOnceTouchListener::create();
    // `began` is passed on unfiltered: a second finger reaches the screen's handler, and takeHold
    // is what refuses it the tool.
    touches->onBegan = std::move(began);
    eng::WeakRef<GameScreen> weak(this);
    touches->onMoved = [weak, moved = std::move(moved)](const std::vector<eng::Touch*>& ts) {
        GameScreen* self = weak.get();
        if (!self || ts.empty()) return;
        if (!self->steers(*ts.front())) return;
        moved(ts);
    };
    // A cancel ends the hold as a lift does; the screen's handler hears both.
    TouchesFn end = [weak, ended = std::move(ended)](const std::vector<eng::Touch*>& ts) {
        GameScreen* self = weak.get();
        if (!self) return;
        // Each touch of the batch is checked, since the holder need not come first. When the
        // holder is among them, the tool is already released and holding() is false by the time
        // `ended` runs.
        for (const eng::Touch* t : ts) self->touchEnded(*t);
        ended(ts);
    };
    // Copied here before it is moved on the next line; in the other order this would copy from a
    // moved-from function.
    touches->onEnded = end;
    touches->onCancelled = std::move(end);
    eng::Stage::instance().touchDispatcher().add(touches, this);
    touchListener = touches;
}

void GameScreen::addSingleTouchListener(std::function<bool(eng::Touch&)> began, TouchFn moved,
                                        TouchFn ended) {
    auto* touch = eng::OneByOneTouchListener::create();
    // Not swallowing: the screen's handlers only watch its tools and never keep a touch from
    // the widgets below.
    touch->swallowTouches = false;
    eng::WeakRef<GameScreen> weak(this);
    touch->onBegan = [weak, began = std::move(began)](eng::Touch& t) {
        GameScreen* self = weak.get();
        // The tests run left to right, so a second finger is declined before `began` can react to
        // it or claim the tool.
        return self && self->steers(t) && began(t);
    };
    touch->onMoved = [weak, moved = std::move(moved)](eng::Touch& t) {
        GameScreen* self = weak.get();
        if (self && self->steers(t)) moved(t);
    };
    TouchFn end = [weak, ended = std::move(ended)](eng::Touch& t) {
        GameScreen* self = weak.get();
        if (!self) return;
        self->touchEnded(t);
        ended(t);
    };
    touch->onEnded = end;
    touch->onCancelled = std::move(end);
    eng::Stage::instance().touchDispatcher().add(touch, this);
    touchListener = touch;
}

// Asking again with the same finger succeeds and changes nothing. After finger 4 has taken the
// tool, finger 7 gets false and finger 4 still gets true.
bool GameScreen::takeHold(const eng::Touch& touch) {
    if (m_holder && *m_holder != touch.id()) return false;
    m_holder = touch.id();
    return true;
}

// An empty optional equals no id, so with nothing held no touch is the holder and touchEnded does
// nothing.
bool GameScreen::isHolder(const eng::Touch& touch) const { return m_holder == touch.id(); }

void GameScreen::endHold() {
    // Callers such as openOverlay and onExit do not check for a hold first; without one they
    // return here and releaseHeldTool is not called.
    if (!m_holder) return;
    // Cleared first: a release that ends a touch itself cannot end the hold a second time.
    m_holder.reset();
    releaseHeldTool();
}

void GameScreen::touchEnded(const eng::Touch& touch) {
    if (isHolder(touch)) endHold();
}

void GameScreen::onExit() {
    // The release comes before the base class's exit, so the screen's override still works on a
    // layer that has not gone through it.
    endHold();
    Layer::onExit();
}

// During a change the old and the new screen can both be alive, so the change alone does not tell
// which one is asking. The one being left is the one whose topmost ancestor is not the stage's
// current scene. A screen still being built has no parent and would fail that comparison too; with
// no change under way, the first test answers for it.
bool GameScreen::leaving() const {
    const eng::Stage& stage = eng::Stage::instance();
    if (!stage.isChangingScene()) return false;
    const eng::Node* root = this;
    while (root->parent()) root = root->parent();
    return root != stage.currentScene();
}

void GameScreen::playEffect(const char* file) { audio().playEffect(file, false, 1.f, 0.f, 1.f); }

eng::MenuItemImage* GameScreen::makeButton(const char* image, eng::Vec2 at, const char* name,
                                           Handler handler) {
    eng::MenuItemImage* item = eng::MenuItemImage::create(image, image, eng::bind(this, handler));
    // The null goes into the button's field through addMenuItem, which is why users of those
    // fields test them first.
    if (!item) return nullptr;
    item->setPosition(design(at.x, at.y));
    item->setScale(scaleMin);
    item->setName(name);
    return item;
}

// Slid buttons are built first, stacked on slidStartAt, then the menu button, then those in
// `shown`. With levelSelectFrame that gives sound and home at (68, 865), menu at (53, 865) and
// more games at (715, 865), all in design units.
void GameScreen::addMenuItem() {
    menu = eng::Menu::create();
    menu->setName("menu");
    menu->setPosition(0, 0);
    // The bar in the order the screens list it: sound, home, more games, menu, forward.
    std::vector<eng::MenuItemImage*> items;
    auto build = [&](BarButton b, eng::Vec2 at) {
        const BarRow& row = barRow(b);
        eng::MenuItemImage* item = makeButton(row.image, at, row.name, row.handler);
        this->*row.slot = item;
        if (item) items.push_back(item);
    };
    auto slides = [&](BarButton b) {
        return std::any_of(m_config.slides.begin(), m_config.slides.end(),
                           [b](const SlideOut& s) { return s.button == b; });
    };
    for (BarButton b : {BarButton::Sound, BarButton::Home, BarButton::MoreGames}) {
        if (slides(b)) build(b, m_config.slidStartAt);
    }
    if (m_config.hasMenuButton) build(BarButton::Menu, m_config.menuButtonAt);
    for (const PlacedButton& p : m_config.shown) build(p.button, p.at);
    for (eng::MenuItemImage* item : items) menu->addChild(item);
    addScreenButtons();
    addChild(menu, m_config.menuZ);
    for (const SlideOut& s : m_config.slides) {
        if (eng::MenuItemImage* item = this->*barRow(s.button).slot) item->setVisible(false);
    }
}

// Sound off pauses the music and turns the effects volume to zero, so playEffect needs no test of
// the setting: its sounds are simply not heard.
void GameScreen::applySound(bool on) {
    if (on) {
        audio().playBackgroundMusic(kMusic, true);
        audio().setEffectsVolume(1.0f);
    } else {
        audio().pauseBackgroundMusic();
        audio().setEffectsVolume(0.0f);
    }
    if (soundButton) {
        const char* image = on ? "BT_Sound.png" : "BT_Mute.png";
        soundButton->setImages(image, image);
    }
}

void GameScreen::SoundChecking() {
    if (!store().getBool(keys::isSound)) {
        // Music that is already playing is left alone, so it runs on across a change of screen
        // instead of starting again. The fresh button needs no update then, as its row already
        // gave it BT_Sound.png.
        applySound(false);
    } else if (!audio().isBackgroundMusicPlaying()) {
        applySound(true);
    }
}

// Slid buttons and menu button are disabled for the length of the movement, and enableMenu brings
// them back after the two halves of the pulse. Twice pulseTime must therefore not be shorter than
// slideTime, or a tap could start a second slide over a running one. On the makeup screen the
// pulse takes 0.4 s and the slide 0.25 s; on the spa both take 0.2 s.
void GameScreen::onMenu(eng::Ref* /*sender*/) {
    playEffect(kClick);
    const float rowY = m_config.menuButtonAt.y;
    for (const SlideOut& s : m_config.slides) {
        eng::MenuItemImage* item = this->*barRow(s.button).slot;
        if (!item) continue;
        // Opening shows the button before it moves and closing hides it after it has arrived, so
        // the whole slide is visible both ways.
        if (!menuOpen) {
            item->runAction(eng::Sequence::create(
                {eng::Show::create(),
                 eng::MoveTo::create(m_config.slideTime, design(s.openX, rowY))}));
        } else {
            item->runAction(eng::Sequence::create(
                {eng::MoveTo::create(m_config.slideTime, menuButton->position()),
                 eng::Hide::create()}));
        }
        item->setEnabled(false);
    }
    menuButton->setEnabled(false);
    menuButton->runAction(
        eng::Sequence::create({eng::ScaleTo::create(m_config.pulseTime, 1.05f * scaleMin),
                               eng::ScaleTo::create(m_config.pulseTime, scaleMin),
                               eng::CallFunc::create(eng::bind(this, &GameScreen::enableMenu))}));
    menuOpen = !menuOpen;
}

void GameScreen::enableMenu() {
    // onMenu disables all slid buttons together, so the sound button's state stands for the whole
    // set. This relies on each frame with a menu button listing Sound among its slides.
    if (soundButton && !soundButton->isEnabled()) {
        for (const SlideOut& s : m_config.slides) {
            if (eng::MenuItemImage* item = this->*barRow(s.button).slot) item->setEnabled(true);
        }
    }
    if (menuButton) menuButton->setEnabled(true);
}

void GameScreen::onSound(eng::Ref* /*sender*/) {
    if (m_config.soundPulse && soundButton) pulse(soundButton);
    playEffect(kClick);
    // The stored flag is the only record of the setting: it is read, flipped, applied and written
    // back, and SoundChecking on the next screen reads the same key.
    const bool on = !store().getBool(keys::isSound);
    applySound(on);
    store().setBool(keys::isSound, on);
}

void GameScreen::onHome(eng::Ref* /*sender*/) {
    switch (m_config.home) {
        case HomeTarget::Splash:
            playEffect(kClick);
            ScreenManager::onSplash();
            break;
        case HomeTarget::LevelSelect:
            playEffect(kClick);
            ScreenManager::onLevelSelect();
            break;
        case HomeTarget::LevelSelectAfterPulse:
            playEffect(kClick);
            // The pulse only starts here; the change of screen is asked for in the same call and
            // does not wait for its 0.4 s.
            if (homeButton) pulse(homeButton);
            ScreenManager::onLevelSelect();
            break;
        case HomeTarget::None:
            break;
    }
}

void GameScreen::onMoreGame(eng::Ref* /*sender*/) {
    playEffect(kClick);
    if (moreGamesButton) pulse(moreGamesButton);
    AdmobHelper::showMoreApps(moreGamesPageUrl);
}

void GameScreen::onKeyReleased(eng::KeyCode /*key*/) {
    if (!menu || !menu->isEnabled()) return;  // locked by an overlay
    switch (m_config.back) {
        case BackKey::ToSplash:
            playEffect(kClick);
            ScreenManager::onSplash();
            break;
        case BackKey::ExitAlert:
            // Tested before the lock below: openOverlay would refuse a second panel anyway, but by
            // then TouchStatus(false) would have shut the controls for a panel that never opened.
            if (overlayHolds()) return;
            playEffect(kClick);
            TouchStatus(false);
            openOverlay(OverlayId::RingAlertExtra, overlay::kExitAlert, overlay::kAlertZ, -1);
            break;
        case BackKey::None:
            break;
    }
}

// Worked out from the nodes themselves, so closing an overlay needs no flag reset here. An overlay
// that was removed but is still referenced elsewhere fails the parent test.
bool GameScreen::overlayHolds() const {
    return std::any_of(m_overlays.begin(), m_overlays.end(), [this](const auto& weak) {
        const eng::Node* o = weak.get();
        return o && o->parent() == this && o->isVisible();
    });
}

void GameScreen::dropPendingOverlays() {
    for (const auto& weak : m_overlays) {
        eng::Node* o = weak.get();
        if (!o || o->parent() != this || o->isVisible()) continue;
        eng::logf("GameScreen", "%s: an overlay that had not shown yet is dropped",
                  className().c_str());
        const eng::RefPtr<eng::Node> keep(o);  // removing it may release the last reference
        o->removeFromParent();
    }
    // This also clears the entries of overlays closed and destroyed earlier, so the list does not
    // grow with each opening.
    std::erase_if(m_overlays, [](const auto& weak) { return weak.expired(); });
}

// The refusals come before any change of state, so a refused call leaves the hold, the pending
// overlays and AlertIndexEx as they were.
void GameScreen::openOverlay(OverlayId id, int mode, int z, int tag) {
    if (leaving()) {
        eng::logf("GameScreen", "%s: overlay %d not opened, the screen is being left",
                  className().c_str(), mode);
        return;
    }
    if (overlayHolds()) {
        // A second panel over the first could never be answered (both read one AlertIndexEx).
        eng::logf("GameScreen", "%s: overlay %d refused, another is still up", className().c_str(),
                  mode);
        return;
    }
    // The panel covers the screen: the tool a finger holds goes back first, and a panel still
    // on its way would come over this one.
    endHold();
    dropPendingOverlays();
    // Set before the factory runs, so the panel finds its mode while it is being built.
    if (id == OverlayId::RingAlertExtra) AlertIndexEx = mode;
    eng::Node* node = ScreenManager::createOverlay(id);
    if (!node) return;
    addChild(node, z);
    if (tag != -1) node->setTag(tag);
    m_overlays.emplace_back(node);
}

// The lock is a plain switch, not a count: a single TouchStatus(true) undoes any number of earlier
// false calls. Code that ends a lock of its own goes through endOwnLock so as not to lift someone
// else's.
void GameScreen::TouchStatus(bool enable) {
    if (touchListener) touchListener->setEnabled(enable);
    if (menu) menu->setEnabled(enable);
    onTouchStatus(enable);
}

void GameScreen::endOwnLock() {
    // Suppose a tool's hop ends just after the forward button was pressed: m_handOffStarted is
    // already true and is never cleared, so the screen stays locked until its loading overlay
    // takes over.
    if (handOffStarted() || leaving() || overlayHolds()) return;
    TouchStatus(true);
}

void GameScreen::checkSchedule(float /*dt*/) {
    if (RingIndex == overlay::kClosed) {
        // Reset before the calls below, so one closing is handled once, and a value that
        // onOverlayClosed might set is not wiped.
        RingIndex = 0;
        TouchStatus(true);
        if (menu) menu->setEnabled(true);
        onOverlayClosed();
    }
    for (const Lock& lock : m_locks) {
        // The store is read every frame, so a badge goes at the next poll after its flag is set,
        // whoever sets it.
        if (store().getBool(keys::playVideo(lock.number))) lock.badge->setVisible(false);
    }
}

// Keeps a plain pointer, so the badge must live as long as the screen is polled. The badge is
// shown even for a lock already opened, and the next poll hides it. Sorting keeps m_locks in
// ascending number whatever order the screen adds them in.
void GameScreen::addLock(int lockNumber, eng::Node* badge) {
    if (!badge) return;
    badge->setVisible(true);
    m_locks.push_back({lockNumber, badge});
    std::sort(m_locks.begin(), m_locks.end(),
              [](const Lock& a, const Lock& b) { return a.number < b.number; });
}

bool GameScreen::lockStillClosed(int lockNumber) {
    if (store().getBool(keys::playVideo(lockNumber))) return false;
    // The number is recorded before the ad is asked for, so it is in place however soon the ad
    // answers. Without a connection it stays recorded, and the category stays shut all the same.
    setRequestedVideoLock(lockNumber);
    if (AdmobHelper::isInternetConnected()) {
        AdmobHelper::load_V_Interstital_Ad();
    } else {
        eng::MessageBox::show("Please check internet connection", "");
    }
    return true;
}

void GameScreen::registerBackKey() {
    auto* keys = eng::KeyListener::create();
    keys->onReleased = eng::bind(this, &GameScreen::onKeyReleased);
    eng::Stage::instance().touchDispatcher().add(keys, this);
}

// The targets are absolute, not relative to the node's present scale: with scaleMin 1.25 it goes
// to 1.125 and then 1.25. Use it for nodes that rest at scaleMin, since any other resting scale
// would be lost.
void GameScreen::pulse(eng::Node* node) {
    node->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(0.2, 0.9f * scaleMin), eng::ScaleTo::create(0.2, scaleMin)}));
}

void GameScreen::onNextScene(eng::Ref* sender) {
    // Stops running effects first, so that the forward sound started next is not cut off with
    // them.
    audio().stopAllEffects();
    playEffect(m_config.forwardSound);
    if (m_config.handOffLocksTouches) {
        // Set before the lock, so an own lock that ends from now on finds it and leaves the
        // touches off. Dress-up skips this block and stays responsive during the press.
        m_handOffStarted = true;
        TouchStatus(false);
    }
    auto* button = dynamic_cast<eng::Node*>(sender);
    if (!button) return;
    button->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(0.2, 0.9f * scaleMin), eng::ScaleTo::create(0.2, scaleMin),
         eng::CallFunc::create(eng::bind(this, &GameScreen::Next_Wait))}));
}

// Runs when the 0.4 s press is over. Dress-up has a snapshot file and takes the first branch; the
// spa goes on with target 2 and makeup with target 3; a screen with neither stops at the zero
// test.
void GameScreen::Next_Wait() {
    if (m_config.snapshotFile) {
        GenerateImage();
        scheduleOnce("WaitToSaveFile",
                     eng::bindIgnoringArgs<GameScreen, float>(this, &GameScreen::WaitToSaveFile),
                     0.01);
        return;
    }
    if (m_config.handOffTarget == 0) return;
    // Both globals are written before the overlay is created, so they already hold this hand-off's
    // values when its factory runs.
    loadingScreenTag = m_config.handOffTarget;
    if (m_config.handOffVideoAd) loadChartboost = 1;
    openOverlay(OverlayId::RingAlertExtra, overlay::kLoadingScreen, overlay::kLoadingZ,
                overlay::kOverlayTag);
}

void GameScreen::GenerateImage() {
    if (!m_config.snapshotFile) return;
    titleStamp = addSprite("title.png", "titleStamp", {230, 850}, Place::Fit);
    // Replaces the scale that Place::Fit has just set: with scaleMin 1.25 the stamp is drawn at
    // 0.75.
    titleStamp->setScale(0.6f * scaleMin);
    titleStamp->setRotation(-30.f);
    // Not a button of the screen may appear in the picture.
    if (menu) menu->setVisible(false);
    // The list is the drawing order, so the stamp lies on top. Drawing is over when this call
    // returns, so the bar can come back and the stamp be hidden while the file is still being
    // written.
    saveSnapshot({background, snapshotCharacter(), titleStamp}, m_config.snapshotFile,
                 eng::RenderTarget::Format::Jpeg);
    if (menu) menu->setVisible(true);
    titleStamp->setVisible(false);
}

void GameScreen::WaitToSaveFile() {
    // The snapshot is composed and written over a few frames (a save spread over frames); the
    // photo screen reads the file as it is built, so it waits for the write.
    if (savePending()) {
        // A delay of zero asks again on a later frame without blocking. A failed save ends the
        // wait too, because the callback lowers the count whatever its result.
        scheduleOnce("WaitToSaveFile",
                     eng::bindIgnoringArgs<GameScreen, float>(this, &GameScreen::WaitToSaveFile),
                     0.0);
        return;
    }
    ScreenManager::onLastScreen();
}

bool GameScreen::saveSnapshot(std::initializer_list<eng::Node*> nodes, const char* file,
                              eng::RenderTarget::Format format) {
    // A side cut to whole pixels, as the visible size may be fractional.
    eng::RenderTarget* canvas = eng::RenderTarget::create(static_cast<int>(visibleSize.width),
                                                          static_cast<int>(visibleSize.height));
    if (!canvas) return false;
    canvas->begin();
    for (eng::Node* node : nodes) canvas->drawNode(node);
    // Counted before the save is handed over, so a callback that came during that very call would
    // still find its own count to take off.
    ++m_savesPending;
    eng::WeakRef<GameScreen> self(this);
    // Composed and written over the next few frames; the callers wait for it.
    const bool queued =
        canvas->endAndSaveInSlices(file, format, [self](bool ok, const std::string&) {
            // The write can outlast the screen; the weak reference then gives null and the result
            // is dropped.
            GameScreen* screen = self.get();
            if (!screen) return;
            --screen->m_savesPending;
            screen->m_lastSaveOk = ok;
        });
    return queued;
}

void GameScreen::scheduleParticalEffect(const std::string& particleFile, eng::Vec2 position) {
    eng::Node* parent = praiseParent();
    // A particle file that cannot be loaded costs only the sparkle; the voice below still plays. A
    // sparkle that was made removes itself after 1.5 s.
    if (eng::ParticleSystem* sparkle = eng::ParticleSystem::create(particleFile)) {
        parent->addChild(sparkle, 99);
        if (m_config.voices == PraiseVoices::Spa) sparkle->setScale(scaleMin);
        sparkle->setPosition(position);
        sparkle->runAction(
            eng::Sequence::create({eng::DelayTime::create(1.5), eng::RemoveSelf::create()}));
    }
    const std::uint32_t r = eng::Stage::instance().platform().arc4random();
    // The draw is unsigned, so the remainder is a valid index. A draw of 27 gives slot 3 on the
    // spa, cheer.mp3, and slot 12 elsewhere, woderful.mp3.
    const char* voice = m_config.voices == PraiseVoices::Spa ? kSpaVoices[r % 12] : kVoices[r % 15];
    playEffect(voice);
}

}  // namespace game
