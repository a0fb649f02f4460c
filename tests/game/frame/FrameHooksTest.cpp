// The frame's hooks that the activities build on, on a small screen of the test's own: the
// skeleton's order, the screen's own buttons in the menu, the touch lock's extra controls, the
// unlock after an overlay, rewarded-video locks with their badges, sparkles under the screen's
// chosen parent, the placement helpers, and the refusal of a second overlay.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/actions/Actions.hpp"
#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/frame/GameScreen.hpp"
#include "support/GameHarness.hpp"

namespace {

using game::GameScreen;
using test::GameHarness;

// An activity's frame (makeup's bar, back key and hand-off) around a character, a face and
// one locked badge.
class HookScreen : public GameScreen {
public:
    [[nodiscard]] static HookScreen* create() { return eng::createAutoreleased<HookScreen>(); }
    HookScreen() : GameScreen(game::makeupFrame()) {}
    [[nodiscard]] std::string className() const override { return "HookScreen"; }

    static bool failBuild;  // buildScreen says no

    eng::Sprite* model = nullptr;
    eng::Sprite* face = nullptr;
    eng::Sprite* badge = nullptr;
    eng::MenuItemImage* ownButton = nullptr;
    std::vector<std::string> steps;  // the skeleton's calls, in order
    std::vector<bool> touchStatus;   // what TouchStatus passed on
    int overlaysClosed = 0;
    int touchesBegan = 0;

    void onTouchesBegan(const std::vector<eng::Touch*>& /*touches*/) { ++touchesBegan; }
    void onTouchesMoved(const std::vector<eng::Touch*>& /*touches*/) {}
    void onTouchesEnded(const std::vector<eng::Touch*>& /*touches*/) {}
    void sparkle(const std::string& file) { scheduleParticalEffect(file, {10, 20}); }
    void openLoading() { Next_Wait(); }

protected:
    bool buildScreen() override {
        steps.push_back(background ? "buildScreen after background" : "buildScreen");
        if (failBuild) return false;
        model = addSprite("makeup_model.png", "model", {384, 480}, Place::Stretch, 1);
        face = addSprite("spa_model.png", "face", {384, 600}, Place::FitMinRow, 2);
        badge = addSprite("get_free_btn.png", "badge", {52.5f, 25}, Place::Fit, 10, model);
        addLock(3, badge);
        listenToTouches(&HookScreen::onTouchesBegan, &HookScreen::onTouchesMoved,
                        &HookScreen::onTouchesEnded);
        return true;
    }
    void addScreenButtons() override {
        steps.push_back("addScreenButtons");
        ownButton = makeButton("BT_Share.png", {444, 60}, "ownButton", &GameScreen::onMoreGame);
        menu->addChild(ownButton);
    }
    void startScreen() override { steps.push_back(menu ? "startScreen after menu" : "start"); }
    void onTouchStatus(bool enable) override { touchStatus.push_back(enable); }
    void onOverlayClosed() override { ++overlaysClosed; }
    eng::Node* praiseParent() override { return model; }
};

bool HookScreen::failBuild = false;

HookScreen* openHookScreen(GameHarness& game) {
    game.launch();
    game.frames(1);
    game::ScreenManager::goToScene(game::sceneWith<HookScreen>());
    game.frames(1);
    return game.screenAs<HookScreen>();
}

int overlaysOn(const eng::Node* screen) {
    int n = 0;
    for (const auto& child : screen->children()) n += child->className() == "RingAlertExtra";
    return n;
}

int childrenOfClass(const eng::Node* parent, const std::string& cls) {
    int n = 0;
    for (const auto& child : parent->children()) n += child->className() == cls;
    return n;
}

TEST(FrameHooks, TheSkeletonBuildsTheScreenBetweenBackdropAndBar) {
    GameHarness game;
    HookScreen* screen = openHookScreen(game);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->steps,
              (std::vector<std::string>{"buildScreen after background", "addScreenButtons",
                                        "startScreen after menu"}));
    EXPECT_EQ(indexScene, 1);
    EXPECT_EQ(game.hostCalls("showAd"), 1);  // the title hides it, this screen shows it
    ASSERT_NE(screen->background, nullptr);
    EXPECT_EQ(screen->background->name(), "background");
    // The screen's own button goes into the menu after the bar's.
    ASSERT_FALSE(screen->menu->children().empty());
    EXPECT_EQ(screen->menu->children().back().get(), screen->ownButton);
    EXPECT_EQ(screen->ownButton->parent(), screen->menu);
    EXPECT_NE(screen->nextButton, nullptr);
    // The listener helper binds the screen's own handlers.
    game.tapScene({700, 300});
    EXPECT_EQ(screen->touchesBegan, 1);
}

TEST(FrameHooks, AScreenWhoseContentFailsIsNotBuilt) {
    GameHarness game;
    game.launch();
    game.frames(1);
    HookScreen::failBuild = true;
    EXPECT_EQ(HookScreen::create(), nullptr);
    HookScreen::failBuild = false;
}

TEST(FrameHooks, PlacementFollowsTheLayoutRules) {
    test::GameOptions tall;
    tall.size = {1080, 1920};
    GameHarness game(tall);
    HookScreen* screen = openHookScreen(game);
    ASSERT_NE(screen, nullptr);
    const float sx = 1080.f / 768, sy = 1920.f / 1024, sm = std::min(sx, sy);
    EXPECT_FLOAT_EQ(screen->scaleMin, sm);
    EXPECT_NEAR(screen->model->position().x, 384 * sx, 1e-3);
    EXPECT_NEAR(screen->model->position().y, 480 * sy, 1e-3);
    EXPECT_FLOAT_EQ(screen->model->scaleX(), sx);
    EXPECT_FLOAT_EQ(screen->model->scaleY(), sy);
    // designMin: x by scaleX, y by scaleMin; scaled scaleMin.
    EXPECT_NEAR(screen->face->position().x, 384 * sx, 1e-3);
    EXPECT_NEAR(screen->face->position().y, 600 * sm, 1e-3);
    EXPECT_FLOAT_EQ(screen->face->scaleX(), sm);
    EXPECT_EQ(screen->designMin(10, 10), (eng::Vec2{10 * sx, 10 * sm}));
    // A sprite added to another parent sits in that parent's own coordinates.
    EXPECT_EQ(screen->badge->parent(), screen->model);
    EXPECT_NEAR(screen->badge->position().x, 52.5f * sx, 1e-3);
}

TEST(FrameHooks, TheBadgeOfALockGoesOnTheFrameAfterItsKeyTurnsTrue) {
    GameHarness game;
    HookScreen* screen = openHookScreen(game);
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->badge->isVisible());
    game.setOnline(true);
    EXPECT_TRUE(screen->lockStillClosed(3));
    game.reward();
    EXPECT_TRUE(screen->badge->isVisible());  // until the poll runs
    game.frames(1);
    EXPECT_FALSE(screen->badge->isVisible());

    // Unlocked earlier: gone on the next visit's first frame.
    game::ScreenManager::goToScene(game::sceneWith<HookScreen>());
    game.frames(1);
    HookScreen* again = game.screenAs<HookScreen>();
    ASSERT_NE(again, screen);
    EXPECT_TRUE(again->badge->isVisible()) << "shown at creation";
    game.frames(1);
    EXPECT_FALSE(again->badge->isVisible());
}

TEST(FrameHooks, TheLockReachesTheScreensControlsAndTheUnlockItsOwnStep) {
    GameHarness game;
    HookScreen* screen = openHookScreen(game);
    ASSERT_NE(screen, nullptr);
    screen->touchStatus.clear();
    game.back();
    game.frames(1);
    ASSERT_EQ(overlaysOn(screen), 1);
    EXPECT_EQ(screen->touchStatus, std::vector<bool>{false});
    EXPECT_EQ(screen->overlaysClosed, 0);
    game.tap("noButton");
    game.wait(0.3);
    EXPECT_EQ(overlaysOn(screen), 0);
    EXPECT_EQ(screen->touchStatus, (std::vector<bool>{false, true}));
    EXPECT_EQ(screen->overlaysClosed, 1);
    EXPECT_TRUE(screen->menu->isEnabled());
}

// Two overlays read one AlertIndexEx: the second would leave a panel nobody can answer.
TEST(FrameHooks, NoSecondOverlayOpensWhileOneIsUp) {
    GameHarness game;
    HookScreen* screen = openHookScreen(game);
    ASSERT_NE(screen, nullptr);
    screen->openLoading();
    screen->openLoading();
    game.frames(1);
    EXPECT_EQ(overlaysOn(screen), 1);
    EXPECT_TRUE(game.logged("refused, another is still up"));
    EXPECT_EQ(AlertIndexEx, game::overlay::kLoadingScreen);
    // The back key over the loading screen opens no alert either.
    screen->menu->setEnabled(true);
    game.back();
    game.frames(1);
    EXPECT_EQ(overlaysOn(screen), 1);
    EXPECT_EQ(game.node("alertBox"), nullptr);
}

TEST(FrameHooks, SparklesGoUnderThePraiseParentAndRemoveThemselves) {
    GameHarness game;
    HookScreen* screen = openHookScreen(game);
    ASSERT_NE(screen, nullptr);
    const int voicesBefore = game.audioCalls("playEffect");
    screen->sparkle("flowershine3.plist");
    screen->sparkle("flowershine3.plist");
    EXPECT_EQ(childrenOfClass(screen->model, "ParticleSystem"), 2);
    EXPECT_EQ(game.audioCalls("playEffect"), voicesBefore + 2);
    for (const auto& child : screen->model->children()) {
        if (child->className() != "ParticleSystem") continue;
        EXPECT_EQ(child->localZOrder(), 99);
        EXPECT_FLOAT_EQ(child->scaleX(), 1.f);  // only the spa scales its sparkles
        EXPECT_EQ(child->position(), (eng::Vec2{10, 20}));
    }
    game.wait(1.4);
    EXPECT_EQ(childrenOfClass(screen->model, "ParticleSystem"), 2);
    game.wait(0.2);
    EXPECT_EQ(childrenOfClass(screen->model, "ParticleSystem"), 0);

    // An unreadable description: no sparkle, the voice all the same.
    screen->sparkle("no-such-file.plist");
    EXPECT_EQ(childrenOfClass(screen->model, "ParticleSystem"), 0);
    EXPECT_EQ(game.audioCalls("playEffect"), voicesBefore + 3);
}

}  // namespace
