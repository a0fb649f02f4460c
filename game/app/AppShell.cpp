/*
 * Carries the application through launch, trips to the background and shutdown, working on the one
 * shared stage. Launch settles the view, the orientation and the stored defaults before it shows
 * the splash screen. Going to the background halts the loop and pauses sound; coming back restarts
 * the loop, then lets the stored sound switch decide whether the music plays.
 */
#include "game/app/AppShell.hpp"

#include "engine/base/Log.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"

namespace game {

AppShell::~AppShell() {
    eng::Stage& stage = eng::Stage::instance();
    // The audio service may be absent by the time the application is destroyed, so it is checked
    // before it is used.
    if (stage.services().audio) stage.audio().shutdown();
}

eng::ContextAttributes AppShell::contextAttributes() {
    return {.red = 8, .green = 8, .blue = 8, .alpha = 8, .depth = 24, .stencil = 8};
}

bool AppShell::didFinishLaunching() {
    eng::Stage& stage = eng::Stage::instance();
    if (!stage.hasView()) stage.createView("My Game");
    stage.setStatsDisplay(false);
    stage.setFrameInterval(1.0 / 60.0);

    const eng::Size size = stage.visibleSize();
    // A view of 1024x768 gives about 1.33 and counts as landscape; 768x1024 gives 0.75 and a
    // square gives exactly 1, and both count as portrait.
    if (size.width / size.height > 1.0f) {
        deviceOrientation = 1;
        eng::logLine("AppShell", "Landscape");
    } else {
        deviceOrientation = 2;
        eng::logLine("AppShell", "Portrait");
    }

    eng::KeyValueStore& store = stage.store();
    // The flag turns true once the defaults are stored, so later launches keep the player's sound
    // choice. It is written last: a launch cut short before that writes the defaults again.
    if (!store.getBool(keys::isFirstTime)) {
        store.setInt(keys::getPosterTurnIndex, 1);
        store.setBool(keys::isSound, true);
        store.setBool(keys::isFirstTime, true);
    }

    // The splash screen comes last so that it is built with the orientation and the defaults
    // already in place.
    ScreenManager::onSplash();
    return true;
}

void AppShell::didEnterBackground() {
    eng::Stage& stage = eng::Stage::instance();
    // The system takes the fingers away with the app: what they held is put back now.
    stage.cancelTouches();
    stage.stopLoop();
    stage.audio().pauseBackgroundMusic();
    stage.audio().pauseAllEffects();
}

void AppShell::willEnterForeground() {
    eng::Stage& stage = eng::Stage::instance();
    stage.startLoop();
    eng::AudioEngine& audio = stage.audio();
    if (stage.store().getBool(keys::isSound)) {
        // "Playing" is false while paused, so a track paused by the trip to the background
        // starts again from its beginning.
        if (!audio.isBackgroundMusicPlaying()) {
            audio.playBackgroundMusic(kMusic, true);
        } else {
            audio.resumeBackgroundMusic();
        }
    } else {
        audio.pauseBackgroundMusic();
    }
}

}  // namespace game
