#include "game/frame/GameScreen.hpp"

#include <algorithm>

#include "engine/actions/Actions.hpp"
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

const char* barImage(BarButton b) {
    switch (b) {
        case BarButton::Menu:
            return "BT_Menu.png";
        case BarButton::Home:
            return "BT_Home.png";
        case BarButton::Sound:
            return "BT_Sound.png";
        case BarButton::MoreGames:
            return "BT_More_Game.png";
        case BarButton::Next:
            return "BT_Level_Next.png";
        case BarButton::Camera:
            return "BT_Camera.png";
    }
    return "";
}

const char* barName(BarButton b) {
    switch (b) {
        case BarButton::Menu:
            return "menuButton";
        case BarButton::Home:
            return "homeButton";
        case BarButton::Sound:
            return "soundButton";
        case BarButton::MoreGames:
            return "moreGamesButton";
        case BarButton::Next:
            return "nextButton";
        case BarButton::Camera:
            return "cameraButton";
    }
    return "";
}

using Handler = void (GameScreen::*)(eng::Ref*);

Handler barHandler(BarButton b) {
    switch (b) {
        case BarButton::Menu:
            return &GameScreen::onMenu;
        case BarButton::Home:
            return &GameScreen::onHome;
        case BarButton::Sound:
            return &GameScreen::onSound;
        case BarButton::MoreGames:
            return &GameScreen::onMoreGame;
        case BarButton::Next:
        case BarButton::Camera:
            return &GameScreen::onNextScene;
    }
    return nullptr;
}

// The praise voices, indexed as the activities draw them.
constexpr const char* kVoices[15] = {
    "awesome.mp3",    "fabuslous.mp3",   "fantastic.mp3",      "have_so_much_funn.mp3",
    "impressive.mp3", "looks_great.mp3", "my_favorite-02.mp3", "nicework.mp3",
    "perfect-04.mp3", "super.mp3",       "super.mp3",          "thank_kindly.mp3",
    "woderful.mp3",   "wow-01.mp3",      "fabuslous.mp3"};
constexpr const char* kSpaVoices[12] = {
    "awesome-job-01.wav", "blush.mp3",     "bracelet.mp3",          "cheer.mp3",
    "crown.mp3",          "hair_clip.mp3", "have_so_much_funn.mp3", "lips.mp3",
    "necklace.mp3",       "nice.mp3",      "that_is_great-01.mp3",  "well_done.mp3"};

}  // namespace

void GameScreen::initLayout() {
    visibleSize = eng::Stage::instance().visibleSize();
    scaleX = visibleSize.width / 768.f;
    scaleY = visibleSize.height / 1024.f;
    scaleMin = std::min(scaleX, scaleY);
}

void GameScreen::playEffect(const char* file) { audio().playEffect(file, false, 1.f, 0.f, 1.f); }

eng::MenuItemImage*& GameScreen::barSlot(BarButton b) {
    switch (b) {
        case BarButton::Menu:
            return menuButton;
        case BarButton::Home:
            return homeButton;
        case BarButton::Sound:
            return soundButton;
        case BarButton::MoreGames:
            return moreGamesButton;
        case BarButton::Next:
            return nextButton;
        case BarButton::Camera:
            return cameraButton;
    }
    return menuButton;
}

eng::MenuItemImage* GameScreen::barButton(BarButton b) { return barSlot(b); }

eng::MenuItemImage* GameScreen::makeButton(const char* image, eng::Vec2 at, const char* name,
                                           Handler handler) {
    eng::MenuItemImage* item = eng::MenuItemImage::create(image, image, eng::bind(this, handler));
    if (!item) return nullptr;
    item->setPosition(design(at.x, at.y));
    item->setScale(scaleMin);
    item->setName(name);
    return item;
}

void GameScreen::addMenuItem() {
    menu = eng::Menu::create();
    menu->setName("menu");
    menu->setPosition(0, 0);
    // The bar in the order the screens list it: sound, home, more games, menu, forward.
    std::vector<eng::MenuItemImage*> items;
    auto build = [&](BarButton b, eng::Vec2 at) {
        eng::MenuItemImage* item = makeButton(barImage(b), at, barName(b), barHandler(b));
        barSlot(b) = item;
        if (item) items.push_back(item);
    };
    auto slidOpenX = [&](BarButton b) -> const SlideOut* {
        for (const SlideOut& s : m_config.slides) {
            if (s.button == b) return &s;
        }
        return nullptr;
    };
    for (BarButton b : {BarButton::Sound, BarButton::Home, BarButton::MoreGames}) {
        if (slidOpenX(b)) build(b, m_config.slidStartAt);
    }
    if (m_config.hasMenuButton) build(BarButton::Menu, m_config.menuButtonAt);
    for (const PlacedButton& p : m_config.shown) build(p.button, p.at);
    for (eng::MenuItemImage* item : items) menu->addChild(item);
    addScreenButtons();
    addChild(menu, m_config.menuZ);
    for (const SlideOut& s : m_config.slides) {
        if (eng::MenuItemImage* item = barButton(s.button)) item->setVisible(false);
    }
}

void GameScreen::setSoundImages(bool on) {
    if (!soundButton) return;
    const char* image = on ? "BT_Sound.png" : "BT_Mute.png";
    soundButton->setImages(image, image);
}

void GameScreen::SoundChecking() {
    if (store().getBool(keys::isSound)) {
        if (!audio().isBackgroundMusicPlaying()) {
            audio().playBackgroundMusic(kMusic, true);
            audio().setEffectsVolume(1.0f);
            setSoundImages(true);
        }
    } else {
        audio().pauseBackgroundMusic();
        audio().setEffectsVolume(0.0f);
        setSoundImages(false);
    }
}

void GameScreen::onMenu(eng::Ref* /*sender*/) {
    playEffect(kClick);
    const float rowY = m_config.menuButtonAt.y;
    for (const SlideOut& s : m_config.slides) {
        eng::MenuItemImage* item = barButton(s.button);
        if (!item) continue;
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
    if (soundButton && !soundButton->isEnabled()) {
        for (const SlideOut& s : m_config.slides) {
            if (eng::MenuItemImage* item = barButton(s.button)) item->setEnabled(true);
        }
    }
    if (menuButton) menuButton->setEnabled(true);
}

void GameScreen::onSound(eng::Ref* /*sender*/) {
    if (m_config.soundPulse && soundButton) pulse(soundButton);
    playEffect(kClick);
    if (store().getBool(keys::isSound)) {
        audio().pauseBackgroundMusic();
        audio().setEffectsVolume(0.0f);
        setSoundImages(false);
        store().setBool(keys::isSound, false);
    } else {
        audio().playBackgroundMusic(kMusic, true);
        audio().setEffectsVolume(1.0f);
        setSoundImages(true);
        store().setBool(keys::isSound, true);
    }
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
            playEffect(kClick);
            TouchStatus(false);
            openOverlay(51, 101, -1);
            break;
        case BackKey::None:
            break;
    }
}

void GameScreen::openOverlay(int mode, int z, int tag) {
    AlertIndexEx = mode;
    eng::Node* overlay = ScreenManager::createOverlay(OverlayId::RingAlertExtra);
    if (!overlay) return;
    addChild(overlay, z);
    if (tag != -1) overlay->setTag(tag);
}

void GameScreen::TouchStatus(bool enable) {
    if (touchListener) touchListener->setEnabled(enable);
    if (menu) menu->setEnabled(enable);
    onTouchStatus(enable);
}

void GameScreen::checkSchedule(float /*dt*/) {
    if (RingIndex == 20) {
        RingIndex = 0;
        TouchStatus(true);
        if (menu) menu->setEnabled(true);
        onOverlayClosed();
    }
    for (const Lock& lock : m_locks) {
        if (store().getBool(keys::playVideo(lock.number))) lock.badge->setVisible(false);
    }
}

void GameScreen::addLock(int lockNumber, eng::Node* badge) {
    if (!badge) return;
    badge->setVisible(true);
    m_locks.push_back({lockNumber, badge});
    std::sort(m_locks.begin(), m_locks.end(),
              [](const Lock& a, const Lock& b) { return a.number < b.number; });
}

bool GameScreen::lockStillClosed(int lockNumber) {
    if (store().getBool(keys::playVideo(lockNumber))) return false;
    requestVideoItemIndex = lockNumber;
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

eng::Sprite* GameScreen::addBackground(const char* image, float x, float y) {
    eng::Sprite* sprite = eng::Sprite::create(image);
    sprite->setName("background");
    sprite->setPosition(design(x, y));
    sprite->setScale(scaleX, scaleY);
    addChild(sprite, 0);
    return sprite;
}

void GameScreen::startActivityFrame() {
    addMenuItem();
    SoundChecking();
    scheduleCheck();
    registerBackKey();
}

void GameScreen::scheduleCheck() {
    schedule("checkSchedule", eng::bind(this, &GameScreen::checkSchedule));
}

void GameScreen::pulse(eng::Node* node) {
    node->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(0.2, 0.9f * scaleMin), eng::ScaleTo::create(0.2, scaleMin)}));
}

void GameScreen::onNextScene(eng::Ref* sender) {
    audio().stopAllEffects();
    playEffect(m_config.forwardSound);
    if (m_config.handOffLocksTouches) TouchStatus(false);
    auto* button = dynamic_cast<eng::Node*>(sender);
    if (!button) return;
    button->runAction(eng::Sequence::create(
        {eng::ScaleTo::create(0.2, 0.9f * scaleMin), eng::ScaleTo::create(0.2, scaleMin),
         eng::CallFunc::create(eng::bind(this, &GameScreen::Next_Wait))}));
}

void GameScreen::Next_Wait() {
    if (m_config.handOffTarget == 0) return;
    loadingScreenTag = m_config.handOffTarget;
    if (m_config.handOffVideoAd) loadChartboost = 1;
    openOverlay(199, 110, 101);
}

void GameScreen::scheduleParticalEffect(const std::string& particleFile, eng::Vec2 position) {
    eng::Node* parent = praiseParent();
    if (eng::ParticleSystem* sparkle = eng::ParticleSystem::create(particleFile)) {
        parent->addChild(sparkle, 99);
        if (m_config.voices == PraiseVoices::Spa) sparkle->setScale(scaleMin);
        sparkle->setPosition(position);
        sparkle->runAction(
            eng::Sequence::create({eng::DelayTime::create(1.5), eng::RemoveSelf::create()}));
    }
    const std::uint32_t r = eng::Stage::instance().platform().arc4random();
    const char* voice = m_config.voices == PraiseVoices::Spa ? kSpaVoices[r % 12] : kVoices[r % 15];
    playEffect(voice);
}

}  // namespace game
