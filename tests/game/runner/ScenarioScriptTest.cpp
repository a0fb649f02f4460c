// The scenario script parser: every line form of the format, points, comparisons, free-text
// arguments with spaces, comments, and the errors that stop a script before it runs.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <functional>

#include "apps/ScenarioScript.hpp"

namespace {

using app::Op;
using app::ScriptCommand;
using app::ScriptPoint;
using Compare = app::Expectation::Compare;

// Parses a text that should hold exactly one command. When it does not, an empty command comes
// back, so the caller's checks fail one by one and front() is not called on an empty list.
ScriptCommand one(const std::string& line) {
    const auto r = app::parseScript(line);
    EXPECT_TRUE(r.script) << line << ": " << r.error;
    if (!r.script || r.script->commands.size() != 1) return {};
    return r.script->commands.front();
}

TEST(ScenarioScript, ParsesEveryLineForm) {
    struct Case {
        const char* line;
        Op op;
        // Left as nullptr where the operation alone is worth checking; the loop tests for that
        // before calling, since calling an empty std::function throws.
        std::function<void(const ScriptCommand&)> more;
    };
    // Each line form appears with the operation it must give. The largest values are included as
    // valid: 86400 seconds is one day, and at 60 frames a second that is 5184000 frames, the same
    // limit written the other way.
    const Case cases[] = {
        {"key isSound false", Op::SetKey,
         [](const ScriptCommand& c) {
             EXPECT_EQ(c.name, "isSound");
             // No type is written in the script; it follows from how the value looks. `false`
             // becomes a Bool, `-3` an Int, and the address further down a String.
             EXPECT_EQ(c.valueType, ScriptCommand::ValueType::Bool);
         }},
        {"key getPosterTurnIndex -3", Op::SetKey,
         [](const ScriptCommand& c) { EXPECT_EQ(c.valueType, ScriptCommand::ValueType::Int); }},
        {"key webPosterGameLink1 http://a/b c#frag", Op::SetKey,
         [](const ScriptCommand& c) {
             EXPECT_EQ(c.valueType, ScriptCommand::ValueType::String);
             EXPECT_EQ(c.value, "http://a/b c#frag");  // a # inside a word is not a comment
         }},
        {"key V4VC_PlayVideo1 absent", Op::RemoveKey, nullptr},
        {"online off", Op::Online, [](const ScriptCommand& c) { EXPECT_FALSE(c.flag); }},
        {"launch", Op::Launch, nullptr},
        {"wait 1.25", Op::Wait, [](const ScriptCommand& c) { EXPECT_DOUBLE_EQ(c.seconds, 1.25); }},
        {"frames 12", Op::Frames, [](const ScriptCommand& c) { EXPECT_EQ(c.count, 12); }},
        {"frames 5184000", Op::Frames,
         [](const ScriptCommand& c) { EXPECT_EQ(c.count, app::kMaxFrames); }},
        {"wait 86400", Op::Wait, [](const ScriptCommand& c) { EXPECT_EQ(c.seconds, 86400); }},
        {"tap 10 20.5", Op::Tap,
         [](const ScriptCommand& c) {
             // Two bare numbers are a point in the view, and fractions are allowed.
             EXPECT_EQ(c.from.kind, ScriptPoint::Kind::View);
             EXPECT_DOUBLE_EQ(c.from.y, 20.5);
         }},
        {"down @384,512", Op::Down,
         [](const ScriptCommand& c) {
             // The @ marks a design point, with a comma and no space between its numbers, so the
             // parser can tell it from a view point by the first character.
             EXPECT_EQ(c.from.kind, ScriptPoint::Kind::Design);
             EXPECT_DOUBLE_EQ(c.from.x, 384);
         }},
        {"move node playButton", Op::Move,
         [](const ScriptCommand& c) {
             EXPECT_EQ(c.from.kind, ScriptPoint::Kind::Node);
             EXPECT_EQ(c.from.node, "playButton");
         }},
        {"up node pimples1+65,-70", Op::Up,
         [](const ScriptCommand& c) {
             // The name ends at the sign that starts the offset: `pimples1+65,-70` splits into
             // pimples1, 65 and -70, and the digit 1 stays with the name.
             EXPECT_EQ(c.from.node, "pimples1");
             EXPECT_DOUBLE_EQ(c.from.dx, 65);
             EXPECT_DOUBLE_EQ(c.from.dy, -70);
         }},
        {"drag node a @1,2", Op::Drag,
         [](const ScriptCommand& c) {
             EXPECT_EQ(c.from.node, "a");
             // The two ends of a drag may be of different kinds, so each is parsed by itself:
             // `node a` takes two words, `@1,2` just one.
             EXPECT_EQ(c.to.kind, ScriptPoint::Kind::Design);
             // A drag without a count makes 20 moves; the next case gives its own.
             EXPECT_EQ(c.count, 20);
         }},
        {"drag 1 2 3 4 7", Op::Drag, [](const ScriptCommand& c) { EXPECT_EQ(c.count, 7); }},
        {"back", Op::Back, nullptr},
        {"background", Op::Background, nullptr},
        {"foreground", Op::Foreground, nullptr},
        {"reward", Op::Reward, nullptr},
        {"shot title screen.png", Op::Shot,
         [](const ScriptCommand& c) { EXPECT_EQ(c.value, "title screen.png"); }},
        {"dump a.json", Op::Dump, nullptr},
        {"expect scene Spa", Op::ExpectScene, nullptr},
        {"expect ended", Op::ExpectEnded, nullptr},
        {"expect var webPosterURL http://x/y z", Op::ExpectVar,
         [](const ScriptCommand& c) { EXPECT_EQ(c.expected.text, "http://x/y z"); }},
        {"expect var webPosterURL", Op::ExpectVar,
         [](const ScriptCommand& c) { EXPECT_EQ(c.expected.text, ""); }},
        {"expect var RingIndex >=20", Op::ExpectVar,
         [](const ScriptCommand& c) {
             // The operator is split from the number, and `>=` has to be tried as a whole, or the
             // rest would read as `=20`.
             EXPECT_EQ(c.expected.compare, Compare::GreaterEqual);
             EXPECT_EQ(c.expected.number, 20);
         }},
        {"expect key isSound absent", Op::ExpectKey, nullptr},
        {"expect node playButton scale <0.9", Op::ExpectNode,
         [](const ScriptCommand& c) {
             EXPECT_EQ(c.property, "scale");
             EXPECT_EQ(c.expected.compare, Compare::Less);
         }},
        {"expect node model image model.png", Op::ExpectNode, nullptr},
        {"expect node alertBox absent", Op::ExpectNodeAbsent, nullptr},
        {"expect file Rendered Image.jpg exists", Op::ExpectFile,
         [](const ScriptCommand& c) {
             // The last word is the `exists` or `absent`, and all before it is the name, which may
             // therefore hold spaces without quotes.
             EXPECT_EQ(c.name, "Rendered Image.jpg");
             EXPECT_TRUE(c.flag);
         }},
        {"expect host showMoreApps 1", Op::ExpectHost, nullptr},
        {"expect audio playEffect >2", Op::ExpectAudio, nullptr},
        {"expect sound p3_steam face.mp3 1", Op::ExpectSound,
         [](const ScriptCommand& c) {
             // Split from the right in the same way: the count is the last word, so `face.mp3`
             // stays in the name.
             EXPECT_EQ(c.name, "p3_steam face.mp3");
             EXPECT_EQ(c.expected.number, 1);
         }},
        {"expect music paused", Op::ExpectMusic, nullptr},
        {"expect loops 0", Op::ExpectLoops, nullptr},
        {"expect messagebox Please check internet connection 1", Op::ExpectMessageBox,
         [](const ScriptCommand& c) { EXPECT_EQ(c.name, "Please check internet connection"); }},
        {"expect log Portrait   # the launch", Op::ExpectLog,
         [](const ScriptCommand& c) { EXPECT_EQ(c.name, "Portrait"); }},
        {"expect nolog Landscape", Op::ExpectNoLog, nullptr},
        {"expect shot ../refs/title.png", Op::ExpectShot,
         [](const ScriptCommand& c) {
             EXPECT_EQ(c.value, "../refs/title.png");
             // Without a tolerance the count is 0, which asks for the strictest match.
             EXPECT_EQ(c.count, 0);
         }},
        {"expect shot my title.png 3", Op::ExpectShot,
         [](const ScriptCommand& c) {
             EXPECT_EQ(c.value, "my title.png");
             // A whole number as the last word is the tolerance and not part of the file name,
             // even though the name itself has a space.
             EXPECT_EQ(c.count, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.line);
        const ScriptCommand cmd = one(c.line);
        EXPECT_EQ(cmd.op, c.op);
        // An empty command from a failed parse also gets here, so these checks may report failures
        // that only follow from the first one.
        if (c.more) c.more(cmd);
    }
}

TEST(ScenarioScript, ExpectationsCompareNumbersAndText) {
    struct Case {
        const char* written;
        double value;
        double tolerance;
        bool holds;
    };
    // A bare number holds within the tolerance: 3.4 is 0.4 from 3 and passes at 0.5, while 3.6 is
    // 0.6 away and does not. The cases on the bound itself separate `<` from `<=` and `>` from
    // `>=`. A word does not hold against a number.
    const Case cases[] = {
        {"3", 3, 0, true},    {"3", 3.4, 0.5, true}, {"3", 3.6, 0.5, false},
        {"<3", 2.9, 0, true}, {"<3", 3, 0, false},   {"<=3", 3, 0, true},
        {">3", 3, 0, false},  {">=3", 3, 0, true},   {"abc", 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written);
        // The variable is never looked up; the line is just a way to get an expectation through
        // the parser.
        const ScriptCommand cmd = one(std::string("expect var RingIndex ") + c.written);
        EXPECT_EQ(cmd.expected.holds(c.value, c.tolerance), c.holds);
        // An expectation must describe itself exactly as it was written, operator included.
        EXPECT_EQ(cmd.expected.describe(), c.written);
    }
    EXPECT_TRUE(one("expect var webPosterURL abc").expected.holds(std::string_view("abc")));
    // Ordering works on numbers alone: given as text, "1" does not satisfy `>=1`, though the same
    // value as a number would.
    EXPECT_FALSE(one("expect var RingIndex >=1").expected.holds(std::string_view("1")));
}

TEST(ScenarioScript, CommentsBlankLinesAndLineNumbers) {
    const auto r = app::parseScript(
        "# a title\n\n  key isSound true  # first run\r\nlaunch\n"
        "wait 0.5\n");
    ASSERT_TRUE(r.script) << r.error;
    ASSERT_EQ(r.script->commands.size(), 3u);
    EXPECT_TRUE(r.script->hasLaunch);
    // Blank lines and comments give no command but still count, so the key line is number 3 and
    // the wait line number 5. Error messages depend on this to point at the right place in the
    // file.
    EXPECT_EQ(r.script->commands[0].line, 3);
    // The source text is kept for messages without the indentation, the trailing comment or the
    // carriage return of a Windows line ending.
    EXPECT_EQ(r.script->commands[0].source, "key isSound true");
    EXPECT_EQ(r.script->commands[2].line, 5);
    EXPECT_TRUE(r.script->flags.empty());

    // A first line of flags is kept for the command line; an interpreter line is a comment.
    const auto flagged = app::parseScript("#! --seed 7 --size=600x800\nlaunch\n");
    ASSERT_TRUE(flagged.script);
    // The flags are split at spaces only, so `--size=600x800` stays one word for the command line
    // to take apart.
    EXPECT_EQ(flagged.script->flags, (std::vector<std::string>{"--seed", "7", "--size=600x800"}));
    const auto shebang = app::parseScript("#!/usr/bin/env makeover\n#! --seed 7\nlaunch\n");
    ASSERT_TRUE(shebang.script);
    // Flags are read from the first line alone. With an interpreter line above it, a `#! --seed 7`
    // is a comment like any other.
    EXPECT_TRUE(shebang.script->flags.empty());
    // A byte-order mark before the first line is skipped, flags line or command.
    const auto marked = app::parseScript("\xEF\xBB\xBF#! --seed 7\nlaunch\n");
    ASSERT_TRUE(marked.script) << marked.error;
    EXPECT_EQ(marked.script->flags, (std::vector<std::string>{"--seed", "7"}));
    EXPECT_EQ(one("\xEF\xBB\xBFwait 1").op, Op::Wait);
}

// Each script must be refused as a whole, with the number of the bad line and a message containing
// the given words. Matching a part leaves the rest of the wording free to change.
TEST(ScenarioScript, RejectsBrokenLinesNamingTheLine) {
    struct Case {
        const char* script;
        int line;
        const char* errorContains;
    };
    // Some cases sit right at a limit: 5184001 is one frame too many, and 256 is one past the
    // highest tolerance. The twenty-digit count does not fit in 64 bits and must still be reported
    // as out of range. In `a/../../x.json` the first `..` cancels `a` and the second leaves the
    // folder, so looking at the start of the path is not enough.
    const Case cases[] = {
        {"wait 1\njump 3", 2, "unknown command 'jump'"},
        {"expect shot", 1, "wants a reference image"},
        {"expect shot a.png 256", 1, "a tolerance is from 0 to 255"},
        {"wait -1", 1, "wait wants seconds"},
        {"wait soon", 1, "wait wants seconds"},
        {"frames 1.5", 1, "whole number"},
        {"tap 10", 1, "bad point"},
        {"tap @10;20", 1, "bad design point"},
        {"tap node", 1, "'node' needs a name"},
        {"tap node a+1", 1, "bad node offset"},
        {"tap node +1,2", 1, "needs a name"},
        {"tap 1 2 3", 1, "unexpected '3'"},
        {"drag 1 2 3 4 0", 1, "move count"},
        {"online maybe", 1, "on or off"},
        {"launch now", 1, "unexpected 'now'"},
        {"wait 1\nlaunch", 2, "only key and online may precede it"},
        {"key a 1\nonline on\nlaunch\nlaunch", 4, "a second launch"},
        {"expect", 1, "what to check"},
        {"expect weather sunny", 1, "unknown check"},
        {"expect node a colour red", 1, "unknown node property 'colour'"},
        {"expect node a visible maybe", 1, "true or false"},
        {"expect node a visible <1", 1, "cannot be compared"},
        {"expect node a x left", 1, "wants a number"},
        {"expect audio playTune 1", 1, "unknown audio call"},
        {"expect host hideAd", 1, "missing an argument"},
        {"expect host hideAd many", 1, "not a whole number"},
        {"expect sound a.mp3 1.5", 1, "not a whole number"},
        {"expect music loud", 1, "playing, paused or stopped"},
        {"expect file a.png here", 1, "exists or absent"},
        {"expect key a", 1, "NAME VALUE"},
        {"expect var RingIndex <x", 1, "wants a number"},
        {"shot", 1, "file name"},
        // Past a virtual day, or past what a 32-bit count holds.
        {"wait 86400.5", 1, "from 0 to 86400"},
        {"wait 1e9", 1, "from 0 to 86400"},
        {"frames 5184001", 1, "from 0 to 5184000"},
        {"frames 99999999999999999999", 1, "from 0 to 5184000"},
        {"drag 1 2 3 4 5184001", 1, "from 1 to 5184000"},
        // A script writes inside --shots only.
        {"shot /tmp/x.png", 1, "inside --shots"},
        {"dump ../x.json", 1, "inside --shots"},
        {"dump a/../../x.json", 1, "inside --shots"},
        // A recording cut off in its last line; a hand-written script may lack the newline.
        {"#! --seed 1\n# A session recorded in the window; replay it with\nlaunch\nframes 1", 4,
         "no newline: the recording was cut off"},
        {"#! --seed 1\n# A session recorded in the window; replay it with", 2,
         "no newline: the recording was cut off"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        const auto r = app::parseScript(c.script);
        // One bad line leaves no script at all, so the commands before it cannot be run by
        // mistake.
        EXPECT_FALSE(r.script);
        EXPECT_EQ(r.errorLine, c.line);
        EXPECT_NE(r.error.find(c.errorContains), std::string::npos) << r.error;
    }
}

// What is not a readable script file is an error at line 0 that says what it is; a FIFO or
// a device is not read at all (it would block or never end).
TEST(ScenarioScript, OnlyARegularFileOfAtMost16MbIsAScript) {
    const std::filesystem::path dir =
        std::filesystem::temp_directory_path() / ("script-files-" + std::to_string(::getpid()));
    // The name ends like a script's, so the refusal has to come from what the path is and not from
    // how it is called.
    std::filesystem::create_directories(dir / "folder.scn");
    // Opening a FIFO for reading waits until someone opens it for writing, and nobody does here. A
    // loader that opened it first would hang the test.
    ASSERT_EQ(::mkfifo((dir / "pipe.scn").c_str(), 0644), 0);
    {
        std::ofstream big(dir / "big.scn");
        big << "wait 1\n";
        // Seeking to the limit and writing one more byte makes the file kMaxScriptBytes + 1 long,
        // one byte over, without writing out the megabytes between.
        big.seekp(static_cast<std::streamoff>(app::kMaxScriptBytes));
        big << "\n";
    }
    struct Case {
        // Owns its text, because most of the paths are built from temporaries that are gone before
        // the loop body runs.
        std::string path;
        const char* error;
    };
    for (const Case& c :
         {Case{"/nonexistent/dir/x.scn", "No such file"},
          Case{(dir / "folder.scn").string(), "a directory"},
          Case{(dir / "pipe.scn").string(), "a FIFO"}, Case{"/dev/zero", "a device"},
          Case{(dir / "big.scn").string(), "over the limit"}}) {
        SCOPED_TRACE(c.path);
        const auto r = app::loadScript(c.path);
        EXPECT_FALSE(r.script);
        // Script lines are counted from 1, so 0 is free to mean the file itself.
        EXPECT_EQ(r.errorLine, 0);
        // The message gives the path as the caller wrote it, followed by the reason, so the two
        // parts are checked separately.
        EXPECT_NE(r.error.find("cannot read " + c.path + ": "), std::string::npos) << r.error;
        EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
    }
    std::filesystem::remove_all(dir);
}

}  // namespace
