// The makeup screen as it opens, the category bar, the lazily built thumbnail lists and the
// four rewarded-video locks.
#include <string>
#include <vector>

#include "tests/game/makeup/MakeupFixture.hpp"

namespace makeup_test {
namespace {

// One expected child of the model. Its row number is its expected index among the children.
// `visible` and `opacity` are separate checks because a node can be visible and still not show:
// the wands, brushes and lipstick start visible at opacity 0, while blusher and shadow layers
// start at 255 but invisible.
struct FaceCase {
    const char* name;
    const char* image;
    bool visible;
    int opacity;
    float x, y;
};

TEST_F(MakeupTest, OpensOnTheHairWithTheFaceDressedFromItem1) {
    // The model's children in drawing order, as the first visit shows them.
    const std::vector<FaceCase> face = {
        {"blusherBase", "blusher_1.png", false, 255, 297, 420},
        {"blusherLayer", "blusher_1.png", false, 255, 297, 420},
        {"lipsBase", "makeup_lips.png", true, 255, 299, 370.5f},
        {"lipsLayer", "makeup_lips.png", true, 255, 299, 370.5f},
        {"shadowBase", "shadow_1.png", false, 255, 292, 517},
        {"shadowLayer", "shadow_1.png", false, 255, 292, 517},
        {"eyeWhites", "white_eyes.png", true, 255, 296, 502},
        {"lensSprite", "lens_1.png", true, 255, 296, 503},
        {"linerSprite", "makeup_liner.png", true, 255, 296, 504},
        {"lashSprite", "lash_1.png", true, 255, 296, 514},
        {"necklaceSprite", "necklace_1.png", false, 255, 301, 190},
        {"earringSprite", "earing_1.png", false, 255, 302, 390},
        {"hairSprite", "hair_1.png", true, 255, 296, 287},
        {"lashWandLeft", "lash_btn_6_1.png", true, 0, 259, 458},
        {"lashWandRight", "lash_btn_6_1.png", true, 0, 340, 545},
        {"blusherBrush", "blusher_btn_4_1.png", true, 0, 230, 260},
        {"shadowBrush", "shadow_btn_7_1.png", true, 0, 390, 285},
        {"lipstick", "lip_btn_color1.png", true, 0, 230, 260},
    };
    const auto& children = makeup->model->children();
    // The sizes must match before the loop, which indexes the children by the table's rows. One
    // node too many, such as a sparkle left on the model, fails here rather than passing unseen
    // after the last row.
    ASSERT_EQ(children.size(), face.size());
    for (std::size_t i = 0; i < face.size(); ++i) {
        SCOPED_TRACE(face[i].name);
        const eng::Node* child = children[i].get();
        EXPECT_EQ(child->name(), face[i].name);
        EXPECT_EQ(image(child), face[i].image);
        EXPECT_EQ(child->isVisible(), face[i].visible);
        EXPECT_EQ(child->opacity(), face[i].opacity);
        EXPECT_EQ(child->position(), (eng::Vec2{face[i].x, face[i].y}));
        // With equal z orders, only the order of the children decides what covers what, so the
        // table's order is part of the check.
        EXPECT_EQ(child->localZOrder(), 0);
    }
    EXPECT_FLOAT_EQ(makeup->shadowBrush->scaleX(), 1.5f);
    EXPECT_FLOAT_EQ(makeup->shadowBrush->rotation(), 25.f);
    // The tag of a paint layer is its completion flag: 0 while it can still be painted, 1 once
    // rubbing has brought it to opacity 250.
    for (const eng::Sprite* layer :
         {makeup->blusherLayer, makeup->lipsLayer, makeup->shadowLayer}) {
        EXPECT_EQ(layer->tag(), 0) << layer->name() << " starts not complete";
    }

    // The list shows the eight hair thumbnails, rows from 1600 down to 200; nothing else built.
    EXPECT_EQ(makeup->itemList->innerContainerSize().height, 1700);
    ASSERT_EQ(makeup->hairItems.size(), 8u);
    for (int n = 1; n <= 8; ++n) {
        const eng::WidgetButton* thumb = makeup->hairItems[static_cast<std::size_t>(n - 1)];
        SCOPED_TRACE(n);
        EXPECT_EQ(thumb->name(), "hairItems" + std::to_string(n));
        // Tags are 100 times the category plus the item number, so hair, category 1, runs from 101
        // to 108.
        EXPECT_EQ(thumb->tag(), 100 + n);
        EXPECT_EQ(thumb->position(), (eng::Vec2{95, 1600.f - 200.f * static_cast<float>(n - 1)}));
        EXPECT_TRUE(thumb->isVisible());
        EXPECT_TRUE(thumb->isEnabled());
        EXPECT_EQ(thumb->contentSize(), (eng::Size{makeup->panel->contentSize().width, 200}));
    }
    EXPECT_EQ(makeup->lensItems.size(), 0u);
    EXPECT_EQ(game.node("lensItems1"), nullptr);
    // Even the hair's flag is still false here, although its eight thumbnails exist. It turns true
    // once the hair category is opened from its button.
    EXPECT_EQ(makeup->categoryBuilt, (std::array<bool, 8>{}));

    // The bar: eight buttons in tag order; badges on 3, 5, 7 and 8.
    for (int tag = 1; tag <= 8; ++tag) {
        const eng::WidgetButton* button =
            makeup->categoryButtons[static_cast<std::size_t>(tag - 1)];
        EXPECT_EQ(button->tag(), tag);
        EXPECT_EQ(button->parent(), makeup->categoryBar->innerContainer());
        EXPECT_EQ(button->name(), "categoryButtons" + std::to_string(tag));
    }
    // Maps badge number to category tag, both counted from 1 while the arrays count from 0: badge
    // 3 sits on tag 7, which is `categoryButtons[6]`.
    const int badgeOn[] = {3, 5, 7, 8};
    for (int n = 1; n <= 4; ++n) {
        const eng::WidgetButton* badge = makeup->lockBadges[static_cast<std::size_t>(n - 1)];
        EXPECT_EQ(badge->name(), "lockBadges" + std::to_string(n));
        EXPECT_EQ(badge->parent(),
                  makeup->categoryButtons[static_cast<std::size_t>(badgeOn[n - 1] - 1)]);
        EXPECT_TRUE(badge->isVisible());
        // The badge is a button itself. With its touches off it does not compete for the tap meant
        // for the category button that carries it.
        EXPECT_FALSE(badge->isTouchEnabled());
    }
    EXPECT_EQ(indexScene, 1);
}

// Expected layout of one category's list. Row n lies at `top - step * (n - 1)`, and `height` is
// the top row plus half a step: seven earrings start at 1050, end at 1050 - 150 * 6 = 150, and
// need 1050 + 75 = 1125.
struct ListCase {
    int tag;
    const char* items;
    int count;
    float height;
    float top;
    float step;
};

// Every category opened from its button (locks already unlocked): its thumbnails, their
// rows, the list's height, and the tags the callbacks read back.
TEST_F(MakeupTest, EachCategoryFillsTheListWithItsOwnRows) {
    unlockAll();
    // Hair comes last because it is the list already showing at the start. By its turn the
    // necklaces are showing, so the tap has to bring the hair back and set its built flag.
    const ListCase cases[] = {
        {2, "lensItems", 8, 1275, 1200, 150},     {3, "blusherItems", 8, 1275, 1200, 150},
        {4, "lipItems", 8, 1275, 1200, 150},      {5, "lashItems", 8, 1275, 1200, 150},
        {6, "shadowItems", 8, 1275, 1200, 150},   {7, "earringItems", 7, 1125, 1050, 150},
        {8, "necklaceItems", 7, 1125, 1050, 150}, {1, "hairItems", 8, 1700, 1600, 200},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.items);
        tapCategory(c.tag);
        EXPECT_EQ(makeup->itemList->innerContainerSize().height, c.height);
        // The count runs over the lists of all eight categories, so it equals this category's
        // count only if the previous category's thumbnails were hidden.
        EXPECT_EQ(shownThumbnails(), c.count);
        for (int n = 1; n <= c.count; ++n) {
            const auto* thumb =
                dynamic_cast<eng::WidgetButton*>(game.node(c.items + std::to_string(n)));
            ASSERT_NE(thumb, nullptr);
            EXPECT_TRUE(thumb->isVisible());
            EXPECT_TRUE(thumb->isEnabled());
            EXPECT_EQ(thumb->tag(), 100 * c.tag + n);
            EXPECT_EQ(thumb->position(),
                      (eng::Vec2{95, c.top - c.step * static_cast<float>(n - 1)}));
            // Lens thumbnails are as tall as the hair's, 200, although their rows are only 150
            // apart; the other categories have height and step both at 150.
            EXPECT_EQ(thumb->contentSize().height, c.tag <= 2 ? 200 : 150);
        }
        EXPECT_EQ(game.node(c.items + std::to_string(c.count + 1)), nullptr);
        EXPECT_TRUE(makeup->categoryBuilt[static_cast<std::size_t>(c.tag - 1)]);
    }
}

TEST_F(MakeupTest, ThumbnailsAreBuiltOnceAndTheOpenCategoryScrollsBackToTheTop) {
    tapCategory(2);
    tapCategory(1);
    tapCategory(2);
    // Counts the nodes in the list by name prefix. A second set of thumbnails would show here even
    // if the `lensItems` vector had been refilled and still held eight.
    int lensNodes = 0;
    for (const auto& child : makeup->itemList->children()) {
        lensNodes += child->name().rfind("lensItems", 0) == 0;
    }
    EXPECT_EQ(lensNodes, 8);
    EXPECT_EQ(makeup->lensItems.size(), 8u);
    EXPECT_EQ(makeup->hairItems.size(), 8u);

    // Scrolled down, then the same category again: rows re-placed, list back at its top.
    const float top = makeup->itemList->innerPosition().y;
    // Both the scroll position and the first row are put wrong by hand, so that the tap on the
    // category already open has something to restore.
    makeup->itemList->setInnerPosition({0, 0});
    makeup->lensItems[0]->setPosition(0, 0);
    tapCategory(2);
    game.wait(0.1);
    EXPECT_EQ(makeup->itemList->innerPosition().y, top);
    EXPECT_EQ(makeup->lensItems[0]->position(), (eng::Vec2{95, 1200}));
    // Four category taps, four clicks: the tap on the category already open clicks like the
    // others.
    EXPECT_EQ(game.soundStarts("button.mp3"), 4);
}

// Ties a locked category's tag to its lock number, which runs from 1 to 4 and is what
// `requestVideoItemIndex` receives: the earrings are category 7 but lock 3.
struct LockCase {
    int tag;
    int lock;
    const char* items;
};
constexpr LockCase kLocks[] = {
    {3, 1, "blusherItems"}, {5, 2, "lashItems"}, {7, 3, "earringItems"}, {8, 4, "necklaceItems"}};

TEST_F(MakeupTest, ALockedCategoryOfflineShowsTheMessageAndAnEmptyList) {
    for (const LockCase& c : kLocks) {
        SCOPED_TRACE(c.items);
        // Back to the hair first, so that its thumbnails are showing before each locked tap.
        // Otherwise the empty list after the first case would make the zero below prove nothing.
        tapCategory(1);
        // Taken before the tap because the count carries over from one lock to the next.
        const int boxes = game.messageBoxes("Please check internet connection");
        tapCategory(c.tag);
        EXPECT_EQ(game.messageBoxes("Please check internet connection"), boxes + 1);
        EXPECT_EQ(requestVideoItemIndex, c.lock);
        EXPECT_EQ(shownThumbnails(), 0) << "the hair went too";
        // Built all the same, so that the unlock shows them without building again.
        EXPECT_TRUE(makeup->categoryBuilt[static_cast<std::size_t>(c.tag - 1)]);
        EXPECT_NE(game.node(std::string(c.items) + "1"), nullptr);
    }
    // Checked after all four locks: offline, no tap may ask the host for a video.
    EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), 0);
}

TEST_F(MakeupTest, ALockedCategoryOnlineAsksForItsVideo) {
    game.setOnline(true);
    int asked = 0;
    for (const LockCase& c : kLocks) {
        SCOPED_TRACE(c.items);
        tapCategory(c.tag);
        // The count of host calls adds up over the loop, so the expected value grows with it, from
        // 1 to 4: one request for each tap.
        EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), ++asked);
        EXPECT_EQ(requestVideoItemIndex, c.lock);
        EXPECT_EQ(shownThumbnails(), 0);
    }
    EXPECT_EQ(game.messageBoxes("Please check internet connection"), 0);
}

TEST_F(MakeupTest, ARewardHidesTheBadgeOnTheNextFrameAndOpensTheCategory) {
    game.setOnline(true);
    // Category 5 is behind lock 2, whose badge is `lockBadges[1]`. This tap makes the request that
    // the reward answers, and also builds the lash thumbnails, still hidden.
    tapCategory(5);
    game.reward();
    // The reward alone does not touch the badge; the screen notices it when the next frame runs.
    EXPECT_TRUE(makeup->lockBadges[1]->isVisible());
    game.frames(1);
    EXPECT_FALSE(makeup->lockBadges[1]->isVisible());
    for (const int other : {0, 2, 3}) {
        EXPECT_TRUE(makeup->lockBadges[static_cast<std::size_t>(other)]->isVisible());
    }
    tapCategory(5);
    EXPECT_EQ(shownThumbnails(), 8);
    // Still the one request from the first tap: the unlocked category opens without asking again.
    EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), 1);
    EXPECT_EQ(makeup->lashItems.size(), 8u) << "not built again";
}

// The touch lock of an overlay reaches both lists, and its closing gives them back.
TEST_F(MakeupTest, TheExitAlertLocksBothListsUntilItCloses) {
    game.back();
    game.frames(1);
    for (const eng::ScrollView* list : {makeup->categoryBar, makeup->itemList}) {
        EXPECT_FALSE(list->isEnabled());
        EXPECT_FALSE(list->isTouchEnabled());
    }
    // The helper moves the bar by code, which works even while the bar is locked, so the lens
    // button is in view and only the lock can stop the tap.
    tapCategory(2);
    EXPECT_EQ(makeup->lensItems.size(), 0u) << "the bar took no tap";
    game.tap("noButton");
    game.wait(0.3);
    for (const eng::ScrollView* list : {makeup->categoryBar, makeup->itemList}) {
        EXPECT_TRUE(list->isEnabled());
        EXPECT_TRUE(list->isTouchEnabled());
    }
    // The same tap as under the alert, now with effect, which shows that the earlier one failed
    // because of the lock and not because it missed.
    tapCategory(2);
    EXPECT_EQ(makeup->lensItems.size(), 8u);
}

}  // namespace
}  // namespace makeup_test
