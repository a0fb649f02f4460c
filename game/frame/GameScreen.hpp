// What every screen carries around its content, written once and configured per screen by a
// FrameConfig: the layout factors, the control bar with its slide-out menu, the sound toggle,
// home and more-games buttons, the back key, the touch lock and the per-frame poll that lifts
// it, the rewarded-video locks, the forward button with its hand-off, and the sparkle-and-
// praise feedback, and the held tool: one finger at a time carries a screen's tool, and
// whatever ends that finger's touch ends the hold once, through the screen's own release.
// Screens derive from it (it is an engine layer) and add their own content.
#pragma once

#include <functional>
#include <initializer_list>
#include <optional>
#include <string>
#include <vector>

#include "engine/input/InputEvents.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/frame/FrameConfig.hpp"

namespace eng {
class Menu;
class MenuItemImage;
class Sprite;
class Touch;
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
    // The skeleton every screen is built on, in this order: the layer, `indexScene`, the
    // layout factors, the banner ad, the backdrop, the screen's own content (buildScreen),
    // the control bar (addMenuItem), the sound check when the screen has a sound button, the
    // back key, the per-frame poll, and last what the screen starts once its frame is up
    // (startScreen). Screens do not override it; a false from buildScreen fails creation.
    bool init() final;
    // Leaving the stage ends the hold (the change of scene has cancelled its touch already).
    void onExit() override;

    // --- layout factors (computed at the start of initialisation) --------------------------
    float scaleX = 1.f;
    float scaleY = 1.f;
    float scaleMin = 1.f;
    eng::Size visibleSize;

    // --- the frame's nodes -----------------------------------------------------------------
    eng::Sprite* background = nullptr;
    eng::Menu* menu = nullptr;
    eng::MenuItemImage* menuButton = nullptr;
    eng::MenuItemImage* soundButton = nullptr;
    eng::MenuItemImage* homeButton = nullptr;
    eng::MenuItemImage* moreGamesButton = nullptr;
    eng::MenuItemImage* nextButton = nullptr;
    eng::MenuItemImage* cameraButton = nullptr;
    eng::Sprite* titleStamp = nullptr;  // the latest snapshot's stamp (hidden once drawn)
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
    // The end of a lock of the screen's own (a tool's hop or return, the clock, the lash
    // sweep): touches come back unless the forward button was pressed, the screen is being
    // left or an overlay holds it meanwhile. Those keep it locked.
    void endOwnLock();
    // Every frame: unlock after an overlay closed, hide the badges of unlocked locks.
    virtual void checkSchedule(float dt);
    // The lock guard of a locked category: true when the lock is still closed (a video was
    // asked for, or the player told to go online), and the category must not open.
    bool lockStillClosed(int lockNumber);
    // The forward button (next or camera).
    void onNextScene(eng::Ref* sender);
    virtual void Next_Wait();
    // The snapshot of a screen with a snapshot file: the backdrop and the character with all
    // its children under a title stamp, with the bar hidden, written as a JPEG of the visible
    // size.
    virtual void GenerateImage();
    // After the snapshot: the photo screen, once the file is complete.
    virtual void WaitToSaveFile();
    // A sparkle `particleFile` at `position` (in praiseParent()'s coordinates) and a random
    // praise voice.
    void scheduleParticalEffect(const std::string& particleFile, eng::Vec2 position);

    // True while an overlay this screen opened (exit alert, loading screen, poster) is on
    // screen over it: the screen must stay locked and may open no other overlay. An overlay
    // still waiting for its content (a poster on its way) holds nothing.
    [[nodiscard]] bool overlayHolds() const;
    // Drops the overlays still waiting for their content: the player moved on (another
    // overlay opens, the screen hands off) before they came.
    void dropPendingOverlays();
    // True once this screen is being left: another scene was asked for. Input no longer reaches
    // it (the stage drops it), but its timers still run: an overlay they open is refused.
    [[nodiscard]] bool leaving() const;
    // True once the forward button of a screen that locks for its hand-off has been pressed:
    // a lock of the screen's own that ends later must not lift the hand-off's.
    [[nodiscard]] bool handOffStarted() const { return m_handOffStarted; }

    // Design position (x, y) → (x·scaleX, y·scaleY).
    [[nodiscard]] eng::Vec2 design(float x, float y) const { return {x * scaleX, y * scaleY}; }
    // Design position placed with (x·scaleX, y·scaleMin).
    [[nodiscard]] eng::Vec2 designMin(float x, float y) const { return {x * scaleX, y * scaleMin}; }
    [[nodiscard]] const FrameConfig& frameConfig() const { return m_config; }

    // --- the held tool ----------------------------------------------------------------------
    // The finger of `touch` takes the screen's tool: refused (false) while another holds one.
    bool takeHold(const eng::Touch& touch);
    [[nodiscard]] bool holding() const { return m_holder.has_value(); }
    [[nodiscard]] bool isHolder(const eng::Touch& touch) const;
    // Ends the hold, if there is one, through releaseHeldTool, exactly once. Whatever ends the
    // holding finger's touch comes here: its lift or cancel (also while touches are locked: the
    // dispatcher hands a locked-out lift over as a cancel), the app leaving, a video covering
    // the game, an overlay opening, the screen being left, and the screens' own step and
    // category changes. A finger kept down through a lock keeps its tool.
    void endHold();

protected:
    explicit GameScreen(FrameConfig config) : m_config(std::move(config)) {}

    // The screen's own content, between the backdrop and the control bar: its sprites and its
    // touch listener. False fails the screen's creation.
    virtual bool buildScreen() { return true; }
    // What the screen starts once its frame is up (timers, overlays it opens at once).
    virtual void startScreen() {}
    // The screen's own image buttons, added to `menu` after the bar's.
    virtual void addScreenButtons() {}
    // Puts the held tool back as its finger's lift does: looping sounds and tool particles
    // stop, the tool goes home with its resting image and turn. Called by endHold only.
    virtual void releaseHeldTool() {}
    // Further controls the touch lock switches (the makeup lists, the dress-up list).
    virtual void onTouchStatus(bool /*enable*/) {}
    // What the unlock after an overlay does besides TouchStatus(true) and enabling `menu`.
    virtual void onOverlayClosed() {}
    // Where the sparkles go (the layer itself unless the screen says otherwise).
    [[nodiscard]] virtual eng::Node* praiseParent() { return this; }
    // The character the snapshot draws over the backdrop (none unless the screen has one).
    [[nodiscard]] virtual eng::Node* snapshotCharacter() { return nullptr; }

    // Draws `nodes` in order, as they are now, into a canvas of the visible size (whole pixels)
    // and has the engine write it to `file` in the writable directory as a save spread over
    // frames (composed and written by the end of the fifth frame from this one: see
    // RenderTarget); savePending() tells when it is done. False when the canvas or the save
    // cannot even be set up (logged).
    bool saveSnapshot(std::initializer_list<eng::Node*> nodes, const char* file,
                      eng::RenderTarget::Format format);
    // A snapshot asked for has not been written yet.
    [[nodiscard]] bool savePending() const { return m_savesPending > 0; }
    // The outcome of the last snapshot written (false before the first).
    [[nodiscard]] bool lastSaveSucceeded() const { return m_lastSaveOk; }

    // How a sprite of the screen's content is placed from its design position.
    enum class Place {
        Stretch,  // at (x·scaleX, y·scaleY), scaled (scaleX, scaleY): backdrops, the title model
        Fit,      // at (x·scaleX, y·scaleY), scaled scaleMin: buttons and content
        FitMinRow,  // at (x·scaleX, y·scaleMin), scaled scaleMin: the spa's face and tools
    };
    // A sprite of `image` named `name`, placed by `place` and added to `parent` (the layer when
    // null) at `z`. Never null: a missing image gives an empty sprite and a log line.
    eng::Sprite* addSprite(const char* image, const std::string& name, eng::Vec2 at, Place place,
                           int z = 0, eng::Node* parent = nullptr);

    // The screen's touch listener, all touches at once, with the screen's own handlers, bound
    // so that they do nothing once the screen is gone; registered with the layer's priority.
    // While a finger holds the tool, the moves of other fingers do not reach the screen, and
    // the holder's end (lift or cancel) ends the hold before the screen's `ended` hears it.
    template <class S>
    using TouchesHandler = void (S::*)(const std::vector<eng::Touch*>&);
    template <class S>
    void listenToTouches(TouchesHandler<S> began, TouchesHandler<S> moved,
                         TouchesHandler<S> ended) {
        S* self = static_cast<S*>(this);
        addTouchListener(eng::bind(self, began), eng::bind(self, moved), eng::bind(self, ended));
    }
    // The same for one touch at a time: `began` claims (true) or leaves the touch, and a
    // second finger is left to the widgets while one holds the tool.
    template <class S>
    void listenToSingleTouches(bool (S::*began)(eng::Touch&), void (S::*moved)(eng::Touch&),
                               void (S::*ended)(eng::Touch&)) {
        S* self = static_cast<S*>(this);
        eng::WeakRef<S> weak(self);
        addSingleTouchListener(
            [weak, began](eng::Touch& t) {
                S* screen = weak.get();
                return screen && (screen->*began)(t);
            },
            eng::bind(self, moved), eng::bind(self, ended));
    }

    // An image button with one image for both states, placed at a design position, scaled
    // scaleMin, named `name`; not yet in a menu.
    eng::MenuItemImage* makeButton(const char* image, eng::Vec2 at, const char* name,
                                   void (GameScreen::*handler)(eng::Ref*));
    // A rewarded-video lock with its badge (hidden by the poll once unlocked).
    void addLock(int lockNumber, eng::Node* badge);
    // The standard press: scale to 0.9·scaleMin over 0.2 s and back over 0.2 s.
    void pulse(eng::Node* node);
    void playEffect(const char* file);
    // Opens an overlay (`mode` goes into AlertIndexEx for RingAlertExtra) on this screen at
    // `z`, tagged `tag` unless it is -1. Refused, with a log line, while another is up.
    void openOverlay(OverlayId id, int mode, int z, int tag);

    FrameConfig m_config;

private:
    using TouchesFn = std::function<void(const std::vector<eng::Touch*>&)>;
    using TouchFn = std::function<void(eng::Touch&)>;
    void addTouchListener(TouchesFn began, TouchesFn moved, TouchesFn ended);
    void addSingleTouchListener(std::function<bool(eng::Touch&)> began, TouchFn moved,
                                TouchFn ended);
    // The touch may reach the screen's handlers: nothing is held, or it is the holder's.
    [[nodiscard]] bool steers(const eng::Touch& touch) const {
        return !holding() || isHolder(touch);
    }
    // The holder's end, lift or cancel: the hold ends before the screen hears of it.
    void touchEnded(const eng::Touch& touch);
    void initLayout();
    void registerBackKey();
    // Music, effects volume and the sound button's images for sound on or off.
    void applySound(bool on);

    struct Lock {
        int number;
        eng::Node* badge;
    };
    std::vector<Lock> m_locks;
    std::vector<eng::WeakRef<eng::Node>> m_overlays;
    std::optional<int> m_holder;  // the id of the finger holding the tool
    int m_savesPending = 0;
    bool m_lastSaveOk = false;
    bool m_handOffStarted = false;
};

}  // namespace game
