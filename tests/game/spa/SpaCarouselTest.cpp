// The spa's step carousel, played through its arrows: what every step shows and moves, the
// arrows at the ends, what leaving the cucumber step resets (and what it leaves alone), foam
// or mask on the face going with a step change, and the next button at every step.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "SpaSupport.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/app/GameState.hpp"

namespace {

using test::GameHarness;

const std::vector<std::string> kTrayTools = {
    "soapBar",        "soapApplier",     "shower",         "acneRemover", "tweezers",
    "cucumberPlate",  "trayPatchLeft",   "trayPatchRight", "maskPot",     "maskApplier",
    "plateSliceLeft", "plateSliceRight", "puffBottle",     "puffApplier", "steamer"};

struct StepRow {
    int step;
    std::set<std::string> shown;
    std::vector<std::pair<std::string, eng::Vec2>> at;  // design positions (y by scaleMin)
    bool prev, next;
};

const StepRow kSteps[] = {
    {1, {"soapBar", "soapApplier", "shower"}, {{"shower", {550, 145}}}, false, true},
    {2,
     {"acneRemover", "tweezers", "cucumberPlate", "trayPatchLeft", "trayPatchRight"},
     {{"cucumberPlate", {399, 90}}},
     true,
     true},
    {3,
     {"maskPot", "maskApplier", "cucumberPlate", "plateSliceLeft", "plateSliceRight", "shower"},
     {{"cucumberPlate", {419, 90}}, {"shower", {590, 145}}},
     true,
     true},
    {4, {"puffBottle", "puffApplier", "steamer"}, {}, true, false},
};

void expectStep(GameHarness& game, game::Spa* spa, const StepRow& row) {
    SCOPED_TRACE("step " + std::to_string(row.step));
    EXPECT_EQ(spa->currentItem, row.step);
    for (const std::string& name : kTrayTools) {
        EXPECT_EQ(game.node(name)->isVisible(), row.shown.count(name) == 1) << name;
    }
    for (const auto& [name, at] : row.at) {
        EXPECT_NEAR(game.node(name)->position().x, at.x * spa->scaleX, 0.01) << name;
        EXPECT_NEAR(game.node(name)->position().y, at.y * spa->scaleMin, 0.01) << name;
    }
    EXPECT_EQ(spa->prevItemButton->isVisible(), row.prev);
    EXPECT_EQ(spa->nextItemButton->isVisible(), row.next);
    EXPECT_EQ(spa->nextItemButton->isEnabled(), row.next);
    // At creation the previous arrow is only hidden; the first step change disables it too.
    if (row.step != 1) {
        EXPECT_EQ(spa->prevItemButton->isEnabled(), row.prev);
    }
}

// Walks the four steps and back on a screen that is not 3:4, so that the entry moves show
// that they use y·scaleMin.
TEST(SpaCarousel, EveryStepShowsItsToolsAndTheArrowsStopAtTheEnds) {
    test::GameOptions options;
    options.size = {1080, 1920};
    GameHarness game(options);
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    // At creation step 1 shows its tools, but its shower move has not been applied: the
    // shower starts where the tray table puts it, which is the same place.
    expectStep(game, spa, kSteps[0]);

    const int clicks = game.soundStarts(game::kClick);
    for (int i = 1; i < 4; ++i) {
        game.tap("nextItemButton");
        expectStep(game, spa, kSteps[i]);
    }
    // The next arrow is gone at step 4: a tap where it was changes nothing.
    game.tap("nextItemButton");
    EXPECT_EQ(spa->currentItem, 4);
    for (int i = 2; i >= 0; --i) {
        game.tap("prevItemButton");
        expectStep(game, spa, kSteps[i]);
    }
    game.tap("prevItemButton");
    EXPECT_EQ(spa->currentItem, 1);
    EXPECT_EQ(game.soundStarts(game::kClick), clicks + 6) << "one click per step change";
}

TEST(SpaCarousel, LeavingTheCucumberStepResetsTheCucumbersOnly) {
    for (const bool forward : {true, false}) {
        SCOPED_TRACE(forward ? "3 -> 4" : "3 -> 2");
        GameHarness game;
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        game.tap("nextItemButton");
        game.tap("nextItemButton");
        ASSERT_EQ(spa->currentItem, 3);

        // Progress everywhere, as the tools would leave it.
        std::vector<eng::Sprite*> keep = {spa->patchTargetLeft, spa->patchTargetRight,
                                          spa->trayPatchLeft, spa->trayPatchRight};
        keep.insert(keep.end(), spa->pimples.begin(), spa->pimples.end());
        keep.insert(keep.end(), spa->browHairs.begin(), spa->browHairs.end());
        const std::vector<eng::Sprite*> reset = {spa->plateSliceLeft, spa->plateSliceRight,
                                                 spa->cucumberTargetLeft, spa->cucumberTargetRight};
        for (eng::Sprite* s : keep) s->setTag(s->name().starts_with("browHairs") ? 2 : 1);
        for (eng::Sprite* s : reset) s->setTag(1);
        for (eng::Sprite* s :
             {spa->eyeSliceLeft, spa->eyeSliceRight, spa->wornPatchLeft, spa->wornPatchRight}) {
            s->setVisible(true);
        }
        spa->dirtLayer->setOpacity(40);
        spa->blemishLayer->setOpacity(60);

        game.tap(forward ? "nextItemButton" : "prevItemButton");
        ASSERT_EQ(spa->currentItem, forward ? 4 : 2);
        for (eng::Sprite* s : reset) EXPECT_EQ(s->tag(), 0) << s->name();
        EXPECT_FALSE(spa->eyeSliceLeft->isVisible());
        EXPECT_FALSE(spa->eyeSliceRight->isVisible());
        for (eng::Sprite* s : keep) {
            EXPECT_EQ(s->tag(), s->name().starts_with("browHairs") ? 2 : 1) << s->name();
        }
        // Placed patches stay on the face; washed and puffed layers stay as they are.
        EXPECT_TRUE(spa->wornPatchLeft->isVisible());
        EXPECT_TRUE(spa->wornPatchRight->isVisible());
        EXPECT_EQ(spa->dirtLayer->opacity(), 40);
        EXPECT_EQ(spa->blemishLayer->opacity(), 60);
    }
}

TEST(SpaCarousel, LeavingAnyOtherStepResetsNothing) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    spa->eyeSliceLeft->setVisible(true);
    spa->cucumberTargetLeft->setTag(1);
    spa->plateSliceRight->setTag(1);
    game.tap("nextItemButton");  // 1 -> 2
    game.tap("prevItemButton");  // 2 -> 1
    EXPECT_TRUE(spa->eyeSliceLeft->isVisible());
    EXPECT_EQ(spa->cucumberTargetLeft->tag(), 1);
    EXPECT_EQ(spa->plateSliceRight->tag(), 1);
}

TEST(SpaCarousel, AStepChangeTakesFoamOrMaskOffAndTheCanvasAway) {
    struct Case {
        int step;
        int mode;
        eng::Sprite* game::Spa::*layer;
        const char* arrow;
    };
    const Case cases[] = {{1, 1, &game::Spa::soapLayer, "nextItemButton"},
                          {3, 2, &game::Spa::faceMaskLayer, "nextItemButton"},
                          {3, 2, &game::Spa::faceMaskLayer, "prevItemButton"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.step) + " " + c.arrow);
        GameHarness game;
        game::Spa* spa = spatest::openSpa(game);
        ASSERT_NE(spa, nullptr);
        while (spa->currentItem < c.step) game.tap("nextItemButton");
        eng::Sprite* layer = spa->*c.layer;
        spa->prepareCanvas(c.mode, layer);
        spa->closedEyes->setVisible(true);
        ASSERT_TRUE(spa->canvasReady);
        ASSERT_TRUE(spa->canvas->isVisible());
        ASSERT_TRUE(layer->isVisible());
        ASSERT_EQ(layer->opacity(), 255);

        game.tap(c.arrow);
        EXPECT_FALSE(spa->canvasReady);
        EXPECT_FALSE(spa->canvas->isVisible());
        EXPECT_FALSE(spa->closedEyes->isVisible());
        for (eng::Sprite* l : {spa->soapLayer, spa->faceMaskLayer}) {
            EXPECT_FALSE(l->isVisible()) << l->name();
            EXPECT_EQ(l->opacity(), 0) << l->name();
        }
    }
}

class SpaNextButton : public ::testing::TestWithParam<int> {};

TEST_P(SpaNextButton, LeadsThroughTheLoadingScreenToMakeup) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    while (spa->currentItem < GetParam()) game.tap("nextItemButton");
    ASSERT_EQ(spa->currentItem, GetParam());
    game.tap("nextButton");
    game.wait(0.5);
    EXPECT_EQ(loadingScreenTag, 2);
    EXPECT_EQ(loadChartboost, 1);
    eng::Node* overlay = spa->childByTag(game::overlay::kOverlayTag);
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->className(), "RingAlertExtra");
    EXPECT_EQ(overlay->localZOrder(), 110);
    game.wait(3);
    EXPECT_EQ(game.screen(), "Makeup");
}

INSTANTIATE_TEST_SUITE_P(Steps, SpaNextButton, ::testing::Values(1, 2, 3, 4));

}  // namespace
