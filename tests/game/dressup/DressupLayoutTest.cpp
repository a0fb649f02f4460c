// The dress-up's layout and wardrobe categories: the scene as it opens at three screen shapes
// (backdrop, character, panel, list, the hair rows, the category column sliding in from a
// whole-pixel edge, the badges), the rows of every category, the three video locks offline,
// online, after the reward and unlocked before the visit, the lazily built item buttons, the
// touch lock's extra controls, and taps that land while the column still slides.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "DressupSupport.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/ScrollView.hpp"
#include "game/app/GameState.hpp"

namespace {

using game::Dressup;
using test::GameHarness;
using test::GameOptions;

std::string imageOf(const eng::WidgetButton* button) {
    return button && button->normalTexture() ? button->normalTexture()->path() : std::string();
}

bool endsWith(const std::string& s, const std::string& tail) {
    return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

struct Shape {
    eng::Size size;
    float sx, sy, smin;
};

const Shape kShapes[] = {
    {{768, 1024}, 1.f, 1.f, 1.f},
    {{1080, 1920}, 1080.f / 768, 1920.f / 1024, 1080.f / 768},
    {{1024, 768}, 1024.f / 768, 0.75f, 0.75f},
    {{1536, 2048}, 2.f, 2.f, 2.f},  // equal factors: scaleMin is scaleX
};

GameOptions sized(eng::Size size) {
    GameOptions o;
    o.size = size;
    return o;
}

// --- the opening state ------------------------------------------------------------------------

TEST(DressupLayout, AtCreationTheColumnStartsLeftOfTheScreenOnAWholePixel) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(testing::Message() << shape.size.width << "x" << shape.size.height);
        GameHarness game(sized(shape.size));
        game.launch();
        game.frames(1);
        Dressup* d = Dressup::create();
        ASSERT_NE(d, nullptr);
        EXPECT_FLOAT_EQ(d->scaleMin, shape.smin);
        const float startX = std::trunc(-150.f * shape.sx);
        for (int k = 0; k < Dressup::kCategoryCount; ++k) {
            const eng::WidgetButton* b = d->categoryButtons[k];
            SCOPED_TRACE(b->name());
            EXPECT_EQ(b->name(), "categoryButtons" + std::to_string(k + 1));
            EXPECT_FLOAT_EQ(b->position().x, startX);
            EXPECT_NEAR(b->position().y,
                        735.f * shape.sy - static_cast<float>(k) * 125.f * shape.smin, 1e-3);
            EXPECT_FLOAT_EQ(b->scaleX(), shape.smin);
            EXPECT_FLOAT_EQ(b->scaleY(), shape.smin);
            EXPECT_EQ(b->tag(), k + 1);
            EXPECT_EQ(b->parent(), d);
            EXPECT_TRUE(endsWith(imageOf(b), "dress_button_" + std::to_string(k + 1) + ".png"));
        }
        for (bool built : d->categoryBuilt) EXPECT_FALSE(built);
    }
}

TEST(DressupLayout, OpensOnTheHairWithTheColumnInAndTheBadgesShown) {
    for (const Shape& shape : kShapes) {
        SCOPED_TRACE(testing::Message() << shape.size.width << "x" << shape.size.height);
        GameHarness game(sized(shape.size));
        Dressup* d = dressuptest::openDressup(game);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(indexScene, 1);
        EXPECT_EQ(game.hostCalls("showAd"), 1);

        struct Placed {
            const eng::Node* node;
            const char* name;
            const char* image;
            float x, y, scaleX, scaleY;
        };
        const Placed placed[] = {
            {d->background, "background", "dressup_bg.png", 385 * shape.sx, 512 * shape.sy,
             shape.sx, shape.sy},
            {d->model, "model", "dressup_model.png", 355 * shape.sx, 470 * shape.sy, shape.sx,
             shape.sy},
            {d->panel, "panel", "grid.png", 694 * shape.sx, 450 * shape.sy, shape.smin, shape.smin},
        };
        for (const Placed& p : placed) {
            SCOPED_TRACE(p.name);
            ASSERT_NE(p.node, nullptr);
            EXPECT_EQ(p.node->name(), p.name);
            EXPECT_EQ(p.node->parent(), d);
            EXPECT_EQ(dynamic_cast<const eng::Sprite*>(p.node)->imageName(), p.image);
            EXPECT_NEAR(p.node->position().x, p.x, 1e-3);
            EXPECT_NEAR(p.node->position().y, p.y, 1e-3);
            EXPECT_NEAR(p.node->scaleX(), p.scaleX, 1e-5);
            EXPECT_NEAR(p.node->scaleY(), p.scaleY, 1e-5);
        }

        // The layer's own children in the order they are drawn, the bar last.
        std::vector<std::string> order;
        for (const auto& child : d->children()) {
            if (!child->name().empty()) order.push_back(child->name());
        }
        EXPECT_EQ(order, (std::vector<std::string>{
                             "background", "model", "panel", "categoryButtons1", "categoryButtons2",
                             "categoryButtons3", "categoryButtons4", "categoryButtons5",
                             "categoryButtons6", "menu"}));

        // The list: in the panel's own pixels, 65 short of its height, 1700 of hair rows.
        const eng::ScrollView* list = d->itemList;
        ASSERT_NE(list, nullptr);
        EXPECT_EQ(list->name(), "itemList");
        EXPECT_EQ(list->parent(), d->panel);
        EXPECT_EQ(list->position(), (eng::Vec2{0, 30}));
        EXPECT_EQ(list->contentSize(), (eng::Size{148, 600 - 65}));
        EXPECT_EQ(list->innerContainerSize(), (eng::Size{148, 1700}));
        EXPECT_TRUE(list->isBounceEnabled());
        EXPECT_FALSE(list->isScrollBarEnabled());
        EXPECT_TRUE(list->isTouchEnabled());
        EXPECT_EQ(dressuptest::shownCategories(*d), std::vector<int>{1});
        for (int n = 1; n <= 8; ++n) {
            const eng::WidgetButton* item = d->hairItems[n - 1];
            SCOPED_TRACE(n);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->name(), "hairItems" + std::to_string(n));
            EXPECT_EQ(item->parent(), list->innerContainer());
            EXPECT_EQ(item->position(),
                      (eng::Vec2{95, 1600.f - 200.f * static_cast<float>(n - 1)}));
            EXPECT_EQ(item->contentSize(), (eng::Size{148, 200}));
            EXPECT_EQ(item->tag(), 100 + n);
            EXPECT_TRUE(item->isEnabled());
            EXPECT_TRUE(endsWith(imageOf(item), "hair_thumb" + std::to_string(n) + ".png"));
        }
        for (int c = 2; c <= 6; ++c) EXPECT_EQ(dressuptest::builtItems(*d, c), 0) << c;
        for (bool built : d->categoryBuilt) EXPECT_FALSE(built);

        for (int k = 0; k < Dressup::kCategoryCount; ++k) {
            EXPECT_NEAR(d->categoryButtons[k]->position().x, 70.f * shape.sx, 1e-3) << k + 1;
        }
        const int lockedButtons[] = {2, 4, 6};
        for (int i = 0; i < 3; ++i) {
            const eng::WidgetButton* badge = d->lockBadges[i];
            SCOPED_TRACE(i + 1);
            ASSERT_NE(badge, nullptr);
            EXPECT_EQ(badge->name(), "lockBadges" + std::to_string(i + 1));
            EXPECT_EQ(badge->parent(), d->categoryButtons[lockedButtons[i] - 1]);
            EXPECT_EQ(badge->position(), (eng::Vec2{52.5f, 25}));
            EXPECT_EQ(badge->localZOrder(), 10);
            EXPECT_TRUE(badge->isVisible());
            EXPECT_FALSE(badge->isTouchEnabled());
            EXPECT_TRUE(endsWith(imageOf(badge), "get_free_btn.png"));
        }
    }
}

// --- the categories' rows ---------------------------------------------------------------------

struct CategoryRows {
    int category;
    const char* items;
    const char* thumbnail;
    float innerHeight, x, firstY, step, height;
};

const CategoryRows kRows[] = {
    {1, "hairItems", "hair_thumb", 1700, 95, 1600, 200, 200},
    {2, "dressItems", "dress_thumb", 1700, 95, 1600, 200, 200},
    {3, "topItems", "top_thumb", 1275, 95, 1200, 150, 150},
    {4, "skirtItems", "pent_thumb", 1275, 95, 1200, 150, 150},
    {5, "tailItems", "tail_thumb", 1275, 85, 1200, 150, 150},
    {6, "bagItems", "bag_thumb", 1275, 85, 1200, 150, 150},
};

// Going through the categories in an order that leaves every one after a taller or a shorter
// one: each shows its own eight rows, hides everything else and starts at the top.
TEST(DressupLayout, EachCategoryShowsItsOwnRowsAtTheTop) {
    GameHarness game;
    game.launch();
    dressuptest::unlockAll(game);
    game.frames(1);
    dressuptest::showDressup(game);
    game.wait(1.2);
    Dressup* d = game.screenAs<Dressup>();
    ASSERT_NE(d, nullptr);
    for (int c : {3, 1, 2, 5, 4, 6, 2, 6, 1}) {
        const CategoryRows& row = kRows[c - 1];
        SCOPED_TRACE(row.items);
        const int clicks = game.soundStarts("button.mp3");
        game.tap("categoryButtons" + std::to_string(c));
        game.wait(0.15);
        EXPECT_EQ(game.soundStarts("button.mp3"), clicks + 1);
        EXPECT_TRUE(d->categoryBuilt[c - 1]);
        EXPECT_EQ(dressuptest::shownCategories(*d), std::vector<int>{c});
        EXPECT_EQ(d->itemList->innerContainerSize(), (eng::Size{148, row.innerHeight}));
        const float top = d->itemList->contentSize().height - row.innerHeight;
        EXPECT_FLOAT_EQ(d->itemList->innerPosition().y, top);
        for (int n = 1; n <= 8; ++n) {
            const eng::WidgetButton* item = d->itemsOf(c)[n - 1];
            SCOPED_TRACE(n);
            ASSERT_NE(item, nullptr);
            EXPECT_EQ(item->name(), row.items + std::to_string(n));
            EXPECT_EQ(item->position(),
                      (eng::Vec2{row.x, row.firstY - row.step * static_cast<float>(n - 1)}));
            EXPECT_EQ(item->contentSize(), (eng::Size{148, row.height}));
            EXPECT_EQ(item->tag(), 100 * c + n);
            EXPECT_TRUE(item->isEnabled());
            EXPECT_TRUE(endsWith(imageOf(item), row.thumbnail + std::to_string(n) + ".png"));
        }
        // Hidden rows are disabled too.
        for (int other = 1; other <= 6; ++other) {
            if (other == c) continue;
            for (const eng::WidgetButton* item : d->itemsOf(other)) {
                if (item) {
                    EXPECT_FALSE(item->isEnabled()) << "category " << other;
                }
            }
        }
    }
}

// The same button again brings its rows back and the list to its top.
TEST(DressupLayout, TheShownCategoryAgainScrollsBackToTheTop) {
    GameHarness game;
    Dressup* d = dressuptest::openDressup(game);
    ASSERT_NE(d, nullptr);
    game.tap("categoryButtons3");
    game.wait(0.2);
    const float top = d->itemList->innerPosition().y;
    d->itemList->setInnerPosition({0, top + 500});
    ASSERT_FLOAT_EQ(d->itemList->innerPosition().y, top + 500);
    d->topItems[4]->setPosition(0, 0);  // moved out of its row
    game.tap("categoryButtons3");
    game.wait(0.1);
    EXPECT_FLOAT_EQ(d->itemList->innerPosition().y, top);
    EXPECT_EQ(d->topItems[4]->position(), (eng::Vec2{95, 600}));
}

// A row of the list, tapped where the player sees it, puts its piece on.
TEST(DressupLayout, TappingAVisibleRowWearsIt) {
    GameHarness game;
    Dressup* d = dressuptest::openDressup(game);
    ASSERT_NE(d, nullptr);
    game.tap("hairItems2");
    EXPECT_EQ(d->hairSprite->imageName(), "dressUp_hair2.png");
    game.tap("categoryButtons5");
    game.wait(0.2);
    game.tap("tailItems3");
    EXPECT_EQ(d->tailSprite->imageName(), "tail_3.png");
}

// --- the video locks --------------------------------------------------------------------------

struct Lock {
    int category;
    int lock;
    int badge;  // index into lockBadges
};
const Lock kLocks[] = {{2, 5, 0}, {4, 6, 1}, {6, 7, 2}};

// Offline: the message box; online: the host's video. Either way every row is hidden (the
// hair's too), the category is built and flagged, and nothing else opens. After the reward the
// badge goes on the next frame and the next press shows the very buttons built before.
TEST(DressupLayout, ALockedCategoryOfflineOnlineAndAfterItsReward) {
    for (const Lock& l : kLocks) {
        for (bool online : {false, true}) {
            SCOPED_TRACE(testing::Message()
                         << "category " << l.category << (online ? " online" : " offline"));
            GameHarness game;
            Dressup* d = dressuptest::openDressup(game);
            ASSERT_NE(d, nullptr);
            game.setOnline(online);
            const std::string button = "categoryButtons" + std::to_string(l.category);
            game.tap(button);
            game.wait(0.2);
            EXPECT_EQ(requestVideoItemIndex, l.lock);
            EXPECT_EQ(game.messageBoxes("Please check internet connection"), online ? 0 : 1);
            EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), online ? 1 : 0);
            EXPECT_TRUE(dressuptest::shownCategories(*d).empty());
            EXPECT_TRUE(d->categoryBuilt[l.category - 1]);
            ASSERT_EQ(dressuptest::builtItems(*d, l.category), 8);
            for (const eng::WidgetButton* item : d->itemsOf(l.category))
                EXPECT_FALSE(item->isEnabled());
            for (const eng::WidgetButton* item : d->hairItems) EXPECT_FALSE(item->isEnabled());
            EXPECT_EQ(d->itemList->innerContainerSize().height, 1700);  // not switched
            EXPECT_TRUE(d->lockBadges[l.badge]->isVisible());

            // Pressed again before any video: the same once more, nothing built twice.
            const Dressup::ItemButtons built = d->itemsOf(l.category);
            game.tap(button);
            game.wait(0.2);
            EXPECT_TRUE(dressuptest::shownCategories(*d).empty());
            EXPECT_EQ(game.messageBoxes("Please check internet connection"), online ? 0 : 2);
            EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), online ? 2 : 0);

            game.reward();
            game.frames(1);
            EXPECT_EQ(game.store().getBool(game::keys::playVideo(l.lock)), true);
            game.frames(1);
            EXPECT_FALSE(d->lockBadges[l.badge]->isVisible());
            // Watching the video does not open the category by itself.
            EXPECT_TRUE(dressuptest::shownCategories(*d).empty());
            for (int i = 0; i < 3; ++i) {
                if (i != l.badge) {
                    EXPECT_TRUE(d->lockBadges[i]->isVisible()) << i;
                }
            }

            game.tap(button);
            game.wait(0.2);
            EXPECT_EQ(dressuptest::shownCategories(*d), std::vector<int>{l.category});
            EXPECT_EQ(d->itemsOf(l.category), built);
            EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), online ? 2 : 0);
            EXPECT_EQ(game.messageBoxes("Please check internet connection"), online ? 0 : 2);
        }
    }
}

// A lock unlocked on an earlier visit: its badge is gone on the first frame and it opens.
TEST(DressupLayout, ALockOpenedBeforeTheVisitHasNoBadgeAndOpensAtOnce) {
    GameHarness game;
    game.launch();
    game.store().setBool(game::keys::playVideo(6), true);
    game.frames(1);
    dressuptest::showDressup(game);
    game.frames(2);
    Dressup* d = game.screenAs<Dressup>();
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->lockBadges[0]->isVisible());
    EXPECT_FALSE(d->lockBadges[1]->isVisible());
    EXPECT_TRUE(d->lockBadges[2]->isVisible());
    game.wait(1.2);
    game.setOnline(true);
    game.tap("categoryButtons4");
    EXPECT_EQ(dressuptest::shownCategories(*d), std::vector<int>{4});
    EXPECT_EQ(game.hostCalls("load_V_Interstital_Ad"), 0);
}

// Two locks asked for before the first reward comes: the reward opens the one tapped last.
TEST(DressupLayout, TheRewardOpensTheLockTappedLast) {
    GameHarness game;
    Dressup* d = dressuptest::openDressup(game);
    ASSERT_NE(d, nullptr);
    game.setOnline(true);
    game.tap("categoryButtons2");
    game.tap("categoryButtons6");
    game.reward();
    game.frames(2);
    EXPECT_FALSE(game.store().getBool(game::keys::playVideo(5)));
    EXPECT_TRUE(game.store().getBool(game::keys::playVideo(7)));
    EXPECT_TRUE(d->lockBadges[0]->isVisible());
    EXPECT_FALSE(d->lockBadges[2]->isVisible());
}

// --- the touch lock and overlapping taps ------------------------------------------------------

// The exit alert locks the list and the column with the bar; No gives them back.
TEST(DressupLayout, TheExitAlertLocksTheListAndTheColumn) {
    GameHarness game;
    Dressup* d = dressuptest::openDressup(game);
    ASSERT_NE(d, nullptr);
    game.back();
    game.frames(1);
    ASSERT_NE(game.node("alertBox"), nullptr);
    EXPECT_FALSE(d->itemList->isEnabled());
    EXPECT_FALSE(d->itemList->isTouchEnabled());
    for (const eng::WidgetButton* b : d->categoryButtons) EXPECT_FALSE(b->isEnabled());
    EXPECT_FALSE(d->touchListener->isEnabled());
    EXPECT_FALSE(d->menu->isEnabled());
    // A tap on a category button under the alert changes nothing.
    d->categoryButtons[2]->setLocalZOrder(200);  // above the alert, so only the lock can stop it
    game.tap("categoryButtons3");
    EXPECT_EQ(dressuptest::shownCategories(*d), std::vector<int>{1});

    game.tap("noButton");
    game.wait(0.4);
    EXPECT_EQ(game.node("alertBox"), nullptr);
    EXPECT_TRUE(d->itemList->isEnabled());
    EXPECT_TRUE(d->itemList->isTouchEnabled());
    for (const eng::WidgetButton* b : d->categoryButtons) EXPECT_TRUE(b->isEnabled());
    game.tap("categoryButtons3");
    EXPECT_EQ(dressuptest::shownCategories(*d), std::vector<int>{3});
}

// Without the fade (a direct scene change), the column can be tapped on its way in: the button
// works where it is then, and the column still ends at 70·scaleX.
TEST(DressupLayout, ACategoryTappedWhileTheColumnSlidesIn) {
    GameHarness game(sized({1080, 1920}));
    game.launch();
    dressuptest::unlockAll(game);
    game.frames(1);
    game::ScreenManager::goToScene(Dressup::createScene());
    game.wait(0.35);
    Dressup* d = game.screenAs<Dressup>();
    ASSERT_NE(d, nullptr);
    const float endX = 70.f * 1080.f / 768.f;
    ASSERT_LT(d->categoryButtons[1]->position().x, endX - 5);
    game.tap("categoryButtons2");
    EXPECT_EQ(dressuptest::shownCategories(*d), std::vector<int>{2});
    game.back();  // the lock while sliding leaves the slide alone
    game.wait(0.3);
    for (const eng::WidgetButton* b : d->categoryButtons) {
        EXPECT_FLOAT_EQ(b->position().x, endX) << b->name();
        EXPECT_FALSE(b->isEnabled());
    }
}

// The scene takes every touch and only logs where a moving finger is, on the screen and on the
// character.
TEST(DressupLayout, AMovingFingerIsLoggedInSceneAndModelCoordinates) {
    GameHarness game;
    Dressup* d = dressuptest::openDressup(game);
    ASSERT_NE(d, nullptr);
    const std::string image = d->dressSprite->imageName();
    game.rt().drag(game.rt().viewPoint({300, 400}), game.rt().viewPoint({360, 400}), 3);
    game.frames(1);
    EXPECT_TRUE(game.logged("location.x =360  location.y=400"));
    // (360 − 355) / 1 + 460 / 2 across, (400 − 470) + 900 / 2 down from the model's centre.
    EXPECT_TRUE(game.logged("modelPnt.x =235  modelPnt.y=380"));
    EXPECT_EQ(d->dressSprite->imageName(), image);
}

}  // namespace
