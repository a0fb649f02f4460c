// The game's calls to the host activity: ads, the store page, saving and sharing the photo and
// the connectivity question, each a static method looked up by name and signature on the host
// bridge. A look-up that fails does nothing (and a missing connectivity method reads offline).
// The names and signatures of these methods and of the native callbacks are the game's contract
// with its activity (docs/host.md).
#pragma once

#include <string>
#include <string_view>

namespace eng {
class DesktopHost;
}

namespace game {

// Build settings.
extern const char* const moreGamesPageUrl;
extern const char* const bannerFeedUrl;
extern const char* const AppActivityClassName;
extern const char* const ConnectivityClassName;

class AdmobHelper {
public:
    static void hideAd();
    static void showAd();
    static void load_V_Interstital_Ad();
    static void loadAdmob();
    static void showMoreApps(const std::string& url);
    static void SaveImageAndroidJNI();
    static void ShareImageJNI();
    // True only if the look-up succeeds and the host answers true.
    static bool isInternetConnected();
};

// The native callbacks the host activity calls, by these names (the activity's native methods
// of the same names reach them).
inline constexpr std::string_view kRewardCallback = "myCppFunction";
inline constexpr std::string_view kInternetMessageCallback = "myInternetMessage";

// The native callbacks the host activity calls: installed at start-up.
void installNativeCallbacks();
// Gives a stand-in for the activity (the window's, headless runs') the methods the game calls,
// as the real activity and connectivity class have them.
void declareHostMethods(eng::DesktopHost& host);
// "myCppFunction": the rewarded video was watched — unlocks the lock tapped last.
void myCppFunction();
// "myInternetMessage": nothing to do.
void myInternetMessage();

}  // namespace game
