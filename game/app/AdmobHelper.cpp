#include "game/app/AdmobHelper.hpp"

#include "engine/host/DesktopHost.hpp"
#include "engine/host/HostBridge.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "game/app/GameState.hpp"

#ifndef MAKEOVER_MORE_GAMES_URL
// A build that defines this macro beforehand keeps its own value; the three below work the same
// way.
#define MAKEOVER_MORE_GAMES_URL "https://play.google.com/store/apps/developer?id=Quillorn"
#endif
#ifndef MAKEOVER_BANNER_FEED_URL
#define MAKEOVER_BANNER_FEED_URL "https://promo.quillorn.example/androidwebservice/api/banner/10"
#endif
#ifndef MAKEOVER_APP_ACTIVITY_CLASS
#define MAKEOVER_APP_ACTIVITY_CLASS "com/quillorn/lunavale/AppActivity"
#endif
#ifndef MAKEOVER_CONNECTIVITY_CLASS
#define MAKEOVER_CONNECTIVITY_CLASS "com/quillorn/lunavale/Connectivity"
#endif

namespace game {

const char* const moreGamesPageUrl = MAKEOVER_MORE_GAMES_URL;
const char* const bannerFeedUrl = MAKEOVER_BANNER_FEED_URL;
const char* const AppActivityClassName = MAKEOVER_APP_ACTIVITY_CLASS;
const char* const ConnectivityClassName = MAKEOVER_CONNECTIVITY_CLASS;

namespace {

// Looked up on every call rather than kept, because a new start in the same process installs new
// services.
eng::HostBridge* host() {
    const eng::Services& s = eng::Stage::instance().services();
    return s.host;
}

// "()V" is the JNI signature for no arguments and no result. The call's outcome is dropped on
// purpose, so callers cannot tell whether the host had the method.
void callVoid(const char* method) {
    if (eng::HostBridge* h = host()) (void)h->callStaticVoid(AppActivityClassName, method, "()V");
}

}  // namespace

void AdmobHelper::hideAd() { callVoid("hideAd"); }
void AdmobHelper::showAd() { callVoid("showAd"); }
void AdmobHelper::load_V_Interstital_Ad() { callVoid("load_V_Interstital_Ad"); }
void AdmobHelper::loadAdmob() { callVoid("loadAdmob"); }
void AdmobHelper::SaveImageAndroidJNI() { callVoid("SaveImageAndroidJNI"); }
void AdmobHelper::ShareImageJNI() { callVoid("ShareImageJNI"); }

void AdmobHelper::showMoreApps(const std::string& url) {
    if (eng::HostBridge* h = host()) {
        (void)h->callStaticVoidString(AppActivityClassName, "showMoreApps", "(Ljava/lang/String;)V",
                                      url);
    }
}

bool AdmobHelper::isInternetConnected() {
    eng::HostBridge* h = host();
    if (!h) return false;
    const std::optional<bool> answer =
        h->callStaticBool(ConnectivityClassName, "isConnected", "()Z");
    // An empty answer means the call itself failed, which is different from the host answering
    // false, but both read as offline.
    return answer.value_or(false);
}

// With lock 3 requested, this sets "V4VC_PlayVideo3".
void myCppFunction() {
    // Written at once, on whatever thread the host calls from: the store is thread-safe and
    // durable, and the main thread may not run again before the system kills the app. The
    // screens' poll picks the key up on their next frame.
    eng::Stage::instance().store().setBool(keys::playVideo(requestedVideoLock()), true);
}

void myInternetMessage() {}

void installNativeCallbacks() {
    // The reward handler may run on any thread because it only reads the atomic lock number and
    // writes the store. The message handler below keeps the default thread setting. A new start
    // clears both, so they must be installed after that.
    eng::NativeCallbacks::setHandler(kRewardCallback, &myCppFunction,
                                     eng::NativeCallbacks::Thread::Any);
    eng::NativeCallbacks::setHandler(kInternetMessageCallback, &myInternetMessage);
}

void declareHostMethods(eng::DesktopHost& host) {
    // A method called through the bridge above needs a row here with exactly the same signature.
    static constexpr std::pair<const char*, const char*> kActivityMethods[] = {
        {"hideAd", "()V"},
        {"showAd", "()V"},
        {"load_V_Interstital_Ad", "()V"},
        {"loadAdmob", "()V"},
        {"showMoreApps", "(Ljava/lang/String;)V"},
        {"SaveImageAndroidJNI", "()V"},
        {"ShareImageJNI", "()V"},
    };
    for (const auto& [name, signature] : kActivityMethods)
        host.addMethod(AppActivityClassName, name, signature);
    host.addMethod(ConnectivityClassName, "isConnected", "()Z");
}

}  // namespace game
