// The dress-up's outfit: the eight worn sprites at opening (with and without the makeup's
// choices), the model's opening pulse, the dress against top and skirt over sequences of
// choices, the sparkle and praise of every choice, and the camera button in the windows where
// it overlaps something else (the opening pulse, the back key's alert, home from the menu).
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "DressupSupport.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/render/ImageSlices.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/app/GameState.hpp"
#include "tests/game/photo/PhotoSupport.hpp"

namespace {

using game::Dressup;
using test::GameHarness;

struct Worn {
    const char* name;
    std::string image;
    eng::Vec2 at;
    float scale;
    bool shown;
};

std::vector<Worn> openingOutfit(int hair, int earrings, int necklace) {
    return {
        {"necklaceSprite", "necklace_" + std::to_string(necklace) + ".png", {221, 585}, 0.3f, true},
        {"tailSprite", "tail_1.png", {128, 210}, 1, true},
        {"dressSprite", "dress_1.png", {231, 276}, 1, true},
        {"skirtSprite", "pent_1.png", {250, 217}, 1, false},
        {"topSprite", "top_1.png", {230, 521}, 1, false},
        {"earringSprite", "earing_" + std::to_string(earrings) + ".png", {220, 649}, 0.35f, true},
        {"hairSprite", "dressUp_hair" + std::to_string(hair) + ".png", {227, 554}, 1, true},
        {"bagSprite", "bag_1.png", {236, 499}, 1, false},
    };
}

// The opening outfit, in drawing order at z 0 on the model, before the sparkles of any choice.
TEST(DressupOutfit, OpensInDressOneWithWhatTheMakeupLeft) {
    struct Case {
        const char* what;
        int hair, earrings, necklace;
    };
    for (const Case& c : {Case{"makeup skipped", 1, 1, 1}, Case{"after makeup", 6, 3, 7}}) {
        SCOPED_TRACE(c.what);
        GameHarness game;
        game.launch();
        game.frames(1);
        indexhair = c.hair;
        indexearing = c.earrings;
        indexnecklace = c.necklace;
        dressuptest::showDressup(game);
        game.wait(1.2);
        Dressup* d = game.screenAs<Dressup>();
        ASSERT_NE(d, nullptr);
        const std::vector<Worn> expected = openingOutfit(c.hair, c.earrings, c.necklace);
        const auto& children = d->model->children();
        ASSERT_EQ(children.size(), expected.size());
        for (std::size_t i = 0; i < expected.size(); ++i) {
            const Worn& w = expected[i];
            SCOPED_TRACE(w.name);
            const auto* sprite = dynamic_cast<const eng::Sprite*>(children[i].get());
            ASSERT_NE(sprite, nullptr);
            EXPECT_EQ(sprite->name(), w.name);
            EXPECT_EQ(sprite->imageName(), w.image);
            EXPECT_EQ(sprite->position(), w.at);
            EXPECT_FLOAT_EQ(sprite->scaleX(), w.scale);
            EXPECT_FLOAT_EQ(sprite->scaleY(), w.scale);
            EXPECT_EQ(sprite->isVisible(), w.shown);
            EXPECT_EQ(sprite->localZOrder(), 0);
        }
        // Only read: the dress-up writes nothing back.
        EXPECT_EQ(indexhair, c.hair);
    }
}

// The character shrinks to 0.9 on both axes over 0.5 s and grows back over 0.5 s, also when
// the two factors differ.
TEST(DressupOutfit, TheModelPulsesOnceAtOpening) {
    test::GameOptions tall;
    tall.size = {1080, 1920};
    GameHarness game(tall);
    game.launch();
    game.frames(1);
    game::ScreenManager::goToScene(Dressup::createScene());
    game.frames(1);
    Dressup* d = game.screenAs<Dressup>();
    ASSERT_NE(d, nullptr);
    const float sx = 1080.f / 768, sy = 1920.f / 1024;
    const double start = game.rt().time() - game.rt().dt();  // the frame that built it
    float smallest = sx;
    double smallestAt = 0;
    while (game.rt().time() - start < 1.2) {
        if (d->model->scaleX() < smallest) {
            smallest = d->model->scaleX();
            smallestAt = game.rt().time() - start;
            EXPECT_NEAR(d->model->scaleY() / d->model->scaleX(), sy / sx, 1e-4);
        }
        game.frames(1);
    }
    EXPECT_NEAR(smallest, 0.9f * sx, 1e-4);
    EXPECT_NEAR(smallestAt, 0.5, 1.5 * game.rt().dt());
    EXPECT_FLOAT_EQ(d->model->scaleX(), sx);
    EXPECT_FLOAT_EQ(d->model->scaleY(), sy);
}

struct Choice {
    int category;
    int item;
};

struct Look {
    bool dress;
    const char* dressImage;
    bool top;
    const char* topImage;
    bool skirt;
    const char* skirtImage;
};

using Change = void (Dressup::*)(eng::Ref*);
constexpr std::array<Change, Dressup::kCategoryCount> kChanges = {
    &Dressup::hairChange,  &Dressup::dressChange,   &Dressup::topChange,
    &Dressup::skirtChange, &Dressup::brasletChange, &Dressup::bagChange};

// What the item button's click does (the row may be scrolled out of the list's view).
void choose(Dressup& d, Choice c) {
    eng::WidgetButton* item = d.itemsOf(c.category).at(static_cast<std::size_t>(c.item - 1));
    ASSERT_NE(item, nullptr);
    const Change change = kChanges.at(static_cast<std::size_t>(c.category - 1));
    (d.*change)(item);
}

// Dresses, tops and skirts in sequence: the last of them decides between the dress and the
// pair, and each piece keeps its own last image while hidden.
TEST(DressupOutfit, TheDressAndTheTopAndSkirtExcludeEachOther) {
    struct Case {
        const char* what;
        std::vector<Choice> choices;
        Look look;
    };
    const Case cases[] = {
        {"nothing chosen", {}, {true, "dress_1.png", false, "top_1.png", false, "pent_1.png"}},
        {"top 3", {{3, 3}}, {false, "dress_1.png", true, "top_3.png", true, "pent_1.png"}},
        {"skirt 5", {{4, 5}}, {false, "dress_1.png", true, "top_1.png", true, "pent_5.png"}},
        {"skirt 5, dress 2",
         {{4, 5}, {2, 2}},
         {true, "dress_2.png", false, "top_1.png", false, "pent_5.png"}},
        {"skirt 5, dress 2, top 4",
         {{4, 5}, {2, 2}, {3, 4}},
         {false, "dress_2.png", true, "top_4.png", true, "pent_5.png"}},
        {"top 8, dress 6, skirt 2",
         {{3, 8}, {2, 6}, {4, 2}},
         {false, "dress_6.png", true, "top_8.png", true, "pent_2.png"}},
        // Hair, tails and bags leave the three alone.
        {"top 2, hair 4, tail 7, bag 3",
         {{3, 2}, {1, 4}, {5, 7}, {6, 3}},
         {false, "dress_1.png", true, "top_2.png", true, "pent_1.png"}},
        {"dress 8, hair 2",
         {{2, 8}, {1, 2}},
         {true, "dress_8.png", false, "top_1.png", false, "pent_1.png"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        GameHarness game;
        game.launch();
        for (int lock = 5; lock <= 7; ++lock)
            game.store().setBool(game::keys::playVideo(lock), true);
        game.frames(1);
        dressuptest::showDressup(game);
        game.wait(1.2);
        Dressup* d = game.screenAs<Dressup>();
        ASSERT_NE(d, nullptr);
        for (const Choice& choice : c.choices) {
            game.tap("categoryButtons" + std::to_string(choice.category));
            choose(*d, choice);
            game.frames(1);
        }
        EXPECT_EQ(d->dressSprite->isVisible(), c.look.dress);
        EXPECT_EQ(d->dressSprite->imageName(), c.look.dressImage);
        EXPECT_EQ(d->topSprite->isVisible(), c.look.top);
        EXPECT_EQ(d->topSprite->imageName(), c.look.topImage);
        EXPECT_EQ(d->skirtSprite->isVisible(), c.look.skirt);
        EXPECT_EQ(d->skirtSprite->imageName(), c.look.skirtImage);
        // Necklace and earrings are the makeup's and stay.
        EXPECT_TRUE(d->necklaceSprite->isVisible());
        EXPECT_TRUE(d->earringSprite->isVisible());
    }
}

std::vector<const eng::ParticleSystem*> sparklesOn(const eng::Node* model) {
    std::vector<const eng::ParticleSystem*> out;
    for (const auto& child : model->children()) {
        if (auto* p = dynamic_cast<const eng::ParticleSystem*>(child.get())) out.push_back(p);
    }
    return out;
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// Every category's choice sets its sprite's image and sparkles on it (at its place, above the
// worn pieces) with a praise voice; the same item twice does both twice.
TEST(DressupOutfit, EveryChoiceSparklesOnItsPieceTheSameOneTwiceSparklesTwice) {
    struct Case {
        Choice choice;
        eng::Sprite* Dressup::*sprite;
        const char* image;
        const char* sparkle;
    };
    const Case cases[] = {
        {{1, 5}, &Dressup::hairSprite, "dressUp_hair5.png", "flowershine3.plist"},
        {{2, 3}, &Dressup::dressSprite, "dress_3.png", "flowershine3.plist"},
        {{3, 6}, &Dressup::topSprite, "top_6.png", "giftShopSuccessStars.plist"},
        {{4, 8}, &Dressup::skirtSprite, "pent_8.png", "particle_for_frontpart.plist"},
        {{5, 2}, &Dressup::tailSprite, "tail_2.png", "giftShopSuccessStars.plist"},
        {{6, 7}, &Dressup::bagSprite, "bag_7.png", "flowershine3.plist"},
    };
    GameHarness game;
    game.launch();
    dressuptest::unlockAll(game);
    game.frames(1);
    dressuptest::showDressup(game);
    game.wait(1.2);
    Dressup* d = game.screenAs<Dressup>();
    ASSERT_NE(d, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        game.tap("categoryButtons" + std::to_string(c.choice.category));
        const int voices = game.audioCalls("playEffect");
        const eng::Sprite* worn = d->*c.sprite;
        const eng::Vec2 at = worn->position();
        for (int time = 1; time <= 2; ++time) {
            choose(*d, c.choice);
            EXPECT_EQ(worn->imageName(), c.image);
            EXPECT_TRUE(worn->isVisible());
            EXPECT_EQ(worn->position(), at);
            EXPECT_EQ(game.audioCalls("playEffect"), voices + time);
            const auto sparkles = sparklesOn(d->model);
            ASSERT_EQ(sparkles.size(), static_cast<std::size_t>(time));
            for (const eng::ParticleSystem* s : sparkles) {
                EXPECT_TRUE(endsWith(s->sourceFile(), c.sparkle)) << s->sourceFile();
                EXPECT_EQ(s->position(), at);
                EXPECT_EQ(s->localZOrder(), 99);
            }
        }
        game.wait(1.6);
        EXPECT_TRUE(sparklesOn(d->model).empty());
    }
}

// Once on, the bag stays: no other choice hides it.
TEST(DressupOutfit, TheBagCannotBeTakenOffAgain) {
    GameHarness game;
    Dressup* d = dressuptest::openDressup(game);
    ASSERT_NE(d, nullptr);
    dressuptest::unlockAll(game);
    game.tap("categoryButtons6");
    EXPECT_FALSE(d->bagSprite->isVisible());
    game.tap("bagItems1");
    EXPECT_TRUE(d->bagSprite->isVisible());
    EXPECT_EQ(d->bagSprite->imageName(), "bag_1.png");
    for (Choice c :
         {Choice{2, 1}, Choice{3, 1}, Choice{4, 1}, Choice{5, 1}, Choice{1, 1}, Choice{6, 4}}) {
        game.tap("categoryButtons" + std::to_string(c.category));
        choose(*d, c);
        EXPECT_TRUE(d->bagSprite->isVisible()) << c.category;
    }
    EXPECT_EQ(d->bagSprite->imageName(), "bag_4.png");
}

// --- the camera button where it overlaps something else ---------------------------------------

// Taps the camera and runs to the end of its pulse (0.4 s) and a little beyond.
void cameraAnd(GameHarness& game, double seconds = 0.6) {
    game.tap("cameraButton");
    game.wait(seconds);
}

// The earliest tap, right after the fade, lands in the model's pulse: the photo shows her at
// her own size all the same.
TEST(DressupOutfit, TheCameraDuringTheOpeningPulseShowsTheCharacterAtHerSize) {
    GameHarness game;
    game.launch();
    game.frames(1);
    dressuptest::showDressup(game);
    dressuptest::untilTouchable(game);
    Dressup* d = game.screenAs<Dressup>();
    ASSERT_NE(d, nullptr);
    ASSERT_LT(d->model->scaleX(), 0.95f);  // still pulsing
    const eng::Image shrunk = phototest::drawingOf({d->background, d->model});
    game.tap("cameraButton");
    for (int i = 0; i < 60 && !d->titleStamp; ++i) game.frames(1);
    ASSERT_NE(d->titleStamp, nullptr);
    EXPECT_FLOAT_EQ(d->model->scaleX(), 1.f);
    EXPECT_FLOAT_EQ(d->model->scaleY(), 1.f);
    const eng::Image atRest = phototest::drawingOf({d->background, d->model});
    // Written by the end of the fifth frame from the snapshot's (a save spread over frames).
    game.frames(eng::ImageSliceWriter::kSlices - 1);
    const auto jpeg = phototest::readWritable("RenderedImage.jpg");
    ASSERT_TRUE(jpeg);
    // Her outline: the hem and the hair's ends sit where they sit at rest.
    const eng::Rect character = d->model->worldBoundingBox();
    const double toRest = phototest::meanDifference(*jpeg, atRest, character);
    EXPECT_LT(toRest, 6.0);  // what JPEG loses
    EXPECT_LT(toRest, phototest::meanDifference(*jpeg, shrunk, character) / 2);
    game.wait(0.5);
    EXPECT_EQ(game.screen(), "LastScreen");
}

// The back key during the camera's pulse, or in the frame between the snapshot and the photo
// screen, opens the exit alert (the camera locks nothing); the photo screen then does not take
// the alert away. No leaves the player on the dress-up with a working camera; Yes goes to the
// activity select and stays there.
TEST(DressupOutfit, TheBackKeyDuringTheSnapshotKeepsItsAlert) {
    for (bool afterTheSnapshot : {false, true}) {
        for (const char* answer : {"noButton", "yesButton"}) {
            SCOPED_TRACE(testing::Message()
                         << answer << (afterTheSnapshot ? " after" : " during") << " the snapshot");
            GameHarness game;
            Dressup* d = dressuptest::openDressup(game);
            ASSERT_NE(d, nullptr);
            game.tap("cameraButton");
            if (afterTheSnapshot) {
                for (int i = 0; i < 60 && !d->titleStamp; ++i) game.frames(1);
                ASSERT_NE(d->titleStamp, nullptr);
            } else {
                game.frames(3);
            }
            game.back();
            game.wait(0.6);
            EXPECT_EQ(game.screen(), "Dressup");
            ASSERT_NE(game.node("alertBox"), nullptr);
            game.tap(answer);
            game.wait(1.5);
            if (std::string(answer) == "noButton") {
                EXPECT_EQ(game.screen(), "Dressup");
                cameraAnd(game);
                EXPECT_EQ(game.screen(), "LastScreen");
            } else {
                EXPECT_EQ(game.screen(), "LevelSelect");
            }
        }
    }
}

// The exit alert's Yes within the pulse, and home from the open menu: the screen asked for
// last is the one the player gets.
TEST(DressupOutfit, LeavingDuringTheCameraPulseIsNotUndoneByThePhotoScreen) {
    {
        SCOPED_TRACE("yes inside the pulse");
        GameHarness game;
        ASSERT_NE(dressuptest::openDressup(game), nullptr);
        game.tap("cameraButton");
        game.back();
        game.frames(1);
        game.tap("yesButton");
        game.wait(2);
        EXPECT_EQ(game.screen(), "LevelSelect");
    }
    {
        SCOPED_TRACE("home from the menu");
        GameHarness game;
        ASSERT_NE(dressuptest::openDressup(game), nullptr);
        game.tap("menuButton");
        game.wait(0.5);
        game.tap("cameraButton");
        game.tap("homeButton");
        game.wait(2);
        EXPECT_EQ(game.screen(), "LevelSelect");
    }
}

// A reward that arrives while the camera's hand-off runs still unlocks (for the next visit).
TEST(DressupOutfit, ARewardDuringTheSnapshotStillUnlocks) {
    GameHarness game;
    ASSERT_NE(dressuptest::openDressup(game), nullptr);
    game.setOnline(true);
    game.tap("categoryButtons4");
    game.tap("cameraButton");
    game.frames(20);
    game.reward();
    game.wait(1);
    EXPECT_EQ(game.screen(), "LastScreen");
    EXPECT_TRUE(game.store().getBool(game::keys::playVideo(6)));
}

}  // namespace
