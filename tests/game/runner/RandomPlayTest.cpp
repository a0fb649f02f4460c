// Random play: a seed writes one script, which parses and replays through the plain runner to
// the same end; taps aim at the controls on screen; the way back finds the activity select from
// each kind of screen and overlay, and says so where it cannot.
#include <gtest/gtest.h>
#include <rapidjson/document.h>
#include <rapidjson/stringbuffer.h>
#include <rapidjson/writer.h>

#include <filesystem>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "apps/DemoFeed.hpp"
#include "apps/ExitStatus.hpp"
#include "apps/GameSession.hpp"
#include "apps/Options.hpp"
#include "apps/RandomPlay.hpp"
#include "apps/ScenarioRunner.hpp"
#include "apps/ScenarioScript.hpp"
#include "apps/StateDump.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"
#include "game/frame/GameScreen.hpp"

namespace {

using app::RandomCase;
using app::RandomPlayer;

// Runs headless sessions through RandomPlayer and checks the script it writes and the state it
// leaves. A RandomCase fixes the width and connectivity, Feed serves the demo feed where the case
// wants one, and sessionFor opens the session. play() lets the player run freely, and replay()
// sends the resulting text through the script parser, the options and the ScenarioRunner for
// comparison. The other tests call start() first, then steer the player by hand. Scenes are looked
// up without naming a session, so the sessions here follow one another and do not overlap.
constexpr const char* kAssets = MAKEOVER_SOURCE_ASSETS;

// The first seed from `from` on whose case has this shape and connectivity.
RandomCase caseWith(int width, RandomCase::Feed feed, std::uint32_t from = 0) {
    // A match is the only way out of this loop, so ask only for a width and feed that randomCase
    // really deals.
    for (std::uint32_t seed = from;; ++seed) {
        const RandomCase c = app::randomCase(seed);
        if (c.width == width && c.feed == feed) return c;
    }
}

// The demo feed a test's sessions share: one port, so that feed addresses match across runs.
class Feed {
public:
    // For the other two kinds of connectivity no server is started and the pointer stays null,
    // which url() turns into an empty address.
    explicit Feed(const RandomCase& c) {
        if (c.feed == RandomCase::Feed::DemoFeed)
            m_feed = app::DemoFeed::start(std::filesystem::path(kAssets) / "demo-feed");
    }
    [[nodiscard]] std::string url() const { return m_feed ? m_feed->feedUrl() : std::string(); }

private:
    std::unique_ptr<app::DemoFeed> m_feed;
};

// A failed creation is recorded as a test failure but still returns null, so callers must check
// the pointer before using it.
std::unique_ptr<app::GameSession> sessionFor(const app::SessionConfig& config) {
    std::string error;
    auto session = app::GameSession::create(config, error);
    EXPECT_TRUE(session) << error;
    return session;
}

// What a run leaves that a replay must leave too: the clock, the screen, every variable and
// key, the node tree and the files (not the records: random play keeps none).
std::string endState(app::GameSession& session) {
    rapidjson::Document dump;
    // Parse copies the strings it reads into the document, so the temporary JSON text may go away
    // at the end of this statement.
    dump.Parse(app::stateDumpJson(session).c_str());
    std::ostringstream out;
    out << dump["frame"].GetInt64() << " " << dump["scene"].GetString();
    // Each part is written back as compact JSON after its name on a line of its own, so one string
    // comparison covers all of them and a mismatch shows which part differs.
    for (const char* part : {"vars", "keys", "nodes", "files"}) {
        rapidjson::StringBuffer buffer;
        rapidjson::Writer<rapidjson::StringBuffer> writer(buffer);
        dump[part].Accept(writer);
        out << "\n" << part << " " << buffer.GetString();
    }
    return out.str();
}

// A default one, with empty strings, stands for a run whose session could not be made; that
// failure has already been recorded by then.
struct Played {
    app::RunOutcome outcome;
    std::string script;
    std::string end;
};

// Each stage runs only if the one before it succeeded, so the outcome is that of the first failure
// or of recover(). The script and the end state are taken either way, which lets a failing run be
// compared with its replay too.
Played play(const RandomCase& c, const Feed& feed, std::int64_t frames) {
    auto session = sessionFor(app::randomSessionConfig(c, kAssets, feed.url()));
    if (!session) return {};
    RandomPlayer player(*session, c);
    app::RunOutcome outcome = player.start(frames);
    if (outcome.exitCode == app::kExitOk) outcome = player.playRandom(frames);
    if (outcome.exitCode == app::kExitOk) outcome = player.recover();
    return {outcome, player.script(), endState(*session)};
}

// The script run as `makeover --headless --script FILE` runs it: its `#!` flags make the
// session (the feed given stands for --demo-feed's).
Played replay(const std::string& text, const Feed& feed) {
    const app::ScriptResult parsed = app::parseScript(text);
    EXPECT_TRUE(parsed.script) << parsed.errorLine << ": " << parsed.error;
    if (!parsed.script) return {};
    std::vector<std::string_view> words(parsed.script->flags.begin(), parsed.script->flags.end());
    // The flags the player wrote must pass the check that any script's #! line gets, before the
    // ordinary option parser reads them.
    EXPECT_EQ(app::checkScriptFlags(words), "");
    const app::OptionsResult options = app::parseOptions(words);
    EXPECT_TRUE(options.options) << options.error;
    if (!options.options) return {};
    // The session is built from the parsed flags and not from the RandomCase, so a width or seed
    // missing from the script's first line would show as a different end.
    app::SessionConfig config;
    config.width = options.options->width;
    config.height = options.options->height;
    config.seed = options.options->seed.value_or(0);
    config.assetsDir = kAssets;
    if (options.options->demoFeed) config.feedUrl = feed.url();
    config.online = !config.feedUrl.empty();
    auto session = sessionFor(config);
    if (!session) return {};
    std::ostringstream report;
    app::ScenarioRunner runner(*session, {"random.scn", {}, {}, {}}, report);
    // Braced initialisers are evaluated from left to right, so the script has finished running
    // before endState reads the session. Passing these as ordinary function arguments would lose
    // that order.
    return {runner.run(*parsed.script), text, endState(*session)};
}

TEST(RandomPlay, ASeedWritesOneScriptThatReplaysToTheSameEnd) {
    // One case for each kind of connectivity, each at a different width.
    const RandomCase cases[] = {caseWith(768, RandomCase::Feed::Offline),
                                caseWith(1080, RandomCase::Feed::OnlineWithoutFeed),
                                caseWith(1024, RandomCase::Feed::DemoFeed)};
    for (const RandomCase& c : cases) {
        SCOPED_TRACE(c.describe());
        const Feed feed(c);
        // Playing the case twice shows that the seed alone decides the script and the end. The
        // replay then shows that the script holds all that is needed to get there without the
        // player.
        const Played first = play(c, feed, 3000);
        const Played second = play(c, feed, 3000);
        EXPECT_EQ(first.script, second.script);
        EXPECT_EQ(first.end, second.end);
        const Played again = replay(first.script, feed);
        EXPECT_EQ(again.outcome.exitCode, first.outcome.exitCode) << again.outcome.message;
        EXPECT_EQ(again.outcome.line, first.outcome.line);
        EXPECT_EQ(again.end, first.end);
        EXPECT_TRUE(first.script.starts_with("#! " + c.flags() + "\n"));
    }
}

TEST(RandomPlay, TapsAimAtTheControlsOnScreen) {
    const RandomCase c = caseWith(1080, RandomCase::Feed::Offline);
    auto session = sessionFor(app::randomSessionConfig(c, kAssets, ""));
    ASSERT_TRUE(session);
    RandomPlayer player(*session, c);
    ASSERT_EQ(player.start(0).exitCode, app::kExitOk);
    // The last line checks the scene, so the picks below are known to be made on the activity
    // select.
    for (const char* text : {"wait 9", "tap node playButton", "wait 2", "expect scene LevelSelect"})
        ASSERT_EQ(player.line(text).exitCode, app::kExitOk) << text;

    const eng::Size view = eng::Stage::instance().visibleSize();
    int aimed = 0;
    std::set<std::string> names;
    // Of 400 picks more than 400 * 7 / 10 = 280 must aim at a control, so 281 is the least that
    // passes, and at least one must not.
    constexpr int kPicks = 400;
    for (int i = 0; i < kPicks; ++i) {
        const RandomPlayer::Point p = player.pickPoint();
        // An empty name marks a point that was not aimed at a control; it is left out of the count
        // and has no node to compare with.
        if (p.control.empty()) continue;
        ++aimed;
        names.insert(p.control);
        eng::Node* node = app::ScenarioRunner::findNode(p.control);
        ASSERT_NE(node, nullptr) << p.control;
        // Points are given on a 768 by 1024 grid whatever the view's real size, and are scaled to
        // scene units here: x 384 becomes half the view's width, y 512 half its height.
        const eng::Vec2 scene{static_cast<float>(p.x * view.width / 768),
                              static_cast<float>(p.y * view.height / 1024)};
        EXPECT_TRUE(node->worldBoundingBox().contains(scene))
            << p.control << " at @" << p.x << "," << p.y;
    }
    // Most aim at a control, some land anywhere, and the select's buttons all get their turn.
    EXPECT_GT(aimed, kPicks * 7 / 10);
    EXPECT_LT(aimed, kPicks);
    for (const char* name : {"activityButtons1", "activityButtons2", "activityButtons3",
                             "menuButton", "moreGamesButton"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
    // Backdrops are only where drags end.
    EXPECT_FALSE(names.contains("background"));
}

// How the player got where the way back starts.
struct Start {
    const char* what;
    RandomCase::Feed feed;
    // Script lines run after start(); each must succeed, or the test stops before the way back is
    // tried.
    std::vector<const char*> lines;
};

// One second in, the title is still under its loading bar, as the first start below uses, so the
// play button is tapped only after nine.
const std::vector<const char*> kToSelect = {"wait 9", "tap node playButton", "wait 2"};

// The first list is taken by value, so the shared kToSelect is left as it was: then(kToSelect,
// {"background"}) gives a new list of four lines.
std::vector<const char*> then(std::vector<const char*> first,
                              std::initializer_list<const char*> more) {
    first.insert(first.end(), more);
    return first;
}

TEST(RandomPlay, TheWayBackFindsTheActivitySelectFromEachScreenAndOverlay) {
    const auto spa = then(kToSelect, {"tap node activityButtons1", "wait 4", "expect scene Spa"});
    const auto dressup =
        then(kToSelect, {"tap node activityButtons3", "wait 4", "expect scene Dressup"});
    // The waits pick the moment that is tested. After the play button "frames 45" is still in the
    // fade, where "wait 2" has reached the select; "wait 1.6" stops on the loading screen, where
    // "wait 4" has reached the makeup; "frames 20" catches the hand-off to the photo, where "wait
    // 2" is past it. Changing one may quietly test another state.
    const Start starts[] = {
        {"the title under its loading bar", RandomCase::Feed::Offline, {"wait 1"}},
        {"the title's exit alert", RandomCase::Feed::Offline, {"wait 9", "back", "frames 30"}},
        {"the poster over the title", RandomCase::Feed::DemoFeed, {"frames 3"}},
        {"a fade from the title",
         RandomCase::Feed::Offline,
         {"wait 9", "tap node playButton", "frames 45"}},
        {"the select, its menu open", RandomCase::Feed::Offline,
         then(kToSelect, {"tap node menuButton", "wait 0.5"})},
        {"the loading screen", RandomCase::Feed::Offline,
         then(kToSelect, {"tap node activityButtons2", "wait 1.6"})},
        {"the spa's exit alert", RandomCase::Feed::Offline, then(spa, {"back", "frames 30"})},
        {"the spa, its menu open", RandomCase::Feed::Offline,
         then(spa, {"tap node menuButton", "wait 0.5"})},
        {"the makeup", RandomCase::Feed::OnlineWithoutFeed,
         then(kToSelect, {"tap node activityButtons2", "wait 4", "expect scene Makeup"})},
        {"the dress-up's hand-off to the photo", RandomCase::Feed::Offline,
         then(dressup, {"tap node cameraButton", "frames 20"})},
        {"the photo screen", RandomCase::Feed::Offline,
         then(dressup, {"tap node cameraButton", "wait 2", "expect scene LastScreen"})},
        {"the background", RandomCase::Feed::Offline, then(spa, {"background"})},
    };
    // Each start gets a session and player of its own, so nothing left by one overlay can help or
    // hinder the next.
    for (const Start& start : starts) {
        SCOPED_TRACE(start.what);
        const RandomCase c = caseWith(768, start.feed);
        const Feed feed(c);
        auto session = sessionFor(app::randomSessionConfig(c, kAssets, feed.url()));
        ASSERT_TRUE(session);
        RandomPlayer player(*session, c);
        ASSERT_EQ(player.start(0).exitCode, app::kExitOk);
        for (const char* text : start.lines) {
            const app::RunOutcome o = player.line(text);
            ASSERT_EQ(o.exitCode, app::kExitOk) << text << ": " << o.message;
        }
        const app::RunOutcome o = player.recover();
        EXPECT_EQ(o.exitCode, app::kExitOk) << o.message << "\n" << player.script();
        // The running game is asked first, then the script: its last line must be the check that
        // makes a replay verify the arrival as well.
        EXPECT_EQ(app::screenName(app::currentScene()), "LevelSelect");
        EXPECT_TRUE(player.script().ends_with("expect var AlertIndexEx 199\n"));
    }
}

// One case is offline and one has the demo feed, at different widths, so the tour is made both
// without and with a feed.
TEST(RandomPlay, TheWarmUpGoesThroughEveryScreenAndEndsOnTheActivitySelect) {
    for (const RandomCase& c :
         {caseWith(768, RandomCase::Feed::Offline), caseWith(1080, RandomCase::Feed::DemoFeed)}) {
        SCOPED_TRACE(c.describe());
        const Feed feed(c);
        auto session = sessionFor(app::randomSessionConfig(c, kAssets, feed.url()));
        ASSERT_TRUE(session);
        RandomPlayer player(*session, c);
        ASSERT_EQ(player.start(0).exitCode, app::kExitOk);
        const app::RunOutcome o = player.warmUp();
        EXPECT_EQ(o.exitCode, app::kExitOk) << o.message << "\n" << player.script();
        EXPECT_EQ(app::screenName(app::currentScene()), "LevelSelect");
        // A step is written only when its node showed: each of these says its screen was met.
        const std::string& script = player.script();
        // Only the presence of each step is checked, not the order. The whole script is printed on
        // a failure to show how far the tour came.
        for (const char* step :
             {"drag node soapApplier", "tap node hairItems3", "tap node hairItems2",
              "tap node cameraButton", "tap node shareButton", "tap node homeButton"}) {
            EXPECT_NE(script.find(step), std::string::npos) << step << "\n" << script;
        }
        const bool offline = c.feed == RandomCase::Feed::Offline;
        // Two truth values are compared, so this fails both when the offline case lacks the
        // closing line and when the demo feed case has it.
        EXPECT_EQ(script.ends_with("online off\n"), offline);
    }
}

TEST(RandomPlay, TheWayBackSaysWhereItIsStuckAndEndsOnTheFailingCheck) {
    const RandomCase c = caseWith(768, RandomCase::Feed::Offline);
    auto session = sessionFor(app::randomSessionConfig(c, kAssets, ""));
    ASSERT_TRUE(session);
    RandomPlayer player(*session, c);
    ASSERT_EQ(player.start(0).exitCode, app::kExitOk);
    for (const char* text : kToSelect) ASSERT_EQ(player.line(text).exitCode, app::kExitOk);
    // A select that never answers again.
    auto* select = dynamic_cast<game::GameScreen*>(app::currentScene()->children().front().get());
    // The cast gives null if the scene's first child is not a GameScreen, and the test then stops
    // before using it. The scene keeps ownership; this is only a borrowed pointer.
    ASSERT_NE(select, nullptr);
    // Switching touch off is what the message below reports as "locked": the screen is the right
    // one, but arriving there is not enough for recover() to succeed.
    select->TouchStatus(false);
    const app::RunOutcome o = player.recover();
    EXPECT_EQ(o.exitCode, app::kExitCheckFailed);
    EXPECT_NE(o.message.find("no way back to the activity select (LevelSelect, locked"),
              std::string::npos)
        << o.message;
    // The failing line is the script's last check, and the run stopped there.
    const std::string& script = player.script();
    const auto lastCheck = script.rfind("expect var AlertIndexEx 199\n");
    ASSERT_NE(lastCheck, std::string::npos);
    EXPECT_EQ(o.line, player.lines() - 1);
    // The search begins at the last check, so a note standing earlier in the script would not
    // satisfy it.
    EXPECT_NE(script.find("# Stuck: ", lastCheck), std::string::npos);
}

TEST(RandomPlay, AGameThePlayerEndedIsCheckedAsEnded) {
    const RandomCase c = caseWith(768, RandomCase::Feed::Offline);
    auto session = sessionFor(app::randomSessionConfig(c, kAssets, ""));
    ASSERT_TRUE(session);
    RandomPlayer player(*session, c);
    ASSERT_EQ(player.start(0).exitCode, app::kExitOk);
    // Back on the title opens the exit alert, and its yes button ends the game; the two frames
    // after the tap let that take effect before recover() is called.
    for (const char* text : {"wait 9", "back", "frames 30", "tap node yesButton", "frames 2"})
        ASSERT_EQ(player.line(text).exitCode, app::kExitOk) << text;
    // The activity select cannot be reached any more, yet this counts as success, because the
    // player's own tap ended the game. The script then closes with "expect ended" in place of the
    // usual variable check, so a replay must end the same way.
    EXPECT_EQ(player.recover().exitCode, app::kExitOk);
    EXPECT_TRUE(player.endedByPlayer());
    EXPECT_TRUE(player.script().ends_with("expect ended\n"));
}

}  // namespace
