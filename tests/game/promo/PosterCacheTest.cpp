// The feed and the image cache against a real server on 127.0.0.1: which launches download,
// which show the cached file, how the turn moves on, and what the feed file and the cache
// files hold afterwards.
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/render/Image.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "game/app/GameState.hpp"
#include "game/promo/BannerFeed.hpp"
#include "tests/game/promo/PosterSupport.hpp"

namespace {

using namespace promo_test;
using test::GameHarness;

// Follows one launch in two steps: what holds as soon as the poster shows, and what the end of its
// entrance adds.
TEST(PosterCache, FirstLaunchDownloadsTurnOneStoresItsLinkAndTheFeedFile) {
    FeedServer feed;
    GameHarness game(feed.options());
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    EXPECT_EQ(feed.server.hits(FeedServer::kFeedPath), 1);
    EXPECT_EQ(feed.server.hits(FeedServer::imagePath(1)), 1);
    EXPECT_EQ(isWebPosterLoaded, 1);
    EXPECT_EQ(AlertIndex, 201);
    EXPECT_EQ(webPosterURL, feed.server.url(FeedServer::imagePath(1)));
    // The link is stored before the image is cached, so a stored link alone does not mean that
    // there is a file to show.
    EXPECT_EQ(game.store().getString("webPosterGameLink1"), FeedServer::link(1));
    EXPECT_EQ(readFile(writable(game, "bannerFile.json")), feed.feed);  // byte for byte
    EXPECT_TRUE(game.logged("Path= "));
    // Not cached until the entrance has ended, and the turn stays until a close.
    EXPECT_FALSE(std::filesystem::exists(writable(game, "webPoster1.png")));
    game.wait(1.0);
    EXPECT_TRUE(std::filesystem::exists(writable(game, "webPoster1.png")));
    EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), 1);
    // The file exists by now but its flag does not: the flag comes with the close, and without it
    // the next launch downloads again.
    EXPECT_FALSE(game.store().contains("isWebPosterLoadedInCache1"));
}

TEST(PosterCache, TheCachedFileIsThePosterAsDrawnAtScaleMin) {
    // scaleX 0.5, scaleY 0.5859: scaleMin 0.5, so 700 x 960 is cached as 350 x 480.
    FeedServer feed;
    // 384 / 768 = 0.5 and 600 / 1024 = 0.5859; the smaller factor serves both sides, which keeps
    // the poster's proportions.
    GameHarness game(feed.options({}, {384, 600}));
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    game.wait(1.0);
    const auto image = eng::Image::loadFile(writable(game, "webPoster1.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 350);
    EXPECT_EQ(image->height(), 480);
    EXPECT_EQ(image->pixel(175, 240), 0xff102031u);  // turn 1's colour, opaque
    // The corner has the colour too, so the drawing reaches the edge of the file with no
    // transparent border.
    EXPECT_EQ(image->pixel(0, 0), 0xff102031u);
}

TEST(PosterCache, TheSameFeedWithoutACloseDownloadsAgain) {
    FeedServer feed;
    DataDir data("again");
    {
        // Both games get the same data folder, and the block destroys this one before the second
        // is built on what it left there.
        GameHarness first(feed.options(data.str()));
        first.launch();
        ASSERT_TRUE(untilPosterShows(first));
        first.wait(1.0);
    }
    GameHarness second(feed.options(data.str()));
    second.launch();
    ASSERT_TRUE(untilPosterShows(second));
    // The first launch left the file but no flag, and the turn is still 1, so the same image is
    // asked for a second time.
    EXPECT_EQ(feed.server.hits(FeedServer::imagePath(1)), 2);
}

// Five launches, each closing its poster, go round the five turns; the sixth is turn 1 again
// and comes from the cache without an image request.
TEST(PosterCache, AfterTurnFiveComesTurnOneFromTheCache) {
    // Server and data folder outlive the games of the loop: the hits add up over all launches, and
    // each game starts from the store and cache files of the one before.
    FeedServer feed;
    DataDir data("rotation");
    for (int turn = 1; turn <= 5; ++turn) {
        GameHarness game(feed.options(data.str()));
        game.launch();
        ASSERT_EQ(game.store().getInt("getPosterTurnIndex"), turn);
        showAndClose(game);
        EXPECT_EQ(feed.server.hits(FeedServer::imagePath(turn)), 1);
        EXPECT_TRUE(game.store().getBool("isWebPosterLoadedInCache" + std::to_string(turn)));
        // The close moves the turn on: 1 gives 2, 4 gives 5, and 5 goes back to 1 instead of on to
        // 6.
        EXPECT_EQ(game.store().getInt("getPosterTurnIndex"), turn == 5 ? 1 : turn + 1);
        EXPECT_TRUE(
            std::filesystem::exists(writable(game, "webPoster" + std::to_string(turn) + ".png")));
    }
    GameHarness game(feed.options(data.str()));
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    EXPECT_EQ(feed.server.hits(FeedServer::imagePath(1)), 1);  // no second request
    // Five launches in the loop and this one: the feed is fetched each time, even when the image
    // comes from the cache.
    EXPECT_EQ(feed.server.hits(FeedServer::kFeedPath), 6);
    EXPECT_EQ(isWebPosterLoaded, 1);
    eng::Sprite* shown = poster(game);
    ASSERT_NE(shown->texture(), nullptr);
    EXPECT_EQ(shown->texture()->image().pixel(10, 10), 0xff102031u);
    // The cache is not rewritten by a cached entrance.
    const auto before = std::filesystem::last_write_time(writable(game, "webPoster1.png"));
    // Lets the entrance end, which is when a downloaded poster would be written.
    game.wait(1.0);
    EXPECT_EQ(std::filesystem::last_write_time(writable(game, "webPoster1.png")), before);
}

TEST(PosterCache, ACachedPosterOnAnotherScaleKeepsItsOnScreenSize) {
    FeedServer feed;
    DataDir data("scaled");
    const eng::Size small{384, 600};
    {
        GameHarness game(feed.options(data.str(), small));
        game.launch();
        showAndClose(game);
        // The close has moved the turn to 2; setting it back makes the next launch meet the turn
        // whose file is cached.
        game.store().setInt("getPosterTurnIndex", 1);
    }
    GameHarness game(feed.options(data.str(), small));
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    EXPECT_EQ(feed.server.hits(FeedServer::imagePath(1)), 1);
    const eng::Rect box = poster(game)->worldBoundingBox();
    // The cached file is already 350 x 480, the 700 x 960 poster at 0.5. Scaled by 0.5 once more
    // it would show at 175 x 240, so it must not be scaled like a fresh download.
    EXPECT_NEAR(box.size.width, 350, 0.5);
    EXPECT_NEAR(box.size.height, 480, 0.5);
    // The close button stays on the poster's corner.
    const eng::Rect close = game.node("closeButton")->worldBoundingBox();
    EXPECT_TRUE(box.contains({close.midX(), close.midY()}));
}

// A cached poster is shown again only on the screen it was drawn for, whatever that screen's
// size (a large one writes files larger than a downloaded image may be). Drawn for another size
// or orientation (a restored backup, an unfolded phone, a rotation), or by a game that did not
// record what it drew for, it is downloaded and drawn again for this screen.
TEST(PosterCache, ACachedPosterIsShownAgainOnlyOnTheScreenItWasDrawnFor) {
    struct Case {
        const char* name;
        eng::Size drawnAt;  // the launch that cached it
        eng::Size shownAt;
        bool reused;
        bool unrecorded = false;  // cached without the record of its screen
    };
    const Case cases[] = {
        {"the same screen", {768, 1024}, {768, 1024}, true},
        {"the same large screen", {1800, 2880}, {1800, 2880}, true},
        {"the same large landscape screen", {2880, 1800}, {2880, 1800}, true},
        {"a larger screen", {768, 1024}, {1536, 2048}, false},
        {"a smaller screen", {1536, 2048}, {768, 1024}, false},
        {"rotated", {768, 1024}, {1024, 768}, false},
        {"no record of the screen", {768, 1024}, {768, 1024}, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedServer feed;
        DataDir data("screens");
        {
            GameHarness game(feed.options(data.str(), c.drawnAt));
            game.launch();
            showAndClose(game);
            game.store().setInt("getPosterTurnIndex", 1);
            if (c.unrecorded) game.store().remove("webPosterDrawnFor1");
        }
        GameHarness game(feed.options(data.str(), c.shownAt));
        game.launch();
        ASSERT_TRUE(untilPosterShows(game));
        EXPECT_EQ(feed.server.hits(FeedServer::imagePath(1)) +
                      feed.server.hits(FeedServer::imagePath(1, true)),
                  c.reused ? 1 : 2);
        EXPECT_EQ(game.logged("downloading it again"), !c.reused);
        // Drawn at this screen's size (a cached file to the whole pixel), its close button in
        // view.
        const bool landscape = c.shownAt.width > c.shownAt.height;
        const eng::Size box = landscape ? eng::Size{960, 700} : eng::Size{700, 960};
        const float scaleMin = std::min(c.shownAt.width / 768, c.shownAt.height / 1024);
        game.wait(1.0);
        const eng::Rect drawn = poster(game)->worldBoundingBox();
        EXPECT_NEAR(drawn.size.width, box.width * scaleMin, 1);
        EXPECT_NEAR(drawn.size.height, box.height * scaleMin, 1);
        const eng::Rect close = game.node("closeButton")->worldBoundingBox();
        EXPECT_TRUE(eng::Rect(0, 0, c.shownAt.width, c.shownAt.height).contains(close.origin));
        EXPECT_LE(close.maxX(), c.shownAt.width);
        EXPECT_LE(close.maxY(), c.shownAt.height);
        // The file and its record are this screen's now.
        const auto image = eng::Image::loadFile(writable(game, "webPoster1.png").string());
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), static_cast<int>(box.width * scaleMin));
        EXPECT_EQ(image->height(), static_cast<int>(box.height * scaleMin));
        EXPECT_EQ(game.store().getString("webPosterDrawnFor1"),
                  game::posterDrawnFor(landscape, scaleMin));
    }
}

TEST(PosterCache, AChangedLinkOfACachedTurnDownloadsAgainAndReplacesTheFile) {
    FeedServer feed;
    DataDir data("changed");
    {
        GameHarness game(feed.options(data.str()));
        game.launch();
        showAndClose(game);
        game.store().setInt("getPosterTurnIndex", 1);
    }
    // A colour other than the one served for turn 1, so the pixel read at the end tells the new
    // file from the old.
    feed.server.route("/new.png", {200, pngOf(700, 960, 0xff00ff00u), {}});
    // Link and image address both change, while the flag and the file of the first launch stay in
    // place.
    feed.setFeed(feedJson({{feed.server.url("/new.png"), "", "https://play.example/new"}}));
    GameHarness game(feed.options(data.str()));
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    EXPECT_EQ(feed.server.hits("/new.png"), 1);
    EXPECT_EQ(game.store().getString("webPosterGameLink1"), "https://play.example/new");
    game.wait(1.0);
    const auto image = eng::Image::loadFile(writable(game, "webPoster1.png").string());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixel(10, 10), 0xff00ff00u);
}

// A changed link forgets the turn's cached poster at once: when the new image then fails, the
// next visit does not show the old game's picture with the new game's link.
TEST(PosterCache, AChangedLinkWhoseImageFailsLeavesNoOldPictureForTheNewLink) {
    FeedServer feed;
    DataDir data("changed-failed");
    {
        GameHarness game(feed.options(data.str()));
        game.launch();
        showAndClose(game);
        game.store().setInt("getPosterTurnIndex", 1);
    }
    const std::string newLink = "https://play.example/store/apps/details?id=new";
    feed.setFeed(feedJson({{feed.server.url("/new.png"), "", newLink}}));
    feed.server.route("/new.png", {404, "not yet", {}});
    {
        GameHarness game(feed.options(data.str()));
        game.launch();
        game.frames(6);
        EXPECT_EQ(game.node("poster"), nullptr);
        EXPECT_EQ(game.store().getString("webPosterGameLink1"), newLink);
        EXPECT_FALSE(game.store().contains("isWebPosterLoadedInCache1"));
        EXPECT_FALSE(game.store().contains("webPosterDrawnFor1"));
        EXPECT_FALSE(std::filesystem::exists(writable(game, "webPoster1.png")));
    }
    feed.server.route("/new.png", {200, pngOf(700, 960, 0xff00ff00u), {}});
    GameHarness game(feed.options(data.str()));
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    EXPECT_EQ(feed.server.hits("/new.png"), 2);
    EXPECT_EQ(poster(game)->texture()->image().pixel(10, 10), 0xff00ff00u);
}

// A turn whose flag says "cached" but whose file cannot be used is downloaded afresh, and the
// new download replaces the file.
TEST(PosterCache, AnUnusableCacheFileIsDownloadedAgain) {
    const std::string png = pngOf(700, 960, 0xff102031u);
    struct Case {
        const char* name;
        std::optional<std::string> file;  // nullopt: missing
        const char* log;
    };
    const Case cases[] = {
        {"missing", std::nullopt, "is missing"},
        {"truncated", png.substr(0, png.size() / 2), "does not decode"},
        {"not a PNG", "<html>hello</html>", "is not a PNG"},
        {"a JPEG under the PNG name", "\xff\xd8\xff\xe0garbage", "is not a PNG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedServer feed;
        DataDir data("unusable");
        {
            GameHarness game(feed.options(data.str()));
            game.store().setString("webPosterGameLink1", FeedServer::link(1));
            game.store().setBool("isWebPosterLoadedInCache1", true);
            game.store().setString("webPosterDrawnFor1", game::posterDrawnFor(false, 1.f));
            std::filesystem::create_directories(writable(game, ""));
            if (c.file)
                std::ofstream(writable(game, "webPoster1.png"), std::ios::binary) << *c.file;
            game.launch();
            ASSERT_TRUE(untilPosterShows(game));
            EXPECT_TRUE(game.logged(c.log));
            EXPECT_EQ(feed.server.hits(FeedServer::imagePath(1)), 1);
            game.wait(1.0);
            const auto image = eng::Image::loadFile(writable(game, "webPoster1.png").string());
            ASSERT_TRUE(image);
            EXPECT_EQ(image->width(), 700);
        }
    }
}

TEST(PosterCache, EachOrientationReadsOnlyItsOwnImageMember) {
    struct Case {
        const char* name;
        eng::Size size;
        const char* creationImage;
        const char* served;  // the path that must be asked for
    };
    const Case cases[] = {
        {"landscape", {1024, 768}, "web_poster1.png", "/l.png"},
        {"portrait", {768, 1024}, "web_posterPortrait.png", "/p.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FeedServer feed;
        feed.server.route("/l.png", {200, pngOf(960, 700, 0xff0000ffu), {}});
        feed.server.route("/p.png", {200, pngOf(700, 960, 0xffff0000u), {}});
        // The other orientation's member is of the wrong type: it must not be looked at.
        const bool landscape = c.size.width > c.size.height;
        feed.setFeed(landscape
                         ? R"({"banner1":[{"bannerlandscape":")" + feed.server.url("/l.png") +
                               R"(","bannerportrait":7,"ituneslink":"https://x/y"}]})"
                         : R"({"banner1":[{"bannerlandscape":{},"bannerportrait":")" +
                               feed.server.url("/p.png") + R"(","ituneslink":"https://x/y"}]})");
        GameHarness game(feed.options({}, c.size));
        game.launch();
        ASSERT_NE(poster(game), nullptr);
        EXPECT_EQ(poster(game)->imageName(), c.creationImage);
        ASSERT_TRUE(untilPosterShows(game));
        EXPECT_EQ(feed.server.hits(c.served), 1);
        EXPECT_EQ(feed.server.hits(landscape ? "/p.png" : "/l.png"), 0);
        game.wait(1.0);
        // At rest in the middle of the view, over a dimmer that covers all of it.
        EXPECT_NEAR(poster(game)->position().x, c.size.width / 2, 0.01);
        EXPECT_NEAR(poster(game)->position().y, c.size.height / 2, 0.01);
        const eng::Rect dimmed = game.node("dimmer")->worldBoundingBox();
        EXPECT_NEAR(dimmed.minX(), 0, 0.01);
        EXPECT_NEAR(dimmed.minY(), 0, 0.01);
        EXPECT_NEAR(dimmed.maxX(), c.size.width, 0.01);
        EXPECT_NEAR(dimmed.maxY(), c.size.height, 0.01);
    }
}

TEST(PosterCache, WithSeveralObjectsInATurnTheLastWins) {
    FeedServer feed;
    feed.server.route("/first.png", {200, pngOf(700, 960, 0xff0000ffu), {}});
    feed.server.route("/last.png", {200, pngOf(700, 960, 0xffff0000u), {}});
    feed.setFeed(R"({"banner1":[{"bannerportrait":")" + feed.server.url("/first.png") +
                 R"(","ituneslink":"https://x/first"},{"bannerportrait":")" +
                 feed.server.url("/last.png") + R"(","ituneslink":"https://x/last"}]})");
    GameHarness game(feed.options());
    game.launch();
    ASSERT_TRUE(untilPosterShows(game));
    // The earlier object's image is not even requested, though its route exists; the choice is
    // made before any download.
    EXPECT_EQ(feed.server.hits("/first.png"), 0);
    EXPECT_EQ(feed.server.hits("/last.png"), 1);
    EXPECT_EQ(game.store().getString("webPosterGameLink1"), "https://x/last");
}

}  // namespace
