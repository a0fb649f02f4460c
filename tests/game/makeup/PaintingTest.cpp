// Painting blusher, lips and eye shadow: arming by a colour, rubbing the tool over the face
// move event by move event, completion, the base's fade, the hop outside the paint area and
// the rubbing sound's throttle.
#include <string>

#include "engine/ui/Menu.hpp"
#include "tests/game/makeup/MakeupFixture.hpp"

namespace makeup_test {
namespace {

using game::Makeup;

struct Colour {
    const char* what;
    int category;
    const char* items;
    int tool;  // activeTool while held
    eng::Sprite* Makeup::*layer;
    eng::Sprite* Makeup::*base;
    eng::Sprite* Makeup::*toolSprite;
    eng::Sprite* Makeup::*icon;  // nullptr: none
    int* index;
    const char* colour2;    // the layer's image for colour 2
    const char* firstBase;  // the base's image once the first colour is chosen
};

const Colour kColours[] = {
    {"blusher", 3, "blusherItems", 1, &Makeup::blusherLayer, &Makeup::blusherBase,
     &Makeup::blusherBrush, &Makeup::blusherIcon, &indexblusher, "blusher_2.png", "blusher_1.png"},
    {"eye shadow", 6, "shadowItems", 2, &Makeup::shadowLayer, &Makeup::shadowBase,
     &Makeup::shadowBrush, &Makeup::shadowIcon, &indexshadow, "shadow_2.png", "shadow_1.png"},
    {"lips", 4, "lipItems", 3, &Makeup::lipsLayer, &Makeup::lipsBase, &Makeup::lipstick, nullptr,
     &indexlips, "lips_2.png", "makeup_lips.png"},
};

class PaintingTest : public MakeupTest {
protected:
    void SetUp() override {
        MakeupTest::SetUp();
        unlockAll();
    }
    eng::Sprite* field(eng::Sprite* Makeup::*f) const { return makeup->*f; }
    // Opens the colour's category, chooses colour n and picks the tool up once it has landed.
    void armAndHold(const Colour& c, int n = 2) {
        tapCategory(c.category);
        choose(c.items, n);
        pickUp(field(c.toolSprite));
    }
};

// A fresh layer goes from 0 to 250 in 125 overlapping moves of +2; the first lip colour fades
// the natural lips out by 3 a move meanwhile, while blusher and eye shadow have no older colour
// to fade before their first completion.
TEST_F(PaintingTest, OneHundredAndTwentyFiveMovesCompleteAColour) {
    for (const Colour& c : kColours) {
        SCOPED_TRACE(c.what);
        const int voices = game.audioCalls("playEffect");
        armAndHold(c);
        eng::Sprite* layer = field(c.layer);
        eng::Sprite* base = field(c.base);
        eng::Sprite* tool = field(c.toolSprite);
        EXPECT_EQ(makeup->activeTool, c.tool);
        EXPECT_EQ(tool->localZOrder(), 20);
        EXPECT_TRUE(layer->isVisible());
        EXPECT_EQ(image(layer), c.colour2);
        EXPECT_EQ(*c.index, 2);
        if (c.icon) {
            EXPECT_EQ(field(c.icon)->opacity(), 0) << "the tool left its button";
        }
        const bool lips = c.icon == nullptr;
        EXPECT_EQ(image(base), c.firstBase);
        EXPECT_EQ(base->opacity(), lips ? 255 : 0);

        rub(40);
        EXPECT_EQ(layer->opacity(), 80);
        EXPECT_EQ(base->opacity(), lips ? 255 - 3 * 40 : 0);
        rub(84);
        EXPECT_EQ(layer->opacity(), 248);
        EXPECT_EQ(layer->tag(), 0);
        EXPECT_EQ(tool->opacity(), 255);
        EXPECT_EQ(sparklesOnModel(), 0);
        rub(1);
        EXPECT_EQ(layer->opacity(), 250);
        EXPECT_EQ(base->opacity(), 0);
        EXPECT_EQ(layer->tag(), 1);
        EXPECT_EQ(makeup->activeTool, 0);
        EXPECT_EQ(tool->opacity(), 0);
        if (c.icon) {
            EXPECT_EQ(field(c.icon)->opacity(), 255);
        }
        EXPECT_EQ(sparklesOnModel(), 1);
        // The category's click, the rubbing sound once a second over the 2.1 s, the praise.
        EXPECT_EQ(game.audioCalls("playEffect"), voices + 1 + 3 + 1);

        // Complete: more rubbing changes nothing; the finger's lift drops the (hidden) tool.
        rub(5);
        EXPECT_EQ(layer->opacity(), 250);
        lift();
        EXPECT_EQ(makeup->activeTool, -1);
        game.wait(1.6);
        EXPECT_EQ(sparklesOnModel(), 0);
    }
    EXPECT_TRUE(makeup->blusherDone);
    EXPECT_TRUE(makeup->shadowDone);
}

// After a completed colour, the next one fades in over it while it fades out.
TEST_F(PaintingTest, ASecondColourFadesInWhileTheFirstFadesOut) {
    const Colour& blusher = kColours[0];
    armAndHold(blusher, 2);
    rub(125);
    lift();
    ASSERT_TRUE(makeup->blusherDone);
    tapCategory(3);
    choose("blusherItems", 3, 0.0);
    EXPECT_EQ(image(makeup->blusherBase), "blusher_2.png");
    EXPECT_EQ(makeup->blusherBase->opacity(), 255);
    EXPECT_EQ(image(makeup->blusherLayer), "blusher_3.png");
    EXPECT_EQ(makeup->blusherLayer->opacity(), 0);
    EXPECT_EQ(makeup->blusherLayer->tag(), 0);
    EXPECT_EQ(indexblusher, 3);
    game.wait(0.6);
    pickUp(makeup->blusherBrush);
    rub(10);
    EXPECT_EQ(makeup->blusherLayer->opacity(), 20);
    EXPECT_EQ(makeup->blusherBase->opacity(), 255 - 30);
    rub(75);
    EXPECT_EQ(makeup->blusherBase->opacity(), 0) << "gone after 85 moves";
}

// A colour chosen while the layer is at 50 or less discards the partial colour: the base keeps
// the image it had; above 50 the base takes the partial colour.
TEST_F(PaintingTest, OnlyAColourAboveFiftyBecomesTheBase) {
    const struct {
        int moves;
        const char* base;
    } cases[] = {{25, "lips_1.png"}, {26, "lips_2.png"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.moves);
        open();
        // Lips 1 complete, then lips 2 partly painted, then lips 3 chosen.
        armAndHold(kColours[2], 1);
        rub(125);
        lift();
        tapCategory(4);
        choose("lipItems", 2);
        pickUp(makeup->lipstick);
        rub(c.moves);
        lift();
        choose("lipItems", 3, 0.0);
        EXPECT_EQ(image(makeup->lipsBase), c.base);
        EXPECT_EQ(makeup->lipsBase->opacity(), 255);
        EXPECT_EQ(image(makeup->lipsLayer), "lips_3.png");
        game.wait(0.6);
    }
}

// A move outside the paint area leaves the tool where it is and hops it with every touch of
// the screen locked for 0.5 s; moves in that time reach nothing.
TEST_F(PaintingTest, AMoveOutsideThePaintAreaHopsTheToolAndLocksTouches) {
    armAndHold(kColours[0]);
    const eng::Vec2 start = makeup->blusherBrush->position();
    moveTo(viewPointInModel({20, 400}));
    EXPECT_EQ(makeup->blusherBrush->numberOfRunningActions(), 1u);
    EXPECT_TRUE(touchesLocked());
    EXPECT_FALSE(makeup->menu->isEnabled());
    EXPECT_FALSE(makeup->itemList->isEnabled());
    EXPECT_FALSE(makeup->categoryBar->isTouchEnabled());
    moveTo(viewPointInModel({300, 600}));
    game.wait(0.4);
    EXPECT_TRUE(touchesLocked());
    EXPECT_EQ(makeup->blusherBrush->position().x, start.x) << "it only jumps in place";
    game.wait(0.15);
    EXPECT_FALSE(touchesLocked());
    EXPECT_TRUE(makeup->menu->isEnabled());
    EXPECT_TRUE(makeup->itemList->isEnabled());
    EXPECT_EQ(makeup->blusherBrush->position(), start);
    // Still held: the next move inside the area carries the tool along.
    moveTo(viewPointInModel({300, 600}));
    EXPECT_EQ(makeup->activeTool, 1);
    EXPECT_NEAR(makeup->blusherBrush->position().x, 300, 0.5);
    EXPECT_NEAR(makeup->blusherBrush->position().y, 600, 0.5);
}

// However fast the tool moves, the rubbing sound starts at most once a second.
TEST_F(PaintingTest, TheRubbingSoundStartsAtMostOnceASecond) {
    armAndHold(kColours[0]);
    rub(1);
    EXPECT_EQ(game.soundStarts("scrubber.mp3"), 1);
    EXPECT_TRUE(makeup->rubSoundBusy);
    rub(55);  // 0.93 s
    EXPECT_EQ(game.soundStarts("scrubber.mp3"), 1);
    rub(10);
    EXPECT_EQ(game.soundStarts("scrubber.mp3"), 2);
}

// A category tapped by a second finger while the first holds a brush ends the hold: the
// brush vanishes, the first finger's moves paint nothing more, and a touch begun on no tool
// afterwards holds nothing either.
TEST_F(PaintingTest, ACategoryChangeUnderAHeldBrushEndsTheHold) {
    armAndHold(kColours[0]);
    rub(10);
    const int painted = makeup->blusherLayer->opacity();
    ASSERT_GT(painted, 0);
    eng::WidgetButton* hair = makeup->categoryButtons[0];
    const float viewWidth = makeup->categoryBar->contentSize().width;
    makeup->categoryBar->setInnerPosition({viewWidth / 2 - hair->position().x, 0});
    game.rt().tap(viewPointOf(hair), 1);
    game.frames(1);
    EXPECT_EQ(makeup->activeTool, -1);
    EXPECT_EQ(makeup->blusherBrush->opacity(), 0);
    rub(20);
    EXPECT_EQ(makeup->blusherLayer->opacity(), painted) << "the hidden brush paints nothing";
    lift();
    pickUp(makeup->blusherLayer);  // on the face, on no tool
    EXPECT_EQ(makeup->activeTool, -1);
    rub(20);
    EXPECT_EQ(makeup->blusherLayer->opacity(), painted);
    lift();
}

// Only a tool at full opacity is picked up: not while its hop locks touches, not once a
// category switch has hidden it.
TEST_F(PaintingTest, AHiddenOrHoppingToolCannotBePickedUp) {
    tapCategory(3);
    choose("blusherItems", 2, 0.1);
    pickUp(makeup->blusherBrush);
    EXPECT_EQ(makeup->activeTool, 0) << "touches are locked during the hop";
    lift();
    game.wait(0.5);

    // Armed and partly painted, then another category: the brush vanishes, the paint stays.
    pickUp(makeup->blusherBrush);
    rub(30);
    lift();
    const int painted = makeup->blusherLayer->opacity();
    ASSERT_EQ(painted, 60);
    tapCategory(1);
    EXPECT_EQ(makeup->blusherBrush->opacity(), 0);
    EXPECT_EQ(makeup->blusherLayer->opacity(), painted);
    EXPECT_TRUE(makeup->blusherLayer->isVisible());
    const eng::Vec2 at = makeup->blusherBrush->position();
    pickUp(makeup->blusherBrush);
    EXPECT_EQ(makeup->activeTool, -1);
    rub(10);
    EXPECT_EQ(makeup->blusherBrush->position(), at);
    EXPECT_EQ(makeup->blusherLayer->opacity(), painted);
}

}  // namespace
}  // namespace makeup_test
