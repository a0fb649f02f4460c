// Executing scenario scripts.
#include "apps/ScenarioRunner.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <span>

#include "apps/ExitStatus.hpp"
#include "apps/FrameCompare.hpp"
#include "apps/Session.hpp"
#include "apps/StateDump.hpp"
#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/InputEvents.hpp"
#include "engine/render/Image.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/Files.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "game/app/GameState.hpp"

namespace app {
namespace fs = std::filesystem;

namespace {

// Serves the text of a failed check, while the check itself uses the full value: 0.123456 shows as
// 0.1235 and 12345.6 as 1.235e+04.
std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

RunOutcome ok() { return {}; }

// What a check came to: whether it holds, and the text of what was found, which verdict prints
// when it does not.
struct Found {
    bool holds = false;
    std::string text;
};

// A relative name that stays inside the writable directory.
bool isPlainRelative(const std::string& name) {
    // Goes by the parts of the path alone: "saves/a.txt" passes, while "saves/../a.txt" is refused
    // although it would stay inside. Empty and absolute names are refused as well.
    const fs::path p(name);
    if (name.empty() || p.is_absolute()) return false;
    return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

Found count(const Expectation& e, std::size_t n) {
    return {e.holds(static_cast<double>(n)), std::to_string(n)};
}

}  // namespace

ScenarioRunner::ScenarioRunner(Session& session, RunnerConfig config, std::ostream& report)
    : m_session(session), m_config(std::move(config)), m_report(report) {}

eng::Node* ScenarioRunner::findNode(const std::string& name) {
    return eng::findNode(currentScene(), name);
}

// The point is worked out at the moment of the call, so a node that moves later gives another
// result. A node that is not in the scene gives nullopt, which the callers turn into missingNode's
// error.
std::optional<eng::Vec2> ScenarioRunner::resolve(const ScriptPoint& p) const {
    const eng::Stage& stage = eng::Stage::instance();
    const eng::Size size = stage.visibleSize();
    switch (p.kind) {
        case ScriptPoint::Kind::View:
            return eng::Vec2{static_cast<float>(p.x), static_cast<float>(p.y)};
        case ScriptPoint::Kind::Design:
            return designToView(p.x, p.y, size);
        case ScriptPoint::Kind::Node: {
            eng::Node* node = findNode(p.node);
            if (!node) return std::nullopt;
            // The offsets count from the middle of the box: for one from 100 to 140 across and 200
            // to 220 up, dx = 5 and dy = 0 aim at (125, 210) in the scene, which is then turned
            // into view coordinates.
            const eng::Rect box = node->worldBoundingBox();
            return stage.sceneToView(
                {box.midX() + static_cast<float>(p.dx), box.midY() + static_cast<float>(p.dy)});
        }
    }
    return std::nullopt;
}

// Design points count y from the bottom and view points from the top, hence the flip. In a view
// 1000 high and twice the design size both ways, (10, 20) becomes (20, 40) in the scene and (20,
// 960) in the view.
eng::Vec2 ScenarioRunner::designToView(double x, double y, eng::Size visible) {
    const double sx = static_cast<double>(visible.width) / game::kDesignSize.width;
    const double sy = static_cast<double>(visible.height) / game::kDesignSize.height;
    const eng::Vec2 scene{static_cast<float>(x * sx), static_cast<float>(y * sy)};
    return {scene.x, visible.height - scene.y};
}

// With a script folder of "tests", "ref/a.png" becomes "tests/ref/a.png". An absolute name is used
// as it stands, and so is a relative one when no script folder is set.
std::string ScenarioRunner::referencePath(const std::string& name) const {
    if (fs::path(name).is_absolute() || m_config.scriptDir.empty()) return name;
    return (fs::path(m_config.scriptDir) / name).string();
}

std::string ScenarioRunner::outputPath(const std::string& name) const {
    // Names in a script stay inside the shots folder (the parser refuses absolute names and
    // ".."); only the command line may name a place elsewhere.
    if (m_config.shotsDir.empty()) return name;
    return (fs::path(m_config.shotsDir) / name).string();
}

namespace {

// One command of a script, run on the runner's session.
using Command = RunOutcome (*)(ScenarioRunner&, const ScriptCommand&);

// A node that cannot be found counts as an error in the script, kExitUsage, and not as a failed
// check.
RunOutcome missingNode(const ScriptCommand& cmd, const ScriptPoint& p) {
    const std::string scene = screenName(currentScene());
    return {kExitUsage, cmd.line,
            cmd.source + ": no node '" + p.node + "' in the running scene (" +
                (scene.empty() ? "none" : scene) + ")"};
}

// A check's verdict: holds, or status 1 with what was found.
RunOutcome verdict(const ScriptCommand& cmd, const Found& found) {
    if (found.holds) return ok();
    return {kExitCheckFailed, cmd.line, cmd.source + ": found " + found.text};
}

RunOutcome setKey(ScenarioRunner& r, const ScriptCommand& cmd) {
    eng::KeyValueStore& store = r.session().store();
    switch (cmd.valueType) {
        case ScriptCommand::ValueType::Bool:
            store.setBool(cmd.name, cmd.value == "true");
            break;
        case ScriptCommand::ValueType::Int:
            // The parser let only values that fit an int through.
            store.setInt(cmd.name, static_cast<int>(std::strtol(cmd.value.c_str(), nullptr, 10)));
            break;
        case ScriptCommand::ValueType::String:
            store.setString(cmd.name, cmd.value);
            break;
    }
    return ok();
}

RunOutcome removeKey(ScenarioRunner& r, const ScriptCommand& cmd) {
    r.session().store().remove(cmd.name);
    return ok();
}

RunOutcome online(ScenarioRunner& r, const ScriptCommand& cmd) {
    r.session().setOnline(cmd.flag);
    return ok();
}

// Meant for scripts that launch by themselves; for the others run launches before the first
// command.
RunOutcome launch(ScenarioRunner& r, const ScriptCommand& cmd) {
    if (!r.session().launch())
        return {kExitCannotStart, cmd.line, "the application did not launch"};
    return ok();
}

RunOutcome wait(ScenarioRunner& r, const ScriptCommand& cmd) {
    r.session().runSeconds(cmd.seconds);
    return ok();
}

RunOutcome frames(ScenarioRunner& r, const ScriptCommand& cmd) {
    r.session().runFrames(cmd.count);
    return ok();
}

RunOutcome touch(ScenarioRunner& r, const ScriptCommand& cmd) {
    const auto at = r.resolve(cmd.from);
    if (!at) return missingNode(cmd, cmd.from);
    eng::Stage& stage = eng::Stage::instance();
    // The press and the release get a frame each. Queued together, they would have no frame run
    // between them.
    if (cmd.op == Op::Tap) {
        stage.queueTouch(eng::TouchPhase::Began, 0, *at);
        r.session().runFrames(1);
        stage.queueTouch(eng::TouchPhase::Ended, 0, *at);
        r.session().runFrames(1);
        return ok();
    }
    // These three queue the touch and run no frame, so a later command such as wait or frames has
    // to play it out. A script can thus hold a press over several lines.
    const auto phase = cmd.op == Op::Down   ? eng::TouchPhase::Began
                       : cmd.op == Op::Move ? eng::TouchPhase::Moved
                                            : eng::TouchPhase::Ended;
    stage.queueTouch(phase, 0, *at);
    return ok();
}

RunOutcome drag(ScenarioRunner& r, const ScriptCommand& cmd) {
    // Both ends are worked out before the first touch: a missing node then leaves no press without
    // its release, and a node that follows the finger does not shift the target.
    const auto from = r.resolve(cmd.from);
    if (!from) return missingNode(cmd, cmd.from);
    const auto to = r.resolve(cmd.to);
    if (!to) return missingNode(cmd, cmd.to);
    eng::Stage& stage = eng::Stage::instance();
    stage.queueTouch(eng::TouchPhase::Began, 0, *from);
    r.session().runFrames(1);
    // count is the number of moves: with 4, a drag from x = 0 to x = 100 goes through 25, 50, 75
    // and 100, and takes 6 frames with the press and the release. With 0 the loop is skipped, so
    // nothing is divided by zero.
    for (std::int64_t i = 1; i <= cmd.count; ++i) {
        const float f = static_cast<float>(i) / static_cast<float>(cmd.count);
        stage.queueTouch(eng::TouchPhase::Moved, 0, *from + (*to - *from) * f);
        r.session().runFrames(1);
    }
    stage.queueTouch(eng::TouchPhase::Ended, 0, *to);
    r.session().runFrames(1);
    return ok();
}

RunOutcome back(ScenarioRunner&, const ScriptCommand&) {
    // Queued without running a frame, as with the single touches above.
    eng::Stage::instance().queueKeyRelease(eng::KeyCode::Back);
    return ok();
}

RunOutcome background(ScenarioRunner& r, const ScriptCommand&) {
    r.session().enterBackground();
    return ok();
}

RunOutcome foreground(ScenarioRunner& r, const ScriptCommand&) {
    r.session().enterForeground();
    return ok();
}

RunOutcome reward(ScenarioRunner& r, const ScriptCommand&) {
    r.session().reward();
    return ok();
}

// The folder of the --dump file (the command line's to name) is made on demand.
void makeParent(const std::string& path) {
    // An error is not reported here; the write that follows has its own message for a folder that
    // is missing. A bare file name has no parent, so nothing is made for it.
    std::error_code ec;
    if (fs::path(path).has_parent_path()) fs::create_directories(fs::path(path).parent_path(), ec);
}

// The frame is compressed and written in the background while the script goes on; a grab that
// cannot be written stops the run under its own line, at the next line or at the end. Names
// are written inside the shots folder without following a link there (the file service walks
// the folders), so a link in it cannot lead a script's files elsewhere.
RunOutcome shot(ScenarioRunner& r, const ScriptCommand& cmd) {
    eng::Stage& stage = eng::Stage::instance();
    // Drawn first, so that the grab shows the state at this line. The frame is then taken out of
    // the stage for the writer, and an empty image stands in its place until the spare goes in.
    stage.drawNow();
    // The writer hands back the previous grab's frame once written; the next shot draws
    // into it rather than into a new one.
    r.grabs().write(r.shotsDir(), cmd.value, stage.exchangeFrameImage(eng::Image()), cmd.line,
                    cmd.source);
    (void)stage.exchangeFrameImage(r.grabs().takeSpare());
    // Says that the grab was handed over, not that it is on disk; a failed write comes back
    // through failed() or finish() in run.
    return ok();
}

// Into the shots folder as the file service writes there (see shot).
bool writeOutput(const ScenarioRunner& r, const std::string& name,
                 std::span<const std::uint8_t> bytes, std::string& error,
                 eng::Durability durability = eng::Durability::Synced) {
    return eng::writeFileInFolder(r.shotsDir(), name, bytes, &error, durability);
}

RunOutcome dump(ScenarioRunner& r, const ScriptCommand& cmd) {
    const std::string json = stateDumpJson(r.session());
    std::string error;
    if (writeOutput(r, cmd.value,
                    std::span(reinterpret_cast<const std::uint8_t*>(json.data()), json.size()),
                    error, eng::Durability::Unsynced))
        return ok();
    return {kExitUsage, cmd.line,
            cmd.source + ": cannot write " + r.outputPath(cmd.value) + ": " + error};
}

RunOutcome expectScene(ScenarioRunner&, const ScriptCommand& cmd) {
    const std::string name = screenName(currentScene());
    // The real name is compared; "no screen" is there for the message alone.
    return verdict(cmd, {name == cmd.name, name.empty() ? "no screen" : name});
}

RunOutcome expectEnded(ScenarioRunner&, const ScriptCommand& cmd) {
    const bool ended = eng::Stage::instance().hasEnded();
    return verdict(cmd, {ended, ended ? "ended" : "still running"});
}

RunOutcome expectVar(ScenarioRunner& r, const ScriptCommand& cmd) {
    const Expectation& e = cmd.expected;
    const RunRecords rec = r.session().records();
    const auto it = std::find_if(rec.variables.begin(), rec.variables.end(),
                                 [&](const VariableRecord& v) { return v.name == cmd.name; });
    // An unknown name is an error in the script and not a failed check, so a misspelt variable is
    // not mistaken for one with a wrong value.
    if (it == rec.variables.end()) {
        return {kExitUsage, cmd.line,
                cmd.source + ": there is no process-wide variable '" + cmd.name + "'"};
    }
    // A string variable is compared as text. Another one is compared as a number if the script
    // gave a number, so a recorded "2.0" can match an expected 2, and as text otherwise.
    const bool holds = it->isString ? e.holds(it->value)
                                    : (e.number ? e.holds(std::strtod(it->value.c_str(), nullptr))
                                                : e.holds(it->value));
    return verdict(cmd, {holds, it->isString ? "\"" + it->value + "\"" : it->value});
}

RunOutcome expectKey(ScenarioRunner& r, const ScriptCommand& cmd) {
    const Expectation& e = cmd.expected;
    const auto entries = r.session().store().entries();
    const auto it = std::find_if(entries.begin(), entries.end(),
                                 [&](const auto& entry) { return entry.key == cmd.name; });
    if (it == entries.end()) {
        // A key never written reads as false or 0, so those hold too.
        return verdict(cmd, {e.holds("absent") || e.holds("false") || e.holds(0.0), "absent"});
    }
    // An int entry met by a number is compared as a number. A string entry that holds "5" goes on
    // to the comparison of texts below.
    if (it->type == eng::KeyValueStore::Type::Int && e.number)
        return verdict(cmd, {e.holds(std::strtod(it->text.c_str(), nullptr)), it->text});
    return verdict(cmd, {e.holds(it->text), it->text});
}

RunOutcome expectNodeAbsent(ScenarioRunner&, const ScriptCommand& cmd) {
    const auto all = eng::findNodes(currentScene(), cmd.name);
    return verdict(
        cmd, {all.empty(), all.empty() ? "absent" : std::to_string(all.size()) + " such node(s)"});
}

RunOutcome expectNode(ScenarioRunner&, const ScriptCommand& cmd) {
    const Expectation& e = cmd.expected;
    const auto all = eng::findNodes(currentScene(), cmd.name);
    if (all.empty())
        return {kExitUsage, cmd.line,
                cmd.source + ": no node '" + cmd.name + "' in the running scene"};
    // Several nodes may share the name; the first one found is the one checked.
    const eng::Node* n = all.front();
    const std::string& p = cmd.property;
    if (p == "visible") {
        const std::string v = n->isVisible() ? "true" : "false";
        return verdict(cmd, {e.holds(v), v});
    }
    if (p == "image") {
        // A node that is not a sprite has an empty image name here, and that is what gets
        // compared; "no image" is its wording in the message.
        const auto* sprite = dynamic_cast<const eng::Sprite*>(n);
        const std::string v = sprite ? sprite->imageName() : std::string();
        return verdict(cmd, {e.holds(v), v.empty() ? "no image" : v});
    }
    struct Prop {
        const char* name;
        double value;
        double tolerance;
    };
    // A tolerance of 0 asks for an exact match. Positions and rotation allow 0.5, so 100.3 holds
    // for an expected x of 100, and scale allows 0.005. The scale read is the horizontal one.
    const Prop props[] = {
        {"opacity", static_cast<double>(n->opacity()), 0},
        {"tag", static_cast<double>(n->tag()), 0},
        {"x", n->position().x, 0.5},
        {"y", n->position().y, 0.5},
        {"rotation", n->rotation(), 0.5},
        {"scale", n->scaleX(), 0.005},
        {"zorder", static_cast<double>(n->localZOrder()), 0},
    };
    for (const Prop& prop : props) {
        if (p == prop.name)
            return verdict(cmd, {e.holds(prop.value, prop.tolerance), numberText(prop.value)});
    }
    return ok();
}

RunOutcome expectFile(ScenarioRunner& r, const ScriptCommand& cmd) {
    if (!isPlainRelative(cmd.name)) {
        return {kExitUsage, cmd.line,
                cmd.source + ": a file check names a file inside the writable directory"};
    }
    std::error_code ec;
    // A folder of that name is not a regular file and counts as absent, and so does a path that
    // cannot be looked at, since the error code is not read.
    const bool exists = fs::is_regular_file(fs::path(r.session().writableDir()) / cmd.name, ec);
    return verdict(cmd, {exists == cmd.flag, exists ? "it exists" : "it is absent"});
}

// The shared end of the counting checks: match picks the records and their number goes against the
// expectation. Expecting 0 is the way to say that something did not happen.
template <class Record, class Match>
RunOutcome countOf(const ScriptCommand& cmd, const std::vector<Record>& records, Match match) {
    return verdict(cmd, count(cmd.expected, static_cast<std::size_t>(std::count_if(
                                                records.begin(), records.end(), match))));
}

RunOutcome expectHost(ScenarioRunner& r, const ScriptCommand& cmd) {
    return countOf(cmd, r.session().records().host,
                   [&](const HostCallRecord& h) { return h.method == cmd.name; });
}

RunOutcome expectAudio(ScenarioRunner& r, const ScriptCommand& cmd) {
    return countOf(cmd, r.session().records().audio,
                   [&](const AudioCallRecord& a) { return a.call == cmd.name; });
}

RunOutcome expectSound(ScenarioRunner& r, const ScriptCommand& cmd) {
    // Starts of the file are counted, as an effect or as music; three starts of one effect are 3,
    // whether or not they still sound.
    return countOf(cmd, r.session().records().audio, [&](const AudioCallRecord& a) {
        return a.file == cmd.name && (a.call == "playEffect" || a.call == "playBackgroundMusic");
    });
}

RunOutcome expectMessageBox(ScenarioRunner& r, const ScriptCommand& cmd) {
    // Part of the title is enough: "Quit" finds "Quit the game?".
    return countOf(cmd, r.session().records().messageBoxes, [&](const MessageBoxRecord& m) {
        return m.title.find(cmd.name) != std::string::npos;
    });
}

// Looping effects started and not stopped since (stopAllEffects ends them all; pausing does
// not): a tool's loop left playing after its tool was put back shows here.
RunOutcome expectLoops(ScenarioRunner& r, const ScriptCommand& cmd) {
    std::size_t playing = 0;
    // The records are walked in the order of the calls: two looping starts, stopAllEffects and one
    // more looping start leave 1. A loop started twice counts twice.
    for (const AudioCallRecord& a : r.session().records().audio) {
        if (a.call == "playEffect" && a.loop) ++playing;
        if (a.call == "stopAllEffects") playing = 0;
    }
    return verdict(cmd, count(cmd.expected, playing));
}

RunOutcome expectMusic(ScenarioRunner& r, const ScriptCommand& cmd) {
    const std::string music = r.session().records().music;
    return verdict(cmd, {music == cmd.value, music});
}

RunOutcome expectLog(ScenarioRunner& r, const ScriptCommand& cmd) {
    const RunRecords rec = r.session().records();
    const auto it = std::find_if(rec.log.begin(), rec.log.end(), [&](const LogRecord& l) {
        // The text alone, or "tag: text" as the log prints it.
        return (l.tag + ": " + l.text).find(cmd.name) != std::string::npos;
    });
    // One function serves both commands: a line found is right for ExpectLog and wrong for
    // ExpectNoLog, whose message then quotes the first line that matched.
    const bool any = it != rec.log.end();
    return verdict(cmd, {any == (cmd.op == Op::ExpectLog),
                         any ? "the line \"" + it->tag + ": " + it->text + "\"" : "no such line"});
}

// Frames are compared as a `shot` writes them (through PNG), so a grab kept as a reference
// matches the frame it was taken from exactly.
constexpr int kMaxShotSide = 8192;
constexpr std::uint64_t kMaxReferenceBytes = 256u << 20;

// Reads the reference, draws the frame, takes it through PNG and back, compares, and writes two
// pictures if pixels differ. Trouble with reading or encoding ends in kExitUsage; a difference in
// size or in pixels ends in kExitCheckFailed.
RunOutcome expectShot(ScenarioRunner& r, const ScriptCommand& cmd) {
    const std::string path = r.referencePath(cmd.value);
    // A grab of this very file may still be on its way (`shot s.png`, then `expect shot s.png`).
    r.grabs().waitFor(path);
    std::string error;
    const auto bytes = eng::readRegularFile(path, kMaxReferenceBytes, error);
    const std::optional<eng::Image> reference =
        bytes ? eng::Image::decode(*bytes, path, kMaxShotSide, &error) : std::nullopt;
    if (!reference) {
        return {kExitUsage, cmd.line,
                cmd.source + ": cannot read the reference " + path + ": " + error};
    }
    eng::Stage& stage = eng::Stage::instance();
    stage.drawNow();
    const std::vector<std::uint8_t> png = stage.frameImage().encodePng();
    const std::optional<eng::Image> frame =
        png.empty() ? std::nullopt : eng::Image::decode(png, "the frame", kMaxShotSide);
    if (!frame) return {kExitUsage, cmd.line, cmd.source + ": the frame does not encode"};
    const int tolerance = static_cast<int>(cmd.count);
    const FrameDifference d = compareFrames(*frame, *reference, tolerance);
    // Sizes come first: frames of different sizes are reported by their measures alone, and no
    // pictures are written for them.
    if (!d.sameSize) {
        return {kExitCheckFailed, cmd.line,
                cmd.source + ": found a " + std::to_string(frame->width()) + "x" +
                    std::to_string(frame->height()) + " frame, the reference is " +
                    std::to_string(reference->width()) + "x" + std::to_string(reference->height())};
    }
    if (d.pixels == 0) return ok();
    // The frame and where it differs, beside the frame grabs, for a look.
    const std::string stem = fs::path(cmd.value).stem().string();
    // Folders in the name are dropped: "menus/title.png" gives "title-actual.png" and
    // "title-diff.png" at the top of the shots folder.
    const std::string frameName = stem + "-actual.png";
    const std::string diffName = stem + "-diff.png";
    const std::string framePath = r.outputPath(frameName);
    const std::string diffPath = r.outputPath(diffName);
    const std::vector<std::uint8_t> diffPng =
        differenceImage(*frame, *reference, tolerance).encodePng();
    std::string message = cmd.source + ": found " + std::to_string(d.pixels) +
                          " pixels differing by more than " + std::to_string(tolerance) +
                          " (largest difference " + std::to_string(d.largest) + ")";
    // The second file is tried once the first is written, and error speaks of the one that failed.
    // The check has failed either way, so a write error changes the message and not the status.
    if (writeOutput(r, frameName, png, error) && writeOutput(r, diffName, diffPng, error)) {
        message += "; the frame is " + framePath + ", the difference " + diffPath;
    } else {
        message += "; cannot write the difference image: " + error;
    }
    return {kExitCheckFailed, cmd.line, message};
}

struct CommandRow {
    Op op;
    Command run;
};

// Links an op to its handler; execute walks the rows from the top. An op added to the script
// language needs a row here, or execute ends in its assertion. Where rows share a handler, as the
// four touches do, the handler reads cmd.op to tell them apart.
constexpr CommandRow kCommands[] = {
    {Op::SetKey, setKey},
    {Op::RemoveKey, removeKey},
    {Op::Online, online},
    {Op::Launch, launch},
    {Op::Wait, wait},
    {Op::Frames, frames},
    {Op::Tap, touch},
    {Op::Down, touch},
    {Op::Move, touch},
    {Op::Up, touch},
    {Op::Drag, drag},
    {Op::Back, back},
    {Op::Background, background},
    {Op::Foreground, foreground},
    {Op::Reward, reward},
    {Op::Shot, shot},
    {Op::Dump, dump},
    {Op::ExpectScene, expectScene},
    {Op::ExpectEnded, expectEnded},
    {Op::ExpectVar, expectVar},
    {Op::ExpectKey, expectKey},
    {Op::ExpectNode, expectNode},
    {Op::ExpectNodeAbsent, expectNodeAbsent},
    {Op::ExpectFile, expectFile},
    {Op::ExpectHost, expectHost},
    {Op::ExpectAudio, expectAudio},
    {Op::ExpectSound, expectSound},
    {Op::ExpectMusic, expectMusic},
    {Op::ExpectLoops, expectLoops},
    {Op::ExpectMessageBox, expectMessageBox},
    {Op::ExpectLog, expectLog},
    {Op::ExpectNoLog, expectLog},
    {Op::ExpectShot, expectShot},
};

}  // namespace

// Launches if the script does not do so itself, runs the commands in order until one fails, then
// waits for the grabs, prints the failure and writes the dump. One outcome is carried through
// these steps, and a later step replaces it just where its own failure counts for more.
RunOutcome ScenarioRunner::run(const Script& script) {
    RunOutcome outcome;
    // A script with its own launch may set keys before the application starts, so it must not be
    // launched here.
    if (!script.hasLaunch && !m_session.launch()) {
        outcome = {kExitCannotStart, 0, "the application did not launch"};
    }
    for (const ScriptCommand& cmd : script.commands) {
        // Tested at the top, so that a launch that failed above skips the commands as well, yet
        // still passes through the steps after the loop.
        if (outcome.exitCode != kExitOk) break;
        if (const auto grab = m_grabs.failed()) {
            outcome = {kExitUsage, grab->line, grab->message};
            break;
        }
        // A closed window is not a failure: the outcome stays good and the remaining commands are
        // left out.
        if (m_session.isClosed()) {
            m_report << m_config.scriptName << ":" << cmd.line
                     << ": the window was closed; the script stops here\n";
            break;
        }
        outcome = execute(cmd);
        if (outcome.exitCode != kExitOk) outcome.line = cmd.line;
    }
    // A grab that failed before the line that stopped the run is what stopped it first.
    if (const auto grab = m_grabs.finish();
        grab && (outcome.exitCode == kExitOk || grab->line < outcome.line)) {
        outcome = {kExitUsage, grab->line, grab->message};
    }
    if (outcome.exitCode != kExitOk) {
        m_report << m_config.scriptName << ":" << outcome.line << ": " << outcome.message << "\n";
    }
    // Written after a failed run too, once the grabs are finished.
    if (!m_config.dumpFile.empty()) {
        std::string error;
        makeParent(m_config.dumpFile);
        if (!writeStateDump(m_session, m_config.dumpFile, &error)) {
            m_report << "cannot write the state dump " << m_config.dumpFile << ": " << error
                     << "\n";
            // A run that otherwise passed has lost the output it was asked for.
            if (outcome.exitCode == kExitOk)
                outcome = {kExitUsage, 0, "cannot write the state dump " + m_config.dumpFile};
        }
    }
    return outcome;
}

// For a caller that feeds commands one at a time. Unlike run it does not launch, look for failed
// grabs, print to the report or write the final dump; those are left to the caller.
RunOutcome ScenarioRunner::step(const ScriptCommand& cmd) {
    RunOutcome outcome = execute(cmd);
    if (outcome.exitCode != kExitOk) outcome.line = cmd.line;
    return outcome;
}

RunOutcome ScenarioRunner::execute(const ScriptCommand& cmd) {
    for (const CommandRow& row : kCommands) {
        if (row.op != cmd.op) continue;
        RunOutcome outcome = row.run(*this, cmd);
        // Counts grabs handed to the writer, whether or not their files have been written yet.
        if (cmd.op == Op::Shot && outcome.exitCode == kExitOk) ++m_grabCount;
        return outcome;
    }
    ENG_ASSERT(false, "a script command without a handler");
    return ok();
}

}  // namespace app
