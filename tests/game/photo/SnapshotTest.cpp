// The forward buttons' hand-off: the dress-up's snapshot (its size, what is in it and what is
// not, a second one replacing the first, the file complete before the photo screen reads it)
// and the touch lock of the spa and makeup against the dress-up's live camera button.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

#include "engine/render/ImageSlices.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/TextureCache.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/activities/dressup/Dressup.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/screens/LastScreen.hpp"
#include "support/GameHarness.hpp"
#include "tests/game/photo/PhotoSupport.hpp"

namespace {

using game::Dressup;
using game::LastScreen;
using game::ScreenManager;
using phototest::meanDifference;
using test::GameHarness;

Dressup* openDressup(GameHarness& game) {
    phototest::openScreen(game, &ScreenManager::onDressup);
    return game.screenAs<Dressup>();
}

// Taps the camera button and runs until the photo screen is being entered.
void takeSnapshot(GameHarness& game) {
    game.tap("cameraButton");
    for (int i = 0; i < 60 && game.screen() != "LastScreen"; ++i) game.frames(1);
    ASSERT_EQ(game.screen(), "LastScreen");
}

TEST(Snapshot, HasTheVisibleSizeInPixels) {
    for (eng::Size size : {eng::Size{768, 1024}, eng::Size{1080, 1920}, eng::Size{600, 1000}}) {
        SCOPED_TRACE(testing::Message() << size.width << "x" << size.height);
        test::GameOptions options;
        options.size = size;
        GameHarness game(options);
        ASSERT_NE(openDressup(game), nullptr);
        takeSnapshot(game);
        const auto jpeg = phototest::readWritable("RenderedImage.jpg");
        ASSERT_TRUE(jpeg);
        EXPECT_EQ(jpeg->width(), static_cast<int>(size.width));
        EXPECT_EQ(jpeg->height(), static_cast<int>(size.height));
    }
}

// The file holds the backdrop, the character and the stamp; the bar was hidden while it was
// drawn and the stamp is hidden right after, so the screen never shows both either.
TEST(Snapshot, NeverHoldsTheBarAndTheStampTogether) {
    GameHarness game;
    Dressup* dressup = openDressup(game);
    ASSERT_NE(dressup, nullptr);
    const eng::Image plain = phototest::drawingOf({dressup->background, dressup->model});
    eng::Stage::instance().drawNow();
    const eng::Image screenBefore = eng::Stage::instance().frameImage();
    const eng::Rect camera = dressup->cameraButton->worldBoundingBox();
    const eng::Rect menuButton = dressup->menuButton->worldBoundingBox();
    // The buttons do change the pixels they sit on.
    ASSERT_GT(meanDifference(screenBefore, plain, camera), 20.0);
    ASSERT_GT(meanDifference(screenBefore, plain, menuButton), 20.0);

    game.tap("cameraButton");
    // To the end of the pulse: the snapshot is recorded, and composed and written over the
    // end of that frame and the next four (a save spread over frames).
    for (int i = 0; i < 60 && !dressup->titleStamp; ++i) game.frames(1);
    ASSERT_NE(dressup->titleStamp, nullptr);
    EXPECT_FALSE(dressup->titleStamp->isVisible());
    EXPECT_TRUE(dressup->menu->isVisible());
    EXPECT_NEAR(dressup->titleStamp->rotation(), -30.f, 1e-4);
    EXPECT_NEAR(dressup->titleStamp->scaleX(), 0.6f, 1e-4);
    // The middle of the stamp (its box, turned, holds much of the backdrop too).
    const eng::Vec2 at = dressup->titleStamp->position();
    const eng::Rect stamp{at.x - 60, at.y - 15, 120, 30};
    game.frames(eng::ImageSliceWriter::kSlices - 1);

    const auto jpeg = phototest::readWritable("RenderedImage.jpg");
    ASSERT_TRUE(jpeg);
    // JPEG loss stays well below what a button or the stamp changes.
    EXPECT_LT(meanDifference(*jpeg, plain, camera), 6.0);
    EXPECT_LT(meanDifference(*jpeg, plain, menuButton), 6.0);
    EXPECT_GT(meanDifference(*jpeg, plain, stamp), 20.0);
    // The character is in it: her face.
    const eng::Image backdropOnly = phototest::drawingOf({dressup->background});
    const eng::Rect face{dressup->model->position().x - 40, 620, 80, 80};
    EXPECT_GT(meanDifference(*jpeg, backdropOnly, face), 20.0);

    eng::Stage::instance().drawNow();
    EXPECT_LT(meanDifference(eng::Stage::instance().frameImage(), screenBefore, stamp), 1.0)
        << "the stamp is not left on the screen";
}

// A fresh data folder has no snapshot: a photo screen built before the write would be empty.
// Each snapshot replaces the file and the photo screen shows the latest.
TEST(Snapshot, IsCompleteBeforeThePhotoScreenAndReplacedByTheNext) {
    GameHarness game;
    Dressup* dressup = openDressup(game);
    ASSERT_NE(dressup, nullptr);
    ASSERT_FALSE(std::filesystem::exists(phototest::writable("RenderedImage.jpg")));
    takeSnapshot(game);
    auto* photo = game.screenAs<LastScreen>();
    ASSERT_NE(photo, nullptr);
    ASSERT_NE(photo->photoSprite->texture(), nullptr);
    EXPECT_EQ(photo->photoSprite->texture()->width(), 768);
    const auto first = phototest::readWritable("RenderedImage.jpg");
    ASSERT_TRUE(first);

    game.wait(0.5);
    ScreenManager::onDressup();
    game.wait(0.7);
    Dressup* again = game.screenAs<Dressup>();
    ASSERT_NE(again, nullptr);
    again->model->setVisible(false);
    const eng::Rect face{again->model->position().x - 40, 620, 80, 80};
    takeSnapshot(game);
    const auto second = phototest::readWritable("RenderedImage.jpg");
    ASSERT_TRUE(second);
    EXPECT_GT(meanDifference(*first, *second, face), 20.0);
    photo = game.screenAs<LastScreen>();
    ASSERT_NE(photo, nullptr);
    ASSERT_NE(photo->photoSprite->texture(), nullptr);
    EXPECT_LT(meanDifference(photo->photoSprite->texture()->image(), *second, face), 0.5);
}

// The photo screen shows exactly the pixels of the file it reads: those the save decoded as it
// wrote, or, when the file was replaced in between, its own decode of the new file.
TEST(Snapshot, ThePhotoScreenShowsTheFileAsItIsWhenBuilt) {
    for (const bool replaced : {false, true}) {
        SCOPED_TRACE(replaced ? "replaced after the write" : "as written");
        GameHarness game;
        Dressup* dressup = openDressup(game);
        ASSERT_NE(dressup, nullptr);
        const std::string path = phototest::writable("RenderedImage.jpg");
        game.tap("cameraButton");
        // To the frame that renames the file into place: the photo screen is built in the next.
        for (int i = 0; i < 60 && !std::filesystem::exists(path); ++i) game.frames(1);
        ASSERT_TRUE(std::filesystem::exists(path));
        ASSERT_NE(game.screen(), "LastScreen");
        if (replaced) {
            eng::Image other(768, 1024);
            other.fill(0xff336699u);
            ASSERT_TRUE(other.saveJpeg(path));
        }
        const auto bytes = eng::Image::readFile(path);
        ASSERT_TRUE(bytes);
        std::string why;
        const auto expected = eng::Image::decode(*bytes, path, eng::Image::kDefaultMaxSide, &why);
        ASSERT_TRUE(expected) << why << " " << bytes->size();
        for (int i = 0; i < 10 && game.screen() != "LastScreen"; ++i) game.frames(1);
        auto* photo = game.screenAs<LastScreen>();
        ASSERT_NE(photo, nullptr);
        ASSERT_NE(photo->photoSprite->texture(), nullptr);
        const eng::Image& shown = photo->photoSprite->texture()->image();
        ASSERT_EQ(shown.width(), expected->width());
        ASSERT_EQ(shown.height(), expected->height());
        EXPECT_EQ(std::memcmp(shown.pixels(), expected->pixels(), expected->byteSize()), 0);
        // Nothing is left held for a later reader.
        EXPECT_EQ(eng::Stage::instance().textureCache().takeWritten(path, *bytes), nullptr);
    }
}

TEST(Snapshot, SpaAndMakeupLockTheirNextButtonTheCameraStaysLive) {
    struct Case {
        void (*open)();
        const char* button;
        const char* sound;
        bool secondTapCounts;
    };
    const Case cases[] = {
        {&ScreenManager::onSpa, "nextButton", "button.mp3", false},
        {&ScreenManager::onMakeup, "nextButton", "button.mp3", false},
        {&ScreenManager::onDressup, "cameraButton", "camera.mp3", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.button);
        GameHarness game;
        phototest::openScreen(game, c.open);
        const int before = game.soundStarts(c.sound);
        game.tap(c.button);
        game.frames(4);  // inside the 0.4 s pulse
        game.tap(c.button);
        EXPECT_EQ(game.soundStarts(c.sound), before + (c.secondTapCounts ? 2 : 1));
        EXPECT_EQ(game.audioCalls("stopAllEffects"), c.secondTapCounts ? 2 : 1);
    }
}

}  // namespace
