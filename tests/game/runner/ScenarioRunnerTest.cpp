// The scenario runner over a bare stage: where points land, what input reaches the scene, the
// checks and their exit statuses, and the state dump (its shape and its determinism).
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "apps/ExitStatus.hpp"
#include "apps/ScenarioRunner.hpp"
#include "apps/Session.hpp"
#include "apps/StateDump.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/render/Image.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/KeyValueStore.hpp"

namespace {
namespace fs = std::filesystem;

// Keeps one typed entry per key. A read returns the stored value only when the key exists and was
// last written with the same type; otherwise the getters fall back to false, 0 or an empty string.
class MemoryStore : public eng::KeyValueStore {
public:
    bool getBool(std::string_view k) const override { return text(k, Type::Bool) == "true"; }
    // A missing key, or one written as another type, gives an empty text here, and atoi turns that
    // into 0. A test that must tell 0 from never written has to ask contains().
    int getInt(std::string_view k) const override { return std::atoi(text(k, Type::Int).c_str()); }
    std::string getString(std::string_view k) const override { return text(k, Type::String); }
    void setBool(std::string_view k, bool v) override { put(k, Type::Bool, v ? "true" : "false"); }
    void setInt(std::string_view k, int v) override { put(k, Type::Int, std::to_string(v)); }
    void setString(std::string_view k, std::string_view v) override {
        put(k, Type::String, std::string(v));
    }
    void remove(std::string_view k) override { m_entries.erase(std::string(k)); }
    bool contains(std::string_view k) const override {
        return m_entries.count(std::string(k)) != 0;
    }
    // Copies the entries out in key order, whatever order they were written in, because the map is
    // sorted. Nothing that lists the store can therefore vary with the order of the writes.
    std::vector<Entry> entries() const override {
        std::vector<Entry> out;
        for (const auto& [k, e] : m_entries) out.push_back(e);
        return out;
    }

private:
    // The type has to match as well as the name: after setBool("a", true), a getInt("a") finds the
    // entry, sees Type::Bool and gets an empty text, so it returns 0 and not 1.
    std::string text(std::string_view k, Type t) const {
        const auto it = m_entries.find(std::string(k));
        return it != m_entries.end() && it->second.type == t ? it->second.text : std::string();
    }
    // Replaces the whole entry, type included. After setBool and then setInt on one key only the
    // Int is left, and getBool on that key reads false.
    void put(std::string_view k, Type t, std::string v) {
        m_entries[std::string(k)] = {std::string(k), t, std::move(v)};
    }
    std::map<std::string, Entry> m_entries;
};

// A screen layer with a class name of its own, as the game's screens have.
class TestScreen : public eng::Layer {
public:
    static TestScreen* create() { return eng::createAutoreleased<TestScreen>(); }
    // This is the name that `expect scene TestScreen` compares with and that the dump gives as its
    // "scene"; the base layer's name would not tell this screen apart.
    std::string className() const override { return "TestScreen"; }
};

// A session whose "game" is a hand-built scene: a screen with a moved, scaled parent holding
// a button, a hidden and a shown node of one name, and a touch listener that keeps what it got.
class FakeSession : public app::Session {
public:
    // The size becomes the view's size, so a test can choose one that differs from 768×1024 and
    // see design points scaled.
    explicit FakeSession(eng::Size size = {768, 1024}) : m_runtime(eng::HeadlessConfig{size}) {
        // Engine log lines are dropped while a session lives. The old sink is kept because the
        // setting outlives this object and the destructor has to put it back.
        m_previousSink = eng::setLogSink([](std::string_view, std::string_view) {});
        // The process id keeps test processes that run side by side out of each other's folder.
        // Two sessions in one process would share the folder, and the first to die would delete
        // it, so a test may hold only one at a time.
        m_dir = fs::temp_directory_path() / ("runner-test-" + std::to_string(::getpid()));
        fs::create_directories(m_dir);
    }
    // Everything written under the folder goes here, so a test has to read its dumps and grabs
    // while the session is still alive.
    ~FakeSession() override {
        eng::setLogSink(m_previousSink);
        fs::remove_all(m_dir);
    }

    // Builds the tree and draws its first frame. The screen's children are added with z 1, 0 and
    // 2, so their drawing order differs from the order of adding, which the dump test checks.
    bool launch() override {
        eng::Stage& stage = eng::Stage::instance();
        eng::Scene* scene = eng::Scene::create();
        auto* screen = TestScreen::create();
        scene->addChild(screen);
        auto* panel = eng::Node::create();
        panel->setName("panel");
        panel->setPosition(100, 200);
        panel->setScale(2);
        screen->addChild(panel, 1);
        auto* button = eng::Sprite::create("button.png");  // no such image: an empty sprite
        button->setName("button");
        button->setContentSize({40, 20});
        button->setPosition(50, 50);
        // Tag, rotation, opacity and the z order below are distinct values, so a check or a dump
        // that read the wrong property would show a wrong number.
        button->setTag(7);
        button->setRotation(30);
        button->setOpacity(128);
        panel->addChild(button, 3);
        auto* hidden = eng::Node::create();
        hidden->setName("twin");
        hidden->setContentSize({10, 10});
        hidden->setPosition(0, 0);
        // Both twins answer to one name. A tap on `twin` goes to the visible one, while `expect
        // node twin visible false` looks at this one, so the two lookups must stay different.
        hidden->setVisible(false);
        screen->addChild(hidden, 0);
        auto* shown = eng::Node::create();
        shown->setName("twin");
        shown->setContentSize({10, 10});
        // A plain node's box starts at its position, unlike the sprite's, which is centred on it.
        // The middle of this 10×10 box is therefore (305, 305), or y 719 in a view 1024 high.
        shown->setPosition(300, 300);
        screen->addChild(shown, 2);
        auto* listener = eng::AllAtOnceTouchListener::create();
        // Keeps just the first touch of the call, with its location in scene coordinates. The
        // lambda holds a bare `this`, so the session has to be alive whenever the listener is
        // called.
        listener->onBegan = [this](const std::vector<eng::Touch*>& t) {
            touches.push_back({'b', t[0]->location()});
        };
        listener->onMoved = [this](const std::vector<eng::Touch*>& t) {
            touches.push_back({'m', t[0]->location()});
        };
        listener->onEnded = [this](const std::vector<eng::Touch*>& t) {
            touches.push_back({'e', t[0]->location()});
        };
        stage.touchDispatcher().add(listener, screen);
        stage.runWithScene(scene);
        // This is frame 1 of the run. The frame counts expected further down (1 + 30 and 1 + 2 +
        // 15) include it, so another frame here would shift them.
        stage.frame(m_runtime.dt());
        m_launched = true;
        return true;
    }
    bool isLaunched() const override { return m_launched; }
    // The cast to int loses nothing for counts from a script, since the parser stops at 5184000
    // frames, far below what an int holds.
    void runFrames(std::int64_t n) override { m_runtime.runFrames(static_cast<int>(n)); }
    void runSeconds(double s) override { m_runtime.runSeconds(s); }
    bool isClosed() const override { return false; }
    void setOnline(bool on) override { online = on; }
    // Counts the calls, so a test can tell one reward from two; setOnline keeps just the last
    // value.
    void reward() override { ++rewards; }
    void enterBackground() override { eng::Stage::instance().stopLoop(); }
    void enterForeground() override { eng::Stage::instance().startLoop(); }
    eng::KeyValueStore& store() override { return m_store; }
    // The trailing slash is part of the contract: callers append a file name directly, as in
    // writableDir() + "mid.json".
    std::string writableDir() const override { return m_dir.string() + "/"; }
    // Hands out a copy of what the test put in `recorded`. Nothing in the fake adds to it, so
    // counts of host calls, sounds and log lines are exactly those the test filled in before the
    // run.
    app::RunRecords records() const override { return recorded; }

    // The phase is 'b' for began, 'm' for moved and 'e' for ended, so a whole gesture can be
    // compared as one string.
    struct TouchSeen {
        char phase;
        eng::Vec2 at;
    };
    std::vector<TouchSeen> touches;
    app::RunRecords recorded;
    bool online = false;
    int rewards = 0;

private:
    // Members are destroyed in reverse order of declaration, so the runtime goes before `touches`,
    // and a listener called during its teardown would still find the vector.
    eng::HeadlessRuntime m_runtime;
    MemoryStore m_store;
    fs::path m_dir;
    bool m_launched = false;
    eng::LogSink m_previousSink;
};

struct Ran {
    app::RunOutcome outcome;
    std::string report;
};

// Parses the text and runs it under the name t.scn, which the expected messages begin with. The
// session's folder is where `shot` and `dump` lines write. A text that does not parse fails the
// test and comes back as status 2 with the parser's line and error, so callers can go on checking.
Ran run(FakeSession& session, const std::string& text, const std::string& dump = {}) {
    const auto parsed = app::parseScript(text);
    EXPECT_TRUE(parsed.script) << parsed.error;
    std::ostringstream report;
    app::ScenarioRunner runner(session, {"t.scn", session.writableDir(), dump, {}}, report);
    // A braced list is evaluated from left to right, so the run is over before report.str() is
    // read. Built through a call with parentheses, the report could be taken while still empty.
    Ran r{parsed.script ? runner.run(*parsed.script)
                        : app::RunOutcome{2, parsed.errorLine, parsed.error},
          report.str()};
    return r;
}

// Resolves each point without running the script. Worked for `@100,100` at 768×512: the height is
// half of 1024, so y 100 becomes 50 up from the bottom, and 512 - 50 = 462 in the view. For `node
// button+10,-20` the centre (200, 300) moves to (210, 280), and 1024 - 280 = 744.
TEST(ScenarioRunner, PointsLandWhereTheFormatPlacesThem) {
    struct Case {
        eng::Size size;
        const char* point;
        eng::Vec2 view;
    };
    // The button's world box: the panel at (100, 200) scaled 2 holds a 40×20 box rotated 30°
    // about its centre at (50, 50): centre (200, 300) in the scene, (200, 724) in the view.
    const Case cases[] = {
        {{768, 1024}, "10 20", {10, 20}},
        {{768, 1024}, "@384,512", {384, 512}},
        {{384, 512}, "@384,512", {192, 256}},  // scaled by scaleX, scaleY
        {{768, 512}, "@100,100", {100, 462}},  // y up, then into the view
        {{768, 1024}, "node button", {200, 724}},
        {{768, 1024}, "node button+10,-20", {210, 744}},  // scene pixels, y up
        {{768, 1024}, "node twin", {305, 719}},           // the shown one, though drawn after
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.point);
        FakeSession session(c.size);
        // resolve() is called directly, not through run(), so nothing else would launch the
        // session, and without the scene the node points would have nothing to find.
        ASSERT_TRUE(session.launch());
        const auto parsed = app::parseScript(std::string("tap ") + c.point);
        ASSERT_TRUE(parsed.script) << parsed.error;
        std::ostringstream report;
        app::ScenarioRunner runner(session, {}, report);
        // The `tap` is there just to get the point through the parser, which puts it in `from`.
        const auto at = runner.resolve(parsed.script->commands[0].from);
        ASSERT_TRUE(at);
        EXPECT_NEAR(at->x, c.view.x, 0.01);
        EXPECT_NEAR(at->y, c.view.y, 0.01);
    }
}

TEST(ScenarioRunner, InputReachesTheSceneFrameByFrame) {
    FakeSession session;
    // The `down` is never lifted before the drag starts. The tap gives "be", the lone down "b",
    // and a drag of three moves "bmmme", which together make the eight phases expected below.
    const Ran r = run(session, "launch\ntap node button\ndown 10 20\nframes 1\ndrag 0 0 30 60 3\n");
    ASSERT_EQ(r.outcome.exitCode, 0) << r.report;
    const std::string phases = [&] {
        std::string s;
        for (const auto& t : session.touches) s += t.phase;
        return s;
    }();
    // The stray `down` makes the drag's own down a second begin of the same touch.
    EXPECT_EQ(phases, "bebbmmme");
    EXPECT_NEAR(session.touches[0].at.x, 200, 0.01);
    EXPECT_NEAR(session.touches[0].at.y, 300, 0.01);  // scene coordinates, y up
    EXPECT_NEAR(session.touches[2].at.y, 1024 - 20, 0.01);
    // Moves are spread evenly and the last one lands on the end point: from x 0 to 30 in three
    // moves gives 10, 20 and 30. Index 5 is the second, after be, b, b and the first m.
    EXPECT_NEAR(session.touches[5].at.x, 20, 0.01);  // the second of three moves
    EXPECT_NEAR(session.touches.back().at.y, 1024 - 60, 0.01);
}

TEST(ScenarioRunner, LaunchesBeforeTheFirstLineWithoutALaunchLine) {
    FakeSession session;
    const Ran r = run(session, "expect scene TestScreen\nonline on\nreward\nwait 0.5\n");
    EXPECT_EQ(r.outcome.exitCode, 0) << r.report;
    EXPECT_TRUE(session.online);
    EXPECT_EQ(session.rewards, 1);
    // One frame from the launch plus 0.5 seconds at 60 frames a second. The expect, online and
    // reward lines take no frames of their own.
    EXPECT_EQ(eng::Stage::instance().frameCount(), 1u + 30u);
}

// Runs each check alone against a fresh session with the same records. A check that does not hold
// ends the run with status 1, names its line and reports what was found instead.
TEST(ScenarioRunner, ChecksHoldOrFailWithStatusOne) {
    struct Case {
        const char* line;
        bool holds;
    };
    // Audio checks count by call name, so playEffect gives 2; sound checks count by file name,
    // music included. Names may hold spaces, as the count is the last word. Message boxes match on
    // a part of their text, and log lines also as "tag: text". A host method that was never called
    // counts as 0.
    const Case cases[] = {
        {"expect scene TestScreen", true},
        {"expect scene Spa", false},
        {"expect ended", false},
        {"expect node button visible true", true},
        {"expect node twin visible false", true},  // the first, visible or not
        {"expect node button opacity 128", true},
        {"expect node button opacity >128", false},
        {"expect node button tag 7", true},
        {"expect node button x 50.4", true},  // within 0.5
        {"expect node button x 50.6", false},
        {"expect node button rotation 30", true},
        {"expect node panel scale 2.004", true},  // within 0.005
        {"expect node panel scale 2.006", false},
        {"expect node button zorder 3", true},
        {"expect node button image button.png", true},
        {"expect node panel image x.png", false},
        {"expect node nothing absent", true},
        {"expect node button absent", false},
        {"expect key isSound true", true},
        {"expect key isSound false", false},
        {"expect key getPosterTurnIndex >=2", true},
        {"expect key getPosterTurnIndex 3", false},
        {"expect key webPosterGameLink1 http://a b", true},
        {"expect key V4VC_PlayVideo1 absent", true},
        {"expect key V4VC_PlayVideo1 false", true},  // never written reads as false
        {"expect key V4VC_PlayVideo1 0", true},
        {"expect key isSound absent", false},
        {"expect var RingIndex 20", true},
        {"expect var RingIndex <20", false},
        {"expect var webPosterURL", true},
        {"expect var webPosterURL x", false},
        {"expect file saved.jpg exists", true},
        {"expect file saved.jpg absent", false},
        {"expect file other.jpg absent", true},
        {"expect host hideAd 2", true},
        {"expect host hideAd >2", false},
        {"expect host showMoreApps 0", true},
        {"expect audio playEffect 2", true},
        {"expect sound button.mp3 1", true},
        {"expect sound salon_game_bg3.mp3 1", true},
        {"expect sound a b.mp3 1", true},
        {"expect music paused", true},
        {"expect music playing", false},
        {"expect messagebox internet 1", true},
        {"expect messagebox Please check internet connection >1", false},
        {"expect log Portrait", true},
        {"expect log Landscape", false},
        {"expect log AppShell: Portrait", true},
        {"expect nolog Landscape", true},
        {"expect nolog Portrait", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        FakeSession session;
        session.store().setBool("isSound", true);
        session.store().setInt("getPosterTurnIndex", 2);
        session.store().setString("webPosterGameLink1", "http://a b");
        // The temporary stream closes at the end of this statement, so the file is complete on
        // disk before the script looks for it.
        std::ofstream(fs::path(session.writableDir()) / "saved.jpg") << "x";
        // The last field tells text variables from numeric ones: with false the dump writes a JSON
        // integer, with true a string.
        session.recorded.variables = {{"RingIndex", "20", false}, {"webPosterURL", "", true}};
        session.recorded.host = {{0, "hideAd", {}}, {1, "hideAd", {}}};
        session.recorded.audio = {{0, "playBackgroundMusic", "salon_game_bg3.mp3", true},
                                  {1, "playEffect", "button.mp3", false},
                                  {2, "playEffect", "a b.mp3", false}};
        session.recorded.music = "paused";
        session.recorded.messageBoxes = {{0, "Please check internet connection", ""}};
        session.recorded.log = {{0, "AppShell", "Portrait"}};
        const Ran r = run(session, std::string("wait 0.1\n") + c.line);
        EXPECT_EQ(r.outcome.exitCode, c.holds ? 0 : 1) << r.report;
        if (!c.holds) {
            EXPECT_EQ(r.outcome.line, 2);
            EXPECT_NE(r.report.find(std::string("t.scn:2: ") + c.line + ": found "),
                      std::string::npos)
                << r.report;
        }
    }
}

// Status 2 means the line could not be carried out or judged, status 1 that a check was judged
// false. An unknown variable and a path leading out of the writable folder belong to the first
// kind, even when the line asks for `absent`.
TEST(ScenarioRunner, AMissingNodeWhereOneIsNeededIsStatusTwo) {
    for (const char* line :
         {"tap node nobody", "drag node button node nobody", "expect node nobody visible true",
          "expect var NoSuchVariable 1", "expect file ../escape.txt absent"}) {
        SCOPED_TRACE(line);
        FakeSession session;
        const Ran r = run(session, std::string("frames 1\n") + line + "\nexpect scene Never\n");
        EXPECT_EQ(r.outcome.exitCode, 2);
        EXPECT_EQ(r.outcome.line, 2);
        EXPECT_NE(r.report.find("t.scn:2: "), std::string::npos) << r.report;
    }
}

TEST(ScenarioRunner, TheFirstFailureStopsTheRunAndTheDumpIsStillWritten) {
    FakeSession session;
    // The test does not create `out`, so the dump can exist only if its folder was made along the
    // way.
    const std::string dump = session.writableDir() + "out/dump.json";
    const Ran r = run(session, "expect scene Spa\nkey late true\n", dump);
    EXPECT_EQ(r.outcome.exitCode, 1);
    EXPECT_FALSE(session.store().contains("late"));  // nothing after the failure ran
    EXPECT_TRUE(fs::exists(dump));
}

// Reads in binary so the comparison is on the exact bytes. A file that cannot be opened gives an
// empty string and no error; in the dump test an empty text then fails to parse.
std::string readFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(ScenarioRunner, DumpsHaveTheFormatsShapeAndRepeat) {
    const std::string script =
        "key isSound true\nkey getPosterTurnIndex 1\nkey webPosterGameLink1 x y\nlaunch\n"
        "tap node button\nwait 0.25\ndump mid.json\n";
    std::string first;
    // The two rounds use separate sessions, so nothing carries over but state outside them. The
    // first round's text is kept and the second is compared with it, which would expose addresses,
    // real time or leftover counters in the dump.
    for (int i = 0; i < 2; ++i) {
        FakeSession session;
        session.recorded.variables = {{"RingIndex", "0", false}, {"webPosterURL", "u", true}};
        session.recorded.host = {{0.5, "showMoreApps", {"https://x"}}};
        session.recorded.files = {{"RenderedImage.jpg", 1234}};
        const Ran r = run(session, script);
        ASSERT_EQ(r.outcome.exitCode, 0) << r.report;
        const std::string text = readFile(session.writableDir() + "mid.json");
        if (i == 0) {
            first = text;
            continue;
        }
        EXPECT_EQ(text, first);  // same script, same dump, byte for byte
    }
    rapidjson::Document d;
    d.Parse(first.c_str());
    ASSERT_FALSE(d.HasParseError());
    EXPECT_EQ(std::string(d["scene"].GetString()), "TestScreen");
    // The launch draws 1 frame, the tap takes 2, and 0.25 seconds at 60 frames a second is 15, so
    // the dump is taken at frame 18 and 18 / 60 = 0.3 seconds.
    EXPECT_EQ(d["frame"].GetInt(), 1 + 2 + 15);
    EXPECT_NEAR(d["time"].GetDouble(), 18.0 / 60.0, 1e-4);  // virtual time
    EXPECT_EQ(d["size"][0].GetInt(), 768);
    EXPECT_FALSE(d["ended"].GetBool());
    EXPECT_TRUE(d["vars"]["RingIndex"].IsInt());
    EXPECT_TRUE(d["vars"]["webPosterURL"].IsString());
    EXPECT_TRUE(d["keys"]["isSound"].IsBool());
    EXPECT_EQ(d["keys"]["getPosterTurnIndex"].GetInt(), 1);
    EXPECT_EQ(std::string(d["keys"]["webPosterGameLink1"].GetString()), "x y");
    const auto& scene = d["nodes"][0];
    EXPECT_EQ(std::string(scene["class"].GetString()), "Scene");
    const auto& screen = scene["children"][0];
    EXPECT_EQ(std::string(screen["class"].GetString()), "TestScreen");
    // Children in drawing order: the hidden twin (z 0), the panel (1), the shown twin (2).
    ASSERT_EQ(screen["children"].Size(), 3u);
    EXPECT_EQ(std::string(screen["children"][1]["name"].GetString()), "panel");
    const auto& button = screen["children"][1]["children"][0];
    EXPECT_EQ(std::string(button["image"].GetString()), "button.png");
    EXPECT_EQ(button["tag"].GetInt(), 7);
    EXPECT_EQ(button["zorder"].GetInt(), 3);
    EXPECT_EQ(button["opacity"].GetInt(), 128);
    EXPECT_FALSE(button["flipX"].GetBool());
    EXPECT_EQ(button["box"].Size(), 4u);
    // Left edge plus half the width is the box's centre. Scale and rotation about the centre leave
    // it at x 200, so the check holds without fixing the width.
    EXPECT_NEAR(button["box"][0].GetDouble() + button["box"][2].GetDouble() / 2, 200, 1e-3);
    EXPECT_FALSE(screen["children"][1].HasMember("image"));  // plain nodes have no image
    EXPECT_EQ(std::string(d["host"][0]["method"].GetString()), "showMoreApps");
    EXPECT_EQ(std::string(d["host"][0]["args"][0].GetString()), "https://x");
    EXPECT_EQ(std::string(d["music"].GetString()), "stopped");
    // The size comes from the session's records: no file of 1234 bytes exists in the folder.
    EXPECT_EQ(d["files"][0]["bytes"].GetInt(), 1234);
    // No audio, message box or log was recorded in this run, yet the members must be there, so a
    // reader of dumps need not test for them.
    for (const char* member : {"audio", "messageboxes", "log", "effectsVolume"}) {
        EXPECT_TRUE(d.HasMember(member)) << member;
    }
}

// A frame grab or dump that cannot be written stops the run with status 2 and the reason;
// what stands in the way is not replaced. A link inside the shots folder is not followed: a
// script's files stay inside, and no folder is made where the link points.
TEST(ScenarioRunner, AnOutputThatCannotBeWrittenIsStatusTwo) {
    struct Case {
        const char* script;
        const char* endDump;  // --dump, relative to the writable directory; "" none
        const char* said;
        const char* reason;
    };
    // The cases cover a `dump` line, a `shot` line and the dump at the end of the run. In the last
    // of these the script itself succeeds, and the failed write alone has to turn the result into
    // an error.
    const Case cases[] = {
        {"frames 1\ndump taken.json\nexpect scene Never\n", "",
         "t.scn:2: dump taken.json: cannot write", "a directory"},
        {"frames 1\nshot taken.json\nexpect scene Never\n", "",
         "t.scn:2: shot taken.json: cannot write", "a directory"},
        {"frames 1\n", "taken.json", "cannot write the state dump", "a directory"},
        {"frames 1\nshot linkdir/x.png\nexpect scene Never\n", "",
         "t.scn:2: shot linkdir/x.png: cannot write", "linkdir is a symbolic link, not a folder"},
        {"frames 1\ndump linkdir/made/x.json\nexpect scene Never\n", "",
         "t.scn:2: dump linkdir/made/x.json: cannot write",
         "linkdir is a symbolic link, not a folder"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        FakeSession session;
        // A folder stands where the file should go, and it is not empty, so line by line the run
        // must fail and leave `inside` where it was.
        fs::create_directories(session.writableDir() + "taken.json/inside");
        // The trailing slash makes parent_path() return the session's own folder, so this is a
        // sibling such as runner-test-12-away. It lies outside what the session deletes and has to
        // be removed by hand below.
        const fs::path elsewhere = fs::path(session.writableDir()).parent_path().string() + "-away";
        fs::create_directories(elsewhere);
        fs::create_symlink(elsewhere, session.writableDir() + "linkdir");
        const Ran r =
            run(session, c.script, *c.endDump ? session.writableDir() + c.endDump : std::string());
        EXPECT_EQ(r.outcome.exitCode, app::kExitUsage);
        EXPECT_NE(r.report.find(c.said), std::string::npos) << r.report;
        EXPECT_NE(r.report.find(c.reason), std::string::npos) << r.report;
        EXPECT_TRUE(fs::is_directory(session.writableDir() + "taken.json/inside"));
        // An empty folder rules out both a file written through the link and a `made` folder
        // created on the way.
        EXPECT_TRUE(fs::is_empty(elsewhere)) << "written through the link";
        fs::remove_all(elsewhere);
    }
}

// A grab still being written when a later line reads it back (`expect shot` of the same file)
// is waited for: the line sees this grab, not a missing file or an older one.
TEST(ScenarioRunner, AGrabIsReadBackWhole) {
    for (const bool older : {false, true}) {
        SCOPED_TRACE(older ? "an older grab under the name" : "no file yet");
        FakeSession session;
        const std::string dir = session.writableDir();
        if (older) {
            // A 1×1 picture cannot match a full frame, so a check that read this old file instead
            // of the new grab would fail.
            const std::vector<std::uint8_t> png = eng::Image(1, 1).encodePng();
            std::ofstream(dir + "s.png", std::ios::binary)
                .write(reinterpret_cast<const char*>(png.data()),
                       static_cast<std::streamsize>(png.size()));
        }
        const auto parsed = app::parseScript(
            "frames 1\nshot s.png\nexpect shot s.png\nshot sub/t.png\n"
            "expect shot sub/t.png\n");
        ASSERT_TRUE(parsed.script) << parsed.error;
        std::ostringstream report;
        // The run() helper leaves the fourth option empty. Here it is the same folder that `shot`
        // writes to, so `expect shot s.png` names the grab made one line before.
        app::ScenarioRunner runner(session, {"t.scn", dir, {}, dir}, report);
        const app::RunOutcome outcome = runner.run(*parsed.script);
        EXPECT_EQ(outcome.exitCode, app::kExitOk) << report.str();
    }
}

// Text that is not UTF-8 (a key name written by anyone) keeps the dump valid JSON.
TEST(ScenarioRunner, InvalidUtf8IsEscapedInTheDump) {
    FakeSession session;
    // Neither 0xFF nor 0xFE can occur in UTF-8, and 0xC3 opens a two-byte character that the text
    // ends without finishing.
    session.store().setString("bad\xff\xfekey", "cut \xc3");
    // ED A0 80 would encode a surrogate, which UTF-8 forbids, so its three bytes are escaped one
    // by one. C3 A9 is a proper é and has to pass through unchanged.
    session.recorded.log = {{0, "net", "\xed\xa0\x80 surrogate, \xc3\xa9 fine"}};
    const Ran r = run(session, "frames 1\ndump d.json\n");
    ASSERT_EQ(r.outcome.exitCode, 0) << r.report;
    const std::string text = readFile(session.writableDir() + "d.json");
    rapidjson::Document d;
    // RapidJSON does not check the encoding of strings by default, so without this flag stray
    // bytes in the dump would still parse.
    d.Parse<rapidjson::kParseValidateEncodingFlag>(text.c_str());
    ASSERT_FALSE(d.HasParseError()) << d.GetParseError();
    // The escape is ordinary text: once parsed, the key holds a backslash, an x and two capital
    // hex digits for each bad byte.
    ASSERT_TRUE(d["keys"].HasMember("bad\\xFF\\xFEkey")) << text;
    EXPECT_EQ(std::string(d["keys"]["bad\\xFF\\xFEkey"].GetString()), "cut \\xC3");
    EXPECT_EQ(std::string(d["log"][0]["text"].GetString()),
              "\\xED\\xA0\\x80 surrogate, \xc3\xa9 fine");
}

}  // namespace
