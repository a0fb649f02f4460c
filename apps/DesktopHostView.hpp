// What the desktop host does in the window when the game calls it: the banner strip shows and
// hides; a video (rewarded or interstitial) plays full-window with a countdown, and a rewarded
// one that ran to its end reports the reward; the store page opens in the user's browser, only
// for an http or https address and through a process started without a shell (a market://
// store link is only reported: it is for the phone's store app); saving copies
// "RenderedImage.png" into the user's pictures folder under a new name and says where; sharing
// says which file it would share. Calls are collected while the game runs and acted on between
// frames, so the game never re-enters itself from inside its own call.
//
// It draws all of that over the game through the window's overlay hook: the strip under the
// game, the video over the whole window (which covers the game while it plays) and a notice
// over the bottom of the game. Videos and notices keep wall time.
//
// Depends on DesktopHost (its call observer), the WindowRuntime and Platform's log.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <deque>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "apps/HostArt.hpp"
#include "engine/base/Math.hpp"
#include "engine/host/DesktopHost.hpp"

namespace eng {
class WindowPainter;
class WindowRuntime;
}  // namespace eng

namespace app {

// What the host does when the game asks for a video ad: plays it for its length, closes it at
// once (a rewarded one with its reward), or has none to show (a phone without a fill; the
// banner strip stays empty too).
enum class AdMode { Timed, Instant, Off };

// Seconds each kind of host video runs.
struct VideoLengths {
    double rewarded = 4.0;
    double interstitial = 2.5;
};

class DesktopHostView {
public:
    // Installs itself as the host's observer; `writableDir` is where the game writes its photo,
    // `assets` holds its pictures (desktop/).
    DesktopHostView(eng::DesktopHost& host, eng::WindowRuntime& window, std::string writableDir,
                    const std::filesystem::path& assets, VideoLengths lengths = {},
                    AdMode ads = AdMode::Timed);
    ~DesktopHostView();
    DesktopHostView(const DesktopHostView&) = delete;
    DesktopHostView& operator=(const DesktopHostView&) = delete;

    // Acts on the calls made since the last pump and moves videos and notices on by the wall
    // time since; call between frames.
    void pump();
    // A toast over the bottom of the game for `seconds` (a message box, a switch, a report).
    void showNotice(std::string text, double seconds = 4.0);
    [[nodiscard]] bool isShowingNotice() const { return m_noticeLeft > 0; }
    [[nodiscard]] bool isShowingShareSheet() const { return m_shareLeft > 0; }
    [[nodiscard]] bool isBannerShown() const { return m_bannerShown; }
    [[nodiscard]] bool isPlayingVideo() const { return !m_videos.empty(); }
    // Told of each reward the host reports to the game, just before it does.
    void setRewardObserver(std::function<void()> observer) { m_onReward = std::move(observer); }
    // Where its reports (saved where, would share what, the browser refused) go; by default
    // the log under "host". The game's window sends them to standard error only: they tell of
    // this machine, not of the game, and a state dump of the session must not hold them.
    void setReporter(std::function<void(const std::string&)> report) {
        m_report = std::move(report);
    }

private:
    struct Video {
        bool rewarded = false;
        double length = 0;
        double elapsed = 0;
        std::function<void(bool watched)> done;
    };

    // A toast's text: `text`, then `tail` (a path, an address), which is shortened from its
    // start when the line is too long; done: a success's mark rather than a note's.
    struct Notice {
        std::string text;
        std::string tail;
        bool done = false;
    };

    void act(const eng::DesktopHost::Call& call);
    void toast(Notice notice, double seconds = 4.0);
    // Queues a video; `done(watched)` runs when it ends (not watched: closed with the back key).
    void playVideo(bool rewarded, double seconds, std::function<void(bool)> done);
    void advance(double dt);
    void endVideo(bool watched);
    void draw(eng::WindowPainter& painter) const;
    void drawVideo(eng::WindowPainter& painter, const Video& v, const eng::Rect& game,
                   const eng::Rect& strip) const;
    void drawShareSheet(eng::WindowPainter& painter, const eng::Rect& game) const;
    void drawNotice(eng::WindowPainter& painter, const eng::Rect& game) const;
    void openInBrowser(const std::string& url);
    void savePhoto();
    void reapChildren();
    void report(const std::string& text) const;

    eng::DesktopHost& m_host;
    eng::WindowRuntime& m_window;
    std::string m_writableDir;
    VideoLengths m_lengths;
    AdMode m_ads;
    std::vector<eng::DesktopHost::Call> m_pending;
    std::vector<pid_t> m_children;
    bool m_bannerShown = false;
    std::deque<Video> m_videos;
    HostArt m_art;
    Notice m_notice;
    double m_noticeLeft = 0;
    std::string m_shareFile;
    double m_shareLeft = 0;
    std::chrono::steady_clock::time_point m_lastPump = std::chrono::steady_clock::now();
    std::function<void()> m_onReward;
    std::function<void(const std::string&)> m_report;
};

}  // namespace app
