// Worn items: the direct swaps, the lashes' wands and their touch lock, the indices kept for
// later visits and for the dress-up.
#include <string>

#include "engine/ui/Menu.hpp"
#include "tests/game/makeup/MakeupFixture.hpp"

namespace makeup_test {
namespace {

using game::Makeup;

// One item that is worn as soon as it is tapped. `sprite` is a pointer to member, applied to the
// screen the fixture opened, and `index` points at the global that must hold the chosen number,
// counted from 1.
struct Swap {
    int category;
    const char* items;
    int n;
    eng::Sprite* Makeup::*sprite;
    const char* image;
    int* index;
    bool clicks;  // the hair's click before the voice
};

class ItemsTest : public MakeupTest {
protected:
    // The base comes first: it launches the game whose store the unlock writes to. Without the
    // unlock, the lash, earring and necklace categories would open empty.
    void SetUp() override {
        MakeupTest::SetUp();
        unlockAll();
    }
};

TEST_F(ItemsTest, EachSwapWearsTheItemAndKeepsItsIndex) {
    const Swap swaps[] = {
        {1, "hairItems", 3, &Makeup::hairSprite, "hair_3.png", &indexhair, true},
        {2, "lensItems", 2, &Makeup::lensSprite, "lens_2.png", &indexlense, false},
        {7, "earringItems", 4, &Makeup::earringSprite, "earing_4.png", &indexearing, false},
        {8, "necklaceItems", 3, &Makeup::necklaceSprite, "necklace_3.png", &indexnecklace, false},
    };
    for (const Swap& s : swaps) {
        SCOPED_TRACE(s.items);
        tapCategory(s.category);
        // The counts are taken after the category tap, which plays a click of its own, so the
        // differences below belong to the item alone.
        const int clicks = game.soundStarts("button.mp3");
        const int effects = game.audioCalls("playEffect");
        const int sparkles = sparklesOnModel();
        choose(s.items, s.n, 0.0);
        eng::Sprite* sprite = makeup->*s.sprite;
        EXPECT_TRUE(sprite->isVisible());
        EXPECT_EQ(image(sprite), s.image);
        EXPECT_EQ(*s.index, s.n);
        // Compared with the count before, since sparkles of an earlier swap may still be on the
        // model.
        EXPECT_EQ(sparklesOnModel(), sparkles + 1);
        EXPECT_EQ(game.soundStarts("button.mp3"), clicks + (s.clicks ? 1 : 0));
        // Hair plays two effects, the click and the voice; the others play the voice only.
        EXPECT_EQ(game.audioCalls("playEffect"), effects + (s.clicks ? 2 : 1));
        EXPECT_FALSE(touchesLocked());
    }
}

// Hair 1 is already worn when the screen opens, so even the first tap changes no image, yet each
// tap adds its sparkle.
TEST_F(ItemsTest, TheWornItemChosenAgainSparklesAgain) {
    choose("hairItems", 1, 0.0);
    choose("hairItems", 1, 0.0);
    EXPECT_EQ(sparklesOnModel(), 2);
    EXPECT_EQ(indexhair, 1);
    EXPECT_EQ(image(makeup->hairSprite), "hair_1.png");
}

// The wands sweep; the new lashes appear at 1.5 s at opacity 150, fade in, and touches come
// back at 2.0 s; a second lash tap in between reaches nothing.
TEST_F(ItemsTest, LashesSwitchAtOneAndAHalfSecondsWithTouchesLockedUntilTwo) {
    tapCategory(5);
    // No settling time, so the waits below add up from the tap itself: 1.3, 1.5, 1.9, 2.0 and 2.1
    // seconds.
    choose("lashItems", 4, 0.0);
    // The index changes at the tap, well before the new image appears on the face.
    EXPECT_EQ(indexlash, 4);
    EXPECT_TRUE(touchesLocked());
    EXPECT_FALSE(makeup->menu->isEnabled());
    EXPECT_EQ(makeup->lashIcon->opacity(), 0);
    EXPECT_EQ(makeup->lashWandLeft->opacity(), 255);
    EXPECT_EQ(makeup->lashWandRight->opacity(), 255);
    EXPECT_EQ(image(makeup->lashSprite), "lash_1.png");

    game.tap("lashItems2");  // locked: no effect
    game.wait(1.3);
    EXPECT_EQ(indexlash, 4);
    EXPECT_EQ(image(makeup->lashSprite), "lash_1.png");
    EXPECT_EQ(sparklesOnModel(), 0);
    game.wait(0.2);
    EXPECT_EQ(image(makeup->lashSprite), "lash_4.png");
    EXPECT_EQ(sparklesOnModel(), 1);
    // The fade restarts at 150; the limit of 180 leaves room for a few frames of fading before the
    // check.
    EXPECT_LT(makeup->lashSprite->opacity(), 180);
    EXPECT_TRUE(touchesLocked());
    game.wait(0.4);
    EXPECT_TRUE(touchesLocked());
    game.wait(0.1);
    EXPECT_FALSE(touchesLocked());
    EXPECT_TRUE(makeup->menu->isEnabled());
    EXPECT_EQ(makeup->lashSprite->opacity(), 255);
    EXPECT_GT(makeup->lashWandLeft->opacity(), 0) << "still on their last sweep";
    game.wait(0.1);
    EXPECT_EQ(makeup->lashWandLeft->opacity(), 0);
    EXPECT_EQ(makeup->lashWandRight->opacity(), 0);
    EXPECT_EQ(makeup->lashIcon->opacity(), 255) << "back on its button";
    // The wands end at resting places other than those they had when the screen opened, (259, 458)
    // and (340, 545).
    EXPECT_EQ(makeup->lashWandLeft->position(), (eng::Vec2{253, 425}));
    EXPECT_EQ(makeup->lashWandRight->position(), (eng::Vec2{345, 430}));
}

// A new visit wears the stored hair, lens and lashes; blusher, eye shadow, earrings and
// necklace start hidden and the lips natural, though their indices are kept.
TEST_F(ItemsTest, ARevisitShowsTheStoredHairLensAndLashes) {
    choose("hairItems", 2, 0.0);
    tapCategory(2);
    choose("lensItems", 3, 0.0);
    tapCategory(5);
    // The 2.2 seconds outlast the lashes' touch lock of 2.0; with a shorter wait the tap on
    // category 7 would be lost.
    choose("lashItems", 4, 2.2);
    tapCategory(7);
    choose("earringItems", 2, 0.0);
    tapCategory(8);
    choose("necklaceItems", 3, 0.0);
    tapCategory(3);
    choose("blusherItems", 4);
    pickUp(makeup->blusherBrush);
    // 125 moves at 2 each bring the layer to 250, which completes the blusher. The new visit must
    // then hide a finished colour, not merely an untouched one.
    rub(125);
    lift();
    ASSERT_EQ(makeup->blusherLayer->tag(), 1);

    game::ScreenManager::onLevelSelect();
    game.wait(1);
    game::ScreenManager::onMakeup();
    game.wait(1);
    // The visit creates a new screen, so the pointer from the first one must be replaced before
    // anything is read through it.
    makeup = game.screenAs<Makeup>();
    ASSERT_NE(makeup, nullptr);
    EXPECT_EQ(image(makeup->hairSprite), "hair_2.png");
    EXPECT_EQ(image(makeup->lensSprite), "lens_3.png");
    EXPECT_EQ(image(makeup->lashSprite), "lash_4.png");
    // The stored earring is already loaded into its sprite, which just stays hidden; the necklace
    // and the blusher do the same.
    EXPECT_EQ(image(makeup->earringSprite), "earing_2.png");
    EXPECT_FALSE(makeup->earringSprite->isVisible());
    EXPECT_EQ(image(makeup->necklaceSprite), "necklace_3.png");
    EXPECT_FALSE(makeup->necklaceSprite->isVisible());
    EXPECT_EQ(image(makeup->blusherLayer), "blusher_4.png");
    EXPECT_FALSE(makeup->blusherLayer->isVisible());
    EXPECT_FALSE(makeup->blusherDone);
    EXPECT_EQ(image(makeup->lipsLayer), "makeup_lips.png");
}

// The dress-up dresses its character from hair, earrings and necklace as chosen here.
TEST_F(ItemsTest, TheNextButtonLeavesTheChoicesForTheDressUp) {
    choose("hairItems", 3, 0.0);
    tapCategory(7);
    choose("earringItems", 3, 0.0);
    tapCategory(8);
    choose("necklaceItems", 2, 0.0);
    game.tap("nextButton");
    EXPECT_TRUE(touchesLocked());
    game.wait(0.5);
    EXPECT_EQ(loadingScreenTag, 3);
    EXPECT_EQ(AlertIndexEx, game::overlay::kLoadingScreen);
    game.wait(3);
    ASSERT_EQ(game.screen(), "Dressup");
    // The indices are globals and outlive the makeup screen. From here on `makeup` must not be
    // used, as the dress-up has taken its place.
    EXPECT_EQ(indexhair, 3);
    EXPECT_EQ(indexearing, 3);
    EXPECT_EQ(indexnecklace, 2);
}

}  // namespace
}  // namespace makeup_test
