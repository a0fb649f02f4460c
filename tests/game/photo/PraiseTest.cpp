// Praise and sparkle on the real activities: the voice for every number the platform's
// arc4random can give (the spa's table and the others'), two completions in one frame, the
// sparkle's lifetime, a sparkle riding on the dress-up's character, and an unreadable
// particle description.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/particles/ParticleSystem.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Platform.hpp"
#include "game/activities/dressup/Dressup.hpp"
#include "game/app/ScreenManager.hpp"
#include "game/frame/GameScreen.hpp"
#include "support/GameHarness.hpp"
#include "tests/game/photo/PhotoSupport.hpp"

namespace {

using game::ScreenManager;
using test::GameHarness;

// Indexed by R mod 15, so the order matters. Two voices appear twice, super.mp3 at 9 and 10 and
// fabuslous.mp3 at 1 and 14, and so come up twice as often. The spelling has to match the names
// the game plays.
const std::vector<std::string> kOthers = {
    "awesome.mp3",    "fabuslous.mp3",   "fantastic.mp3",      "have_so_much_funn.mp3",
    "impressive.mp3", "looks_great.mp3", "my_favorite-02.mp3", "nicework.mp3",
    "perfect-04.mp3", "super.mp3",       "super.mp3",          "thank_kindly.mp3",
    "woderful.mp3",   "wow-01.mp3",      "fabuslous.mp3"};
// Indexed by d - 1, d = (R mod 12) + 1.
const std::vector<std::string> kSpa = {
    "awesome-job-01.wav", "blush.mp3",     "bracelet.mp3",          "cheer.mp3",
    "crown.mp3",          "hair_clip.mp3", "have_so_much_funn.mp3", "lips.mp3",
    "necklace.mp3",       "nice.mp3",      "that_is_great-01.mp3",  "well_done.mp3"};

// Only direct children count, so the caller has to pass the node that carries the sparkle: the
// layer for the spa, the model for the dress-up.
int sparklesUnder(const eng::Node* parent) {
    int n = 0;
    for (const auto& child : parent->children()) n += child->className() == "ParticleSystem";
    return n;
}

TEST(Praise, EveryNumberPicksItsVoice) {
    struct Case {
        void (*open)();
        const std::vector<std::string>* voices;
    };
    // The table's length is also the divisor. A number 29 gives 29 mod 15 = 14, fabuslous.mp3, on
    // the makeup and dress-up screens, but 29 mod 12 = 5, hair_clip.mp3, in the spa.
    for (const Case& c :
         {Case{&ScreenManager::onSpa, &kSpa}, Case{&ScreenManager::onMakeup, &kOthers},
          Case{&ScreenManager::onDressup, &kOthers}}) {
        GameHarness game;
        phototest::openScreen(game, c.open);
        auto* screen = dynamic_cast<game::GameScreen*>(game.screenLayer());
        ASSERT_NE(screen, nullptr);
        SCOPED_TRACE(screen->className());
        eng::Platform& platform = eng::Stage::instance().platform();
        // The same seed gives the same number: a twin tells which one the screen draws.
        std::set<std::size_t> seen;
        // Seeds are tried until every index has come up at least once. The upper bound keeps the
        // loop finite if some index never does.
        for (std::uint32_t seed = 1; seen.size() < c.voices->size() && seed < 2000; ++seed) {
            eng::Platform twin;
            twin.seed(seed);
            const std::size_t index = twin.arc4random() % c.voices->size();
            // The seed is set right before the call, so that the first number drawn from the
            // platform picks the voice. A draw in between, such as a frame run here, would put the
            // twin out of step.
            platform.seed(seed);
            const std::string& voice = (*c.voices)[index];
            // An index can come up again before the last one is found, and two indexes can share a
            // voice, so the increase is checked and not the total.
            const int before = game.soundStarts(voice);
            screen->scheduleParticalEffect("flowershine3.plist", {100, 100});
            EXPECT_EQ(game.soundStarts(voice), before + 1) << "number " << index;
            seen.insert(index);
        }
        // Fails if the seeds ran out first, in which case some voices would have gone unchecked.
        EXPECT_EQ(seen.size(), c.voices->size());
    }
}

TEST(Praise, TwoCompletionsInOneFrameGiveTwoSparklesThatGoAfterTheirTime) {
    GameHarness game;
    phototest::openScreen(game, &ScreenManager::onDressup);
    auto* dressup = game.screenAs<game::Dressup>();
    ASSERT_NE(dressup, nullptr);
    const int voices = game.audioCalls("playEffect");
    dressup->scheduleParticalEffect("flowershine3.plist", {100, 200});
    dressup->scheduleParticalEffect("successParticles.plist", {300, 400});
    // Each completion plays its own voice; the second neither replaces nor silences the first.
    EXPECT_EQ(game.audioCalls("playEffect"), voices + 2);
    EXPECT_EQ(sparklesUnder(dressup->model), 2);
    for (const auto& child : dressup->model->children()) {
        if (child->className() != "ParticleSystem") continue;
        EXPECT_EQ(child->localZOrder(), 99);
        // On the character the sparkle has no scale of its own, while the spa's takes the layer's
        // scaleMin.
        EXPECT_FLOAT_EQ(child->scaleX(), 1.f);
    }
    // Both sparkles are still there after 1.45 s and gone after 1.55 s, which brackets their time
    // to within a tenth of a second.
    game.wait(1.45);
    EXPECT_EQ(sparklesUnder(dressup->model), 2);
    game.wait(0.1);
    EXPECT_EQ(sparklesUnder(dressup->model), 0);
}

TEST(Praise, TheSpaSparkleSitsOnTheLayerScaledTheDressUpsRidesOnTheCharacter) {
    {
        // The block ends the spa's game before the next one starts, because both would use the
        // single Stage instance.
        test::GameOptions tall;
        tall.size = {1080, 1920};
        GameHarness game(tall);
        phototest::openScreen(game, &ScreenManager::onSpa);
        auto* spa = dynamic_cast<game::GameScreen*>(game.screenLayer());
        ASSERT_NE(spa, nullptr);
        spa->scheduleParticalEffect("flowershine3.plist", {100, 200});
        EXPECT_EQ(sparklesUnder(spa), 1);
        for (const auto& child : spa->children()) {
            if (child->className() != "ParticleSystem") continue;
            EXPECT_FLOAT_EQ(child->scaleX(), spa->scaleMin);
            EXPECT_EQ(child->position(), (eng::Vec2{100, 200}));
        }
    }
    GameHarness game;
    phototest::openScreen(game, &ScreenManager::onDressup);
    auto* dressup = game.screenAs<game::Dressup>();
    ASSERT_NE(dressup, nullptr);
    dressup->scheduleParticalEffect("flowershine3.plist", {100, 200});
    eng::Node* sparkle = nullptr;
    for (const auto& child : dressup->model->children()) {
        if (child->className() == "ParticleSystem") sparkle = child.get();
    }
    ASSERT_NE(sparkle, nullptr);
    // The sparkle's own origin in world coordinates, taken before the character moves.
    const eng::Vec2 before = sparkle->convertToWorldSpace({0, 0});
    // Moving and scaling only the model shows whether the sparkle is tied to it. One placed in the
    // layer's coordinates would stay where it was.
    dressup->model->setPosition(dressup->model->position() + eng::Vec2{50, -30});
    dressup->model->setScale(2.f);
    const eng::Vec2 after = sparkle->convertToWorldSpace({0, 0});
    // The point given at the start, (100, 200), is read in the model's space, so after the change
    // it has to lie where the model now puts it.
    const eng::Vec2 expected = dressup->model->convertToWorldSpace({100, 200});
    EXPECT_NE(before, after);
    EXPECT_NEAR(after.x, expected.x, 1e-3);
    EXPECT_NEAR(after.y, expected.y, 1e-3);
}

TEST(Praise, AnUnreadableDescriptionStillPlaysTheVoiceWithOneLogLine) {
    GameHarness game;
    phototest::openScreen(game, &ScreenManager::onDressup);
    auto* dressup = game.screenAs<game::Dressup>();
    ASSERT_NE(dressup, nullptr);
    const int voices = game.audioCalls("playEffect");
    // The voice does not depend on the particle file: it still plays, while no sparkle node is
    // added.
    dressup->scheduleParticalEffect("no-such-sparkle.plist", {100, 200});
    EXPECT_EQ(game.audioCalls("playEffect"), voices + 1);
    EXPECT_EQ(sparklesUnder(dressup->model), 0);
    int lines = 0;
    for (const auto& record : eng::Stage::instance().platform().logRecords()) {
        lines += record.text.find("no-such-sparkle.plist") != std::string::npos;
    }
    // Exactly one line is expected, so the failure is neither silent nor reported twice.
    EXPECT_EQ(lines, 1);
}

}  // namespace
