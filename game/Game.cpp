#include "game/Game.hpp"

#include <memory>

#include "engine/base/Log.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/scene/Stage.hpp"
#include "game/activities/dressup/Dressup.hpp"
#include "game/activities/makeup/Makeup.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/AppShell.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/screens/LastScreen.hpp"
#include "game/screens/LevelSelect.hpp"
#include "game/screens/RingAlertExtra.hpp"
#include "game/screens/Splash.hpp"

namespace game {
namespace {

std::unique_ptr<AppShell>& owner() {
    static std::unique_ptr<AppShell> app;
    return app;
}

}  // namespace

void registerScreens() {
    ScreenManager::registerScreen(ScreenId::Splash, &Splash::createScene);
    ScreenManager::registerScreen(ScreenId::LevelSelect, &LevelSelect::createScene);
    ScreenManager::registerScreen(ScreenId::Spa, &Spa::createScene);
    ScreenManager::registerScreen(ScreenId::Makeup, &Makeup::createScene);
    ScreenManager::registerScreen(ScreenId::Dressup, &Dressup::createScene);
    ScreenManager::registerScreen(ScreenId::LastScreen, &LastScreen::createScene);
    ScreenManager::registerOverlay(OverlayId::RingAlertExtra, [] {
        return static_cast<eng::Node*>(RingAlertExtra::create());
    });
}

void nativeEntry() {
    eng::logLine("main", "native entry: creating the application");
    registerScreens();
    installNativeCallbacks();
    // The host may call back on its own thread: the callbacks then run on the main thread's
    // queue, like everything else the game does.
    eng::NativeCallbacks::setHostThreadDispatcher(
        [](std::function<void()> fn) { eng::Stage::instance().runOnMainThread(std::move(fn)); });
    owner() = std::make_unique<AppShell>();
}

void shutdownApplication() { owner().reset(); }

}  // namespace game
