// Scenario scripts: the plain-text files testers and CI write to drive a run, check it and keep
// what it produced. This is the parser: one command per line, `#` comments, points as view
// pixels, design points or node centres, and checks with exact or compared values. Parsing
// knows nothing of the engine, so a broken script is rejected (with its line) before anything
// runs.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace app {

// The longest `wait` (one virtual day) and the most frames one line may run (a day at 60 frames
// a second): past these a run would take hours, and a number that large is a typo.
constexpr double kMaxWaitSeconds = 86400;
constexpr std::int64_t kMaxFrames = std::int64_t{86400} * 60;
// Larger script files are refused unread.
constexpr std::uint64_t kMaxScriptBytes = 16u << 20;
// The second line of every recorded session (SessionRecorder). A recording grows by whole
// lines, so one whose last line has no newline was cut off while it was written, and is
// refused; a hand-written script may end without one.
constexpr std::string_view kRecordingMark = "# A session recorded in the window; replay it with";

// Where an input lands.
struct ScriptPoint {
    enum class Kind { View, Design, Node };
    Kind kind = Kind::View;
    double x = 0, y = 0;    // view pixels (View) or design-frame pixels (Design)
    std::string node;       // Node: the name
    double dx = 0, dy = 0;  // Node: offset in scene pixels, y up
};

// An expected value: exact text (with its number when it is one) or a numeric comparison.
struct Expectation {
    enum class Compare { Equal, Less, LessEqual, Greater, GreaterEqual };
    Compare compare = Compare::Equal;
    std::string text;              // as written (without the comparison sign)
    std::optional<double> number;  // the value when it is numeric

    // A number holds when it equals (within `tolerance`) or satisfies the comparison.
    [[nodiscard]] bool holds(double value, double tolerance = 0.0) const;
    // Text holds on exact equality; comparisons need a number and never hold on text.
    [[nodiscard]] bool holds(std::string_view value) const;
    // "<=3", "true", ... as the script wrote it.
    [[nodiscard]] std::string describe() const;
};

enum class Op {
    // preparation and start
    SetKey,
    RemoveKey,
    Online,
    Launch,
    // input and time
    Wait,
    Frames,
    Tap,
    Down,
    Move,
    Up,
    Drag,
    Back,
    Background,
    Foreground,
    Reward,
    Shot,
    Dump,
    // checks
    ExpectScene,
    ExpectEnded,
    ExpectVar,
    ExpectKey,
    ExpectNode,
    ExpectNodeAbsent,
    ExpectFile,
    ExpectHost,
    ExpectAudio,
    ExpectSound,
    ExpectMusic,
    ExpectLoops,
    ExpectMessageBox,
    ExpectLog,
    ExpectNoLog,
    ExpectShot,
};

struct ScriptCommand {
    enum class ValueType { Bool, Int, String };

    int line = 0;        // 1-based line in the file
    std::string source;  // the line without its comment, trimmed
    Op op = Op::Wait;
    std::string name;      // key, variable, node, file, method, call, scene, text, ...
    std::string property;  // ExpectNode: visible, opacity, tag, x, y, rotation, scale, ...
    // SetKey value; Shot/Dump file (relative, no ".."); ExpectMusic state; ExpectShot reference
    std::string value;
    ValueType valueType = ValueType::String;  // SetKey
    bool flag = false;                        // Online: on; ExpectFile: exists
    double seconds = 0;                       // Wait
    std::int64_t count = 0;                   // Frames; Drag moves; ExpectShot tolerance
    ScriptPoint from, to;                     // Tap/Down/Move/Up use `from`; Drag both
    Expectation expected;                     // the checks' value or count
};

struct Script {
    std::vector<ScriptCommand> commands;
    // The words of a first line "#! --flag ...": command-line flags the script wants (a
    // recorded session's seed and size); the command line overrides them.
    std::vector<std::string> flags;
    bool hasLaunch = false;  // without one, the application starts before the first line
};

struct ScriptResult {
    std::optional<Script> script;  // empty on error
    int errorLine = 0;
    std::string error;
};

// Parses a whole script.
[[nodiscard]] ScriptResult parseScript(std::string_view text);
// Reads and parses a file; a missing or unreadable file, one that is not a regular file (a
// folder, a FIFO, a device) or one over kMaxScriptBytes is an error at line 0.
[[nodiscard]] ScriptResult loadScript(const std::string& path);

// The audio calls an `expect audio` may name.
[[nodiscard]] bool isAudioCall(std::string_view call);
// The node properties an `expect node` may name.
[[nodiscard]] bool isNodeProperty(std::string_view property);

}  // namespace app
