// The session recorder: which touches become a tap or a drag and which stay phase by phase,
// frames counted between lines, points that the runner turns back into the very same pixel,
// key lines that read back as the same key, the exclusive create, and the tail a crash signal
// writes.
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "apps/ScenarioRunner.hpp"
#include "apps/ScenarioScript.hpp"
#include "apps/SessionRecorder.hpp"
#include "engine/base/Log.hpp"
#include "support/TempDir.hpp"

namespace {

using eng::TouchPhase;
using Rec = app::SessionRecorder;

// The tests mostly use a view of the design's own size, so one view pixel is one design unit and
// only y turns over: view (100, 200) is written as @100,824, since 1024 - 200 = 824.
constexpr eng::Size kDesign{768, 1024};

// A file that cannot be opened gives an empty string, not an error, so callers see the failure as
// a text mismatch.
std::string readFile(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The lines after the three header lines.
std::vector<std::string> body(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    std::string line;
    // getline drops the newline and also returns an unfinished last line, so this cannot show
    // whether the file ends on a whole line; a test that cares compares the raw text.
    for (int i = 0; std::getline(in, line); ++i) {
        if (i >= 3) lines.push_back(line);
    }
    return lines;
}

// Plays one session launched at frame 0 and returns the lines after "launch". The whole text must
// also parse as a script, with the flags given to create coming back split into words.
std::vector<std::string> record(const std::function<void(Rec&)>& play) {
    test::TempDir dir;
    const std::string path = dir.path() + "/s.play";
    std::string error;
    {
        // The inner scope destroys the recorder before the file is read. A play that never calls
        // finish gets its closing line from that.
        auto r = Rec::create(path, "--seed 1 --size 768x1024", error);
        EXPECT_TRUE(r) << error;
        if (!r) return {};
        r->launch(0);
        play(*r);
    }
    const std::string text = readFile(path);
    const app::ScriptResult parsed = app::parseScript(text);
    EXPECT_TRUE(parsed.script) << parsed.error << "\n" << text;
    if (parsed.script) {
        EXPECT_EQ(parsed.script->flags,
                  (std::vector<std::string>{"--seed", "1", "--size", "768x1024"}));
    }
    auto lines = body(text);
    EXPECT_EQ(lines.front(), "launch");
    lines.erase(lines.begin());
    return lines;
}

// Finger 0 on a view of the design size; the last argument is the frame number the recorder
// subtracts to get its "frames" lines.
void touch(Rec& r, TouchPhase p, eng::Vec2 v, std::uint64_t frame) {
    r.touch(p, 0, v, kDesign, frame);
}

TEST(SessionRecorder, WritesTouchesAsTheRunnerPlaysThem) {
    using Lines = std::vector<std::string>;
    struct Case {
        const char* what;
        std::function<void(Rec&)> play;
        Lines expected;
    };
    const eng::Vec2 p{100, 200};
    const Case cases[] = {
        {"a press and release one frame apart is a tap",
         [&](Rec& r) {
             // The tap line itself plays two frames, 5 and 6, so the count to the finish at 10
             // starts from 7 and leaves "frames 3".
             touch(r, TouchPhase::Began, p, 5);
             touch(r, TouchPhase::Ended, p, 6);
             r.finish(10, "done");
         },
         {"frames 5", "tap @100,824", "frames 3", "# end of the session: done"}},
        {"released within the frame it was pressed",
         [&](Rec& r) {
             // A tap would put the release a frame later, so press and release stay separate lines
             // with no frames between them, and the finish is 8 - 5 = 3 frames on.
             touch(r, TouchPhase::Began, p, 5);
             touch(r, TouchPhase::Ended, p, 5);
             r.finish(8, "done");
         },
         {"frames 5", "down @100,824", "up @100,824", "frames 3", "# end of the session: done"}},
        {"a tap needs its second frame before whatever comes next",
         [&](Rec& r) {
             // The back key comes at frame 6, before a tap line would be over at 7. The touch is
             // therefore spelled out, so that back still falls in the release's frame.
             touch(r, TouchPhase::Began, p, 5);
             touch(r, TouchPhase::Ended, p, 6);
             r.back(6);
             r.finish(6, "done");
         },
         {"frames 5", "down @100,824", "frames 1", "up @100,824", "back",
          "# end of the session: done"}},
        {"a straight move one step a frame is a drag",
         [&](Rec& r) {
             // Four even moves of (25, 50) at frames 1 to 4 and the release at 5 make a drag of 4
             // steps. It takes frames 0 to 5, so the finish at 9 is 3 frames after 6.
             const eng::Vec2 to{200, 400};
             touch(r, TouchPhase::Began, p, 0);
             for (int i = 1; i <= 4; ++i) {
                 const float f = static_cast<float>(i) / 4.f;
                 touch(r, TouchPhase::Moved, p + (to - p) * f, static_cast<std::uint64_t>(i));
             }
             touch(r, TouchPhase::Ended, to, 5);
             r.finish(9, "done");
         },
         {"drag @100,824 @200,624 4", "frames 3", "# end of the session: done"}},
        {"a crooked move stays phase by phase; the app going away in the middle comes between",
         [&](Rec& r) {
             // Each count is the gap to the event before: 2, 3 - 2 = 1, 4 - 3 = 1, 7 - 4 = 3.
             // Events in the same frame, such as background and foreground, get no frames line
             // between them.
             touch(r, TouchPhase::Began, p, 2);
             touch(r, TouchPhase::Moved, {130, 210}, 3);
             r.background(4);
             r.foreground(4);
             touch(r, TouchPhase::Ended, {130, 210}, 7);
             r.reward(7);
             r.finish(7, "done");
         },
         {"frames 2", "down @100,824", "frames 1", "move @130,814", "frames 1", "background",
          "foreground", "frames 3", "up @130,814", "reward", "# end of the session: done"}},
        {"a second finger is left out, a cancelled touch is said",
         [&](Rec& r) {
             // The first press is still held back, undecided between tap, drag and plain phases,
             // when the second finger lands. That is why the remark on the second touch comes
             // before "frames 1" and the down line.
             touch(r, TouchPhase::Began, p, 1);
             r.touch(TouchPhase::Began, 2, {300, 300}, kDesign, 2);
             r.touch(TouchPhase::Ended, 2, {300, 300}, kDesign, 3);
             touch(r, TouchPhase::Cancelled, p, 4);
             r.finish(4, "done");
         },
         {"# a second touch began here; a script plays one at a time, so it is left out",
          "frames 1", "down @100,824", "frames 3",
          "# the touch was cancelled here (a video covered the game); a replay leaves it down",
          "# end of the session: done"}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(record(c.play), c.expected) << c.what;
    }
}

TEST(SessionRecorder, PointsComeBackAsTheSamePixel) {
    struct Case {
        eng::Size visible;
        eng::Vec2 view;
        const char* text;  // nullptr: only the round trip is checked
    };
    // The third view is twice the design size: (3, 5) halves to (1.5, 2.5), and 1024 - 2.5 =
    // 1021.5. The last two have scales or coordinates with no short exact decimal, so only the way
    // back is checked.
    const Case cases[] = {
        {kDesign, {618, 564}, "@618,460"},
        {kDesign, {10.5f, 0.25f}, "@10.5,1023.75"},
        {{1536, 2048}, {3, 5}, "@1.5,1021.5"},
        {{600, 800}, {123.456f, 789.123f}, nullptr},
        {{1080, 1920}, {1.f / 3.f, 1919.9f}, nullptr},
    };
    for (const Case& c : cases) {
        const std::string text = Rec::pointText(c.view, c.visible);
        if (c.text) {
            EXPECT_EQ(text, c.text);
        }
        // A point is only readable as part of a command, so it is wrapped in a tap and taken from
        // that command's start.
        const auto parsed = app::parseScript("tap " + text);
        ASSERT_TRUE(parsed.script) << text;
        const app::ScriptPoint& pt = parsed.script->commands[0].from;
        // A point comes back either in design units, which go through the runner's own conversion,
        // or already in view pixels, which are used as they are.
        const eng::Vec2 back = pt.kind == app::ScriptPoint::Kind::Design
                                   ? app::ScenarioRunner::designToView(pt.x, pt.y, c.visible)
                                   : eng::Vec2{static_cast<float>(pt.x), static_cast<float>(pt.y)};
        // Exact float equality on purpose: a replayed touch must not land even a fraction of a
        // pixel away.
        EXPECT_EQ(back.x, c.view.x) << text;
        EXPECT_EQ(back.y, c.view.y) << text;
    }
}

TEST(SessionRecorder, WritesOnlyKeysThatReadBackAsThemselves) {
    using T = eng::KeyValueStore::Type;
    const auto lines = record([](Rec& r) {
        // The # inside the URL must not start a comment. The text "true" would read back as a
        // Bool, and a name with a space would split into two words, so each of these leaves a
        // remark in its place.
        r.keys({{"isSound", T::Bool, "false"},
                {"getPosterTurnIndex", T::Int, "3"},
                {"webPosterURL", T::String, "http://127.0.0.1:8080/a#b"},
                {"looksLikeABool", T::String, "true"},
                {"two words", T::Int, "1"}});
    });
    const std::vector<std::string> expected = {
        "key isSound false",
        "key getPosterTurnIndex 3",
        "key webPosterURL http://127.0.0.1:8080/a#b",
        "# a key whose name or value a script line cannot hold is not recorded",
        "# a key whose name or value a script line cannot hold is not recorded",
        "# end of the session: the recorder was closed",
    };
    EXPECT_EQ(lines, expected);
}

TEST(SessionRecorder, NeverWritesOverOrThroughAName) {
    test::TempDir dir;
    const std::string target = dir.path() + "/earlier.play";
    // The temporary stream closes at the end of this statement, so the text is in the file before
    // create is tried.
    std::ofstream(target) << "launch\n";
    const std::string link = dir.path() + "/link.play";
    const std::string dangling = dir.path() + "/dangling.play";
    ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0);
    ASSERT_EQ(::symlink((dir.path() + "/nowhere").c_str(), dangling.c_str()), 0);
    // An existing file, a link to it, a link to nothing and a folder: create must refuse all four
    // and name the path in its error.
    for (const std::string& path : {target, link, dangling, dir.path()}) {
        std::string error;
        EXPECT_FALSE(Rec::create(path, "--seed 1", error)) << path;
        EXPECT_NE(error.find(path), std::string::npos) << error;
    }
    EXPECT_EQ(readFile(target), "launch\n");
    // Following the dangling link would have created this file.
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/nowhere"));
}

TEST(SessionRecorder, ACrashSignalLeavesTheTouchUnderWayAndTheFramesSince) {
    test::TempDir dir;
    const std::string path = dir.path() + "/crash.play";
    // The signal ends the process that raises it, so the session runs in a child and the parent
    // reads what is left.
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        std::string error;
        auto r = Rec::create(path, "--seed 1", error);
        // _exit keeps the child from running the test program's exit handlers; the code tells a
        // failed create (2) from a raise that returned (3).
        if (!r) ::_exit(2);
        r->handleSignals();
        r->launch(0);
        r->touch(TouchPhase::Began, 0, {100, 200}, kDesign, 10);
        r->touch(TouchPhase::Moved, 0, {120, 200}, kDesign, 12);
        // No event comes after the move at frame 12, so this call alone lets the tail count 20 -
        // 12 = 8 frames.
        r->frameRan(20);
        ::raise(SIGABRT);
        ::_exit(3);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    // The handler must let the signal end the process after writing the tail, not turn it into a
    // normal exit.
    ASSERT_TRUE(WIFSIGNALED(status)) << status;
    EXPECT_EQ(WTERMSIG(status), SIGABRT);
    const std::vector<std::string> expected = {"launch",
                                               "frames 10",
                                               "down @100,824",
                                               "frames 2",
                                               "move @120,824",
                                               "frames 8",
                                               "# end of the session: signal 6"};
    EXPECT_EQ(body(readFile(path)), expected);
}

// A disk that fills up takes a line only in part (here a file size limit, which cuts a write
// short as a full disk does): the file is taken back to the whole line before and the
// recording stops there, in the lines written as they come and in the tail a crash signal
// writes. At every limit the file is the longest run of whole lines of the unlimited one.
TEST(SessionRecorder, AFullDiskLeavesTheRecordingOnAWholeLine) {
    test::TempDir dir;
    const auto recordWithin = [&dir](rlim_t limit) {
        // Each limit gets its own file, since create refuses a name that exists.
        const std::string path = dir.path() + "/limit-" + std::to_string(limit) + ".play";
        const pid_t child = ::fork();
        if (child == 0) {
            (void)eng::setLogSink([](std::string_view, std::string_view) {});
            ::signal(SIGXFSZ, SIG_IGN);
            // With SIGXFSZ ignored, a write past the limit comes back short or fails instead of
            // killing the child. The limit is set in the child only, so the parent and the later
            // children keep theirs.
            const rlimit size{limit, limit};
            if (::setrlimit(RLIMIT_FSIZE, &size) != 0) ::_exit(2);
            std::string error;
            auto r = Rec::create(path, "--seed 1", error);
            // Creating must succeed even at limit 0, where not one byte of the header fits.
            if (!r) ::_exit(3);
            r->handleSignals();
            r->launch(0);
            // A finished tap and a back key, then a touch still under way at the signal, so that
            // the limits cut both lines written during the session and lines of the tail.
            r->touch(TouchPhase::Began, 0, {100, 200}, kDesign, 10);
            r->touch(TouchPhase::Ended, 0, {100, 200}, kDesign, 11);
            r->back(40);
            r->touch(TouchPhase::Began, 0, {300, 400}, kDesign, 50);
            r->touch(TouchPhase::Moved, 0, {320, 400}, kDesign, 52);
            r->frameRan(60);
            ::raise(SIGABRT);
            ::_exit(4);
        }
        int status = 0;
        ::waitpid(child, &status, 0);
        // A failed write must not change how the run ends, so SIGABRT is expected at every limit.
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGABRT) << limit << ": " << status;
        return readFile(path);
    };
    const std::string full = recordWithin(RLIM_INFINITY);
    ASSERT_NE(full.find("# end of the session: signal 6\n"), std::string::npos) << full;
    for (std::size_t limit = 0; limit <= full.size(); ++limit) {
        SCOPED_TRACE(limit);
        // The length up to the last newline within the first limit bytes. For "ab\ncd\n", limit 4
        // finds the newline at 2 and gives 3; limit 2 finds none, and npos + 1 wraps to 0. Limit 0
        // is apart because limit - 1 would wrap and search the whole text.
        const std::size_t whole = limit == 0 ? 0 : full.rfind('\n', limit - 1) + 1;
        ASSERT_EQ(recordWithin(limit), full.substr(0, whole));
    }
}

}  // namespace
