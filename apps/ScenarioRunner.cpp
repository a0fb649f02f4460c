// Executing scenario scripts.
#include "apps/ScenarioRunner.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <ostream>

#include "apps/Session.hpp"
#include "apps/StateDump.hpp"
#include "engine/base/Log.hpp"
#include "engine/input/InputEvents.hpp"
#include "engine/render/Image.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Sprite.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/KeyValueStore.hpp"

namespace app {
namespace fs = std::filesystem;

namespace {

constexpr double kDesignWidth = 768.0;
constexpr double kDesignHeight = 1024.0;

std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.4g", v);
    return buf;
}

RunOutcome ok() { return {}; }

// A relative name that stays inside the writable directory.
bool isPlainRelative(const std::string& name) {
    const fs::path p(name);
    if (name.empty() || p.is_absolute()) return false;
    return std::none_of(p.begin(), p.end(), [](const fs::path& part) { return part == ".."; });
}

struct Found {
    bool holds = false;
    std::string text;
};

Found count(const Expectation& e, std::size_t n) {
    return {e.holds(static_cast<double>(n)), std::to_string(n)};
}

}  // namespace

ScenarioRunner::ScenarioRunner(Session& session, RunnerConfig config, std::ostream& report)
    : m_session(session), m_config(std::move(config)), m_report(report) {}

eng::Node* ScenarioRunner::findNode(const std::string& name) {
    return eng::findNode(currentScene(), name);
}

std::optional<eng::Vec2> ScenarioRunner::resolve(const ScriptPoint& p) const {
    const eng::Stage& stage = eng::Stage::instance();
    const eng::Size size = stage.visibleSize();
    switch (p.kind) {
        case ScriptPoint::Kind::View:
            return eng::Vec2{static_cast<float>(p.x), static_cast<float>(p.y)};
        case ScriptPoint::Kind::Design: {
            // Placed as the screens place a design point: (x·scaleX, y·scaleY), y up.
            const double sx = static_cast<double>(size.width) / kDesignWidth;
            const double sy = static_cast<double>(size.height) / kDesignHeight;
            return stage.sceneToView({static_cast<float>(p.x * sx), static_cast<float>(p.y * sy)});
        }
        case ScriptPoint::Kind::Node: {
            eng::Node* node = findNode(p.node);
            if (!node) return std::nullopt;
            const eng::Rect box = node->worldBoundingBox();
            return stage.sceneToView(
                {box.midX() + static_cast<float>(p.dx), box.midY() + static_cast<float>(p.dy)});
        }
    }
    return std::nullopt;
}

std::string ScenarioRunner::outputPath(const std::string& name) const {
    const fs::path p(name);
    if (p.is_absolute() || m_config.shotsDir.empty()) return name;
    return (fs::path(m_config.shotsDir) / p).string();
}

RunOutcome ScenarioRunner::run(const Script& script) {
    RunOutcome outcome;
    if (!script.hasLaunch && !m_session.launch()) {
        outcome = {3, 0, "the application did not launch"};
    }
    for (const ScriptCommand& cmd : script.commands) {
        if (outcome.exitCode != 0) break;
        if (m_session.isClosed()) {
            m_report << m_config.scriptName << ":" << cmd.line
                     << ": the window was closed; the script stops here\n";
            break;
        }
        outcome = execute(cmd);
        if (outcome.exitCode != 0) outcome.line = cmd.line;
    }
    if (outcome.exitCode != 0) {
        m_report << m_config.scriptName << ":" << outcome.line << ": " << outcome.message << "\n";
    }
    if (!m_config.dumpFile.empty() && !writeStateDump(m_session, m_config.dumpFile)) {
        m_report << "cannot write the state dump " << m_config.dumpFile << "\n";
    }
    return outcome;
}

RunOutcome ScenarioRunner::execute(const ScriptCommand& cmd) {
    eng::Stage& stage = eng::Stage::instance();
    const auto missingNode = [&](const ScriptPoint& p) {
        return RunOutcome{
            2, cmd.line,
            cmd.source + ": no node '" + p.node + "' in the running scene (" +
                (screenName(currentScene()).empty() ? "none" : screenName(currentScene())) + ")"};
    };
    switch (cmd.op) {
        case Op::SetKey: {
            eng::KeyValueStore& store = m_session.store();
            switch (cmd.valueType) {
                case ScriptCommand::ValueType::Bool:
                    store.setBool(cmd.name, cmd.value == "true");
                    break;
                case ScriptCommand::ValueType::Int:
                    store.setInt(cmd.name,
                                 static_cast<int>(std::strtol(cmd.value.c_str(), nullptr, 10)));
                    break;
                case ScriptCommand::ValueType::String:
                    store.setString(cmd.name, cmd.value);
                    break;
            }
            return ok();
        }
        case Op::RemoveKey:
            m_session.store().remove(cmd.name);
            return ok();
        case Op::Online:
            m_session.setOnline(cmd.flag);
            return ok();
        case Op::Launch:
            if (!m_session.launch()) return {3, cmd.line, "the application did not launch"};
            return ok();
        case Op::Wait:
            m_session.runSeconds(cmd.seconds);
            return ok();
        case Op::Frames:
            m_session.runFrames(cmd.count);
            return ok();
        case Op::Tap:
        case Op::Down:
        case Op::Move:
        case Op::Up: {
            const auto at = resolve(cmd.from);
            if (!at) return missingNode(cmd.from);
            if (cmd.op == Op::Tap) {
                stage.queueTouch(eng::TouchPhase::Began, 0, *at);
                m_session.runFrames(1);
                stage.queueTouch(eng::TouchPhase::Ended, 0, *at);
                m_session.runFrames(1);
            } else {
                const auto phase = cmd.op == Op::Down   ? eng::TouchPhase::Began
                                   : cmd.op == Op::Move ? eng::TouchPhase::Moved
                                                        : eng::TouchPhase::Ended;
                stage.queueTouch(phase, 0, *at);
            }
            return ok();
        }
        case Op::Drag: {
            const auto from = resolve(cmd.from);
            if (!from) return missingNode(cmd.from);
            const auto to = resolve(cmd.to);
            if (!to) return missingNode(cmd.to);
            stage.queueTouch(eng::TouchPhase::Began, 0, *from);
            m_session.runFrames(1);
            for (int i = 1; i <= cmd.count; ++i) {
                const float f = static_cast<float>(i) / static_cast<float>(cmd.count);
                stage.queueTouch(eng::TouchPhase::Moved, 0, *from + (*to - *from) * f);
                m_session.runFrames(1);
            }
            stage.queueTouch(eng::TouchPhase::Ended, 0, *to);
            m_session.runFrames(1);
            return ok();
        }
        case Op::Back:
            stage.queueKeyRelease(eng::KeyCode::Back);
            return ok();
        case Op::Background:
            m_session.enterBackground();
            return ok();
        case Op::Foreground:
            m_session.enterForeground();
            return ok();
        case Op::Reward:
            m_session.reward();
            return ok();
        case Op::Shot: {
            const std::string path = outputPath(cmd.value);
            std::error_code ec;
            if (fs::path(path).has_parent_path())
                fs::create_directories(fs::path(path).parent_path(), ec);
            stage.drawNow();
            if (!stage.frameImage().savePng(path)) {
                m_report << m_config.scriptName << ":" << cmd.line << ": warning: cannot write "
                         << path << "\n";
            }
            return ok();
        }
        case Op::Dump:
            if (!writeStateDump(m_session, outputPath(cmd.value))) {
                m_report << m_config.scriptName << ":" << cmd.line << ": warning: cannot write "
                         << outputPath(cmd.value) << "\n";
            }
            return ok();
        default:
            return check(cmd);
    }
}

RunOutcome ScenarioRunner::check(const ScriptCommand& cmd) {
    const eng::Stage& stage = eng::Stage::instance();
    const Expectation& e = cmd.expected;
    Found found;
    switch (cmd.op) {
        case Op::ExpectScene: {
            const std::string name = screenName(currentScene());
            found = {name == cmd.name, name.empty() ? "no screen" : name};
            break;
        }
        case Op::ExpectEnded:
            found = {stage.hasEnded(), stage.hasEnded() ? "ended" : "still running"};
            break;
        case Op::ExpectVar: {
            const RunRecords rec = m_session.records();
            const auto it =
                std::find_if(rec.variables.begin(), rec.variables.end(),
                             [&](const VariableRecord& v) { return v.name == cmd.name; });
            if (it == rec.variables.end()) {
                return {2, cmd.line,
                        cmd.source + ": there is no process-wide variable '" + cmd.name + "'"};
            }
            const bool holds = it->isString
                                   ? e.holds(it->value)
                                   : (e.number ? e.holds(std::strtod(it->value.c_str(), nullptr))
                                               : e.holds(it->value));
            found = {holds, it->isString ? "\"" + it->value + "\"" : it->value};
            break;
        }
        case Op::ExpectKey: {
            eng::KeyValueStore& store = m_session.store();
            const auto entries = store.entries();
            const auto it = std::find_if(entries.begin(), entries.end(),
                                         [&](const auto& entry) { return entry.key == cmd.name; });
            if (it == entries.end()) {
                // A key never written reads as false or 0, so those hold too.
                const bool holds = e.holds("absent") || e.holds("false") || e.holds(0.0);
                found = {holds, "absent"};
            } else if (it->type == eng::KeyValueStore::Type::Int && e.number) {
                found = {e.holds(std::strtod(it->text.c_str(), nullptr)), it->text};
            } else {
                found = {e.holds(it->text), it->text};
            }
            break;
        }
        case Op::ExpectNodeAbsent: {
            const auto all = eng::findNodes(currentScene(), cmd.name);
            found = {all.empty(),
                     all.empty() ? "absent" : std::to_string(all.size()) + " such node(s)"};
            break;
        }
        case Op::ExpectNode: {
            const auto all = eng::findNodes(currentScene(), cmd.name);
            if (all.empty()) {
                return {2, cmd.line,
                        cmd.source + ": no node '" + cmd.name + "' in the running scene"};
            }
            const eng::Node* n = all.front();
            const std::string& p = cmd.property;
            if (p == "visible") {
                const std::string v = n->isVisible() ? "true" : "false";
                found = {e.holds(v), v};
            } else if (p == "image") {
                const auto* sprite = dynamic_cast<const eng::Sprite*>(n);
                const std::string v = sprite ? sprite->imageName() : std::string();
                found = {e.holds(v), v.empty() ? "no image" : v};
            } else {
                struct Prop {
                    const char* name;
                    double value;
                    double tolerance;
                };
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
                        found = {e.holds(prop.value, prop.tolerance), numberText(prop.value)};
                }
            }
            break;
        }
        case Op::ExpectFile: {
            if (!isPlainRelative(cmd.name)) {
                return {2, cmd.line,
                        cmd.source + ": a file check names a file inside the writable directory"};
            }
            std::error_code ec;
            const bool exists =
                fs::is_regular_file(fs::path(m_session.writableDir()) / cmd.name, ec);
            found = {exists == cmd.flag, exists ? "it exists" : "it is absent"};
            break;
        }
        case Op::ExpectHost: {
            const RunRecords rec = m_session.records();
            found = count(e, static_cast<std::size_t>(std::count_if(
                                 rec.host.begin(), rec.host.end(),
                                 [&](const HostCallRecord& h) { return h.method == cmd.name; })));
            break;
        }
        case Op::ExpectAudio: {
            const RunRecords rec = m_session.records();
            found = count(e, static_cast<std::size_t>(std::count_if(
                                 rec.audio.begin(), rec.audio.end(),
                                 [&](const AudioCallRecord& a) { return a.call == cmd.name; })));
            break;
        }
        case Op::ExpectSound: {
            const RunRecords rec = m_session.records();
            found = count(e, static_cast<std::size_t>(std::count_if(
                                 rec.audio.begin(), rec.audio.end(), [&](const AudioCallRecord& a) {
                                     return a.file == cmd.name && (a.call == "playEffect" ||
                                                                   a.call == "playBackgroundMusic");
                                 })));
            break;
        }
        case Op::ExpectMusic: {
            const RunRecords rec = m_session.records();
            found = {rec.music == cmd.value, rec.music};
            break;
        }
        case Op::ExpectMessageBox: {
            const RunRecords rec = m_session.records();
            found = count(e, static_cast<std::size_t>(std::count_if(
                                 rec.messageBoxes.begin(), rec.messageBoxes.end(),
                                 [&](const MessageBoxRecord& m) {
                                     return m.title.find(cmd.name) != std::string::npos;
                                 })));
            break;
        }
        case Op::ExpectLog:
        case Op::ExpectNoLog: {
            const RunRecords rec = m_session.records();
            const auto it = std::find_if(rec.log.begin(), rec.log.end(), [&](const LogRecord& l) {
                // The text alone, or "tag: text" as the log prints it.
                return (l.tag + ": " + l.text).find(cmd.name) != std::string::npos;
            });
            const bool any = it != rec.log.end();
            found = {any == (cmd.op == Op::ExpectLog),
                     any ? "the line \"" + it->tag + ": " + it->text + "\"" : "no such line"};
            break;
        }
        default:
            return ok();
    }
    if (found.holds) return ok();
    return {1, cmd.line, cmd.source + ": found " + found.text};
}

}  // namespace app
