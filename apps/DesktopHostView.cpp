// The desktop host's presentation in the window.
#include "apps/DesktopHostView.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

#include <algorithm>
#include <cmath>
#include <filesystem>

#include "apps/HostArt.hpp"
#include "apps/UserFolders.hpp"
#include "engine/base/Log.hpp"
#include "engine/runtime/WindowRuntime.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/promo/BannerFeed.hpp"

namespace app {
namespace fs = std::filesystem;

namespace {

// The longest step a video or a notice takes at once: a stalled frame does not skip a video.
constexpr double kLongestStep = 0.1;
// How long the share sheet stands in for the phone's.
constexpr double kShareSeconds = 3.0;
// The smallest height of a line of text in window pixels.
constexpr float kSmallestText = 24.f;
// A notice's, which has a whole line of the window to itself.
constexpr float kSmallestNotice = 20.f;

// Colours of the game's palette for what has no picture.
constexpr eng::Color4B kPlum{64, 26, 48, 255};
constexpr eng::Color4B kStripEmpty{44, 20, 36, 255};
constexpr eng::Color4B kHot{255, 61, 139, 255};
constexpr eng::Color4B kLilac{220, 200, 255, 255};

// A path shortened at its start begins at a folder's boundary: "…/Pictures/photo.png".
std::string atFolder(std::string shortened) {
    const std::string ellipsis = "\u2026";
    const std::size_t slash = shortened.find('/');
    if (!shortened.starts_with(ellipsis) || slash == std::string::npos) return shortened;
    return ellipsis + shortened.substr(slash);
}

}  // namespace

DesktopHostView::DesktopHostView(eng::DesktopHost& host, eng::WindowRuntime& window,
                                 std::string writableDir, const std::filesystem::path& assets,
                                 VideoLengths lengths, AdMode ads)
    : m_host(host),
      m_window(window),
      m_writableDir(std::move(writableDir)),
      m_lengths(lengths),
      m_ads(ads) {
    m_host.setObserver([this](const eng::DesktopHost::Call& call) { m_pending.push_back(call); });
    m_art.load(m_window, assets);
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
    toast({std::move(text), {}, false}, seconds);
}

void DesktopHostView::toast(Notice notice, double seconds) {
    m_notice = std::move(notice);
    m_noticeLeft = seconds;
    m_window.redrawOverlay();
}

void DesktopHostView::playVideo(bool rewarded, double seconds, std::function<void(bool)> done) {
    const char* title = rewarded ? "rewarded video" : "video ad";
    if (m_ads == AdMode::Off) {
        report(eng::format("no %s to show (--ads off)", title));
        return;
    }
    if (m_ads == AdMode::Instant) {
        // Closed as soon as it opened: the game is never sent away.
        if (done) done(true);
        return;
    }
    m_videos.push_back({rewarded, std::max(0.1, seconds), 0.0, std::move(done)});
    m_window.cover([this] { endVideo(false); });
    m_window.redrawOverlay();
}

void DesktopHostView::advance(double dt) {
    for (double* left : {&m_noticeLeft, &m_shareLeft}) {
        if (*left <= 0) continue;
        *left = std::max(0.0, *left - dt);
        if (*left == 0) m_window.redrawOverlay();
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
    using Piece = HostArt::Piece;

    // The strip: the placeholder advertisement while the game shows its banner.
    if (m_bannerShown && m_art.has(Piece::Banner)) {
        m_art.draw(painter, Piece::Banner, strip);
    } else {
        painter.fill(strip, m_bannerShown ? kPlum : kStripEmpty);
    }

    if (!m_videos.empty()) drawVideo(painter, m_videos.front(), game, strip);
    if (m_shareLeft > 0) drawShareSheet(painter, game);
    if (m_noticeLeft > 0 && !m_notice.text.empty()) drawNotice(painter, game);
}

void DesktopHostView::drawVideo(eng::WindowPainter& painter, const Video& v, const eng::Rect& game,
                                const eng::Rect& strip) const {
    using Piece = HostArt::Piece;
    const eng::Rect whole{0, 0, game.size.width, strip.maxY()};
    painter.fill(whole, kPlum);
    const Piece piece = v.rewarded ? Piece::VideoRewarded : Piece::VideoAd;
    const HostArt::Image& image = m_art.piece(piece);
    // The card as large as the window lets it be, up to its own size twice over.
    const eng::Size size = m_art.has(piece) ? image.size : eng::Size{600, 520};
    const float fit = std::min(
        {whole.size.width * 0.92f / size.width, whole.size.height * 0.8f / size.height, 2.f});
    const eng::Rect card{(whole.size.width - size.width * fit) / 2,
                         (whole.size.height - size.height * fit) * 0.45f, size.width * fit,
                         size.height * fit};
    if (m_art.has(piece)) {
        m_art.draw(painter, piece, card);
    } else {
        painter.fill(card, kLilac);
    }
    // The progress bar and, under it, the seconds left and how to close it, in the card's
    // pixels scaled.
    const auto at = [&](float x, float y, float w, float h) {
        return eng::Rect{card.minX() + x * fit, card.minY() + y * fit, w * fit, h * fit};
    };
    const double done = std::clamp(v.elapsed / v.length, 0.0, 1.0);
    painter.fill(at(80, 398, 440, 18), {255, 255, 255, 170});
    painter.fill(at(80, 398, static_cast<float>(440 * done), 18), kHot);
    const int left = static_cast<int>(std::ceil(std::max(0.0, v.length - v.elapsed)));
    const std::string line =
        std::to_string(left) + " s  -  Esc closes it" + (v.rewarded ? ": no reward" : "");
    const float height = std::max(kSmallestText, 36 * fit);
    const std::string shown = m_art.fit(line, height, card.size.width * 0.9f, true);
    m_art.text(painter, shown,
               {card.midX() - m_art.textWidth(shown, height) / 2, card.minY() + 428 * fit}, height);
}

void DesktopHostView::drawShareSheet(eng::WindowPainter& painter, const eng::Rect& game) const {
    using Piece = HostArt::Piece;
    const HostArt::Image& image = m_art.piece(Piece::ShareSheet);
    const eng::Size size = m_art.has(Piece::ShareSheet) ? image.size : eng::Size{768, 360};
    const float fit = game.size.width / size.width;
    const eng::Rect sheet{game.minX(), game.maxY() - size.height * fit, game.size.width,
                          size.height * fit};
    if (m_art.has(Piece::ShareSheet)) {
        m_art.draw(painter, Piece::ShareSheet, sheet);
    } else {
        painter.fill(sheet, {255, 255, 255, 255});
    }
    // The file on the plum bar at the sheet's foot (image pixels 40..728 x 284..344).
    const float height = std::max(kSmallestText, 44 * fit);
    const std::string shown = atFolder(m_art.fit(m_shareFile, height, 640 * fit, false));
    m_art.text(
        painter, shown,
        {sheet.midX() - m_art.textWidth(shown, height) / 2, sheet.minY() + 314 * fit - height / 2},
        height);
}

void DesktopHostView::drawNotice(eng::WindowPainter& painter, const eng::Rect& game) const {
    using Piece = HostArt::Piece;
    // Text a twentieth of the game's width high, never smaller than legible.
    const float height = std::clamp(game.size.width / 20, kSmallestNotice, 44.f);
    const float pill = height * 1.5f;
    const float icon = pill * 0.78f;
    const float margin = std::max(8.f, game.size.width * 0.03f);
    const float room = game.size.width - 2 * margin - icon - pill * 0.9f;
    std::string shown = m_notice.text;
    if (!m_notice.tail.empty()) {
        const float headWidth = m_art.textWidth(m_notice.text, height);
        shown += atFolder(m_art.fit(m_notice.tail, height, std::max(0.f, room - headWidth), false));
    }
    shown = m_art.fit(shown, height, room, true);
    const float width =
        std::min(game.size.width - 2 * margin, m_art.textWidth(shown, height) + icon + pill * 0.9f);
    // Above the control bars the screens keep at their foot.
    const eng::Rect box{game.midX() - width / 2, game.maxY() - game.size.height * 0.13f - pill,
                        width, pill};
    if (m_art.has(Piece::Toast)) {
        m_art.drawPill(painter, Piece::Toast, box);
    } else {
        painter.fill(box, {0, 0, 0, 170});
    }
    const Piece mark = m_notice.done ? Piece::IconDone : Piece::IconInfo;
    m_art.draw(painter, mark,
               {box.minX() + (pill - icon) / 2, box.minY() + (pill - icon) / 2, icon, icon});
    m_art.text(painter, shown, {box.minX() + pill * 0.4f + icon, box.minY() + (pill - height) / 2},
               height);
}

void DesktopHostView::act(const eng::DesktopHost::Call& call) {
    const std::string& m = call.method;
    if (m == "showAd" || m == "hideAd") {
        const bool shown = m == "showAd" && m_ads != AdMode::Off;
        if (m_bannerShown != shown) m_window.redrawOverlay();
        m_bannerShown = shown;
    } else if (m == "load_V_Interstital_Ad") {
        // The rewarded video: watched to its end, the host tells the game.
        playVideo(true, m_lengths.rewarded, [this](bool watched) {
            if (!watched) {
                showNotice("Video closed early: no reward");
                return;
            }
            if (m_onReward) m_onReward();
            if (!m_host.report(game::kRewardCallback))
                eng::logLine("host", "no reward handler installed");
        });
    } else if (m == "loadAdmob") {
        playVideo(false, m_lengths.interstitial, nullptr);
    } else if (m == "showMoreApps") {
        openInBrowser(call.args.empty() ? std::string() : call.args.front());
    } else if (m == "SaveImageAndroidJNI") {
        savePhoto();
    } else if (m == "ShareImageJNI") {
        const std::string file = m_writableDir + "RenderedImage.png";
        report(eng::format("would share %s", file.c_str()));
        m_shareFile = file;
        m_shareLeft = kShareSeconds;
        m_window.redrawOverlay();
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
        toast({"Store link, for the phone's store app: ", url, false});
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
        toast({"No browser to open ", url, false});
        return;
    }
    m_children.push_back(pid);
    report(eng::format("opening %s in the browser", url.c_str()));
    toast({"Opening ", url, true});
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
    toast({"Photo saved to ", target.string(), true});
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
                                        // WNOHANG gives 0 while the child runs, which keeps it in
                                        // the list. Its pid once it has ended, or -1 on an error
                                        // such as no such child, drops it, so an ended child is
                                        // not waited for twice.
                                        return waitpid(pid, &status, WNOHANG) != 0;
                                    }),
                     m_children.end());
}

}  // namespace app
