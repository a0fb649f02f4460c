// What differs between the screens' frames, as data: the skeleton every screen is built on
// (scene index, banner ad, backdrop), where the control-bar buttons sit, which of them the menu
// button slides out, the timings, what home, the back key and the forward button do, and which
// praise voices and sparkle placement the screen uses.
#pragma once

#include <vector>

#include "engine/base/Math.hpp"

namespace game {

enum class BarButton { Menu, Home, Sound, MoreGames, Next, Camera };

enum class BackKey {
    None,       // the photo screen: no key listener
    ToSplash,   // the activity select
    ExitAlert,  // title and activities
};

enum class HomeTarget { None, Splash, LevelSelect, LevelSelectAfterPulse };

enum class PraiseVoices { Spa, Others };

// What the screen asks of the host's banner ad when it is built.
enum class Banner { Show, Hide };

struct SlideOut {
    BarButton button;
    float openX;  // design x when the menu is open
};

struct PlacedButton {
    BarButton button;
    eng::Vec2 at;  // design position
};

struct FrameConfig {
    // --- the skeleton ---------------------------------------------------------------------
    int indexScene = 1;  // 0 only on the title (the exit alert's Yes ends the app there)
    Banner banner = Banner::Show;
    const char* background = nullptr;  // full-screen backdrop image; nullptr: none
    eng::Vec2 backgroundAt{384, 512};  // its design position (stretched by scaleX, scaleY)

    // --- the control bar ------------------------------------------------------------------
    bool hasMenuButton = false;
    eng::Vec2 menuButtonAt;           // design position of the menu button
    eng::Vec2 slidStartAt;            // slid buttons start (hidden) here
    std::vector<SlideOut> slides;     // in the order they are moved
    std::vector<PlacedButton> shown;  // other bar buttons, shown at creation
    double slideTime = 0.2;
    double pulseTime = 0.1;
    int menuZ = 14;
    bool soundPulse = true;  // the sound button pulses when tapped (not on the spa)
    HomeTarget home = HomeTarget::None;
    BackKey back = BackKey::None;
    // Forward button (spa, makeup: through the loading screen to the next activity).
    int handOffTarget = 0;        // loadingScreenTag set by the hand-off; 0 = no hand-off here
    bool handOffVideoAd = false;  // the spa asks for a video interstitial on the way
    bool handOffLocksTouches = true;
    // Forward button (dress-up): the backdrop and the character, stamped with the title, are
    // written to this file in the writable directory, then the photo screen opens; nullptr = no
    // snapshot here.
    const char* snapshotFile = nullptr;
    const char* forwardSound = "button.mp3";
    PraiseVoices voices = PraiseVoices::Others;
};

// The rows of the frame table, one per screen.
FrameConfig titleFrame();
FrameConfig levelSelectFrame();
FrameConfig spaFrame();
FrameConfig makeupFrame();
FrameConfig dressupFrame();
FrameConfig photoFrame();

}  // namespace game
