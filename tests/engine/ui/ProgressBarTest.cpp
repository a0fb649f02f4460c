// The bar progress indicator: the shown range of its image for the loading bar's settings and
// a few others, and the quad it draws for that range.
#include <gtest/gtest.h>

#include <cmath>
#include <variant>

#include "UiTestScene.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/ui/ProgressBar.hpp"

namespace {

using eng::ProgressBar;
using eng::Rect;
using eng::Vec2;

struct RangeCase {
    float percentage;
    Vec2 midpoint;
    Vec2 rate;
    Rect expected;  // unit coordinates, origin bottom-left
};

void PrintTo(const RangeCase& c, std::ostream* os) {
    *os << c.percentage << "% m(" << c.midpoint.x << "," << c.midpoint.y << ") r(" << c.rate.x
        << "," << c.rate.y << ")";
}

class BarRange : public testing::TestWithParam<RangeCase> {};

TEST_P(BarRange, ShowsThePartTheFormulaGives) {
    const RangeCase& c = GetParam();
    const Rect r = ProgressBar::barRange(c.percentage, c.midpoint, c.rate);
    EXPECT_NEAR(r.minX(), c.expected.minX(), 1e-6);
    EXPECT_NEAR(r.maxX(), c.expected.maxX(), 1e-6);
    EXPECT_NEAR(r.minY(), c.expected.minY(), 1e-6);
    EXPECT_NEAR(r.maxY(), c.expected.maxY(), 1e-6);
}

INSTANTIATE_TEST_SUITE_P(
    LoadingBar, BarRange,
    testing::Values(  // midpoint (0, 1), rate (1, 0): fills from the left, full height
        RangeCase{0, {0, 1}, {1, 0}, {0, 0, 0, 1}},
        RangeCase{0.2f, {0, 1}, {1, 0}, {0, 0, 0.002f, 1}},
        RangeCase{50, {0, 1}, {1, 0}, {0, 0, 0.5f, 1}},
        RangeCase{100, {0, 1}, {1, 0}, {0, 0, 1, 1}}));

INSTANTIATE_TEST_SUITE_P(
    OtherSettings, BarRange,
    testing::Values(
        RangeCase{50, {1, 0}, {1, 0}, {0.5f, 0, 0.5f, 1}},                // fills from the right
        RangeCase{50, {0.5f, 0.5f}, {1, 1}, {0.25f, 0.25f, 0.5f, 0.5f}},  // grows from the middle
        RangeCase{25, {0.5f, 0}, {0, 1}, {0, 0, 1, 0.25f}},               // fills upwards
        RangeCase{50, {0.9f, 0.5f}, {1, 0}, {0.5f, 0, 0.5f, 1}},  // pokes out right: shifted back
        RangeCase{150, {0, 1}, {1, 0}, {0, 0, 1, 1}},             // clamped to 100 %
        RangeCase{-5, {0, 1}, {1, 0}, {0, 0, 0, 1}},              // clamped to 0 %
        RangeCase{NAN, {0, 1}, {1, 0}, {0, 0, 0, 1}}));           // not a number reads as 0

TEST(ProgressBarDrawing, DrawsTheShownPartOfItsImage) {
    uitest::UiScene ui;
    ui.image("bar.png", 200, 20);
    ProgressBar* bar = ProgressBar::create("bar.png");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->contentSize(), (eng::Size{200, 20}));
    bar->setMidpoint({0, 1});
    bar->setBarChangeRate({1, 0});
    bar->setPosition(243, 23);
    ui.scene->addChild(bar);
    struct Case {
        float percentage;
        float shownWidth;  // pixels of the image, from its left edge
    };
    for (Case c : {Case{0, 0}, Case{0.2f, 0.4f}, Case{50, 100}, Case{100, 200}}) {
        SCOPED_TRACE(c.percentage);
        bar->setPercentage(c.percentage);
        eng::RenderQueue queue;
        ui.scene->visit(queue, eng::Affine::identity(), 255);
        if (c.shownWidth == 0) {
            EXPECT_TRUE(queue.empty());
            continue;
        }
        ASSERT_EQ(queue.entries().size(), 1u);
        const auto& quad = std::get<eng::QuadCommand>(queue.entries().front().command);
        EXPECT_NEAR(quad.source.size.width, c.shownWidth, 1e-4);
        EXPECT_FLOAT_EQ(quad.source.size.height, 20);
        EXPECT_FLOAT_EQ(quad.source.origin.x, 0);
        EXPECT_NEAR(quad.size.width, c.shownWidth, 1e-4);
        // Anchored at its centre: the left edge of the image is at 243 − 100.
        EXPECT_FLOAT_EQ(quad.transform.apply(Vec2{0, 0}).x, 143);
        EXPECT_FLOAT_EQ(quad.transform.apply(Vec2{0, 0}).y, 13);
    }
}

TEST(ProgressBarDrawing, VerticalBarTakesTheBottomRowsOfTheImage) {
    uitest::UiScene ui;
    ui.image("gauge.png", 10, 100);
    ProgressBar* bar = ProgressBar::create("gauge.png");
    bar->setAnchorPoint({0, 0});
    bar->setMidpoint({0.5f, 0});
    bar->setBarChangeRate({0, 1});
    bar->setPercentage(30);
    ui.scene->addChild(bar);
    eng::RenderQueue queue;
    ui.scene->visit(queue, eng::Affine::identity(), 255);
    ASSERT_EQ(queue.entries().size(), 1u);
    const auto& quad = std::get<eng::QuadCommand>(queue.entries().front().command);
    // Image rows run top-down: the bottom 30 % starts at row 70.
    EXPECT_NEAR(quad.source.origin.y, 70, 1e-4);
    EXPECT_NEAR(quad.source.size.height, 30, 1e-4);
    EXPECT_FLOAT_EQ(quad.transform.apply(Vec2{0, 0}).y, 0);
}

TEST(ProgressBarDrawing, MissingImageGivesAnEmptyBarAndNoSpriteNoBar) {
    uitest::UiScene ui;
    // A missing image is an empty sprite (logged), so the screen carries on with a bar of
    // size zero that draws nothing.
    ProgressBar* bar = ProgressBar::create("no-such-image.png");
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->contentSize(), eng::Size{});
    EXPECT_EQ(ProgressBar::create(static_cast<eng::Sprite*>(nullptr)), nullptr);
}

}  // namespace
