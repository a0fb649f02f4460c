// The spa's scene at creation, on a 3:4 screen and on a tall one: every field under its name,
// made in order at its z-order, placed by x·scaleX and y·scaleMin at scaleMin proportions
// (the backdrop stretched over the whole screen), starting shown or hidden with its tag; the
// pimple layout by the parity of the draw, and nothing else depending on it.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "SpaSupport.hpp"
#include "engine/scene/RenderTarget.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"

namespace {

using test::GameHarness;

enum class At {
    MinRow,  // (x·scaleX, y·scaleMin)
    Row,     // (x·scaleX, y·scaleY)
    Raw,     // as written, unscaled
};

// What one sprite must look like once the spa has opened. The name finds the node and also takes
// part in the draw-order check, so a row must stand where its sprite is made.
struct Row {
    const char* name;
    const char* image;
    float x, y;
    At at;
    // The plate slices' 0.65, for example, becomes about 0.914 at 1080x1920.
    float scale;  // times scaleMin, both axes
    int z;
    bool visible;
    float rotation = 0;
    // Rotation comes first, so a row that checks the tag must spell out the rotation too, as in
    // the closing 0, 0. A starting tag of 0 is checked only when it is written.
    int tag = -1;  // -1: not checked
};

// Creation order, as the scene is built.
const std::vector<Row> kFace = {
    {"soapBrush", "soap_applier_blend.png", 100000, 100000, At::Raw, 0.9f, -1, true},
    {"maskBrush", "mask1_applier_blend.png", 100000, 100000, At::Raw, 1, -1, true, 25},
    {"probe", "blackDetect.png", 512, 384, At::Row, 1, 12, false},
    {"model", "spa_model.png", 377, 386, At::MinRow, 1, 0, true},
    {"closedEyes", "close_eye.png", 375, 512, At::MinRow, 1, 12, false},
    {"darkCircles", "dark_under_eye.png", 373, 480, At::MinRow, 1, 0, true},
    {"pimples1", "acne.png", 0, 0, At::MinRow, 1, 0, true, 0, 0},
    {"pimples2", "acne.png", 0, 0, At::MinRow, 1, 0, true, 0, 0},
    {"pimples3", "acne.png", 0, 0, At::MinRow, 1, 0, true, 0, 0},
    {"pimples4", "acne.png", 0, 0, At::MinRow, 1, 0, true, 0, 0},
    {"pimples5", "acne.png", 0, 0, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs1", "brow_Left1.png", 234, 564, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs2", "brow_Left2.png", 254, 568, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs3", "brow_Left3.png", 269, 570, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs4", "brow_Left4.png", 302, 567, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs5", "brow_Left5.png", 320, 556, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs6", "brow_right1.png", 435, 559, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs7", "brow_right2.png", 456, 566, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs8", "brow_right3.png", 482, 571, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs9", "brow_right4.png", 502, 567, At::MinRow, 1, 0, true, 0, 0},
    {"browHairs10", "brow_right5.png", 516, 563, At::MinRow, 1, 0, true, 0, 0},
    {"blemishLayer", "durt_1.png", 365, 424, At::MinRow, 1, 0, true},
    {"dirtLayer", "dirt_mask.png", 379, 493, At::MinRow, 1, 0, true},
    {"soapLayer", "soap_mask.png", 362, 490, At::MinRow, 1, 0, false},
    {"faceMaskLayer", "pink_mask1.png", 373, 533, At::MinRow, 1, 0, false},
    {"headTowel", "head_towel.png", 384, 618, At::MinRow, 1, 0, true},
    {"cucumberTargetLeft", "detect1.png", 276, 507, At::MinRow, 0.6f, 11, false, 0, 0},
    {"cucumberTargetRight", "detect1.png", 467, 502, At::MinRow, 0.6f, 11, false, 0, 0},
    {"patchTargetLeft", "detect1.png", 279, 464, At::MinRow, 0.9f, 11, false, 0, 0},
    {"patchTargetRight", "detect1.png", 474, 461, At::MinRow, 0.9f, 11, false, 0, 0},
};

// Continues the order of making after the canvas. The eye slices start on the points of the
// cucumber targets and the worn patches on those of the patch targets. The clock's three parts
// start at x 1000, beyond the 768 of the design width.
const std::vector<Row> kTray = {
    {"table", "table.png", 384, 92.5f, At::MinRow, 1, 0, true},
    {"soapBar", "soap.png", 258, 95, At::MinRow, 1, 11, true},
    {"soapApplier", "soap_applier.png", 260, 145, At::MinRow, 1, 12, true},
    {"shower", "shower.png", 550, 145, At::MinRow, 1, 13, true},
    {"maskPot", "mask_1.png", 155, 100, At::MinRow, 1, 11, false},
    {"maskApplier", "mask1_applier.png", 220, 145, At::MinRow, 1, 12, false, 25},
    {"cucumberPlate", "cuke_plate.png", 399, 90, At::MinRow, 1, 11, false},
    {"plateSliceLeft", "plate_cuke.png", 380, 110, At::MinRow, 0.65f, 12, false, 0, 0},
    {"plateSliceRight", "plate_cuke.png", 464, 110, At::MinRow, 0.65f, 12, false, 0, 0},
    {"eyeSliceLeft", "cuke.png", 276, 507, At::MinRow, 1, 12, false},
    {"eyeSliceRight", "cuke.png", 467, 502, At::MinRow, 1, 12, false},
    {"acneRemover", "acne_remover_shadow.png", 155, 108, At::MinRow, 1, 11, false, 20},
    {"tweezers", "twizzer_shadow.png", 615, 100, At::MinRow, 1, 11, false, 20},
    {"wornPatchLeft", "porch_left.png", 279, 464, At::MinRow, 1, 11, false},
    {"wornPatchRight", "porch_right.png", 474, 461, At::MinRow, 1, 11, false},
    {"trayPatchLeft", "yanmo1_mask.png", 355, 110, At::MinRow, 1, 12, false, 0, 0},
    {"trayPatchRight", "yanmo1_mask.png", 445, 110, At::MinRow, 1, 12, false, 0, 0},
    {"puffBottle", "puff_bottle.png", 155, 130, At::MinRow, 1, 14, false},
    {"puffApplier", "puff_applier.png", 220, 98, At::MinRow, 1, 14, false},
    {"steamer", "stremer_shadow.png", 560, 125, At::MinRow, 1, 14, false},
    {"clockFace", "clock.png", 1000, 670, At::MinRow, 1, 11, false},
    {"minuteHand", "minute.png", 1000, 670, At::MinRow, 1, 11, false},
    {"secondHand", "second.png", 1000, 670, At::MinRow, 1, 11, false},
};

// The parameter is the screen size. The plain TESTs below can share the name because the
// parameterised ones run under the suite name Screens/SpaLayout.
class SpaLayout : public ::testing::TestWithParam<eng::Size> {};

// Works in stages: scales, backdrop, each sprite against its row, canvas, draw order, menu. The
// ASSERTs guard pointers used afterwards, and a failed one ends the test for that screen.
TEST_P(SpaLayout, EveryFieldIsMadeInOrderPlacedAndStartedAsLaidDown) {
    test::GameOptions options;
    options.size = GetParam();
    GameHarness game(options);
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    const float sx = options.size.width / 768.f, sy = options.size.height / 1024.f;
    // At 768x1024 all three scales are 1. At 1080x1920 the width is the tighter side, so scaleMin
    // is 1.40625 and not 1.875.
    const float sm = std::min(sx, sy);
    EXPECT_FLOAT_EQ(spa->scaleX, sx);
    EXPECT_FLOAT_EQ(spa->scaleY, sy);
    EXPECT_FLOAT_EQ(spa->scaleMin, sm);
    EXPECT_EQ(spa->currentItem, 1);
    EXPECT_FALSE(spa->canvasReady);
    EXPECT_EQ(spa->activeTool, 0);

    // The backdrop fills the screen whatever its shape.
    const eng::Rect bg = spa->background->boundingBox();
    // The backdrop has no row in the tables, since it is stretched to the screen's shape instead
    // of keeping its proportions by scaleMin.
    EXPECT_NEAR(bg.minX(), 0, 0.5);
    EXPECT_NEAR(bg.minY(), 0, 0.5);
    EXPECT_NEAR(bg.maxX(), options.size.width, 0.5);
    EXPECT_NEAR(bg.maxY(), options.size.height, 0.5);

    std::vector<Row> rows = kFace;
    rows.insert(rows.end(), kTray.begin(), kTray.end());
    // Pimples are checked for their layout below; the soap applier hops back to its place.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        // The cast passes a null node through as null, so the ASSERT below catches both a missing
        // name and a node that is no sprite.
        const auto* s = dynamic_cast<const eng::Sprite*>(game.node(r.name));
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->parent(), spa);
        EXPECT_EQ(s->imageName(), r.image);
        EXPECT_EQ(s->localZOrder(), r.z);
        EXPECT_EQ(s->isVisible(), r.visible);
        EXPECT_FLOAT_EQ(s->rotation(), r.rotation);
        // The face and tools keep their proportions at every screen shape.
        EXPECT_FLOAT_EQ(s->scaleX(), r.scale * sm);
        EXPECT_FLOAT_EQ(s->scaleY(), r.scale * sm);
        if (r.tag != -1) {
            EXPECT_EQ(s->tag(), r.tag);
        }
        // Skips the position alone, which depends on the draw. It stands after the other checks so
        // that image, z-order, scale and tag are still compared for the pimples.
        if (std::string(r.name).starts_with("pimples")) continue;
        const eng::Vec2 want = r.at == At::Raw   ? eng::Vec2{r.x, r.y}
                               : r.at == At::Row ? eng::Vec2{r.x * sx, r.y * sy}
                                                 : eng::Vec2{r.x * sx, r.y * sm};
        EXPECT_NEAR(s->position().x, want.x, 0.01);
        EXPECT_NEAR(s->position().y, want.y, 0.01);
    }
    EXPECT_EQ(spa->faceMaskLayer->opacity(), 200);

    // The canvas: the visible size in whole pixels, centred, above the face and hidden.
    ASSERT_NE(spa->canvas, nullptr);
    EXPECT_EQ(spa->canvas->name(), "canvas");
    EXPECT_EQ(spa->canvas->pixelWidth(), static_cast<int>(options.size.width));
    EXPECT_EQ(spa->canvas->pixelHeight(), static_cast<int>(options.size.height));
    EXPECT_FLOAT_EQ(spa->canvas->position().x, options.size.width / 2);
    EXPECT_FLOAT_EQ(spa->canvas->position().y, options.size.height / 2);
    // 10 lies above the face layers at 0 and below the eye targets and tools, which start at 11.
    EXPECT_EQ(spa->canvas->localZOrder(), 10);
    EXPECT_FALSE(spa->canvas->isVisible());

    // Made in the order above (the canvas last of the face), drawn by z-order: within one
    // z-order the layer keeps the order of making.
    std::vector<std::pair<std::string, int>> made = {{"background", 0}};
    for (const Row& r : kFace) made.emplace_back(r.name, r.z);
    made.emplace_back("canvas", 10);
    for (const Row& r : kTray) made.emplace_back(r.name, r.z);
    made.emplace_back("menu", 14);
    // The sort must be stable, or sprites sharing a z-order could change places. The background is
    // made first at 0, yet the two brushes at -1 go before it, so the list begins soapBrush,
    // maskBrush, background, model, darkCircles.
    std::stable_sort(made.begin(), made.end(),
                     [](const auto& a, const auto& b) { return a.second < b.second; });
    std::vector<std::string> want, got;
    for (const auto& m : made) want.push_back(m.first);
    for (const eng::Node* n : spatest::namedChildren(spa)) got.push_back(n->name());
    // Whole lists are compared, so a new named sprite on the layer needs a row at its place in the
    // tables, even when everything else about it is right.
    EXPECT_EQ(got, want);

    // The menu: the bar, then the arrows, in that order; the previous arrow hidden.
    ASSERT_NE(spa->menu, nullptr);
    std::vector<std::string> items;
    for (const auto& child : spa->menu->children()) items.push_back(child->name());
    EXPECT_EQ(items, (std::vector<std::string>{"soundButton", "homeButton", "moreGamesButton",
                                               "menuButton", "nextButton", "prevItemButton",
                                               "nextItemButton"}));
    // The steamer and both puff sprites share z-order 14. Made after them, the menu is drawn on
    // top.
    EXPECT_EQ(spa->menu->localZOrder(), 14);
    struct Arrow {
        eng::MenuItemImage* item;
        const char* image;
        float x;
        bool visible;
    };
    for (const Arrow& a : {Arrow{spa->prevItemButton, "previousItem.png", 30, false},
                           Arrow{spa->nextItemButton, "nextItem.png", 730, true}}) {
        SCOPED_TRACE(a.image);
        ASSERT_NE(a.item, nullptr);
        EXPECT_EQ(a.item->imageName(), a.image);
        EXPECT_NEAR(a.item->position().x, a.x * sx, 0.01);
        // The arrows are placed like the MinRow sprites: at 1080x1920 the next arrow stands at
        // about (1026.6, 158.9).
        EXPECT_NEAR(a.item->position().y, 113 * sm, 0.01);
        EXPECT_FLOAT_EQ(a.item->scaleX(), sm);
        EXPECT_EQ(a.item->isVisible(), a.visible);
    }
    EXPECT_NEAR(spa->nextButton->position().x, 700 * sx, 0.01);
    // Unlike the arrows, this button takes its height from scaleY: 820 becomes 1537.5 at
    // 1080x1920, where scaleMin would give about 1153.
    EXPECT_NEAR(spa->nextButton->position().y, 820 * sy, 0.01);
    for (eng::MenuItemImage* slid : {spa->homeButton, spa->soundButton, spa->moreGamesButton}) {
        EXPECT_FALSE(slid->isVisible()) << slid->name();
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, SpaLayout,
                         ::testing::Values(eng::Size{768, 1024}, eng::Size{1080, 1920}),
                         [](const ::testing::TestParamInfo<eng::Size>& screen) {
                             // GoogleTest wants these names unique and made of letters, digits or
                             // underscores, hence whole numbers joined by an x, as in 1080x1920.
                             return std::to_string(static_cast<int>(screen.param.width)) + "x" +
                                    std::to_string(static_cast<int>(screen.param.height));
                         });

TEST(SpaLayout, TheBrushesEraseAndTheSoapApplierHopsOnceToItsPlace) {
    GameHarness game;
    game::Spa* spa = spatest::openSpa(game);
    ASSERT_NE(spa, nullptr);
    for (eng::Sprite* brush : {spa->soapBrush, spa->maskBrush}) {
        // This blend drops the brush's own colour and multiplies what is already there by one
        // minus the brush's alpha: alpha 1 clears it, 0.5 halves it and 0 leaves it alone.
        EXPECT_EQ(brush->blendFunc(), (eng::BlendFunc{eng::gl::ZERO, eng::gl::ONE_MINUS_SRC_ALPHA}))
            << brush->name();
    }
    // Opened past its 1 s hop: no action left, back on its place.
    EXPECT_EQ(spa->soapApplier->numberOfRunningActions(), 0u);
    // Compared with the unscaled design value, which relies on the default screen having a
    // scaleMin of 1.
    EXPECT_NEAR(spa->soapApplier->position().y, 145, 0.01);
}

// Opens the spa twice, in separate games whose seeds differ in the parity of the draw. The pimples
// are checked against the layout for that parity, and the positions of the other named children
// are kept for a comparison of the two runs.
TEST(SpaLayout, AnOddDrawGivesPimpleLayoutAAndAnEvenOneLayoutBWithNothingElseChanged) {
    const eng::Vec2 layoutA[5] = {{479, 429}, {458, 380}, {279, 417}, {377, 534}, {429, 633}};
    const eng::Vec2 layoutB[5] = {{417, 623}, {290, 625}, {275, 424}, {375, 325}, {474, 424}};
    std::map<std::string, eng::Vec2> others[2];
    for (const bool odd : {true, false}) {
        SCOPED_TRACE(odd ? "odd draw" : "even draw");
        GameHarness game;
        game::Spa* spa = spatest::openSpa(game, spatest::seedWithParity(odd));
        ASSERT_NE(spa, nullptr);
        const eng::Vec2* want = odd ? layoutA : layoutB;
        for (int i = 0; i < 5; ++i) {
            EXPECT_NEAR(spa->pimples[static_cast<std::size_t>(i)]->position().x, want[i].x, 0.01);
            EXPECT_NEAR(spa->pimples[static_cast<std::size_t>(i)]->position().y, want[i].y, 0.01);
            EXPECT_EQ(spa->pimples[static_cast<std::size_t>(i)]->name(),
                      "pimples" + std::to_string(i + 1));
        }
        for (const eng::Node* n : spatest::namedChildren(spa)) {
            // Index 0 holds the odd run and index 1 the even one. Pimples are left out because
            // they are meant to differ.
            if (!n->name().starts_with("pimples")) others[odd ? 0 : 1][n->name()] = n->position();
        }
    }
    // The lookups below use operator[], which adds an entry for a name it does not find. Comparing
    // the sizes first catches a child present in only one run before that can happen.
    ASSERT_EQ(others[0].size(), others[1].size());
    for (const auto& [name, at] : others[0]) {
        // Compared exactly, with no tolerance: both runs do the same arithmetic on the same
        // screen, so even a tiny difference would come from the draw.
        EXPECT_EQ(at.x, others[1][name].x) << name;
        EXPECT_EQ(at.y, others[1][name].y) << name;
    }
}

}  // namespace
