// What every screen carries around its content, written once and configured per screen by a
// FrameConfig: the layout factors, the control bar with its slide-out menu, the sound toggle,
// home and more-games buttons, the back key, the touch lock and the per-frame poll that lifts
// it, the rewarded-video locks, the forward button with its hand-off, and the sparkle-and-
// praise feedback. Screens derive from it (it is an engine layer) and add their own content.
#pragma once

#include <string>
#include <vector>

#include "engine/input/InputEvents.hpp"
#include "engine/scene/Layer.hpp"
#include "game/frame/FrameConfig.hpp"

namespace eng {
class Menu;
class MenuItemImage;
class Sprite;
class TouchListener;
class KeyListener;
}  // namespace eng

namespace game {

// A fresh scene holding a fresh `Screen`, or nullptr when either cannot be made: what every
// screen's createScene returns.
template <class Screen>
[[nodiscard]] eng::Scene* sceneWith() {
    eng::Scene* scene = eng::Scene::create();
    Screen* layer = Screen::create();
    if (!scene || !layer) return nullptr;
    scene->addChild(layer);
    return scene;
}

class GameScreen : public eng::Layer {
public:
    // --- layout factors (computed at the start of initialisation) --------------------------
    float scaleX = 1.f;
    float scaleY = 1.f;
    float scaleMin = 1.f;
    eng::Size visibleSize;

    // --- the frame's nodes -----------------------------------------------------------------
    eng::Menu* menu = nullptr;
    eng::MenuItemImage* menuButton = nullptr;
    eng::MenuItemImage* soundButton = nullptr;
    eng::MenuItemImage* homeButton = nullptr;
    eng::MenuItemImage* moreGamesButton = nullptr;
    eng::MenuItemImage* nextButton = nullptr;
    eng::MenuItemImage* cameraButton = nullptr;
    bool menuOpen = false;
    eng::TouchListener* touchListener = nullptr;

    // --- frame operations ------------------------------------------------------------------
    // Builds the bar's buttons, then the screen's own (addScreenButtons), puts them all into
    // `menu`, adds `menu` to the layer and hides the slid buttons.
    virtual void addMenuItem();
    // Brings the music and the sound button in line with the "isSound" setting.
    void SoundChecking();
    void onMenu(eng::Ref* sender);
    void enableMenu();
    void onSound(eng::Ref* sender);
    void onHome(eng::Ref* sender);
    void onMoreGame(eng::Ref* sender);
    // The back key: acts only while `menu` is enabled.
    void onKeyReleased(eng::KeyCode key);
    // The touch lock: the screen's listener and menu (and what onTouchStatus adds).
    void TouchStatus(bool enable);
    // Every frame: unlock after an overlay closed, hide the badges of unlocked locks.
    virtual void checkSchedule(float dt);
    // The lock guard of a locked category: true when the lock is still closed (a video was
    // asked for, or the player told to go online), and the category must not open.
    bool lockStillClosed(int lockNumber);
    // The forward button (next or camera).
    void onNextScene(eng::Ref* sender);
    virtual void Next_Wait();
    // A sparkle `particleFile` at `position` (in praiseParent()'s coordinates) and a random
    // praise voice.
    void scheduleParticalEffect(const std::string& particleFile, eng::Vec2 position);

    // Design position (x, y) → (x·scaleX, y·scaleY).
    [[nodiscard]] eng::Vec2 design(float x, float y) const { return {x * scaleX, y * scaleY}; }
    // Design position placed with (x·scaleX, y·scaleMin).
    [[nodiscard]] eng::Vec2 designMin(float x, float y) const { return {x * scaleX, y * scaleMin}; }
    [[nodiscard]] const FrameConfig& frameConfig() const { return m_config; }

protected:
    explicit GameScreen(FrameConfig config) : m_config(std::move(config)) {}

    // Computes the layout factors (call first in init, after Layer::init).
    void initLayout();
    // The screen's own image buttons, added to `menu` after the bar's.
    virtual void addScreenButtons() {}
    // Further controls the touch lock switches (the makeup lists, the dress-up list).
    virtual void onTouchStatus(bool /*enable*/) {}
    // What the unlock after an overlay does besides TouchStatus(true) and enabling `menu`.
    virtual void onOverlayClosed() {}
    // Where the sparkles go (the layer itself unless the screen says otherwise).
    [[nodiscard]] virtual eng::Node* praiseParent() { return this; }

    // An image button with one image for both states, placed at a design position, scaled
    // scaleMin, named `name`; not yet in a menu.
    eng::MenuItemImage* makeButton(const char* image, eng::Vec2 at, const char* name,
                                   void (GameScreen::*handler)(eng::Ref*));
    // Registers the back-key listener and schedules checkSchedule every frame.
    void registerBackKey();
    void scheduleCheck();
    // The full-screen backdrop, named "background": at design (x, y), stretched by scaleX and
    // scaleY, at z-order 0.
    eng::Sprite* addBackground(const char* image, float x = 384, float y = 512);
    // The activities' frame at the end of their creation: bar, sound check, poll, back key.
    void startActivityFrame();
    // A rewarded-video lock with its badge (hidden by the poll once unlocked).
    void addLock(int lockNumber, eng::Node* badge);
    // The standard press: scale to 0.9·scaleMin over 0.2 s and back over 0.2 s.
    void pulse(eng::Node* node);
    void playEffect(const char* file);
    // Opens the exit alert or the loading screen as an overlay of this screen.
    void openOverlay(int mode, int z, int tag);

    FrameConfig m_config;

private:
    eng::MenuItemImage* barButton(BarButton b);
    eng::MenuItemImage*& barSlot(BarButton b);
    void setSoundImages(bool on);

    struct Lock {
        int number;
        eng::Node* badge;
    };
    std::vector<Lock> m_locks;
};

}  // namespace game
