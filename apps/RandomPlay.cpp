// Random play: the generator of input, the way back and one whole run.
#include "apps/RandomPlay.hpp"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <memory>

#include "apps/DemoFeed.hpp"
#include "apps/ExitStatus.hpp"
#include "apps/GameSession.hpp"
#include "apps/ScenarioScript.hpp"
#include "apps/StateDump.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/Menu.hpp"
#include "engine/ui/MenuItemImage.hpp"
#include "engine/ui/WidgetButton.hpp"
#include "game/app/GameState.hpp"
#include "game/frame/GameScreen.hpp"
#include "game/promo/RingAlert.hpp"
#include "game/screens/RingAlertExtra.hpp"

namespace app {
namespace {

// Turns a seed into a run of the game and into the script that repeats it. randomCase() fixes the
// conditions, playRandomCase() builds the session, and a RandomPlayer goes through start, optional
// warm-up, random input and the way back, stopping at the first outcome that is not kExitOk. Input
// passes through line(), which stores the text and then runs it through the parser and runner, so
// script and run cannot drift apart. Decisions come from one RandomSource and from the live scene,
// so adding, dropping or reordering a draw changes what the seeds play.
constexpr std::int64_t kTenMinutes = std::int64_t{10} * 60 * 60;  // frames
// The host's and audio engine's records are dropped this often: nothing checks them.
constexpr std::int64_t kForgetEvery = std::int64_t{60} * 60;
// One `key` line is written for each lock from 1 to this number when a case has its keys unlocked.
constexpr int kVideoLocks = 7;

// How the player finds the way back: at most this many steps and this much game time.
constexpr int kMaxRecoverySteps = 60;
// Measured on the stage's clock, not the wall clock, so a slow machine gets the same number of
// attempts as a fast one.
constexpr double kMaxRecoverySeconds = 240;

// The share of runs that may press Yes on the title's exit alert (ending the game).
constexpr double kMayEndShare = 0.1;
// A tap or a drag picks a control this often, anywhere otherwise.
constexpr double kAimAtControls = 0.8;
// A control is small when it covers at most this share of the view; larger ones (backdrops,
// the character, a poster) are only the ends of drags.
constexpr double kSmallShare = 0.25;

eng::Stage& stage() { return eng::Stage::instance(); }

// A running total for the stage. Callers compare it with limits directly instead of subtracting a
// starting mark, so frames run by the warm-up also count towards the random part's budget.
std::int64_t framesRun() { return static_cast<std::int64_t>(stage().frameCount()); }

// The screen layer of the scene the player is on (the scene's first child), or nullptr.
game::GameScreen* screenLayer() {
    // The children are sorted first because the result is whichever child stands at the front. A
    // scene with no children, or whose front child is not a GameScreen, gives nullptr, and callers
    // have to expect that.
    eng::Scene* scene = currentScene();
    if (!scene) return nullptr;
    scene->sortChildren();
    const auto& children = scene->children();
    return children.empty() ? nullptr : dynamic_cast<game::GameScreen*>(children.front().get());
}

// The first shown node of that name, or nullptr.
eng::Node* shown(const char* name) {
    eng::Node* node = ScenarioRunner::findNode(name);
    return node && eng::isShown(node) ? node : nullptr;
}

// Takes nullptr and answers false, because a dynamic_cast of a null pointer is null. That lets
// callers pass the result of shown() straight in.
bool enabledItem(const eng::Node* node) {
    const auto* item = dynamic_cast<const eng::MenuItemImage*>(node);
    return item && item->isEnabled();
}

// The screen answers touches and its bar: no overlay or hand-off keeps it locked.
bool answers(const game::GameScreen* screen) {
    // A screen without a menu counts as locked, while one without a touch listener is judged by
    // its menu alone.
    return screen && screen->menu && screen->menu->isEnabled() &&
           (!screen->touchListener || screen->touchListener->isEnabled());
}

// Text for the message of a run that got stuck. It works without a scene or screen layer too: the
// name becomes "no screen" and answers(nullptr) reads as locked.
std::string describeState() {
    eng::Stage& s = stage();
    const game::GameScreen* screen = screenLayer();
    std::string text = screenName(currentScene());
    if (text.empty()) text = "no screen";
    if (s.isInTransition()) text += ", in a fade";
    text += answers(screen) ? ", answering" : ", locked";
    text += ", AlertIndexEx " + std::to_string(AlertIndexEx) + ", AlertIndex " +
            std::to_string(AlertIndex) + ", RingIndex " + std::to_string(RingIndex) +
            ", isWebPosterLoaded " + std::to_string(isWebPosterLoaded);
    return text;
}

}  // namespace

// --- the case of a seed ------------------------------------------------------------------

std::string RandomCase::describe() const {
    std::string text = std::to_string(width) + "x" + std::to_string(height);
    text += keysUnlocked ? ", keys unlocked" : ", keys locked";
    switch (feed) {
        case Feed::Offline:
            text += ", offline";
            break;
        case Feed::OnlineWithoutFeed:
            text += ", online without a feed";
            break;
        case Feed::DemoFeed:
            text += ", online with the demo feed";
            break;
    }
    return text;
}

// Offline and online without a feed give the same flags, and the keys do not appear here at all.
// Those differences are carried by the `online` and `key` lines that start() writes below the `#!`
// line.
std::string RandomCase::flags() const {
    std::string text = "--seed " + std::to_string(seed) + " --size " + std::to_string(width) + "x" +
                       std::to_string(height);
    if (feed == Feed::DemoFeed) text += " --demo-feed";
    return text;
}

// Reads the seed as mixed digits: the remainder by 4 picks the shape, the next factor of 2 the
// keys and the next factor of 3 the connectivity, which makes 4 x 2 x 3 = 24 cases. Seed 17 gives
// 17 % 4 = 1 (1080x1920), 17 / 4 = 4, which is even (keys locked), and 17 / 8 = 2 (demo feed).
// Another shape in kRandomShapes would need the divisors 4 and 8 changed as well.
RandomCase randomCase(std::uint32_t seed) {
    RandomCase c;
    c.seed = seed;
    const eng::Size shape = kRandomShapes[seed % std::size(kRandomShapes)];
    c.width = static_cast<int>(shape.width);
    c.height = static_cast<int>(shape.height);
    c.keysUnlocked = (seed / 4) % 2 == 1;
    constexpr RandomCase::Feed kFeeds[] = {
        RandomCase::Feed::Offline, RandomCase::Feed::OnlineWithoutFeed, RandomCase::Feed::DemoFeed};
    c.feed = kFeeds[(seed / 8) % 3];
    return c;
}

// --- the generator -----------------------------------------------------------------------

std::uint64_t RandomSource::next() {
    // The arithmetic relies on unsigned 64-bit wrap-around, which the language defines, so the
    // sequence is the same on every platform. Changing a constant or a shift changes the script of
    // every seed.
    std::uint64_t z = (m_state += 0x9e3779b97f4a7c15ULL);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ULL;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebULL;
    return z ^ (z >> 31);
}

std::int64_t RandomSource::between(std::int64_t lo, std::int64_t hi) {
    // An empty or single-value range returns lo without drawing, so the generator's state does not
    // move.
    if (hi <= lo) return lo;
    // The +1 makes hi reachable: between(-150, 150) has a span of 301 and the remainders 0 to 300
    // map to -150 to 150.
    const auto span = static_cast<std::uint64_t>(hi - lo) + 1;
    return lo + static_cast<std::int64_t>(next() % span);
}

// Keeps the top 53 bits, as many as a double holds exactly, and scales them by 2^-53. The largest
// result is therefore just below 1, which keeps chance(1) true and chance(0) false.
double RandomSource::unit() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

// Members are initialised in the order the class declares them, and this depends on it: m_random
// must exist before m_mayEnd takes the first draw from it, and m_report before m_runner receives
// it. The draw for m_mayEnd happens in every run, whatever its result.
RandomPlayer::RandomPlayer(GameSession& session, const RandomCase& c, LineSink sink)
    : m_session(session),
      m_case(c),
      m_sink(std::move(sink)),
      m_random(c.seed),
      m_mayEnd(m_random.chance(kMayEndShare)),
      m_runner(session, RunnerConfig{"random-" + std::to_string(c.seed) + ".scn", {}, {}, {}},
               m_report) {}

// Stores the line before running it, so the script already holds the line that fails or crashes.
// The text must not contain a newline, since each call counts as one line of the script.
RunOutcome RandomPlayer::line(const std::string& text) {
    ++m_lines;
    if (m_sink) {
        std::string whole = text;
        whole += '\n';
        m_sink(whole);
    } else {
        m_script += text;
        m_script += '\n';
    }
    // Covers the `#!` line as well: its flags are only recorded here, because the session was
    // already built from the same case.
    if (text.starts_with('#')) return {};
    ScriptResult parsed = parseScript(text);
    if (!parsed.script) {
        return {kExitUsage, m_lines,
                text + ": random play wrote a line the parser refuses (" + parsed.error + ")"};
    }
    for (ScriptCommand& cmd : parsed.script->commands) {
        // Each line is parsed as a script of its own, so the command gets its number in the whole
        // script here. Without this, a failure would not point to the right line.
        cmd.line = m_lines;
        RunOutcome outcome = m_runner.step(cmd);
        if (outcome.exitCode != kExitOk) return outcome;
    }
    return {};
}

RunOutcome RandomPlayer::start(std::int64_t frames) {
    // The `#!` line comes first in the script, and the keys and connectivity are written before
    // `launch` so that the game starts with them in place.
    std::vector<std::string> head = {
        "#! " + m_case.flags(),
        "# Random play of seed " + std::to_string(m_case.seed) + " (" + m_case.describe() +
            "): " + std::to_string(frames) + " frames,",
        "# then the way back to the activity select. Replay: makeover --headless --script FILE",
    };
    if (m_case.keysUnlocked) {
        for (int n = 1; n <= kVideoLocks; ++n)
            head.push_back("key " + game::keys::playVideo(n) + " true");
    }
    // This line is what separates an offline case from one that is online without a feed, since
    // their flags are equal.
    head.emplace_back(m_case.feed == RandomCase::Feed::Offline ? "online off" : "online on");
    head.emplace_back("launch");
    for (const std::string& text : head) {
        if (RunOutcome outcome = line(text); outcome.exitCode != kExitOk) return outcome;
    }
    return {};
}

// Walks the live scene on each call, as screens and overlays change between inputs. The boxes are
// in scene pixels; pickFrom() converts them to design points.
std::vector<RandomPlayer::Control> RandomPlayer::controls() const {
    std::vector<Control> out;
    eng::Scene* scene = currentScene();
    if (!scene) return out;
    const eng::Size view = stage().visibleSize();
    const double viewArea = static_cast<double>(view.width) * view.height;
    const bool onTitle = indexScene == 0;
    // Depth first in drawing order; an overlay's controls are what the player is looking at.
    const std::function<void(eng::Node*, bool)> walk = [&](eng::Node* node, bool inOverlay) {
        // A hidden node ends the walk for its whole subtree, so visible children of a hidden
        // parent are not offered.
        if (!node->isVisible()) return;
        // The flag is passed by value: it stays set for everything below an overlay and does not
        // spread to the overlay's siblings.
        inOverlay = inOverlay || dynamic_cast<game::RingAlertExtra*>(node) != nullptr ||
                    dynamic_cast<game::RingAlert*>(node) != nullptr;
        if (!node->name().empty()) {
            // Clipping to the view keeps later picks on the screen. A node with less than one
            // pixel left in either direction is dropped.
            const eng::Rect box = node->worldBoundingBox();
            const float x0 = std::max(box.minX(), 0.f);
            const float y0 = std::max(box.minY(), 0.f);
            const float x1 = std::min(box.maxX(), view.width);
            const float y1 = std::min(box.maxY(), view.height);
            if (x1 - x0 >= 1 && y1 - y0 >= 1) {
                Control c{node->name(), {x0, y0, x1 - x0, y1 - y0}, 1, true};
                // Compares the clipped area. On a 768 x 1024 view the limit is 196608 square
                // pixels, so a 400 x 400 box (160000) is small and a 500 x 500 box (250000) is
                // not.
                c.small = static_cast<double>(c.box.size.width) * c.box.size.height <=
                          kSmallShare * viewArea;
                const bool button = dynamic_cast<eng::MenuItemImage*>(node) != nullptr ||
                                    dynamic_cast<eng::WidgetButton*>(node) != nullptr;
                // The weights multiply: a plain node has 1, a button 4, a plain node in an overlay
                // 8 and a button in an overlay 32. An open alert or poster thus draws most picks
                // without shutting out what lies behind it.
                if (button) c.weight = 4;
                if (inOverlay) c.weight *= 8;
                // Yes on the title's exit alert ends the game, and a run that ends plays no
                // further: only some runs may press it.
                if (!(onTitle && c.name == "yesButton" && !m_mayEnd)) out.push_back(std::move(c));
            }
        }
        for (const auto& child : node->children()) walk(child.get(), inOverlay);
    };
    walk(scene, false);
    return out;
}

RandomPlayer::Point RandomPlayer::anywhere() {
    // Braced initialisers are evaluated from left to right, so x always takes the first draw and y
    // the second. Function arguments would not guarantee that order, and a seed could then differ
    // between compilers.
    return {
        m_random.unit() * game::kDesignSize.width, m_random.unit() * game::kDesignSize.height, {}};
}

// controls() leaves the Yes button out of the list, but a point chosen anywhere, or on a node that
// overlaps it, can still land there. This checks the position itself.
bool RandomPlayer::endsGame(const Point& p) const {
    if (indexScene != 0) return false;
    const eng::Node* yes = shown("yesButton");
    if (!yes) return false;
    const eng::Size view = stage().visibleSize();
    // Design points to scene pixels, the reverse of the division in pickFrom(). With a view of
    // 1080 x 1920 the point 384,512 becomes 540,960.
    const eng::Vec2 scene{static_cast<float>(p.x * view.width / game::kDesignSize.width),
                          static_cast<float>(p.y * view.height / game::kDesignSize.height)};
    return yes->worldBoundingBox().contains(scene);
}

// A weighted draw over the small controls, or over all of them when `targets` is set. With weights
// 4, 1 and 32 the total is 37; a draw of 0.5 gives r = 18.5, which falls to 14.5, then 13.5, then
// below zero at the third control.
RandomPlayer::Point RandomPlayer::pickFrom(const std::vector<Control>& all, bool targets) {
    double total = 0;
    for (const Control& c : all) {
        if (c.small || targets) total += c.weight;
    }
    // Reached when no control qualifies. Past this point at least one does, so `picked` cannot
    // stay null.
    if (total <= 0) return anywhere();
    double r = m_random.unit() * total;
    const Control* picked = nullptr;
    for (const Control& c : all) {
        // Must be the exact opposite of the test in the summing loop, or the total would not match
        // the weights taken off here.
        if (!c.small && !targets) continue;
        // Set before the subtraction, so that if rounding leaves r at or above zero after the last
        // control, that control is still the pick.
        picked = &c;
        r -= c.weight;
        if (r < 0) break;
    }
    // Within the middle four fifths of its box, in design points.
    const eng::Size view = stage().visibleSize();
    const double sx = view.width / game::kDesignSize.width;
    const double sy = view.height / game::kDesignSize.height;
    const eng::Rect& b = picked->box;
    // The factor runs from 0.1 to just under 0.9: a box from 100 with a width of 200 gives
    // positions from 120 to 280. This keeps touches off the edges, where the rounding in at()
    // could push them outside a small box.
    const double x = b.minX() + b.size.width * (0.1 + 0.8 * m_random.unit());
    const double y = b.minY() + b.size.height * (0.1 + 0.8 * m_random.unit());
    return {x / sx, y / sy, picked->name};
}

RandomPlayer::Point RandomPlayer::pickPoint() { return pickStart(controls()); }

RandomPlayer::Point RandomPlayer::pickStart(const std::vector<Control>& all) {
    Point p;
    // Off the title's Yes unless this run may end the game (see controls()).
    for (int tries = 0; tries < 8; ++tries) {
        // Each try draws afresh, including the choice between a control and anywhere. The limit of
        // eight tries guarantees that the loop ends, and the last point drawn is the one returned.
        p = m_random.chance(kAimAtControls) ? pickFrom(all, false) : anywhere();
        if (m_mayEnd || !endsGame(p)) break;
    }
    return p;
}

// The coordinates are rounded to a tenth here, before the line is run, so the run uses the same
// rounded point as a replay.
std::string RandomPlayer::at(const Point& p) const {
    char buf[64];
    std::snprintf(buf, sizeof buf, "@%.1f,%.1f", p.x, p.y);
    return buf;
}

std::string RandomPlayer::aim(const Point& p) {
    return p.control.empty() ? std::string() : "  # " + p.control;
}

RunOutcome RandomPlayer::tap() {
    const Point p = pickPoint();
    return line("tap " + at(p) + aim(p));
}

RunOutcome RandomPlayer::drag() {
    // Read once, so both ends of the drag are chosen from the same state of the scene.
    const std::vector<Control> all = controls();
    const Point from = pickStart(all);
    Point to;
    const double how = m_random.unit();
    if (how < 0.4) {
        // Of all drags, 40% end on a control of any size, 30% anywhere, and the rest within 150
        // design points of the start on each axis, clamped to the design frame.
        to = pickFrom(all, true);
    } else if (how < 0.7) {
        to = anywhere();
    } else {
        to.x = std::clamp(from.x + static_cast<double>(m_random.between(-150, 150)), 0.0,
                          static_cast<double>(game::kDesignSize.width));
        to.y = std::clamp(from.y + static_cast<double>(m_random.between(-150, 150)), 0.0,
                          static_cast<double>(game::kDesignSize.height));
    }
    std::string comment;
    if (!from.control.empty() || !to.control.empty()) {
        comment = "  # " + (from.control.empty() ? std::string("anywhere") : from.control) +
                  " to " + (to.control.empty() ? std::string("there") : to.control);
    }
    // The last number is the drag's length, 3 to 90 frames.
    return line("drag " + at(from) + " " + at(to) + " " + std::to_string(m_random.between(3, 90)) +
                comment);
}

RunOutcome RandomPlayer::back() {
    if (RunOutcome o = line("back"); o.exitCode != kExitOk) return o;
    // Shares: 60% a single press, 10% a second on the same frame, 20% one frame later and 10%
    // after 2 to 30 frames. Quick double presses test how the game copes with a key that arrives
    // while it is still handling the first.
    const double how = m_random.unit();
    if (how < 0.6) return {};
    // A second one on the same frame, on the next or a little later.
    if (how < 0.7) return line("back");
    const std::int64_t gap = how < 0.9 ? 1 : m_random.between(2, 30);
    if (RunOutcome o = line("frames " + std::to_string(gap)); o.exitCode != kExitOk) return o;
    return line("back");
}

RunOutcome RandomPlayer::tripToBackground() {
    // The trip is put together in full before any of it runs, and it closes with `foreground`, so
    // a completed trip does not leave the loop stopped for the next step.
    std::vector<std::string> lines = {"background"};
    if (m_random.chance(0.5)) lines.push_back("frames " + std::to_string(m_random.between(1, 120)));
    // The rewarded video has played while the game was away; the connection may have gone.
    if (m_random.chance(0.4)) lines.emplace_back("reward");
    if (m_random.chance(0.15))
        lines.emplace_back(m_random.chance(0.5) ? "online on" : "online off");
    lines.emplace_back("foreground");
    for (const std::string& text : lines) {
        if (RunOutcome o = line(text); o.exitCode != kExitOk) return o;
    }
    return {};
}

RunOutcome RandomPlayer::wait() {
    // Mostly short pauses of 1 to 15 frames (65%), some up to 180 (25%), and a tenth of 181 to
    // 900, long enough for slower changes to finish.
    const double how = m_random.unit();
    const std::int64_t n = how < 0.65  ? m_random.between(1, 15)
                           : how < 0.9 ? m_random.between(16, 180)
                                       : m_random.between(181, 900);
    return line("frames " + std::to_string(n));
}

RunOutcome RandomPlayer::randomStep() {
    // The limits are cumulative: 38% taps, 20% drags, 22% waits, 7% back keys, 4% trips to the
    // background, 4% rewards and 5% connectivity switches.
    const double how = m_random.unit();
    if (how < 0.38) return tap();
    if (how < 0.58) return drag();
    if (how < 0.80) return wait();
    if (how < 0.87) return back();
    if (how < 0.91) return tripToBackground();
    if (how < 0.95) return line("reward");
    return line(m_random.chance(0.5) ? "online on" : "online off");
}

RunOutcome RandomPlayer::playRandom(std::int64_t frames,
                                    const std::function<void(std::int64_t)>& everyTenMinutes) {
    std::int64_t nextMark = kTenMinutes;
    std::int64_t nextForget = kForgetEvery;
    // Tested only between steps, so the last step may run past the limit by its own length.
    while (framesRun() < frames && !stage().hasEnded()) {
        if (RunOutcome o = randomStep(); o.exitCode != kExitOk) return o;
        const std::int64_t now = framesRun();
        if (now >= nextForget) {
            m_session.forgetRecords();
            // Counted from now rather than from the previous mark: after a long step, one call is
            // enough and there is nothing to catch up on.
            nextForget = now + kForgetEvery;
        }
        // A loop, because marks passed before or during one step are reported one by one, each
        // with its own value. The first is at 36000 frames, so a run of 20000 reports none.
        while (now >= nextMark) {
            if (everyTenMinutes) everyTenMinutes(nextMark);
            nextMark += kTenMinutes;
        }
    }
    return {};
}

// --- the way back ------------------------------------------------------------------------

RunOutcome RandomPlayer::recover() {
    eng::Stage& s = stage();
    // An ended game has no way back, so the script closes with a check of the ending instead and
    // the run counts as passed.
    if (s.hasEnded()) {
        m_endedByPlayer = true;
        if (RunOutcome o = line("# The player ended the game."); o.exitCode != kExitOk) return o;
        return line("expect ended");
    }
    std::vector<std::string> head = {std::string(kWayBackLine)};
    // A stopped loop has to run again before the wait and the steps that follow.
    if (s.isLoopStopped()) head.emplace_back("foreground");
    head.emplace_back("wait 10");
    for (const std::string& text : head) {
        if (RunOutcome o = line(text); o.exitCode != kExitOk) return o;
    }
    bool there = false;
    if (RunOutcome o = towardsSelect(there); o.exitCode != kExitOk) return o;
    if (there) return arrive();
    // Out of steps: the checks of the end fail here, so that the script fails where the run did.
    const std::string state = s.hasEnded() ? "the game ended on the way" : describeState();
    RunOutcome o = arrive();
    if (o.exitCode == kExitOk) return o;  // it answered at the last moment
    (void)line("# Stuck: no way back to the activity select (" + state + ").");
    o.message = "no way back to the activity select (" + state + "): " + o.message;
    return o;
}

RunOutcome RandomPlayer::towardsSelect(bool& arrived) {
    // Each pass looks at the scene afresh, chooses one short step and runs it. Running out of
    // steps or time is not an error here: the outcome is ok and `arrived` stays false, which the
    // caller must check.
    eng::Stage& s = stage();
    arrived = false;
    const double deadline = s.time() + kMaxRecoverySeconds;
    for (int steps = 0; steps < kMaxRecoverySteps && s.time() < deadline; ++steps) {
        if (s.hasEnded()) break;
        const std::string screen = screenName(currentScene());
        const game::GameScreen* layer = screenLayer();
        std::vector<std::string> step;
        // The order of the tests matters. Fades come first, then whatever lies over a screen (an
        // exit alert, a poster, the loading bar), and only then the screen itself, because a tap
        // on a covered screen would not get through.
        if (s.isInTransition()) {
            step = {"wait 0.5"};
        } else if (shown("noButton")) {
            step = {"tap node noButton", "wait 1"};
        } else if (shown("closeButton")) {
            step = {"tap node closeButton", "wait 1.5"};
        } else if (AlertIndex == game::overlay::kPoster || shown("loadingLayer")) {
            step = {"wait 1"};  // the poster is on its way, or the loading bar fills
        } else if (screen == "LevelSelect") {
            // Being on the activity select is not enough: while it is locked the loop keeps
            // waiting.
            if (!answers(layer)) {
                step = {"wait 1"};
            } else {
                arrived = true;
                return {};
            }
        } else if (screen == "Splash") {
            step = answers(layer) && shown("playButton")
                       ? std::vector<std::string>{"tap node playButton", "wait 2"}
                       : std::vector<std::string>{"wait 1"};
        } else if (screen == "LastScreen") {
            step = enabledItem(shown("homeButton"))
                       ? std::vector<std::string>{"tap node homeButton", "wait 2"}
                       : std::vector<std::string>{"wait 1"};
        } else if (!screen.empty() && answers(layer)) {
            // An activity: the menu slides home out.
            if (enabledItem(shown("homeButton"))) {
                // With neither button ready, for instance while the menu is sliding, the step is a
                // short wait and another look.
                step = {"tap node homeButton", "wait 2"};
            } else if (enabledItem(shown("menuButton"))) {
                step = {"tap node menuButton", "wait 0.5"};
            } else {
                step = {"wait 0.5"};
            }
        } else {
            step = {"wait 1"};
        }
        for (const std::string& text : step) {
            if (RunOutcome o = line(text); o.exitCode != kExitOk) return o;
        }
    }
    return {};
}

RunOutcome RandomPlayer::warmUp() {
    const std::vector<std::string> head = {
        "# Warm-up: once through every screen, online, before the random play.",
        "online on",
    };
    for (const std::string& text : head) {
        if (RunOutcome o = line(text); o.exitCode != kExitOk) return o;
    }
    bool there = false;
    // Whether it arrived is not checked: steps whose node is not shown are skipped, so the warm-up
    // goes on from wherever it is.
    if (RunOutcome o = towardsSelect(there); o.exitCode != kExitOk) return o;
    // Each step is played when its node shows at that moment, so that a case whose game went
    // another way (an alert, a lock) walks on instead of failing; random play follows anyway.
    struct Step {
        // The node that must be shown for the step to run, followed by the lines to play. Repeated
        // entries are tested again each time.
        const char* node;
        std::vector<std::string> lines;
    };
    const Step steps[] = {
        {"activityButtons1", {"tap node activityButtons1", "wait 4.5"}},
        // The soap rubbed on through the reveal canvas.
        {"soapApplier",
         {"drag node soapApplier @300,640 40", "drag node soapApplier @460,420 40", "wait 0.6"}},
        {"nextItemButton", {"tap node nextItemButton", "frames 2"}},
        {"nextItemButton", {"tap node nextItemButton", "frames 2"}},
        {"nextItemButton", {"tap node nextItemButton", "frames 2"}},
        {"nextButton", {"tap node nextButton", "wait 4.5"}},
        {"hairItems3", {"tap node hairItems3", "wait 0.5"}},
        {"nextButton", {"tap node nextButton", "wait 4.5"}},
        {"hairItems2", {"tap node hairItems2", "wait 0.5"}},
        // The snapshot, then the photo screen's save and share.
        {"cameraButton", {"tap node cameraButton", "wait 2"}},
        {"saveButton", {"tap node saveButton", "wait 0.5"}},
        {"shareButton", {"tap node shareButton", "wait 0.5"}},
        {"homeButton", {"tap node homeButton", "wait 2"}},
    };
    for (const Step& step : steps) {
        if (stage().hasEnded()) return {};
        // Skips all lines of the step, as a `tap node` on a node that is not there would fail the
        // run.
        if (!shown(step.node)) continue;
        for (const std::string& text : step.lines) {
            if (RunOutcome o = line(text); o.exitCode != kExitOk) return o;
        }
    }
    // The title once more, long enough for its poster (the feed's first request loads the
    // HTTP library), and back to the activity select.
    for (const char* text : {"back", "wait 10"}) {
        if (RunOutcome o = line(text); o.exitCode != kExitOk) return o;
    }
    if (RunOutcome o = towardsSelect(there); o.exitCode != kExitOk) return o;
    // The warm-up switched the connection on at its start, so only an offline case has something
    // to restore.
    if (m_case.feed == RandomCase::Feed::Offline) return line("online off");
    return {};
}

RunOutcome RandomPlayer::arrive() {
    // On the activity select, and it answers: an activity's button opens the loading screen.
    for (const char* text : {"expect scene LevelSelect", "tap node activityButtons1", "wait 1.2",
                             "expect var AlertIndexEx 199"}) {
        // The first line to fail ends the check, so the script's last command is the one that
        // shows what was wrong.
        if (RunOutcome o = line(text); o.exitCode != kExitOk) return o;
    }
    return {};
}

// --- one whole run -----------------------------------------------------------------------

SessionConfig randomSessionConfig(const RandomCase& c, const std::string& assetsDir,
                                  const std::string& feedUrl) {
    // An empty feed address means the session starts offline. A case that is online without a feed
    // is switched on afterwards by the `online on` line from start().
    SessionConfig config;
    config.width = c.width;
    config.height = c.height;
    config.assetsDir = assetsDir;
    config.seed = c.seed;
    config.feedUrl = feedUrl;
    // As main has it: online from the start when there is a feed.
    config.online = !feedUrl.empty();
    // Nothing reads the log: it is not kept.
    config.record = false;
    return config;
}

RandomResult playRandomCase(const RandomCase& c, const RandomSettings& settings,
                            const RandomPlayer::LineSink& sink) {
    RandomResult result;
    // Declared before the session and the player so that it is destroyed after them: the address
    // given to the session is served for as long as the session exists.
    std::unique_ptr<DemoFeed> feed;
    if (c.feed == RandomCase::Feed::DemoFeed) {
        feed = DemoFeed::start(std::filesystem::path(settings.assetsDir) / "demo-feed");
        if (!feed) {
            result.outcome = {kExitCannotStart, 0, "the demo feed cannot be served"};
            return result;
        }
    }
    std::string error;
    std::unique_ptr<GameSession> session = GameSession::create(
        randomSessionConfig(c, settings.assetsDir, feed ? feed->feedUrl() : std::string()), error);
    if (!session) {
        result.outcome = {kExitCannotStart, 0, error};
        return result;
    }
    // Called before the first line is played, so the caller knows the data folder even if the run
    // crashes.
    if (settings.started) settings.started(session->dataDir().string());
    RandomPlayer player(*session, c, sink);
    result.outcome = player.start(settings.frames);
    // Each stage runs only if everything before it succeeded, so the outcome kept is that of the
    // first failure.
    if (result.outcome.exitCode == kExitOk && settings.warmUp) result.outcome = player.warmUp();
    if (result.outcome.exitCode == kExitOk)
        result.outcome = player.playRandom(settings.frames, settings.everyTenMinutes);
    if (result.outcome.exitCode == kExitOk) result.outcome = player.recover();
    // Filled in for failed runs too, as the script of a failure is what a replay needs. The frames
    // are read while the session still exists.
    result.script = player.script();
    result.frames = framesRun();
    result.endedByPlayer = player.endedByPlayer();
    return result;
}

}  // namespace app
