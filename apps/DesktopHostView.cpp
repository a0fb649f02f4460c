// The desktop host's presentation in the window.
#include "apps/DesktopHostView.hpp"

#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>  // environ

#include <algorithm>
#include <filesystem>

#include "apps/UserFolders.hpp"
#include "engine/base/Log.hpp"
#include "engine/runtime/WindowRuntime.hpp"
#include "game/app/AdmobHelper.hpp"
#include "game/promo/BannerFeed.hpp"

namespace app {
namespace fs = std::filesystem;

DesktopHostView::DesktopHostView(eng::DesktopHost& host, eng::WindowRuntime& window,
                                 std::string writableDir, VideoLengths lengths)
    : m_host(host), m_window(window), m_writableDir(std::move(writableDir)), m_lengths(lengths) {
    m_host.setObserver([this](const eng::DesktopHost::Call& call) { m_pending.push_back(call); });
}

DesktopHostView::~DesktopHostView() {
    m_host.setObserver({});
    reapChildren();
}

void DesktopHostView::pump() {
    std::vector<eng::DesktopHost::Call> calls;
    calls.swap(m_pending);
    for (const auto& call : calls) act(call);
    reapChildren();
}

void DesktopHostView::act(const eng::DesktopHost::Call& call) {
    const std::string& m = call.method;
    if (m == "showAd" || m == "hideAd") {
        m_window.setBannerShown(m == "showAd");
    } else if (m == "load_V_Interstital_Ad") {
        // The rewarded video: watched to its end, the host tells the game.
        m_window.playVideo("REWARDED VIDEO", m_lengths.rewarded, [this](bool watched) {
            if (!watched) {
                m_window.showNotice("Video closed early: no reward");
                return;
            }
            if (m_onReward) m_onReward();
            if (!m_host.report(game::kRewardCallback))
                eng::logLine("host", "no reward handler installed");
        });
    } else if (m == "loadAdmob") {
        m_window.playVideo("VIDEO AD", m_lengths.interstitial, nullptr);
    } else if (m == "showMoreApps") {
        openInBrowser(call.args.empty() ? std::string() : call.args.front());
    } else if (m == "SaveImageAndroidJNI") {
        savePhoto();
    } else if (m == "ShareImageJNI") {
        const std::string file = m_writableDir + "RenderedImage.png";
        report(eng::format("would share %s", file.c_str()));
        m_window.showNotice("Would share " + file);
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
        m_window.showNotice("Store link (opens on a phone): " + url);
        return;
    }
    if (!isWebAddress(url)) {
        report(eng::format("not opening \"%s\": only http and https addresses go to the browser",
                           url.c_str()));
        m_window.showNotice("Not a web address");
        return;
    }
    // No shell: the address is one argument of xdg-open, whatever characters it holds.
    std::string program = "xdg-open";
    std::string address = url;
    char* argv[] = {program.data(), address.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, "xdg-open", nullptr, nullptr, argv, environ) != 0) {
        report(eng::format("cannot start xdg-open for %s", url.c_str()));
        m_window.showNotice("No browser to open " + url);
        return;
    }
    m_children.push_back(pid);
    report(eng::format("opening %s in the browser", url.c_str()));
    m_window.showNotice("Opening " + url);
}

void DesktopHostView::savePhoto() {
    const fs::path photo = fs::path(m_writableDir) / "RenderedImage.png";
    std::error_code ec;
    if (!fs::is_regular_file(photo, ec)) {
        report(eng::format("nothing to save: %s is missing", photo.string().c_str()));
        m_window.showNotice("Nothing to save yet");
        return;
    }
    const fs::path folder = picturesFolder(processEnvironment());
    if (!folder.empty()) fs::create_directories(folder, ec);
    if (folder.empty() || !fs::is_directory(folder, ec)) {
        report(eng::format("no pictures folder to save into (%s)", folder.string().c_str()));
        m_window.showNotice("No pictures folder");
        return;
    }
    const fs::path target = freshName(folder, "makeover-photo", "png");
    fs::copy_file(photo, target, fs::copy_options::none, ec);
    if (ec) {
        report(eng::format("cannot save the photo to %s: %s", target.string().c_str(),
                           ec.message().c_str()));
        m_window.showNotice("Could not save the photo");
        return;
    }
    report(eng::format("saved the photo to %s", target.string().c_str()));
    m_window.showNotice("Saved to " + target.string());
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
