// The poster overlay over the title screen: the entrance and closing moves at their times,
// taps on and off the poster, the close button during the entrance, and the title held while
// the poster is up, and only then: a poster still on its way holds nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>

#include "engine/base/Log.hpp"
#include "engine/host/DesktopHost.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/WidgetButton.hpp"
#include "game/app/GameState.hpp"
#include "game/screens/Splash.hpp"
#include "tests/game/promo/PosterSupport.hpp"

namespace {

using namespace promo_test;
using test::GameHarness;

TEST(PosterOverlay, DropsInOvershootsDipsAndRests) {
    FeedServer feed;
    GameHarness game(feed.options());
    game.launch();
    eng::Sprite* p = poster(game);
    ASSERT_NE(p, nullptr);
    EXPECT_FALSE(p->isVisible());
    EXPECT_FLOAT_EQ(p->position().y, -1500);
    ASSERT_TRUE(untilPosterShows(game));
    eng::Node* dimmer = game.node("dimmer");
    ASSERT_NE(dimmer, nullptr);
    EXPECT_EQ(dimmer->localZOrder(), -1);
    EXPECT_EQ(dimmer->opacity(), 0);
    // Seconds into the entrance and where the poster is then (design frame = view here).
    const std::pair<double, float> path[] = {{0.0, -1500}, {0.4, 552}, {0.6, 472}, {0.8, 512}};
    double at = 0;
    for (const auto& [t, y] : path) {
        game.wait(t - at);
        at = t;
        EXPECT_NEAR(p->position().y, y, 0.5) << "at " << t << " s";
        EXPECT_FLOAT_EQ(p->position().x, 384);
    }
    game.wait(0.2);
    EXPECT_EQ(dimmer->opacity(), 145);
    EXPECT_NEAR(p->position().y, 512, 0.01);
}

// Whatever size the feed's image has, on whatever screen: the image is fitted into the poster's
// design box (the built-in poster's size, aspect kept), the poster rests in the middle of the
// view, and its close button lies wholly inside the view, where a tap on it closes the poster.
// The images cover the edges (one pixel, tiny, the built-in sizes, too wide, too tall, the
// largest allowed); each screen comes in both orientations.
TEST(PosterOverlay, AnyImageOnAnyScreenIsFittedWithItsCloseButtonInView) {
    const eng::Size screens[] = {{768, 1024}, {1080, 1920}, {1024, 768},
                                 {800, 800},  {1536, 2048}, {1800, 2880}};
    const eng::Size images[] = {{1, 1},      {35, 48},   {700, 960},  {960, 700},
                                {2048, 100}, {90, 2048}, {2048, 2048}};
    std::vector<std::string> pngs;
    for (const eng::Size& i : images) {
        pngs.push_back(pngOf(static_cast<int>(i.width), static_cast<int>(i.height), 0xff405060u));
    }
    std::vector<eng::Size> views;
    for (const eng::Size& s : screens) {
        views.push_back(s);
        if (s.width != s.height) views.push_back({s.height, s.width});
    }
    FeedServer feed;
    for (const eng::Size& view : views) {
        const bool landscape = view.width > view.height;
        const eng::Size box = landscape ? eng::Size{960, 700} : eng::Size{700, 960};
        const float scaleMin = std::min(view.width / 768, view.height / 1024);
        for (std::size_t i = 0; i < std::size(images); ++i) {
            const eng::Size image = images[i];
            SCOPED_TRACE(eng::format("%gx%g image at %gx%g", image.width, image.height, view.width,
                                     view.height));
            feed.server.route(FeedServer::imagePath(1), {200, pngs[i], {}});
            feed.server.route(FeedServer::imagePath(1, true), {200, pngs[i], {}});
            GameHarness game(feed.options({}, view));
            game.launch();
            ASSERT_TRUE(untilPosterShows(game));
            game.wait(0.85);  // at rest

            const float fit = std::min(box.width / image.width, box.height / image.height);
            const eng::Rect drawn = poster(game)->worldBoundingBox();
            EXPECT_NEAR(drawn.size.width, image.width * fit * scaleMin, 0.5);
            EXPECT_NEAR(drawn.size.height, image.height * fit * scaleMin, 0.5);
            EXPECT_NEAR(drawn.midX(), view.width / 2, 0.5);
            EXPECT_NEAR(drawn.midY(), view.height / 2, 0.5);
            const eng::Rect close = game.node("closeButton")->worldBoundingBox();
            EXPECT_GE(close.minX(), 0);
            EXPECT_GE(close.minY(), 0);
            EXPECT_LE(close.maxX(), view.width);
            EXPECT_LE(close.maxY(), view.height);

            game.tap("closeButton");
            game.wait(1.1);
            EXPECT_EQ(game.node("poster"), nullptr);
            EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), 2);
        }
    }
}

TEST(PosterOverlay, ATapOnThePosterOpensTheStoredLinkAndEveryTouchClearsAlertIndexEx) {
    FeedServer feed;
    GameHarness game(feed.options());
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    game.wait(1.0);

    AlertIndexEx = 51;
    game.tapScene({10, 10});  // outside the poster
    EXPECT_EQ(AlertIndexEx, 0);
    EXPECT_EQ(game.hostCalls("showMoreApps"), 0);

    // The tap reads the link stored for the turn (what the feed said just before).
    game.store().setString("webPosterGameLink1", "https://play.example/stored");
    AlertIndexEx = 51;
    game.tapScene({384, 400});
    EXPECT_EQ(AlertIndexEx, 0);
    EXPECT_EQ(game.hostCalls("showMoreApps"), 1);
    EXPECT_EQ(webPosterGameLink, "https://play.example/stored");
    EXPECT_TRUE(game.logged("Request to: https://play.example/stored"));
    EXPECT_EQ(game.soundStarts("button.mp3"), 1);
    game.tapScene({384, 400});  // any number of taps
    EXPECT_EQ(game.hostCalls("showMoreApps"), 2);
    EXPECT_EQ(AlertIndex, 201);
}

TEST(PosterOverlay, ATouchWhileThePosterIsStillHiddenOnlyClearsAlertIndexEx) {
    Gate gate;  // outlives the server, whose handler waits on it
    FeedServer feed;
    feed.server.route(FeedServer::imagePath(1), gate.hold({200, pngOf(700, 960, 0xff102031u), {}}));
    GameHarness game(feed.options());
    respondAsTheyCome();
    game.launch();
    game.wait(0.7);  // past the title's fade: touches are delivered
    ASSERT_FALSE(poster(game)->isVisible());
    AlertIndexEx = 51;
    game.tapScene({384, 512});
    EXPECT_EQ(AlertIndexEx, 0);
    EXPECT_EQ(game.hostCalls("showMoreApps"), 0);
    gate.open();
    eng::Stage::instance().http().waitForAll();
    EXPECT_TRUE(untilPosterShows(game));
}

// A tap hands http, https and store (market://) links to the host; a link of any other scheme
// is refused with one line. (The tap reads the link the turn's key holds.)
TEST(PosterOverlay, OnlyWebAndStoreLinksAreHandedToTheHost) {
    const std::pair<const char*, bool> links[] = {
        {"market://details?id=com.maker.game", true},
        {"MARKET://details?id=x", true},
        {"https://play.example/store/apps/details?id=x", true},
        {"market://", false},
        {"market://details?id=a b", false},
        {"javascript:alert(1)", false},
        {"intent://details?id=x#Intent;scheme=market;end", false},
        {"file:///etc/passwd", false},
        {"", false},
    };
    FeedServer feed;
    GameHarness game(feed.options());
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    game.wait(1.0);
    const auto refusals = [&] {
        const std::vector<std::string> lines = game.logLines("RingAlert");
        return std::count_if(lines.begin(), lines.end(), [](const std::string& l) {
            return l.find("not opening the poster's link") != std::string::npos;
        });
    };
    for (const auto& [link, opened] : links) {
        SCOPED_TRACE(link);
        game.store().setString("webPosterGameLink1", link);
        const int calls = game.hostCalls("showMoreApps");
        const auto refused = refusals();
        game.tapScene({384, 400});
        if (opened) {
            ASSERT_EQ(game.hostCalls("showMoreApps"), calls + 1);
            EXPECT_EQ(game.host().calls().back().args, std::vector<std::string>{link});
            EXPECT_EQ(refusals(), refused);
        } else {
            EXPECT_EQ(game.hostCalls("showMoreApps"), calls);
            EXPECT_EQ(refusals(), refused + 1);
        }
    }
}

TEST(PosterOverlay, TheTitleIsHeldWhileThePosterIsUpAndUnlocksWhenItCloses) {
    FeedServer feed;
    GameHarness game(feed.options());
    game.launch();
    game.wait(8.5);  // loading bar full, PlayEnable done: without the poster it would be open
    auto* title = game.screenAs<game::Splash>();
    ASSERT_NE(title, nullptr);
    EXPECT_FALSE(title->menu->isEnabled());
    game.tap("playButton");
    game.wait(1.2);
    EXPECT_EQ(game.screen(), "Splash");
    EXPECT_EQ(game.hostCalls("showMoreApps"), 1);  // the play button lies under the poster

    game.tap("closeButton");
    game.wait(0.95);
    EXPECT_NE(game.node("poster"), nullptr);  // still going down
    game.wait(0.1);
    EXPECT_EQ(game.node("poster"), nullptr);
    EXPECT_EQ(AlertIndex, 0);
    EXPECT_EQ(RingIndex, 0);          // the title's poll took the 20
    EXPECT_EQ(isWebPosterLoaded, 3);  // 2, noted by the title
    EXPECT_TRUE(title->menu->isEnabled());
    EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), 2);
    EXPECT_TRUE(game.store().getBool("isWebPosterLoadedInCache1"));
    game.tap("playButton");
    game.wait(1.2);
    EXPECT_EQ(game.screen(), "LevelSelect");
}

// A feed that stalls (its reply held back): the title is played as if offline meanwhile, and
// what the player does first drops the poster still coming.
TEST(PosterOverlay, APosterOnItsWayHoldsNothingAndIsDroppedWhenThePlayerMovesOn) {
    enum class Move { Play, BackKey };
    for (const Move move : {Move::Play, Move::BackKey}) {
        SCOPED_TRACE(move == Move::Play ? "play" : "back key");
        Gate gate;  // outlives the server, whose handler waits on it
        FeedServer feed;
        feed.server.route(FeedServer::kFeedPath, gate.hold({200, feed.feed, {}}));
        GameHarness game(feed.options());
        respondAsTheyCome();
        game.launch();
        game.wait(8.5);  // loading bar full, PlayEnable done
        auto* title = game.screenAs<game::Splash>();
        ASSERT_NE(title, nullptr);
        EXPECT_FALSE(poster(game)->isVisible());
        EXPECT_FALSE(title->overlayHolds());
        EXPECT_TRUE(title->menu->isEnabled()) << "the title is not held by a request";
        if (move == Move::Play) {
            game.tap("playButton");
            game.wait(1.2);
            EXPECT_EQ(game.screen(), "LevelSelect");
        } else {
            game.back();
            game.wait(0.5);
            ASSERT_NE(game.node("alertBox"), nullptr) << "the back key works";
            EXPECT_EQ(game.node("poster"), nullptr) << "the poster would come over the alert";
            game.tap("noButton");
            game.wait(0.5);
            EXPECT_TRUE(title->menu->isEnabled());
        }
        EXPECT_TRUE(game.logged("an overlay that had not shown yet is dropped"));
        // The reply coming at last lands nowhere.
        gate.open();
        eng::Stage::instance().http().waitForAll();
        game.frames(3);
        EXPECT_EQ(game.node("poster"), nullptr);
        EXPECT_EQ(AlertIndex, 0);
        EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), 1) << "the turn is still to come";
    }
}

// A poster that comes after the title was unlocked holds it from the moment it drops in.
TEST(PosterOverlay, APosterThatComesLateHoldsTheTitleFromWhenItShows) {
    Gate gate;
    FeedServer feed;
    feed.server.route(FeedServer::kFeedPath, gate.hold({200, feed.feed, {}}));
    GameHarness game(feed.options());
    respondAsTheyCome();
    game.launch();
    game.wait(8.5);
    auto* title = game.screenAs<game::Splash>();
    ASSERT_NE(title, nullptr);
    ASSERT_TRUE(title->menu->isEnabled());
    gate.open();
    ASSERT_TRUE(untilPosterShows(game));
    game.frames(1);
    EXPECT_TRUE(title->overlayHolds());
    EXPECT_FALSE(title->menu->isEnabled());
    game.wait(1.0);
    game.tap("closeButton");
    game.wait(1.1);
    EXPECT_EQ(game.node("poster"), nullptr);
    EXPECT_TRUE(title->menu->isEnabled());
    EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), 2);
}

TEST(PosterOverlay, TheCloseButtonDuringTheEntranceStillEndsItOneSecondLater) {
    // The image is held back until the title's fade (no touches during it) is over.
    Gate gate;
    FeedServer feed;
    feed.server.route(FeedServer::imagePath(1), gate.hold({200, pngOf(700, 960, 0xff102031u), {}}));
    GameHarness game(feed.options());
    respondAsTheyCome();
    game.launch();
    game.wait(0.6);
    gate.open();
    eng::Stage::instance().http().waitForAll();
    ASSERT_TRUE(untilPosterShows(game));
    game.wait(0.45);  // on its way down to the dip
    eng::Sprite* p = poster(game);
    ASSERT_GT(p->position().y, 472);
    auto* close = game.nodeAs<eng::WidgetButton>("closeButton");
    ASSERT_NE(close, nullptr);
    const eng::Rect box = close->worldBoundingBox();
    game.tapScene({box.midX(), box.midY()});  // down, a frame, up (the click), a frame
    // The closing moves start from where the poster was: the overshoot 0.3 s after the click,
    // then the dip, then below the screen at 1.0 s.
    const double frame = 1 / 60.0;
    game.wait(0.3 - frame);
    EXPECT_NEAR(p->position().y, 552, 0.5);
    game.tapScene(close->worldBoundingBox().origin + eng::Vec2{30, 30});  // ignored
    game.wait(0.3 - 2 * frame);
    EXPECT_NEAR(p->position().y, 472, 0.5);
    game.wait(0.4 - frame);
    ASSERT_NE(game.node("poster"), nullptr);
    game.frames(1);
    EXPECT_EQ(game.node("poster"), nullptr);
    EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), 2);  // advanced once
    EXPECT_EQ(isWebPosterLoaded, 3);
    EXPECT_EQ(game.soundStarts("button.mp3"), 1);
    // The flag now says the file holds this poster, so the file was written at the close.
    EXPECT_TRUE(game.store().getBool("isWebPosterLoadedInCache1"));
    const auto image = eng::Image::loadFile(writable(game, "webPoster1.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(10, 10), 0xff102031u);
}

TEST(PosterOverlay, OfflineThereIsNoOverlayAndNoRequest) {
    FeedServer feed;
    test::GameOptions o = feed.options();
    o.online = false;
    GameHarness game(o);
    game.launch();
    game.frames(3);
    EXPECT_EQ(game.node("poster"), nullptr);
    EXPECT_EQ(feed.server.hits(FeedServer::kFeedPath), 0);
    EXPECT_EQ(AlertIndex, 0);
}

}  // namespace
