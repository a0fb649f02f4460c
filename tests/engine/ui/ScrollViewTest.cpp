// Scroll view geometry and motion: where the inner container sits after size changes, timed
// scrolling to the top, dragging, coasting and the spring back, the switches, clipping and
// the scroll bar.
#include <gtest/gtest.h>

#include <variant>

#include "UiTestScene.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/ui/ScrollView.hpp"

namespace {

using eng::ScrollView;
using eng::Size;
using eng::Vec2;

// A vertical 200 × 300 view at (100, 500): scene y = 500 + inner y + container y.
ScrollView* makeList(uitest::UiScene& ui, float innerHeight, bool bounce = false) {
    // The container's y runs from view height − inner height, where the top of the list shows, up
    // to 0, where the bottom shows. With an inner height of 1000 that is −700 to 0, so scrolling
    // towards the bottom raises y. Bounce is set explicitly because the tests differ in whether y
    // may leave this range.
    ScrollView* view = ScrollView::create(ScrollView::Direction::Vertical);
    view->setPosition(100, 500);
    view->setContentSize({200, 300});
    view->setInnerContainerSize({200, innerHeight});
    view->setBounceEnabled(bounce);
    ui.scene->addChild(view);
    return view;
}

// The steps share one view, so each starts from the sizes the previous one left behind. The last
// step depends on this: it passes no inner height, and its expected −1300 comes from the 1700 set
// one step earlier.
TEST(ScrollViewGeometry, VerticalListKeepsItsTopInViewWhenSizesChange) {
    struct Step {
        Size view;
        float innerHeight;  // 0: leave the inner size alone
        float expectedY;    // container y: view height − inner height (the top shows)
    };
    // Sizes as the list screens set them: view first, then one category after another.
    const Step steps[] = {
        {{200, 300}, 1700, 300 - 1700},
        {{200, 300}, 1275, 300 - 1275},
        {{200, 300}, 1125, 300 - 1125},
        {{200, 300}, 100, 0},  // smaller than the view: grows to the view
        {{200, 500}, 1700, 500 - 1700},
        {{200, 400}, 0, 400 - 1700},  // the view shrinks: still the top
    };
    uitest::UiScene ui;
    ScrollView* view = makeList(ui, 1000);
    for (const Step& s : steps) {
        SCOPED_TRACE(testing::Message() << "view " << s.view.height << " inner " << s.innerHeight);
        // Scrolled away from the top before every change, as a player would leave it.
        view->setInnerPosition({0, 0});
        view->setContentSize(s.view);
        // The view size goes first, as in the step list, since the inner size is held to at least
        // the view's: 100 in a view of 300 becomes 300, which gives y = 0.
        if (s.innerHeight > 0) view->setInnerContainerSize({200, s.innerHeight});
        EXPECT_FLOAT_EQ(view->innerPosition().y, s.expectedY);
        EXPECT_GE(view->innerContainerSize().height, s.view.height);
    }
}

TEST(ScrollViewGeometry, ChildrenLiveInInnerCoordinates) {
    uitest::UiScene ui;
    ScrollView* view = makeList(ui, 1000);
    eng::Node* row = eng::Node::create();
    row->setPosition(95, 900);
    view->addChild(row);
    EXPECT_EQ(row->parent(), view->innerContainer());
    // The one child is the inner container; the row hangs below it and does not count here.
    EXPECT_EQ(view->children().size(), 1u);
    EXPECT_EQ(view->convertToWorldSpace(view->innerPosition()).y, 500 - 700);
    EXPECT_FLOAT_EQ(row->convertToWorldSpace({}).y, 500 - 700 + 900);

    // Added through the plain Node interface: moved into the container before the next frame.
    eng::Node* stray = eng::Node::create();
    stray->setPosition(10, 950);
    // The cast selects Node's own addChild, and the z-order 3 is passed so the test can see that
    // it survives the move to the container.
    static_cast<eng::Node*>(view)->addChild(stray, 3);
    ui.rt.runFrames(1);
    EXPECT_EQ(stray->parent(), view->innerContainer());
    EXPECT_EQ(stray->localZOrder(), 3);
    EXPECT_FLOAT_EQ(stray->convertToWorldSpace({}).y, 500 - 700 + 950);
}

// Frame counts are seconds × 60, so 0.1 s is 6 updates and 0.5 s is 30. They must be even, because
// the run is split into half, half − 1 and one last frame: 3 + 2 + 1 for the shortest scroll.
TEST(ScrollViewMotion, ScrollToTopArrivesInTheGivenTime) {
    struct Case {
        float seconds;
        bool attenuated;
        int frames;  // 1/60 s updates until the top
    };
    for (Case c :
         {Case{0.1f, false, 6}, Case{0.5f, false, 30}, Case{0.5f, true, 30}, Case{0.f, false, 0}}) {
        SCOPED_TRACE(testing::Message() << c.seconds << (c.attenuated ? " attenuated" : ""));
        uitest::UiScene ui;
        ScrollView* view = makeList(ui, 1300);
        view->setInnerPosition({0, 0});  // the bottom
        ui.rt.runFrames(1);
        view->scrollToTop(c.seconds, c.attenuated);
        const float top = 300 - 1300;
        if (c.frames == 0) {
            // A time of zero has to jump inside the call itself, as no frame runs between
            // scrollToTop and this check.
            EXPECT_FLOAT_EQ(view->innerPosition().y, top);
            continue;
        }
        ui.rt.runFrames(c.frames / 2);
        const float halfway = view->innerPosition().y;
        if (c.attenuated) {
            // The scroll goes from 0 down to −1000, so being further along means a smaller y, here
            // below −500.
            EXPECT_LT(halfway, top / 2);  // easing out: more than half the way at half time
        } else {
            EXPECT_NEAR(halfway, top / 2, 1.f);
        }
        ui.rt.runFrames(c.frames / 2 - 1);
        // One frame before the end the view must still be short of the top and scrolling, which
        // catches a scroll that arrives early.
        EXPECT_GT(view->innerPosition().y, top);
        EXPECT_TRUE(view->isAutoScrolling());
        ui.rt.runFrames(1);
        EXPECT_FLOAT_EQ(view->innerPosition().y, top);
        EXPECT_FALSE(view->isAutoScrolling());
    }
}

// Each drag starts at the end it overshoots, so it stretches the content straight away. The number
// of steps sets the speed: 140 units in 14 steps is a slow pull of 10 a step, while 260 in 3 is a
// flick of about 87.
TEST(ScrollViewMotion, BounceReturnsInsideTheBounds) {
    struct Case {
        const char* name;
        Vec2 from, to;  // scene points of the drag
        int steps;
        float edge;  // the end it must come back to
    };
    const float top = 300 - 1000;
    const Case cases[] = {
        {"pulled down past the top", {200, 700}, {200, 560}, 14, top},
        {"flicked down past the top", {200, 780}, {200, 520}, 3, top},
        {"pushed up past the bottom", {200, 520}, {200, 790}, 6, 0},  // after a jump below
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        uitest::UiScene ui;
        ScrollView* view = makeList(ui, 1000, /*bounce*/ true);
        // An edge of 0 also marks the case that has to begin at the bottom; the other cases stay
        // at the top, where makeList leaves the view.
        if (c.edge == 0) view->setInnerPosition({0, 0});
        ui.rt.runFrames(1);
        ui.drag(c.from, c.to, c.steps);
        const float y = view->innerPosition().y;
        // Past the bottom y rises above 0, and past the top it falls below −700. Checking this
        // first makes sure there is a stretch to spring back from.
        EXPECT_TRUE(c.edge == 0 ? y > 0 : y < top) << "stretched past the end, at " << y;
        ui.rt.runSeconds(1.0);
        EXPECT_FLOAT_EQ(view->innerPosition().y, c.edge);
        EXPECT_FALSE(view->isAutoScrolling());
    }
}

TEST(ScrollViewMotion, WithoutBounceTheContentStopsAtTheEnds) {
    uitest::UiScene ui;
    ScrollView* view = makeList(ui, 1000);
    ui.rt.runFrames(1);
    ui.drag({200, 700}, {200, 520}, 6);  // down, past the top
    EXPECT_FLOAT_EQ(view->innerPosition().y, 300 - 1000);
    // The finger covers 270 units, but the bottom is 700 away from the top, so the coast has to
    // supply the remaining 430 and then stop at 0 without passing it.
    ui.drag({200, 520}, {200, 790}, 3);  // a flick up that coasts into the bottom
    ui.rt.runSeconds(2.0);
    EXPECT_FLOAT_EQ(view->innerPosition().y, 0);
}

TEST(ScrollViewMotion, InertiaCarriesAFlickOnAndComesToRest) {
    uitest::UiScene ui;
    // An inner height of 3000 leaves 2700 units to travel, so after a drag of 180 the flick can
    // slow down by itself instead of being stopped by the bottom.
    ScrollView* view = makeList(ui, 3000);
    ui.rt.runFrames(1);
    ui.drag({200, 520}, {200, 700}, 6);
    const float released = view->innerPosition().y;
    ui.rt.runFrames(10);
    const float coasting = view->innerPosition().y;
    EXPECT_GT(coasting, released + 10) << "keeps moving after the finger lifted";
    ui.rt.runSeconds(3.0);
    const float rest = view->innerPosition().y;
    EXPECT_GT(rest, coasting);
    EXPECT_FALSE(view->isAutoScrolling());
    // Ten further frames confirm that the view is really at rest and not just creeping.
    ui.rt.runFrames(10);
    EXPECT_FLOAT_EQ(view->innerPosition().y, rest);

    // A finger that rests before lifting leaves no speed behind.
    ui.rt.touchDown(ui.rt.viewPoint({200, 520}));
    ui.rt.runFrames(1);
    for (int i = 1; i <= 6; ++i) {
        ui.rt.touchMove(ui.rt.viewPoint({200, 520.f + 30.f * static_cast<float>(i)}));
        ui.rt.runFrames(1);
    }
    // The moves match the first flick at 30 units a frame, but the finger then stays still for
    // half a second. It lifts at the point of the last move, so the release adds no distance of
    // its own.
    ui.rt.runFrames(30);
    ui.rt.touchUp(ui.rt.viewPoint({200, 700}));
    ui.rt.runFrames(1);
    const float lifted = view->innerPosition().y;
    ui.rt.runFrames(10);
    EXPECT_FLOAT_EQ(view->innerPosition().y, lifted);
}

TEST(ScrollViewSwitches, TouchAndEnabledSwitchesStopDragging) {
    struct Case {
        bool touchEnabled;
        bool enabled;
        bool moves;
    };
    for (Case c : {Case{true, true, true}, Case{false, true, false}, Case{true, false, false}}) {
        SCOPED_TRACE(testing::Message() << "touch " << c.touchEnabled << " enabled " << c.enabled);
        uitest::UiScene ui;
        ScrollView* view = makeList(ui, 1000);
        // With inertia off, any change of position comes from the drag alone and not from a coast
        // after it.
        view->setInertiaEnabled(false);
        view->setTouchEnabled(c.touchEnabled);
        view->setEnabled(c.enabled);
        ui.rt.runFrames(1);
        ui.drag({200, 600}, {200, 700}, 5);
        EXPECT_EQ(view->innerPosition().y != 300 - 1000, c.moves);
    }
}

TEST(ScrollViewSwitches, SwitchingTouchOffMidDragLetsGo) {
    uitest::UiScene ui;
    ScrollView* view = makeList(ui, 1000);
    ui.rt.runFrames(1);
    ui.rt.touchDown(ui.rt.viewPoint({200, 600}));
    ui.rt.runFrames(1);
    ui.rt.touchMove(ui.rt.viewPoint({200, 650}));
    ui.rt.runFrames(1);
    // This has to hold before the switch is used, otherwise the checks below would pass without a
    // drag to let go of.
    ASSERT_TRUE(view->isDragging());
    view->setTouchEnabled(false);
    // No frame runs in between, so the drag must end within setTouchEnabled itself.
    EXPECT_FALSE(view->isDragging());
    ui.rt.touchUp(ui.rt.viewPoint({200, 700}));
    ui.rt.runFrames(1);
    // The 50 units moved before the switch remain, giving −650. Had the drag still been held,
    // lifting at 700 could have added another 50, and a coast would also show here.
    EXPECT_FLOAT_EQ(view->innerPosition().y, 300 - 1000 + 50);
}

TEST(ScrollViewDrawing, ClipsItsChildrenAndDrawsTheBarOnlyWhenAsked) {
    struct Case {
        bool clipping;
        bool scrollBar;
        float innerHeight;
        bool barDrawn;
    };
    // In the last case the inner height equals the view's 300, so there is nothing to scroll and
    // the bar stays away although it is enabled.
    for (Case c : {Case{true, true, 1000, true}, Case{true, false, 1000, false},
                   Case{false, true, 1000, true}, Case{true, true, 300, false}}) {
        SCOPED_TRACE(testing::Message() << "clip " << c.clipping << " bar " << c.scrollBar
                                        << " inner " << c.innerHeight);
        uitest::UiScene ui;
        ui.image("row.png", 50, 50);
        ScrollView* view = makeList(ui, c.innerHeight);
        view->setClippingEnabled(c.clipping);
        view->setScrollBarEnabled(c.scrollBar);
        view->addChild(eng::Sprite::create("row.png"));
        eng::RenderQueue queue;
        ui.scene->visit(queue, eng::Affine::identity(), 255);
        // Commands are compared by variant index, which checks their kind and order without
        // looking at their contents.
        std::vector<std::size_t> kinds;
        for (const auto& e : queue.entries()) kinds.push_back(e.command.index());
        // The indices are taken from default-built commands, so the test does not depend on the
        // order of the variant's alternatives.
        const std::size_t push = eng::RenderCommand(eng::PushClipCommand{}).index();
        const std::size_t pop = eng::RenderCommand(eng::PopClipCommand{}).index();
        const std::size_t quad = eng::RenderCommand(eng::QuadCommand{}).index();
        const std::size_t solid = eng::RenderCommand(eng::SolidCommand{}).index();
        // The bar comes after the child, so it is drawn on top, and before the pop, so it is
        // clipped along with the content.
        std::vector<std::size_t> expected;
        if (c.clipping) expected.push_back(push);
        expected.push_back(quad);
        if (c.barDrawn) expected.push_back(solid);
        if (c.clipping) expected.push_back(pop);
        EXPECT_EQ(kinds, expected);
        if (c.clipping) {
            // The push must be the first entry: std::get throws if the variant holds another kind.
            // Its rectangle is in scene coordinates, the view's position (100, 500) with its size
            // of 200 × 300.
            const auto& clip = std::get<eng::PushClipCommand>(queue.entries().front().command);
            EXPECT_EQ(clip.rect, (eng::Rect{100, 500, 200, 300}));
        }
    }
}

}  // namespace
