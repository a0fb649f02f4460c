#include "game/frame/FrameConfig.hpp"

namespace game {
namespace {

// The three activities share the layout of their bar: the menu button at x 68 slides out
// home, sound and more games to x 168, 268 and 368 of its own row.
FrameConfig activityFrame(const char* background, float rowY, double slideTime, double pulseTime) {
    FrameConfig c;
    c.background = background;
    c.hasMenuButton = true;
    c.menuButtonAt = {68, rowY};
    c.slidStartAt = {68, rowY};
    c.slides = {{BarButton::Home, 168}, {BarButton::Sound, 268}, {BarButton::MoreGames, 368}};
    c.slideTime = slideTime;
    c.pulseTime = pulseTime;
    c.menuZ = 14;
    c.home = HomeTarget::LevelSelect;
    c.back = BackKey::ExitAlert;
    return c;
}

}  // namespace

FrameConfig titleFrame() {
    FrameConfig c;
    c.indexScene = 0;
    c.banner = Banner::Hide;
    c.background = "bg.png";
    // Below the visible area until the loading bar is full.
    c.shown = {{BarButton::Sound, {516, -200}}, {BarButton::MoreGames, {675, -200}}};
    c.menuZ = 0;
    c.back = BackKey::ExitAlert;
    return c;
}

FrameConfig levelSelectFrame() {
    FrameConfig c;
    c.background = "selection_bg.png";
    c.hasMenuButton = true;
    c.menuButtonAt = {53, 865};
    c.slidStartAt = {68, 865};
    c.slides = {{BarButton::Home, 153}, {BarButton::Sound, 253}};
    c.shown = {{BarButton::MoreGames, {715, 865}}};
    c.slideTime = 0.2;
    c.pulseTime = 0.1;
    c.menuZ = 16;
    c.home = HomeTarget::Splash;
    c.back = BackKey::ToSplash;
    return c;
}

FrameConfig spaFrame() {
    FrameConfig c = activityFrame("spa_bg.png", 820, 0.2, 0.1);
    c.shown = {{BarButton::Next, {700, 820}}};
    c.soundPulse = false;
    c.handOffTarget = 2;
    c.handOffVideoAd = true;
    c.voices = PraiseVoices::Spa;
    return c;
}

FrameConfig makeupFrame() {
    FrameConfig c = activityFrame("makeup_bg.png", 865, 0.25, 0.2);
    c.shown = {{BarButton::Next, {710, 870}}};
    c.handOffTarget = 3;
    return c;
}

FrameConfig dressupFrame() {
    FrameConfig c = activityFrame("dressup_bg.png", 870, 0.2, 0.1);
    c.backgroundAt = {385, 512};
    c.shown = {{BarButton::Camera, {710, 870}}};
    c.handOffLocksTouches = false;
    c.snapshotFile = "RenderedImage.jpg";
    c.forwardSound = "camera.mp3";
    return c;
}

FrameConfig photoFrame() {
    FrameConfig c;
    c.banner = Banner::Hide;
    c.background = "makeup_bg.png";
    // Home first: the screen's menu holds home, more games, then its own save and share.
    c.shown = {{BarButton::Home, {324, 60}}, {BarButton::MoreGames, {204, 60}}};
    c.menuZ = 50;
    c.home = HomeTarget::LevelSelectAfterPulse;
    c.back = BackKey::None;
    return c;
}

}  // namespace game
