// The desktop host's presentation in the window.
#include "apps/DesktopHostView.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "apps/BitmapFont.hpp"
#include "apps/UserFolders.hpp"
#include "engine/base/Log.hpp"
#include "engine/runtime/WindowRuntime.hpp"
#include "game/promo/BannerFeed.hpp"

namespace app {
namespace fs = std::filesystem;

namespace {

// The longest step a video or a notice takes at once: a stalled frame does not skip a video.
constexpr double kLongestStep = 0.1;

void text(eng::WindowPainter& p, std::string_view s, float x, float y, float pixel,
          eng::Color4B c) {
    BitmapFont::forEachPixel(s, [&](int px, int py) {
        p.fill(
            {x + static_cast<float>(px) * pixel, y + static_cast<float>(py) * pixel, pixel, pixel},
            c);
    });
}

float textWidth(std::string_view s, float pixel) {
    return static_cast<float>(BitmapFont::width(s)) * pixel;
}

}  // namespace

DesktopHostView::DesktopHostView(eng::DesktopHost& host, eng::WindowRuntime& window,
                                 std::string writableDir, VideoLengths lengths, AdMode ads)
    : m_host(host),
      m_window(window),
      m_writableDir(std::move(writableDir)),
      m_lengths(lengths),
      m_ads(ads) {
    m_host.setObserver([this](const eng::DesktopHost::Call& call) { m_pending.push_back(call); });
    m_window.setOverlay([this](eng::WindowPainter& painter) { draw(painter); });
}

DesktopHostView::~DesktopHostView() {
    m_host.setObserver({});
    m_window.setOverlay({});
    if (!m_videos.empty()) m_window.uncover();
    reapChildren();
}

void DesktopHostView::pump() {
    const auto now = std::chrono::steady_clock::now();
    advance(std::min(std::chrono::duration<double>(now - m_lastPump).count(), kLongestStep));
    m_lastPump = now;
    std::vector<eng::DesktopHost::Call> calls;
    calls.swap(m_pending);
    for (const auto& call : calls) act(call);
    reapChildren();
}

void DesktopHostView::showNotice(std::string text, double seconds) {
    m_notice = std::move(text);
    m_noticeLeft = seconds;
    m_window.redrawOverlay();
}

void DesktopHostView::playVideo(std::string title, double seconds, std::function<void(bool)> done) {
    if (m_ads == AdMode::Off) {
        report(eng::format("no %s to show (--ads off)", title.c_str()));
        return;
    }
    if (m_ads == AdMode::Instant) {
        // Closed as soon as it opened: the game is never sent away.
        if (done) done(true);
        return;
    }
    m_videos.push_back({std::move(title), std::max(0.1, seconds), 0.0, std::move(done)});
    m_window.cover([this] { endVideo(false); });
    m_window.redrawOverlay();
}

void DesktopHostView::advance(double dt) {
    if (m_noticeLeft > 0) {
        m_noticeLeft = std::max(0.0, m_noticeLeft - dt);
        if (m_noticeLeft == 0) m_window.redrawOverlay();
    }
    if (m_videos.empty()) return;
    // The countdown and its bar move on every frame.
    m_window.redrawOverlay();
    m_videos.front().elapsed += dt;
    if (m_videos.front().elapsed >= m_videos.front().length) endVideo(true);
}

void DesktopHostView::endVideo(bool watched) {
    if (m_videos.empty()) return;
    Video finished = std::move(m_videos.front());
    m_videos.pop_front();
    // The game comes back before it hears of the reward, as on the device.
    if (m_videos.empty()) m_window.uncover();
    m_window.redrawOverlay();
    if (finished.done) finished.done(watched);
}

void DesktopHostView::draw(eng::WindowPainter& painter) const {
    const eng::Rect game = painter.gameArea();
    const eng::Rect strip = painter.stripArea();
    const float w = game.size.width;
    const float h = game.size.height;
    const float bh = strip.size.height;

    // The banner strip: a placeholder advertisement while shown, an empty bar otherwise.
    if (m_bannerShown) {
        painter.fill(strip, {40, 90, 220, 255});
        const float px = std::max(1.f, std::floor(bh / 14.f));
        const std::string label = "ADVERTISEMENT";
        text(painter, label, (w - textWidth(label, px)) / 2, h + (bh - 7 * px) / 2, px,
             {255, 255, 255, 255});
    } else {
        painter.fill(strip, {24, 24, 28, 255});
    }

    if (!m_videos.empty()) {
        const Video& v = m_videos.front();
        painter.fill({0, 0, w, h + bh}, {12, 10, 24, 255});
        // Colour bands stand in for the video's picture.
        const auto t = static_cast<float>(v.elapsed);
        for (int i = 0; i < 8; ++i) {
            const float band = (h + bh) / 8;
            const auto r =
                static_cast<std::uint8_t>(120 + 100 * std::sin(t * 1.3f + static_cast<float>(i)));
            const auto g = static_cast<std::uint8_t>(
                80 + 60 * std::sin(t * 0.7f + static_cast<float>(i) * 0.5f));
            painter.fill({0, band * static_cast<float>(i), w, band}, {r, g, 180, 90});
        }
        const float px = std::max(2.f, std::floor(w / 160.f));
        text(painter, v.title, (w - textWidth(v.title, px)) / 2, h * 0.25f, px,
             {255, 255, 255, 255});
        const int left = static_cast<int>(std::ceil(std::max(0.0, v.length - v.elapsed)));
        const std::string count = std::to_string(left);
        const float big = px * 6;
        text(painter, count, (w - textWidth(count, big)) / 2, h * 0.4f, big, {255, 230, 120, 255});
        const float barW = w * 0.7f;
        const float done = static_cast<float>(std::clamp(v.elapsed / v.length, 0.0, 1.0));
        painter.fill({(w - barW) / 2, h * 0.7f, barW, px * 3}, {255, 255, 255, 60});
        painter.fill({(w - barW) / 2, h * 0.7f, barW * done, px * 3}, {255, 230, 120, 255});
        const std::string hint = "ESC CLOSES";
        text(painter, hint, (w - textWidth(hint, px)) / 2, h * 0.78f, px, {200, 200, 220, 255});
    }

    if (m_noticeLeft > 0 && !m_notice.empty()) {
        float px = std::max(1.f, std::floor(w / 260.f));
        while (px > 1 && textWidth(m_notice, px) > w - 16) px -= 1;
        std::string shown = m_notice;
        const auto fits = static_cast<std::size_t>((w - 16) / (BitmapFont::kAdvance * px));
        if (shown.size() > fits && fits > 3) shown = "..." + shown.substr(shown.size() - fits + 3);
        const float bandH = 7 * px + 16;
        painter.fill({0, h - bandH, w, bandH}, {0, 0, 0, 170});
        text(painter, shown, 8, h - bandH + 8, px, {255, 255, 255, 255});
    }
}

void DesktopHostView::act(const eng::DesktopHost::Call& call) {
    const std::string& m = call.method;
    if (m == "showAd" || m == "hideAd") {
        const bool shown = m == "showAd" && m_ads != AdMode::Off;
        if (m_bannerShown != shown) m_window.redrawOverlay();
        m_bannerShown = shown;
    } else if (m == "load_V_Interstital_Ad") {
        // The rewarded video: watched to its end, the host tells the game.
        playVideo("rewarded video", m_lengths.rewarded, [this](bool watched) {
            if (!watched) {
                showNotice("Video closed early: no reward");
                return;
            }
            if (m_onReward) m_onReward();
            if (!m_host.reportRewardWatched()) eng::logLine("host", "no reward handler installed");
        });
    } else if (m == "loadAdmob") {
        playVideo("video ad", m_lengths.interstitial, nullptr);
    } else if (m == "showMoreApps") {
        openInBrowser(call.args.empty() ? std::string() : call.args.front());
    } else if (m == "SaveImageAndroidJNI") {
        savePhoto();
    } else if (m == "ShareImageJNI") {
        const std::string file = m_writableDir + "RenderedImage.png";
        report(eng::format("would share %s", file.c_str()));
        showNotice("Would share " + file);
    }
}

void DesktopHostView::openInBrowser(const std::string& url) {
    // A poster's store link is for the phone's store app; handed to xdg-open it would start
    // whatever this machine has registered for the scheme.
    if (game::isStoreLink(url)) {
        report(
            eng::format("not opening the store link \"%s\": it opens the store app on a phone; "
                        "only http and https addresses go to the browser",
                        url.c_str()));
        showNotice("Store link (opens on a phone): " + url);
        return;
    }
    if (!isWebAddress(url)) {
        report(eng::format("not opening \"%s\": only http and https addresses go to the browser",
                           url.c_str()));
        showNotice("Not a web address");
        return;
    }
    // No shell: the address is one argument of xdg-open, whatever characters it holds.
    std::string program = "xdg-open";
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        report(eng::format("cannot start xdg-open for %s", url.c_str()));
        showNotice("No browser to open " + url);
        return;
    }
    m_children.push_back(pid);
    report(eng::format("opening %s in the browser", url.c_str()));
    showNotice("Opening " + url);
}

void DesktopHostView::savePhoto() {
    const fs::path photo = fs::path(m_writableDir) / "RenderedImage.png";
    std::error_code ec;
    if (!fs::is_regular_file(photo, ec)) {
        report(eng::format("nothing to save: %s is missing", photo.string().c_str()));
        showNotice("Nothing to save yet");
        return;
    }
    const fs::path folder = picturesFolder(processEnvironment());
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        report(eng::format("no pictures folder to save into (%s)", folder.string().c_str()));
        showNotice("No pictures folder");
        return;
    }
    const fs::path target = freshName(folder, "makeover-photo", "png");
    fs::copy_file(photo, target, fs::copy_options::none, ec);
    if (ec) {
        report(eng::format("cannot save the photo to %s: %s", target.string().c_str(),
                           ec.message().c_str()));
        showNotice("Could not save the photo");
        return;
    }
    report(eng::format("saved the photo to %s", target.string().c_str()));
    showNotice("Saved to " + target.string());
}

void DesktopHostView::report(const std::string& text) const {
    if (m_report) {
        m_report(text);
    } else {
        eng::logLine("host", text);
    }
}

void DesktopHostView::reapChildren() {
    m_children.erase(std::remove_if(m_children.begin(), m_children.end(),
                                    [](pid_t pid) {
                                        int status = 0;
                                        return waitpid(pid, &status, WNOHANG) != 0;
                                    }),
                     m_children.end());
}

}  // namespace app
