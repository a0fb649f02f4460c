#include "game/Game.hpp"

#include <memory>

#include "engine/base/Log.hpp"
#include "engine/host/DesktopHost.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/scene/Stage.hpp"
#include "game/activities/dressup/Dressup.hpp"
#include "game/activities/makeup/Makeup.hpp"
#include "game/activities/spa/Spa.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/app/AppShell.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/promo/RingAlert.hpp"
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
    // One row per screen: its scene factory, the fade into it, and whether the images no
    // node holds are dropped first (before the heavy screens, which load many full-screen
    // images).
    const ScreenManager::ScreenRow screens[] = {
        {ScreenId::Splash, &Splash::createScene, 0.5, false},
        {ScreenId::LevelSelect, &LevelSelect::createScene, 0.5, false},
        {ScreenId::Spa, &Spa::createScene, 0.3, true},
        {ScreenId::Makeup, &Makeup::createScene, 0.3, true},
        {ScreenId::Dressup, &Dressup::createScene, 0.5, true},
        {ScreenId::LastScreen, &LastScreen::createScene, 0.3, true},
    };
    static_assert(sizeof(screens) / sizeof(screens[0]) == kScreenCount, "every screen has its row");
    for (const ScreenManager::ScreenRow& row : screens) ScreenManager::registerScreen(row);
    ScreenManager::registerOverlay(OverlayId::RingAlertExtra, [] {
        return static_cast<eng::Node*>(RingAlertExtra::create());
    });
    ScreenManager::registerOverlay(OverlayId::RingAlert,
                                   [] { return static_cast<eng::Node*>(RingAlert::create()); });
}

void nativeEntry() {
    eng::logLine("main", "native entry: creating the application");
    registerScreens();
    installNativeCallbacks();
    // A desktop run's stand-in for the activity learns the methods the real one has.
    if (auto* standIn = dynamic_cast<eng::DesktopHost*>(eng::Stage::instance().services().host))
        declareHostMethods(*standIn);
    // The host may call back on its own thread: the callbacks then run on the main thread's
    // queue, like everything else the game does.
    eng::NativeCallbacks::setHostThreadDispatcher(
        [](std::function<void()> fn) { eng::Stage::instance().runOnMainThread(std::move(fn)); });
    owner() = std::make_unique<AppShell>();
}

void shutdownApplication() { owner().reset(); }

}  // namespace game
