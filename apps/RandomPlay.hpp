// Random play: a seed becomes a run of the game driven by random input, written as it is played
// as a scenario script that `makeover --headless --script FILE` replays exactly. Taps and drags
// land near the controls the running scene shows most of the time (anywhere otherwise); back
// keys, trips to the background, rewards and connectivity switches come in between. After the
// random part the player looks for the way back to the activity select (No on an exit alert,
// close on a poster, menu then home, home on the photo screen, play on the title), step by
// step from what is on screen, and the script ends with the check that it got there.
//
// Every line is parsed and run by the scenario runner as it is written, so the script is the run.
// The seed alone decides the screen shape, the rewarded-video locks (all open, or as a new
// player has them) and the connectivity (offline, online without a feed, or online with the
// demo feed), and seeds the game too. Depends on the runner, the game session and the game's
// node names and process-wide variables.
#pragma once

#include <cstdint>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "apps/GameSession.hpp"
#include "apps/ScenarioRunner.hpp"
#include "engine/base/Math.hpp"

namespace app {

// The comment that opens a script's way back to the activity select.
inline constexpr std::string_view kWayBackLine = "# The way back to the activity select.";

// What one seed plays on.
struct RandomCase {
    enum class Feed { Offline, OnlineWithoutFeed, DemoFeed };
    std::uint32_t seed = 0;
    int width = 768;
    int height = 1024;
    bool keysUnlocked = false;  // every rewarded-video lock opened beforehand
    Feed feed = Feed::Offline;

    // "1080x1920, keys unlocked, online with the demo feed"
    [[nodiscard]] std::string describe() const;
    // The script's `#!` flags: "--seed 17 --size 1080x1920 --demo-feed".
    [[nodiscard]] std::string flags() const;
};

// The case of `seed`: any 24 consecutive seeds play every shape with and without the keys, in
// each of the three connectivities.
[[nodiscard]] RandomCase randomCase(std::uint32_t seed);

// The screen shapes random play uses: the design's portrait 3:4, a tall phone, landscape, square.
inline constexpr eng::Size kRandomShapes[] = {{768, 1024}, {1080, 1920}, {1024, 768}, {800, 800}};

// A small generator of our own (SplitMix64), so that a seed writes the same script on every
// machine and standard library.
class RandomSource {
public:
    explicit RandomSource(std::uint64_t seed) : m_state(seed ^ 0x6a09e667f3bcc909ULL) {}
    std::uint64_t next();
    // Uniform in [lo, hi].
    std::int64_t between(std::int64_t lo, std::int64_t hi);
    // Uniform in [0, 1).
    double unit();
    // True with probability p.
    bool chance(double p) { return unit() < p; }

private:
    std::uint64_t m_state;
};

class RandomPlayer {
public:
    // Each line as it is written, with its newline (a crash leaves what was written).
    using LineSink = std::function<void(std::string_view)>;

    // A node of the running scene a tap or drag may aim at: its world box clipped to the view
    // (scene pixels) and how often it is picked.
    struct Control {
        std::string name;
        eng::Rect box;
        double weight = 1;
        bool small = true;  // a button or a tool rather than a backdrop or the character
    };
    // A design point on the 768 x 1024 frame and the control it aims at ("" for anywhere).
    struct Point {
        double x = 0;
        double y = 0;
        std::string control;
    };

    RandomPlayer(GameSession& session, const RandomCase& c, LineSink sink = {});

    // Writes one line into the script and runs it (a comment only joins the script).
    RunOutcome line(const std::string& text);
    // The `#!` line, a comment, the keys, the connectivity and `launch`.
    RunOutcome start(std::int64_t frames);
    // Random input until `frames` frames have run since launch (or the game has ended);
    // `everyTenMinutes` is called each time another ten minutes of game time have run.
    RunOutcome playRandom(std::int64_t frames,
                          const std::function<void(std::int64_t)>& everyTenMinutes = {});
    // Ten seconds' wait, then the player's way back to the activity select, which must then
    // answer (an activity's button opens its loading screen); status 1, with the script's last
    // check failing, when it cannot be found. A game the player ended is checked as ended.
    RunOutcome recover();
    // Once through every screen, online, from wherever the game is: the spa with its canvas in
    // use, makeup and the dress-up through the loading screen, the photo screen with its
    // snapshot, save and share, and home to the activity select; then the case's connectivity
    // again. A long run's peak memory then has each kind of moment in its first minutes.
    RunOutcome warmUp();

    // The controls of the running scene now, in drawing order.
    [[nodiscard]] std::vector<Control> controls() const;
    // A point for a tap: near a control most of the time, anywhere otherwise.
    Point pickPoint();

    // The script so far; with a sink, the sink has it instead (a long run does not hold it
    // twice).
    [[nodiscard]] const std::string& script() const { return m_script; }
    [[nodiscard]] int lines() const { return m_lines; }
    // Whether the player ended the game (Yes on the title's exit alert).
    [[nodiscard]] bool endedByPlayer() const { return m_endedByPlayer; }

private:
    RunOutcome randomStep();
    // The last lines: on the activity select, and it answers.
    RunOutcome arrive();
    // The player's steps towards the activity select until it answers (`arrived`) or the
    // steps or the time run out.
    RunOutcome towardsSelect(bool& arrived);
    RunOutcome tap();
    RunOutcome drag();
    RunOutcome back();
    RunOutcome tripToBackground();
    RunOutcome wait();
    // Where a touch starts: near a control most of the time, anywhere otherwise.
    Point pickStart(const std::vector<Control>& all);
    Point pickFrom(const std::vector<Control>& all, bool targets);
    Point anywhere();
    // Whether a touch starting at `p` presses Yes on the title's exit alert.
    [[nodiscard]] bool endsGame(const Point& p) const;
    [[nodiscard]] std::string at(const Point& p) const;
    // A point and what it aims at, as a comment for the reader.
    [[nodiscard]] static std::string aim(const Point& p);

    GameSession& m_session;
    RandomCase m_case;
    LineSink m_sink;
    RandomSource m_random;
    bool m_mayEnd;  // this run may press Yes on the title's exit alert
    std::ostringstream m_report;
    ScenarioRunner m_runner;
    std::string m_script;
    int m_lines = 0;
    bool m_endedByPlayer = false;
};

// What one whole run needs besides its case.
struct RandomSettings {
    std::string assetsDir;
    std::int64_t frames = 20000;  // of random play, before the way back
    bool warmUp = false;          // first once through every screen (RandomPlayer::warmUp)
    // Called every ten minutes of game time with the frame count (memory marks).
    std::function<void(std::int64_t)> everyTenMinutes;
    // Called once the session exists, with its data folder (a crash leaves it behind).
    std::function<void(const std::string&)> started;
};

struct RandomResult {
    RunOutcome outcome;
    std::string script;       // empty when a sink took the lines
    std::int64_t frames = 0;  // run in all, the way back included
    bool endedByPlayer = false;
};

// The session `c` plays on, as `makeover --headless --script` makes one for the script's `#!`
// line (online from the start with a feed), but keeping no log.
[[nodiscard]] SessionConfig randomSessionConfig(const RandomCase& c, const std::string& assetsDir,
                                                const std::string& feedUrl);

// One whole run of `c`: a session as `makeover --headless --script` makes one for the script's
// `#!` line (a demo feed of its own when the case is online with it), the start, the random
// part, the way back.
[[nodiscard]] RandomResult playRandomCase(const RandomCase& c, const RandomSettings& settings,
                                          const RandomPlayer::LineSink& sink = {});

}  // namespace app
