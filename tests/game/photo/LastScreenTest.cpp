// The photo screen: its layout, the spin-in, the interstitial at 0.8 s when online, save (the
// whole screen as a PNG of the visible size, written before the host's call; a failed write
// keeps the older file and calls nobody), share (no file), no back key, the touch log, and a
// missing or broken snapshot.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/host/DesktopHost.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Platform.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/screens/LastScreen.hpp"
#include "support/GameHarness.hpp"
#include "support/ImageCompare.hpp"
#include "tests/game/photo/PhotoSupport.hpp"

namespace {

namespace fs = std::filesystem;
using game::LastScreen;
using game::ScreenManager;
using phototest::meanDifference;
using test::GameHarness;

// An older file is replaced outright, and an empty vector leaves an empty file, which is not the
// same case as no file at all.
void writeBytes(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
}

// A file that cannot be opened gives an empty vector, so a missing file and an empty one look
// alike to the caller.
std::vector<std::uint8_t> readBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// A snapshot of the visible size in one colour, as the dress-up would leave it.
void putSnapshot() {
    const eng::Size size = eng::Stage::instance().visibleSize();
    eng::Image image(static_cast<int>(size.width), static_cast<int>(size.height));
    image.fill(0xff2080c0u);
    // A failed assertion here marks the test as failed but returns only from this function, so
    // openPhoto still goes on to open the screen.
    ASSERT_TRUE(image.saveJpeg(phototest::writable(LastScreen::kSnapshotFile)));
}

// Launches, then puts the photo screen on stage without a fade: its actions start with the
// frame after the one it enters in.
LastScreen* openPhoto(GameHarness& game, bool withSnapshot = true) {
    game.launch();
    game.wait(1.0);
    // The snapshot comes after the launch, because it needs the stage's visible size and writable
    // path, and before createScene(), so that the screen finds it whenever it reads it.
    if (withSnapshot) putSnapshot();
    ScreenManager::goToScene(LastScreen::createScene());
    game.frames(1);
    return game.screenAs<LastScreen>();
}

TEST(LastScreen, FramesTheSnapshotUnderItsButtons) {
    GameHarness game;
    LastScreen* photo = openPhoto(game);
    ASSERT_NE(photo, nullptr);
    EXPECT_EQ(photo->background->imageName(), "makeup_bg.png");
    EXPECT_EQ(photo->frameSprite->imageName(), "frame.png");
    EXPECT_EQ(photo->photoSprite->parent(), photo->frameSprite);
    EXPECT_EQ(photo->photoSprite->localZOrder(), -1);
    // The middle of a 768 by 1024 area, the base that the spin-in test divides by for its scales.
    EXPECT_EQ(photo->photoSprite->position(), (eng::Vec2{384, 512}));
    // The snapshot stretched over the frame image's rectangle.
    ASSERT_NE(photo->photoSprite->texture(), nullptr);
    // The snapshot went through JPEG, which is lossy, so the colour put in by putSnapshot is
    // compared with a small tolerance.
    EXPECT_TRUE(
        testsupport::pixelAt(photo->photoSprite->texture()->image(), 10, 10, 0xff2080c0u, 4));
    EXPECT_EQ(photo->photoSprite->contentSize(), photo->frameSprite->contentSize());
    EXPECT_EQ(photo->menu->localZOrder(), 50);
    // Comparing the whole list of names fixes the order of the buttons and also catches one that
    // is missing or added.
    std::vector<std::string> order;
    for (const auto& item : photo->menu->children()) order.push_back(item->name());
    EXPECT_EQ(order, (std::vector<std::string>{"homeButton", "moreGamesButton", "saveButton",
                                               "shareButton"}));
    EXPECT_EQ(photo->saveButton->position(), (eng::Vec2{564, 60}));
    EXPECT_EQ(photo->shareButton->position(), (eng::Vec2{444, 60}));
    EXPECT_EQ(game.hostCalls("hideAd"), 2);  // the title's, and this screen's
}

TEST(LastScreen, TheFrameSpinsAndGrowsIntoViewInHalfASecond) {
    test::GameOptions tall;
    tall.size = {1080, 1920};
    GameHarness game(tall);
    LastScreen* photo = openPhoto(game);
    ASSERT_NE(photo, nullptr);
    // For this view sx is 1.40625 and sy is 1.875, so the frame ends at about 1.336 by 1.781 with
    // the factor 0.95. The two axes scale separately, which a view in the proportions of 768 by
    // 1024 would not show.
    const float sx = 1080.f / 768, sy = 1920.f / 1024;
    struct Step {
        int frames;  // since the previous row
        float fraction;
        float rotation;
    };
    // The rows add up to 0, 15, 30 and 60 frames after openPhoto. At 60 frames a second, row two
    // is a quarter of a second in: half the size, about 0.668 by 0.891, and half a turn. The last
    // row shows that the frame then stays as it is.
    for (const Step& s :
         {Step{0, 0.f, 0.f}, Step{15, 0.5f, 180.f}, Step{15, 1.f, 360.f}, Step{30, 1.f, 360.f}}) {
        game.frames(s.frames);
        SCOPED_TRACE(s.fraction);
        EXPECT_NEAR(photo->frameSprite->scaleX(), 0.95f * sx * s.fraction, 1e-4);
        EXPECT_NEAR(photo->frameSprite->scaleY(), 0.95f * sy * s.fraction, 1e-4);
        // The turn ends at 360 degrees and is not wrapped back to 0.
        EXPECT_NEAR(photo->frameSprite->rotation(), s.rotation, 1e-3);
    }
}

TEST(LastScreen, AsksForTheInterstitialAtPointEightSecondsOnlyWhenOnline) {
    for (bool online : {true, false}) {
        SCOPED_TRACE(online ? "online" : "offline");
        GameHarness game;
        game.setOnline(online);
        ASSERT_NE(openPhoto(game), nullptr);
        // The launch and the title may have asked about the connection already, so only the
        // increase from here on counts.
        const int asked = game.hostCalls("isConnected");
        // At 60 frames a second 0.8 s is 48 frames: nothing may happen in the first 47, and the
        // next one has to ask.
        game.frames(47);
        EXPECT_EQ(game.hostCalls("isConnected"), asked);
        EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), 0);
        game.frames(1);
        EXPECT_EQ(game.hostCalls("isConnected"), asked + 1);
        EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), online ? 1 : 0);
        // Two more seconds show that the request is made once and does not repeat, and that an
        // offline game does not make it late.
        game.wait(2);
        EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), online ? 1 : 0);
    }
}

TEST(LastScreen, SaveWritesTheWholeScreenBeforeTheHostIsCalled) {
    for (eng::Size size : {eng::Size{768, 1024}, eng::Size{1080, 1920}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        test::GameOptions options;
        options.size = size;
        GameHarness game(options);
        LastScreen* photo = openPhoto(game);
        ASSERT_NE(photo, nullptr);
        // The half-second spin has to be over, or the pictures taken below would show another
        // moment than the saved photo.
        game.wait(1);
        std::optional<eng::Image> atCall;
        // The observer reads the file at the moment the host is called. A file written only
        // afterwards would leave atCall empty or with older content, so this proves the order and
        // not just the result.
        game.host().setObserver([&](const eng::DesktopHost::Call& call) {
            if (call.method == "SaveImageAndroidJNI") {
                atCall = phototest::readWritable(LastScreen::kPhotoFile);
            }
        });
        // Two references are drawn before the tap: the screen as the player sees it, and the same
        // screen with the menu hidden.
        eng::Stage::instance().drawNow();
        const eng::Image screen = eng::Stage::instance().frameImage();
        photo->menu->setVisible(false);
        eng::Stage::instance().drawNow();
        const eng::Image withoutButtons = eng::Stage::instance().frameImage();
        // The menu must be back before the tap, since the saved photo is expected to contain the
        // buttons.
        photo->menu->setVisible(true);

        game.tap("saveButton");
        EXPECT_EQ(game.soundStarts("camera.mp3"), 1);
        game.wait(0.1);
        EXPECT_EQ(game.hostCalls("SaveImageAndroidJNI"), 1);
        ASSERT_TRUE(atCall) << "the file was there when the host was called";
        EXPECT_EQ(atCall->width(), static_cast<int>(size.width));
        EXPECT_EQ(atCall->height(), static_cast<int>(size.height));
        EXPECT_TRUE(testsupport::imagesMatch(*atCall, screen, 1, 0, "saved-photo"));
        // In the box of each button the photo has to differ clearly from the picture without the
        // menu, by more than 20 of 255 levels per channel on average. This shows that the buttons
        // really are in the saved file.
        for (const char* button : {"saveButton", "shareButton", "homeButton", "moreGamesButton"}) {
            EXPECT_GT(
                meanDifference(*atCall, withoutButtons, game.node(button)->worldBoundingBox()),
                20.0)
                << button;
        }
        // The observer refers to atCall, which is destroyed before the game, so it is removed
        // while both still exist.
        game.host().setObserver({});
    }
}

// As root permissions cannot make a write fail; a file-size limit can (a full disk, in effect).
class FileSizeLimit {
public:
    // Only the soft limit is lowered. The hard limit stays, so the destructor can raise the soft
    // one again without special rights. The limit holds for every file the process writes, so an
    // instance should live only around the write that has to fail.
    explicit FileSizeLimit(rlim_t bytes) {
        ::getrlimit(RLIMIT_FSIZE, &m_old);
        // By default a write beyond the limit raises SIGXFSZ, which ends the process. With the
        // signal ignored the write just returns an error, as the test needs. This has to come
        // before the limit is set.
        m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        rlimit limit = m_old;
        limit.rlim_cur = bytes;
        ::setrlimit(RLIMIT_FSIZE, &limit);
    }
    // The limit is lifted first and the signal handler put back second, so there is no moment when
    // a large write could end the process.
    ~FileSizeLimit() {
        ::setrlimit(RLIMIT_FSIZE, &m_old);
        std::signal(SIGXFSZ, m_oldHandler);
    }
    // A copy would restore the limit and the handler a second time, perhaps in the middle of
    // another limit's life.
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    rlimit m_old{};
    void (*m_oldHandler)(int) = nullptr;
};

TEST(LastScreen, AFailedSaveKeepsTheOlderFileAndCallsNobody) {
    GameHarness game;
    LastScreen* photo = openPhoto(game);
    ASSERT_NE(photo, nullptr);
    game.wait(1);
    const std::string path = phototest::writable(LastScreen::kPhotoFile);
    // Three bytes that no PNG could equal, so any overwriting, even a partial one, shows in the
    // comparison below.
    const std::vector<std::uint8_t> older = {'o', 'l', 'd'};
    writeBytes(path, older);
    {
        // A PNG of the whole screen has to be larger than these 4096 bytes for the save to fail.
        // The block ends the limit before the checks and the second save.
        FileSizeLimit limit(4096);
        game.tap("saveButton");
        game.wait(0.1);
    }
    EXPECT_EQ(game.hostCalls("SaveImageAndroidJNI"), 0);
    EXPECT_TRUE(game.logged("cannot save"));
    EXPECT_EQ(readBytes(path), older);
    // A failed save must not leave a partly written temporary file beside the photo either.
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path())) {
        EXPECT_EQ(entry.path().filename().string().find(".tmp-"), std::string::npos)
            << entry.path();
    }
    // The next save that works calls the host.
    game.tap("saveButton");
    game.wait(0.1);
    // A count of one covers both saves: the failed one added nothing.
    EXPECT_EQ(game.hostCalls("SaveImageAndroidJNI"), 1);
    EXPECT_NE(readBytes(path), older);
}

TEST(LastScreen, ShareWritesNothingAndTheBackKeyDoesNothing) {
    GameHarness game;
    LastScreen* photo = openPhoto(game);
    ASSERT_NE(photo, nullptr);
    game.wait(1);
    game.tap("shareButton");
    game.wait(0.5);
    EXPECT_EQ(game.hostCalls("ShareImageJNI"), 1);
    EXPECT_EQ(game.soundStarts("button.mp3"), 1);
    EXPECT_FALSE(fs::exists(phototest::writable(LastScreen::kPhotoFile)));
    EXPECT_EQ(game.hostCalls("SaveImageAndroidJNI"), 0);

    // The share button has already played this click, so the back key is judged by the change from
    // here.
    const int clicks = game.soundStarts("button.mp3");
    const std::size_t children = photo->children().size();
    game.back();
    game.wait(0.5);
    EXPECT_EQ(game.screenAs<LastScreen>(), photo);
    // An unchanged number of children means that the key did not put a dialog or other layer on
    // the screen.
    EXPECT_EQ(photo->children().size(), children);
    EXPECT_EQ(game.soundStarts("button.mp3"), clicks);
}

TEST(LastScreen, TouchesOnlyWriteLogLines) {
    GameHarness game;
    LastScreen* photo = openPhoto(game);
    ASSERT_NE(photo, nullptr);
    game.wait(1);
    const auto& host = game.host().calls();
    // The count is kept as a number, to be compared with the length of the call list after the
    // touches.
    const std::size_t hostCalls = host.size();
    eng::HeadlessRuntime& rt = game.rt();
    rt.touchDown(rt.viewPoint({300, 500}));
    game.frames(1);
    rt.touchMove(rt.viewPoint({310, 520}));
    game.frames(1);
    rt.touchUp(rt.viewPoint({310, 520}));
    game.frames(1);
    // The line that starts with End carries the point where the finger went down, (300, 500), and
    // not the one where it was lifted.
    EXPECT_TRUE(game.logged("End: X= 300.000000  and  Y=500.000000"));
    EXPECT_TRUE(game.logged("Move: X= 310.000000  and  Y=520.000000"));
    // The field holds the last point reached, in the screen's own coordinates and not in those of
    // the view.
    EXPECT_EQ(photo->touchPoint, (eng::Vec2{310, 520}));
    EXPECT_EQ(game.host().calls().size(), hostCalls);
    EXPECT_EQ(game.screenAs<LastScreen>(), photo);
}

TEST(LastScreen, AMissingOrBrokenSnapshotGivesAnEmptyFrameAndOneLogLine) {
    struct Case {
        const char* what;
        // A null pointer stands for no file at all. The lambdas below capture nothing, so they
        // convert to this plain function pointer.
        std::vector<std::uint8_t> (*bytes)();
    };
    const Case cases[] = {
        {"missing", nullptr},
        {"truncated",
         [] {
             eng::Image image(768, 1024);
             image.fill(0xff808080u);
             std::vector<std::uint8_t> jpeg = image.encodeJpeg();
             // Half of a real JPEG still begins like a valid one, so the damage only shows while
             // the picture is being decoded.
             jpeg.resize(jpeg.size() / 2);
             return jpeg;
         }},
        {"not an image",
         [] {
             return std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'};
         }},
        {"a PNG under the JPEG's name",
         [] {
             // This is a sound picture in the wrong format: it has to be refused although its
             // bytes could be decoded as a PNG.
             eng::Image image(8, 8);
             image.fill(0xffffffffu);
             return image.encodePng();
         }},
        {"empty", [] { return std::vector<std::uint8_t>{}; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness game;
        game.launch();
        game.wait(1.0);
        if (c.bytes) writeBytes(phototest::writable(LastScreen::kSnapshotFile), c.bytes());
        // Records from the launch are left out by starting the count at this index.
        const std::size_t linesBefore = eng::Stage::instance().platform().logRecords().size();
        ScreenManager::goToScene(LastScreen::createScene());
        game.frames(1);
        auto* photo = game.screenAs<LastScreen>();
        ASSERT_NE(photo, nullptr);
        EXPECT_EQ(photo->photoSprite->texture(), nullptr);
        // Even without a texture the photo keeps the frame's size, so the layout does not depend
        // on the snapshot.
        EXPECT_EQ(photo->photoSprite->contentSize(), photo->frameSprite->contentSize());
        int lines = 0;
        const auto records = eng::Stage::instance().platform().logRecords();
        for (std::size_t i = linesBefore; i < records.size(); ++i) {
            // Each record that names the snapshot file adds one, whatever else it says.
            lines += records[i].text.find(LastScreen::kSnapshotFile) != std::string::npos;
        }
        EXPECT_EQ(lines, 1);
        // One second takes the screen past its spin-in and the connection check at 0.8 s without a
        // picture.
        game.wait(1);
        EXPECT_EQ(game.screen(), "LastScreen");
    }
}

}  // namespace
