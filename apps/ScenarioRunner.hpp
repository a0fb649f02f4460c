// Runs a parsed scenario script on a session: input at view pixels, design points or node
// centres, the clock, the app's lifecycle, frame grabs, dumps and checks. A failed check stops
// the run with status 1; a node that a line needs but the scene lacks, or a frame grab or dump
// that cannot be written, with status 2; each names the line on standard error (through the
// `report` stream given). Every file goes through the file service's atomic write.
#pragma once

#include <iosfwd>
#include <optional>
#include <string>

#include "apps/GrabWriter.hpp"
#include "apps/ScenarioScript.hpp"
#include "engine/base/Math.hpp"

namespace eng {
class Node;
}

namespace app {

class Session;

struct RunnerConfig {
    std::string scriptName;  // for messages: "demo.scn"
    std::string shotsDir;    // relative `shot` and `dump` names; empty: the current folder
    std::string dumpFile;    // written when the script ends (also on a failed check); "" none
    std::string scriptDir;   // relative `expect shot` references are read from here
};

struct RunOutcome {
    int exitCode = 0;     // an ExitStatus: kExitOk, kExitCheckFailed, kExitUsage, ...
    int line = 0;         // the line that stopped the run
    std::string message;  // what was expected and what was found
};

class ScenarioRunner {
public:
    ScenarioRunner(Session& session, RunnerConfig config, std::ostream& report);

    // Runs every command (launching first when the script has no launch line).
    RunOutcome run(const Script& script);
    // Runs one command as run() does, without the launch, the grabs' check or the dump; a
    // driver that writes its script as it plays (random play) feeds its lines through here.
    RunOutcome step(const ScriptCommand& cmd);

    // The view point of `p` now, or nullopt when it names a node the scene lacks.
    [[nodiscard]] std::optional<eng::Vec2> resolve(const ScriptPoint& p) const;
    // The view point of the design point (x, y) on a view of `visible` pixels, placed as the
    // screens place a design point: (x·scaleX, y·scaleY), y up.
    [[nodiscard]] static eng::Vec2 designToView(double x, double y, eng::Size visible);
    // The first node called `name` in the scene the player is on (a visible one preferred).
    [[nodiscard]] static eng::Node* findNode(const std::string& name);

    // Where a `shot` or `dump` name goes: inside the shots folder.
    [[nodiscard]] std::string outputPath(const std::string& name) const;
    // The shots folder (empty: the current folder).
    [[nodiscard]] const std::string& shotsDir() const { return m_config.shotsDir; }
    // Where an `expect shot` reference is read: beside the script, unless absolute.
    [[nodiscard]] std::string referencePath(const std::string& name) const;
    [[nodiscard]] Session& session() const { return m_session; }
    // Where `shot` hands its frames over to be written.
    [[nodiscard]] GrabWriter& grabs() { return m_grabs; }
    // The `shot` lines run so far.
    [[nodiscard]] int grabCount() const { return m_grabCount; }

private:
    // Runs one command; a non-zero exitCode stops the run.
    RunOutcome execute(const ScriptCommand& cmd);

    Session& m_session;
    RunnerConfig m_config;
    std::ostream& m_report;
    GrabWriter m_grabs;
    int m_grabCount = 0;
};

}  // namespace app
