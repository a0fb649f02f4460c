// Which listener, menu item or widget button gets a tap or a drag: one table of scenes and
// gestures with the callbacks they must produce, in order.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "UiTestScene.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "engine/ui/ScrollView.hpp"
#include "engine/ui/WidgetButton.hpp"

namespace {

using eng::Vec2;
using Events = std::vector<std::string>;

// What a case builds into the scene; it records callbacks into `events`.
struct World {
    // Both members are references, so the scene and the event list must be declared before the
    // World and outlive it, as the test bodies below do.
    uitest::UiScene& ui;
    Events& events;

    // A menu at z with one 100 × 50 item centred at `at`.
    eng::Menu* menu(const std::string& name, Vec2 at, int z = 0) {
        // The lambda holds its own copy of the name, since the parameter may refer to a temporary
        // made from a literal that is gone by the time of the tap. It also keeps the World's
        // address, so the World must stay in place while gestures run.
        auto* item = eng::MenuItemImage::create(
            "item.png", "item.png", [this, name](eng::Node*) { events.push_back(name); });
        item->setPosition(at);
        auto* m = eng::Menu::create({item});
        ui.scene->addChild(m, z);
        return m;
    }
    eng::WidgetButton* button(const std::string& name, eng::Node* parent, Vec2 at, int z = 0) {
        auto* b = eng::WidgetButton::create("button.png");
        b->setPosition(at);
        // The tag is read from the sender and not from the button built here, so an event such as
        // "button:7" shows that the callback was handed the button itself.
        b->setClickCallback([this, name](eng::Node* sender) {
            events.push_back(name + ":" + std::to_string(sender->tag()));
        });
        b->setTag(7);  // the sender carries it to the callback
        parent->addChild(b, z);
        return b;
    }
    // Chosen over the overload above whenever the parent is typed as a ScrollView, being the exact
    // match. That overload builds the button in the scene first, then it is moved, so the point
    // ends up in the inner container's coordinates: in the list below, inner (100, 900) is scene
    // (200, 700).
    eng::WidgetButton* button(const std::string& name, eng::ScrollView* view, Vec2 at) {
        eng::WidgetButton* b = button(name, ui.scene, at);
        b->removeFromParent(false);
        view->addChild(b);  // into the inner container
        return b;
    }
    // A layer with a one-at-a-time listener that claims everything.
    eng::OneByOneTouchListener* probe(const std::string& name, int z, bool swallow) {
        auto* layer = eng::Layer::create();
        ui.scene->addChild(layer, z);
        auto* l = eng::OneByOneTouchListener::create();
        l->swallowTouches = swallow;
        // The position is never looked at, so the probe takes part in a touch wherever it lands;
        // whether others still hear that touch rests on the swallow flag alone.
        l->onBegan = [this, name](eng::Touch&) {
            events.push_back(name);
            return true;
        };
        ui.rt.stage().touchDispatcher().add(l, layer);
        return l;
    }
    // A layer with an all-at-once listener.
    void allAtOnce(const std::string& name, int z) {
        auto* layer = eng::Layer::create();
        ui.scene->addChild(layer, z);
        auto* l = eng::AllAtOnceTouchListener::create();
        // This callback returns nothing, so it cannot claim a touch. That makes it a witness: its
        // name in the events means no listener served before it swallowed the touch.
        l->onBegan = [this, name](const std::vector<eng::Touch*>&) { events.push_back(name); };
        ui.rt.stage().touchDispatcher().add(l, layer);
    }
    // A vertical 200 × 300 view at (100, 500), inner height 1000, showing its top: inner
    // container y = −700, so inner y maps to scene y − 200 and inner x to scene x − 100.
    eng::ScrollView* list() {
        auto* view = eng::ScrollView::create(eng::ScrollView::Direction::Vertical);
        view->setPosition(100, 500);
        // With 300 of the 1000 units showing, the visible part is inner y 700 to 1000, which is
        // scene y 500 to 800.
        view->setContentSize({200, 300});
        view->setInnerContainerSize({200, 1000});
        ui.scene->addChild(view);
        return view;
    }
};

struct Gesture {
    Vec2 from;
    Vec2 to;  // == from: a tap
};

// One row of the table: the build function fills an empty scene, the gesture is played once, and
// the expected list must match in full. An empty list means that no callback may fire.
struct DispatchCase {
    const char* name;
    std::function<void(World&)> build;
    Gesture gesture;
    Events expected;
};

// GoogleTest finds this by argument-dependent lookup and shows the case's name for the parameter.
// Without it a failing case would appear as a dump of the struct's bytes, because the suite gives
// its cases only index numbers.
void PrintTo(const DispatchCase& c, std::ostream* os) { *os << c.name; }

class Dispatch : public testing::TestWithParam<DispatchCase> {};

TEST_P(Dispatch, DeliversToTheExpectedCallbacks) {
    const DispatchCase& c = GetParam();
    uitest::UiScene ui;
    // The sizes matter as much as the names: the touch points in the table are worked out from 100
    // × 50 items and buttons and a 40 × 40 badge. They are set up before the build function
    // creates anything from them.
    ui.image("item.png", 100, 50);
    ui.image("button.png", 100, 50);
    ui.image("badge.png", 40, 40);
    Events events;
    World world{ui, events};
    c.build(world);
    ui.rt.runFrames(1);
    // Exact float comparison is enough here, because a tap's two points are written as the same
    // expression in the table.
    if (c.gesture.from == c.gesture.to) {
        ui.tap(c.gesture.from);
    } else {
        ui.drag(c.gesture.from, c.gesture.to);
    }
    // Comparing whole lists makes a missing callback, an extra one and a wrong order all fail.
    EXPECT_EQ(events, c.expected);
}

// An item or button centred here covers x 250 to 350 and y 275 to 325.
const Vec2 kItem{300, 300};

INSTANTIATE_TEST_SUITE_P(
    Cases, Dispatch,
    testing::Values(
        DispatchCase{"LaterMenuOverlapsEarlier",
                     [](World& w) {
                         w.menu("first", kItem);
                         // This item covers x 270 to 370 and y 285 to 335, so the tap at (310,
                         // 305) lies on both. With equal z the menu added later wins.
                         w.menu("second", kItem + Vec2{20, 10});
                     },
                     {kItem + Vec2{10, 5}, kItem + Vec2{10, 5}},
                     {"second"}},
        DispatchCase{"HigherZOrderWinsOverLaterAdding",
                     [](World& w) {
                         // Added first, so it can win only through its z of 5; adding order alone
                         // would favour the other menu.
                         w.menu("raised", kItem, 5);
                         w.menu("later", kItem, 0);
                     },
                     {kItem, kItem},
                     {"raised"}},
        DispatchCase{"MenuBesideTheTouchLetsItThrough",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         // The tap at x 380 is 30 units past the item's right edge at 350. The
                         // menu is above the layer but has no item there, so it must not claim the
                         // touch.
                         w.menu("menu", kItem, 1);
                     },
                     {kItem + Vec2{80, 0}, kItem + Vec2{80, 0}},
                     {"layer"}},
        DispatchCase{"OneAtATimeBeforeAllAtOnceDrawnAbove",
                     [](World& w) {
                         w.menu("menu", kItem, 0);
                         // Even with z 10 the overlay hears nothing: one-at-a-time listeners are
                         // served first, and the menu swallows the touch before the all-at-once
                         // round.
                         w.allAtOnce("overlay", 10);
                     },
                     {kItem, kItem},
                     {"menu"}},
        DispatchCase{"NonSwallowingListenerAboveSharesTheTouch",
                     [](World& w) {
                         w.menu("menu", kItem, 0);
                         // The probe records when the touch begins and the menu item when it ends,
                         // so the probe's name comes first in the expected list.
                         w.probe("probe", 10, false);
                     },
                     {kItem, kItem},
                     {"probe", "menu"}},
        DispatchCase{"SwallowingListenerAboveTakesTheTouch",
                     [](World& w) {
                         w.menu("menu", kItem, 0);
                         w.probe("probe", 10, true);
                     },
                     {kItem, kItem},
                     {"probe"}},
        DispatchCase{"DisabledListenerIsSkipped",
                     [](World& w) {
                         w.menu("menu", kItem, 0);
                         // The probe would swallow the touch if it were enabled, so the menu
                         // firing shows that a disabled listener is passed over entirely.
                         w.probe("probe", 10, true)->setEnabled(false);
                     },
                     {kItem, kItem},
                     {"menu"}},
        DispatchCase{"HiddenMenuClaimsNothing",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         // The layer underneath tells two outcomes apart: a hidden menu that stays
                         // silent but still eats the touch would leave the list empty, not
                         // {"layer"}.
                         w.menu("menu", kItem, 1)->setVisible(false);
                     },
                     {kItem, kItem},
                     {"layer"}},
        DispatchCase{"MenuUnderAHiddenParentClaimsNothing",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         eng::Menu* m = w.menu("menu", kItem, 1);
                         // The menu is moved under the holder and stays visible itself; only its
                         // parent is hidden. The case therefore depends on visibility being judged
                         // along the chain of parents.
                         m->removeFromParent(false);
                         auto* holder = eng::Layer::create();
                         holder->addChild(m);
                         holder->setVisible(false);
                         w.ui.scene->addChild(holder, 1);
                     },
                     {kItem, kItem},
                     {"layer"}},
        DispatchCase{"HiddenItemIsNotHit",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         // The menu stays visible and enabled and only its single item is hidden,
                         // so it finds nothing under the finger and leaves the touch to the layer.
                         w.menu("menu", kItem, 1)->children().front()->setVisible(false);
                     },
                     {kItem, kItem},
                     {"layer"}},
        DispatchCase{
            "DisabledItemIsNotHit",
            [](World& w) {
                w.allAtOnce("layer", 0);
                auto* m = w.menu("menu", kItem, 1);
                // The children are held as plain nodes, so the cast is needed to reach the item's
                // own switch. It is valid because the menu helper puts exactly one MenuItemImage
                // into the menu.
                static_cast<eng::MenuItemImage*>(m->children().front().get())->setEnabled(false);
            },
            {kItem, kItem},
            {"layer"}},
        DispatchCase{"DisabledMenuClaimsNothing",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         w.menu("menu", kItem, 1)->setEnabled(false);
                     },
                     {kItem, kItem},
                     {"layer"}},
        DispatchCase{"ItemFiresOnlyWhenTheTouchEndsOnIt",
                     [](World& w) { w.menu("menu", kItem); },
                     {kItem, kItem + Vec2{0, 200}},
                     {}},
        DispatchCase{"TouchFromOneItemToAnotherFiresNeither",
                     [](World& w) {
                         w.menu("left", kItem);
                         // The right item covers x 400 to 500, clear of the left one, which ends
                         // at 350. The left item has the touch but the finger lifts outside it,
                         // and the right item never saw the touch begin.
                         w.menu("right", kItem + Vec2{150, 0});
                     },
                     {kItem, kItem + Vec2{150, 0}},
                     {}},
        DispatchCase{"ButtonClicksWithItselfAsSender",
                     [](World& w) { w.button("button", w.ui.scene, kItem); },
                     {kItem, kItem},
                     {"button:7"}},
        DispatchCase{"ButtonSwallowsFromTheLayerBelow",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         w.button("button", w.ui.scene, kItem, 1);
                     },
                     {kItem, kItem},
                     {"button:7"}},
        DispatchCase{"TouchDisabledButtonLetsTheTouchThrough",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         // Only touch handling is switched off here; the next case disables the
                         // button as a whole. Both must let the touch reach the layer.
                         w.button("button", w.ui.scene, kItem, 1)->setTouchEnabled(false);
                     },
                     {kItem, kItem},
                     {"layer"}},
        DispatchCase{"DisabledButtonDoesNotClickButSwallowsNothing",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         w.button("button", w.ui.scene, kItem, 1)->setEnabled(false);
                     },
                     {kItem, kItem},
                     {"layer"}},
        DispatchCase{"BadgeWithTouchDisabledPassesTheTapToItsButton",
                     [](World& w) {
                         eng::WidgetButton* b = w.button("button", w.ui.scene, kItem);
                         auto* badge = eng::WidgetButton::create("badge.png");
                         // The badge's centre is scene (340, 320), so it covers x 320 to 360 and y
                         // 300 to 340. The tap at (335, 315) is therefore on both the badge and
                         // the button.
                         badge->setPosition(90, 45);  // over the button's top-right corner
                         badge->setTouchEnabled(false);
                         // The callback is set although it must not run: if the badge did take the
                         // tap, "badge" would show up in the events.
                         badge->setClickCallback([&w](eng::Node*) { w.events.push_back("badge"); });
                         b->addChild(badge, 10);
                     },
                     {kItem + Vec2{35, 15}, kItem + Vec2{35, 15}},
                     {"button:7"}},
        DispatchCase{"BadgeWithTouchOnTakesTheTap",
                     [](World& w) {
                         eng::WidgetButton* b = w.button("button", w.ui.scene, kItem);
                         auto* badge = eng::WidgetButton::create("badge.png");
                         badge->setPosition(90, 45);
                         // Same layout and tap as the case before, but the badge keeps its touch
                         // handling. As a child drawn above the button it gets the tap, and the
                         // button must not click as well.
                         badge->setClickCallback([&w](eng::Node*) { w.events.push_back("badge"); });
                         b->addChild(badge, 10);
                     },
                     {kItem + Vec2{35, 15}, kItem + Vec2{35, 15}},
                     {"badge"}},
        DispatchCase{"ButtonInAScrollViewTapped",
                     [](World& w) {
                         w.button("row", w.list(), {100, 900});
                     },
                     {{200, 700}, {200, 700}},
                     {"row:7"}},
        DispatchCase{"ButtonInAScrollViewWobbledUnderTheThreshold",
                     [](World& w) {
                         // The finger travels 5 across and 4 up, about 6.4 units, which must still
                         // count as a click and not as a scroll.
                         w.button("row", w.list(), {100, 900});
                     },
                     {{200, 700}, {205, 704}},
                     {"row:7"}},
        // The content follows the finger, so the touch still ends on the button.
        DispatchCase{"ButtonInAScrollViewDragged",
                     [](World& w) {
                         w.button("row", w.list(), {100, 900});
                     },
                     {{200, 700}, {200, 720}},
                     {}},
        DispatchCase{"ButtonScrolledOutOfView",
                     [](World& w) {
                         w.allAtOnce("layer", 0);
                         // The row covers scene y 425 to 475, wholly under the view's lower edge
                         // at 500. The tap hits its rectangle, but a row outside the view must not
                         // take it.
                         w.button("row", w.list(), {100, 650});  // scene y 450, below the view
                     },
                     {{200, 450}, {200, 450}},
                     {"layer"}},
        DispatchCase{"BadgeOnACategoryButtonInAHorizontalBar",
                     [](World& w) {
                         auto* bar =
                             eng::ScrollView::create(eng::ScrollView::Direction::Horizontal);
                         bar->setContentSize({768, 190});
                         // The inner width exceeds the 768 shown, so the bar can really scroll,
                         // and a tap has to be told from a drag here too.
                         bar->setInnerContainerSize({2070, 190});
                         bar->setBounceEnabled(true);
                         w.ui.scene->addChild(bar, 20);
                         eng::WidgetButton* category = w.button("category", bar, {650, 90});
                         auto* badge = eng::WidgetButton::create("badge.png");
                         // The category covers scene x 600 to 700 and y 65 to 115, and the badge x
                         // 628 to 668 and y 95 to 135, so the tap at (640, 105) is on both.
                         badge->setPosition(48, 50);
                         badge->setTouchEnabled(false);
                         category->addChild(badge);
                     },
                     {{640, 105}, {640, 105}},
                     {"category:7"}}));

// A drag that starts on a button moves the list by the finger's travel and clicks nothing.
TEST(DispatchScroll, DraggingFromAButtonScrollsTheView) {
    uitest::UiScene ui;
    ui.image("button.png", 100, 50);
    Events events;
    World world{ui, events};
    eng::ScrollView* view = world.list();
    eng::WidgetButton* row = world.button("row", view, {100, 900});
    // With inertia on, the list could glide on after the lift, and the exact position checked
    // below would not hold.
    view->setInertiaEnabled(false);
    ui.rt.runFrames(1);
    // Stops the test if the list does not start at its top (300 − 1000 = −700), since the later
    // check is that value plus the finger's 100 units.
    ASSERT_FLOAT_EQ(view->innerPosition().y, -700);
    ui.drag({200, 700}, {200, 800});
    EXPECT_TRUE(events.empty());
    EXPECT_FLOAT_EQ(view->innerPosition().y, -600);
    // The lift must also clear the state of both sides: the view is no longer dragging, and the
    // button that first had the touch is not left pressed.
    EXPECT_FALSE(view->isDragging());
    EXPECT_FALSE(row->isPressed());
}

// The lock the screens use: a disabled list lets neither its rows nor itself take touches.
TEST(DispatchScroll, DisabledViewLocksItsRows) {
    uitest::UiScene ui;
    ui.image("button.png", 100, 50);
    Events events;
    World world{ui, events};
    eng::ScrollView* view = world.list();
    world.button("row", view, {100, 900});
    view->setEnabled(false);
    ui.tap({200, 700});
    EXPECT_TRUE(events.empty());
    // The same tap is repeated with the list enabled, which proves that the silence before came
    // from the lock and not from a tap that missed the row.
    view->setEnabled(true);
    ui.tap({200, 700});
    EXPECT_EQ(events, Events{"row:7"});
}

// A touch ends once for every listener that took part in it: a listener disabled during the
// touch (a screen locked while a finger holds its tool) hears the end as a cancel and none of
// the moves in between; cancelling every touch (the app leaving) ends them all that way.
TEST(DispatchEnds, ALockedOutListenerHearsItsTouchEndAsACancel) {
    enum class End { Lift, CancelAll };
    for (const End end : {End::Lift, End::CancelAll}) {
        SCOPED_TRACE(end == End::Lift ? "lift" : "cancel all");
        // Scene and events are made anew for each way of ending, so no touch state carries over
        // from the first pass to the second.
        uitest::UiScene ui;
        Events events;
        auto* layer = eng::Layer::create();
        ui.scene->addChild(layer);
        auto* one = eng::OneByOneTouchListener::create();
        one->onBegan = [&](eng::Touch&) {
            events.push_back("one began");
            // Claiming the touch makes this listener a participant, which is what entitles it to
            // hear the end later.
            return true;
        };
        // The move and end handlers record events that must not occur; the exact comparison below
        // fails if either of them runs.
        one->onMoved = [&](eng::Touch&) { events.push_back("one moved"); };
        one->onEnded = [&](eng::Touch&) { events.push_back("one ended"); };
        one->onCancelled = [&](eng::Touch&) { events.push_back("one cancelled"); };
        auto* all = eng::AllAtOnceTouchListener::create();
        all->onBegan = [&](const std::vector<eng::Touch*>&) { events.push_back("all began"); };
        all->onMoved = [&](const std::vector<eng::Touch*>&) { events.push_back("all moved"); };
        all->onEnded = [&](const std::vector<eng::Touch*>&) { events.push_back("all ended"); };
        all->onCancelled = [&](const std::vector<eng::Touch*>&) {
            events.push_back("all cancelled");
        };
        eng::TouchDispatcher& touches = ui.rt.stage().touchDispatcher();
        touches.add(one, layer);
        touches.add(all, layer);

        // The runtime's touch calls are fed the converted point, not the scene point itself.
        const eng::Vec2 at = ui.rt.viewPoint({100, 100});
        ui.rt.touchDown(at);
        // Both listeners must have heard the touch begin before they are disabled, or there would
        // be no end owed to them.
        ui.rt.runFrames(1);
        one->setEnabled(false);
        all->setEnabled(false);
        ui.rt.touchMove({at.x + 5, at.y});
        ui.rt.runFrames(1);
        if (end == End::Lift) {
            ui.rt.touchUp(at);
            ui.rt.runFrames(1);
        } else {
            // No frame follows, unlike after the lift, so the cancels must have been delivered by
            // the time this call returns.
            ui.rt.stage().cancelTouches();
        }
        // The list is the same for both endings. The extra parentheses keep the preprocessor from
        // splitting the macro's argument at the commas inside the braces.
        EXPECT_EQ(events, (Events{"one began", "all began", "one cancelled", "all cancelled"}));

        // Once ended it is forgotten: a later lift reaches nobody, and a touch begun while
        // locked out is not heard at all.
        events.clear();
        // After a cancel this is the finger's real lift, and after a lift it is a repeated one. In
        // both cases the touch has already ended, so no second end may be heard.
        ui.rt.touchUp(at);
        ui.rt.touchDown(at, 1);
        ui.rt.touchUp(at, 1);
        ui.rt.runFrames(1);
        EXPECT_TRUE(events.empty());
    }
}

}  // namespace
