// What the desktop host does in the window (SDL's dummy video driver): the banner follows
// showAd and hideAd, the rewarded video rewards only when it ran to its end (or at once, or
// never, as the ads switch says), the browser only gets web addresses, and saving copies the
// photo into the pictures folder under new names.
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "apps/DesktopHostView.hpp"
#include "apps/HostArt.hpp"
#include "engine/base/Log.hpp"
#include "engine/host/DesktopHost.hpp"
#include "engine/host/NativeCallbacks.hpp"
#include "engine/runtime/WindowRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/SdlLibrary.hpp"
#include "game/app/AdmobHelper.hpp"

namespace {
namespace fs = std::filesystem;

class DesktopHostViewTest : public ::testing::Test {
protected:
    void SetUp() override {
        ::setenv("SDL_VIDEODRIVER", "dummy", 1);
        m_dir = fs::temp_directory_path() / ("host-view-" + std::to_string(::getpid()));
        fs::remove_all(m_dir);
        fs::create_directories(m_dir / "data");
        ::setenv("XDG_PICTURES_DIR", (m_dir / "pictures").c_str(), 1);
        m_window = eng::WindowRuntime::open({});
        if (!m_window) GTEST_SKIP() << "SDL's dummy video driver is not available";
        eng::Stage::instance().runWithScene(eng::Scene::create());
        m_previousSink = eng::setLogSink(
            [this](std::string_view, std::string_view text) { log.emplace_back(text); });
        m_view = std::make_unique<app::DesktopHostView>(
            m_host, *m_window, (m_dir / "data").string() + "/", MAKEOVER_SOURCE_ASSETS,
            app::VideoLengths{0.2, 0.1});
        game::declareHostMethods(m_host);
        eng::NativeCallbacks::setHandler(game::kRewardCallback, [this] { ++rewards; });
    }
    void TearDown() override {
        m_view.reset();
        m_window.reset();
        eng::NativeCallbacks::clear();
        eng::setLogSink(m_previousSink);
        ::unsetenv("XDG_PICTURES_DIR");
        fs::remove_all(m_dir);
    }
    void call(const char* method) {
        ASSERT_TRUE(m_host.callStaticVoid(MAKEOVER_APP_ACTIVITY_CLASS, method, "()V")) << method;
    }
    // Frames until no video plays (bounded).
    void playOut() {
        for (int i = 0; i < 1000 && m_view->isPlayingVideo(); ++i) {
            m_view->pump();
            m_window->runFrame();
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    [[nodiscard]] bool logged(std::string_view text) const {
        for (const auto& l : log) {
            if (l.find(text) != std::string::npos) return true;
        }
        return false;
    }

    fs::path m_dir;
    eng::DesktopHost m_host;
    std::unique_ptr<eng::WindowRuntime> m_window;
    // Declared after the host and the window, so it is also destroyed before them.
    std::unique_ptr<app::DesktopHostView> m_view;
    eng::LogSink m_previousSink;
    std::vector<std::string> log;
    int rewards = 0;
};

TEST_F(DesktopHostViewTest, TheBannerFollowsTheGame) {
    call("showAd");
    EXPECT_FALSE(m_view->isBannerShown());  // acted on between frames, not inside the call
    m_view->pump();
    EXPECT_TRUE(m_view->isBannerShown());
    call("hideAd");
    m_view->pump();
    EXPECT_FALSE(m_view->isBannerShown());
}

TEST_F(DesktopHostViewTest, OnlyTheRewardedVideoRewardsAndOnlyWhenWatched) {
    call("loadAdmob");
    m_view->pump();
    EXPECT_TRUE(m_view->isPlayingVideo());
    playOut();
    EXPECT_EQ(rewards, 0);

    call("load_V_Interstital_Ad");
    m_view->pump();
    EXPECT_TRUE(m_view->isPlayingVideo());
    EXPECT_TRUE(eng::Stage::instance().isLoopStopped());  // the game is away while it plays
    playOut();
    EXPECT_EQ(rewards, 1);
    EXPECT_FALSE(eng::Stage::instance().isLoopStopped());

    call("load_V_Interstital_Ad");
    m_view->pump();
    SDL_Event e{};
    e.type = SDL_KEYUP;
    e.key.keysym.sym = SDLK_ESCAPE;
    eng::SdlLibrary::get()->PushEvent(&e);
    playOut();
    EXPECT_EQ(rewards, 1);  // closed early
}

TEST_F(DesktopHostViewTest, TheAdsSwitchSaysWhatTheGamesAdCallsBring) {
    struct Case {
        app::AdMode ads;
        bool banner;         // the strip shows the placeholder after showAd
        bool playing;        // a video covers the game after the calls are acted on
        int rewards;         // once every video is over
        const char* report;  // said for a video, "" for nothing
    };
    const Case cases[] = {
        {app::AdMode::Timed, true, true, 1, ""},
        {app::AdMode::Instant, true, false, 1, ""},
        {app::AdMode::Off, false, false, 0, "no rewarded video to show"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.ads));
        m_view.reset();  // its hooks go before the next one's come
        m_view = std::make_unique<app::DesktopHostView>(
            m_host, *m_window, (m_dir / "data").string() + "/", MAKEOVER_SOURCE_ASSETS,
            app::VideoLengths{0.2, 0.1}, c.ads);
        m_host.clearRecord();
        rewards = 0;
        log.clear();
        call("showAd");
        call("loadAdmob");
        call("load_V_Interstital_Ad");
        m_view->pump();
        EXPECT_EQ(m_view->isBannerShown(), c.banner);
        EXPECT_EQ(m_view->isPlayingVideo(), c.playing);
        EXPECT_EQ(eng::Stage::instance().isLoopStopped(), c.playing);
        playOut();
        EXPECT_EQ(rewards, c.rewards);
        EXPECT_FALSE(eng::Stage::instance().isLoopStopped());
        EXPECT_EQ(logged("to show"), *c.report != '\0');
        if (*c.report != '\0') {
            EXPECT_TRUE(logged(c.report));
        }
        // The game's calls reach the host whatever it does with them.
        EXPECT_EQ(m_host.callCount("load_V_Interstital_Ad"), 1);
        EXPECT_EQ(m_host.callCount("loadAdmob"), 1);
    }
}

// Its pictures come from the asset folder; without them it says so once and draws plain fills,
// and the game plays on.
TEST_F(DesktopHostViewTest, ItsPicturesComeFromTheAssetsOrItDrawsPlain) {
    for (const bool there : {true, false}) {
        SCOPED_TRACE(there);
        m_view.reset();
        log.clear();
        m_view = std::make_unique<app::DesktopHostView>(
            m_host, *m_window, (m_dir / "data").string() + "/",
            there ? fs::path(MAKEOVER_SOURCE_ASSETS) : m_dir / "no-assets",
            app::VideoLengths{0.2, 0.1});
        EXPECT_EQ(logged("cannot be used: drawn plain"), !there);
        EXPECT_EQ(log.size(), there ? 0u : 1u);
        call("showAd");
        call("loadAdmob");
        call("ShareImageJNI");
        m_view->showNotice("a notice");
        m_view->pump();
        EXPECT_TRUE(m_view->isShowingShareSheet());
        EXPECT_TRUE(m_view->isShowingNotice());
        playOut();
        EXPECT_FALSE(m_view->isPlayingVideo());
    }
}

// Text too long for its room loses characters at one end, whole UTF-8 characters only, and
// says so with an ellipsis.
TEST_F(DesktopHostViewTest, TextIsShortenedToItsRoomAtEitherEnd) {
    app::HostArt art;
    art.load(*m_window, MAKEOVER_SOURCE_ASSETS);
    ASSERT_TRUE(art.hasGlyphs());
    const std::string path = "/home/caf\u00e9/Pictures/makeover-photo.png";
    const float whole = art.textWidth(path, 30);
    struct Case {
        float room;
        bool atEnd;
        const char* starts;
        const char* ends;
    };
    const Case cases[] = {
        {whole, false, "/home", ".png"},
        {whole * 0.6f, false, "\u2026", "makeover-photo.png"},
        {whole * 0.6f, true, "/home/caf", "\u2026"},
        {0, true, "\u2026", "\u2026"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.room) + (c.atEnd ? " at the end" : " at the start"));
        const std::string shown = art.fit(path, 30, c.room, c.atEnd);
        EXPECT_TRUE(shown.starts_with(c.starts)) << shown;
        EXPECT_TRUE(shown.ends_with(c.ends)) << shown;
        if (c.room > 0) {
            EXPECT_LE(art.textWidth(shown, 30), c.room);
        }
        // No character cut in two: every continuation byte follows a lead byte.
        for (std::size_t i = 0; i < shown.size(); ++i) {
            if ((static_cast<unsigned char>(shown[i]) & 0xC0u) != 0x80u) continue;
            ASSERT_GT(i, 0u) << shown;
        }
    }
}

TEST_F(DesktopHostViewTest, OnlyWebAddressesGoToTheBrowser) {
    const std::pair<const char*, bool> urls[] = {
        {"file:///etc/passwd", false},   {"market://details?id=x", true},
        {"MARKET://details?id=x", true}, {"market:x", false},
        {"javascript:x()", false},       {"", false},
    };
    for (const auto& [url, storeLink] : urls) {
        SCOPED_TRACE(url);
        log.clear();
        ASSERT_TRUE(m_host.callStaticVoidString(MAKEOVER_APP_ACTIVITY_CLASS, "showMoreApps",
                                                "(Ljava/lang/String;)V", url));
        m_view->pump();
        EXPECT_TRUE(logged("only http and https addresses go to the browser"));
        EXPECT_FALSE(logged("in the browser"));
        // A poster's store link is said to be one: the tester knows the phone would open it.
        EXPECT_EQ(logged("opens the store app on a phone"), storeLink);
    }
}

TEST_F(DesktopHostViewTest, SavingCopiesThePhotoUnderANewNameEachTime) {
    // No photo has been written yet, so the request is answered with a log line.
    call("SaveImageAndroidJNI");
    m_view->pump();
    EXPECT_TRUE(logged("nothing to save"));
    std::ofstream(m_dir / "data" / "RenderedImage.png", std::ios::binary) << "PNG";
    // The same photo is saved twice. The second save finds makeover-photo.png taken and gets the
    // suffix -2, leaving the first copy in place.
    for (const char* expected : {"makeover-photo.png", "makeover-photo-2.png"}) {
        SCOPED_TRACE(expected);
        call("SaveImageAndroidJNI");
        m_view->pump();
        EXPECT_TRUE(fs::exists(m_dir / "pictures" / expected));
        EXPECT_TRUE(logged((m_dir / "pictures" / expected).string()));
    }
    // Sharing on the desktop is checked by its log line, which names the photo in the data folder,
    // not a saved copy.
    call("ShareImageJNI");
    m_view->pump();
    EXPECT_TRUE(logged("would share " + (m_dir / "data" / "RenderedImage.png").string()));
}

TEST_F(DesktopHostViewTest, AReporterTakesItsLinesInsteadOfTheLog) {
    std::vector<std::string> reported;
    m_view->setReporter([&](const std::string& text) { reported.push_back(text); });
    std::ofstream(m_dir / "data" / "RenderedImage.png", std::ios::binary) << "PNG";
    call("SaveImageAndroidJNI");
    call("ShareImageJNI");
    // One pump handles both waiting calls, and the reports come in the order of the calls.
    m_view->pump();
    // Fatal, because the checks below index both entries.
    ASSERT_EQ(reported.size(), 2U);
    EXPECT_NE(reported[0].find("makeover-photo.png"), std::string::npos);
    EXPECT_NE(reported[1].find("would share"), std::string::npos);
    // The log has been collected since SetUp, so this also requires that nothing else was logged
    // along the way.
    EXPECT_TRUE(log.empty());
}

}  // namespace
