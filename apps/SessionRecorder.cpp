// Recording a played session line by line.
#include "apps/SessionRecorder.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <system_error>

#include "apps/ScenarioRunner.hpp"
#include "apps/ScenarioScript.hpp"
#include "engine/base/Log.hpp"
#include "game/app/GameState.hpp"

namespace app {
namespace {

// The first five are crashes, the last three are requests to stop, and handleSignals treats the
// two groups differently. A signal's index here is also its index in g_previous.
constexpr int kSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTERM, SIGINT, SIGHUP};
constexpr std::size_t kSignalCount = std::size(kSignals);

// The recorder whose unwritten tail the signal handler adds to the file. Whoever takes it out sets
// it to null, so the tail is written at most once.
std::atomic<SessionRecorder*> g_active{nullptr};
int g_activeFd = -1;
// What each signal did before handleSignals replaced it, at the same index as in kSignals;
// onSignal puts the entry back.
struct sigaction g_previous[kSignalCount];

// Whole buffer or nothing more: only write(2), so a signal handler may use it too.
bool writeAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        // Interrupted before a byte went out: try again. A partial write is also normal, and the
        // loop goes on with the rest. A zero return counts as failure, so the loop cannot spin.
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Appends the lines in `data` or nothing: a write cut short (a full disk, a file size limit) is
// taken back to where it began, so the file always ends on a whole line. Only write(2),
// lseek(2) and ftruncate(2), so a signal handler may use it too.
bool appendWhole(int fd, const char* data, std::size_t size) {
    const off_t start = ::lseek(fd, 0, SEEK_CUR);
    if (writeAll(fd, data, size)) return true;
    const int saved = errno;
    if (start >= 0 && ::ftruncate(fd, start) == 0) ::lseek(fd, start, SEEK_SET);
    errno = saved;
    return false;
}

// Decimal digits of `v` into `out` (at least 21 chars); returns the length. Signal-safe.
std::size_t decimal(std::uint64_t v, char* out) {
    // Digits come out lowest first and are then reversed: 507 gives 7, 0, 5 and ends as "507". The
    // largest 64-bit value has 20 digits, and do-while makes zero print as "0".
    char digits[21];
    std::size_t n = 0;
    do {
        digits[n++] = static_cast<char>('0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (std::size_t i = 0; i < n; ++i) out[i] = digits[n - 1 - i];
    return n;
}

// Cancelled never gets here, because touch() deals with it before holding or writing an event.
const char* phaseWord(eng::TouchPhase phase) {
    switch (phase) {
        case eng::TouchPhase::Began:
            return "down";
        case eng::TouchPhase::Moved:
            return "move";
        default:
            return "up";
    }
}

// "12.50" -> "12.5", "300.000" -> "300".
std::string trimZeros(std::string s) {
    // Without a point the zeros belong to the number: "300" must not become "3". With a point, the
    // loop below stops there at the latest.
    if (s.find('.') == std::string::npos) return s;
    while (s.back() == '0') s.pop_back();
    if (s.back() == '.') s.pop_back();
    return s;
}

std::string fixed(double v, int decimals) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.*f", decimals, v);
    return trimZeros(buf);
}

// The store and the parser have separate type enums. Comparing them catches a string entry whose
// text the parser would read as another type, such as a number.
bool sameType(eng::KeyValueStore::Type type, ScriptCommand::ValueType written) {
    switch (type) {
        case eng::KeyValueStore::Type::Bool:
            return written == ScriptCommand::ValueType::Bool;
        case eng::KeyValueStore::Type::Int:
            return written == ScriptCommand::ValueType::Int;
        case eng::KeyValueStore::Type::String:
            return written == ScriptCommand::ValueType::String;
    }
    return false;
}

}  // namespace

std::unique_ptr<SessionRecorder> SessionRecorder::create(const std::string& path,
                                                         const std::string& flags,
                                                         std::string& error) {
    // Exclusive: a name that exists in any form (a file from an earlier session, a link, a
    // device, a FIFO) is refused, so nothing is written through a link or over a recording.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                          S_IRUSR | S_IWUSR | S_IRGRP | S_IROTH);
    if (fd < 0) {
        error = errno == EEXIST ? path + " exists (a recording never writes over a file)"
                                : path + ": " + std::generic_category().message(errno);
        return nullptr;
    }
    std::unique_ptr<SessionRecorder> recorder(new SessionRecorder(fd, path));
    recorder->line("#! " + flags);
    recorder->line(std::string(kRecordingMark));
    recorder->line("#   makeover --headless --script FILE   (the flags above are taken from here)");
    return recorder;
}

SessionRecorder::SessionRecorder(int fd, std::string path) : m_fd(fd), m_path(std::move(path)) {}

SessionRecorder::~SessionRecorder() {
    finish(m_frameNow.load(), "the recorder was closed");
    // finish() returns early when it has already run, so the pointer is cleared here as well,
    // before the descriptor closes: the handler must not write to a closed or reused descriptor.
    if (g_active.load() == this) g_active.store(nullptr);
    ::close(m_fd);
}

void SessionRecorder::line(const std::string& text) {
    if (m_failed) return;
    const std::string whole = text + "\n";
    if (!appendWhole(m_fd, whole.data(), whole.size())) {
        m_failed = true;
        // Nothing more is written, by a crash signal either: lines after a gap would replay
        // as something that was not played.
        if (g_active.load() == this) g_active.store(nullptr);
        const std::string reason = std::generic_category().message(errno);
        eng::logf("record", "cannot write %s (%s): the recording stops here", m_path.c_str(),
                  reason.c_str());
    }
}

// Writes the frames between the last recorded one and `frame`: from 100 to 130 gives "frames 30".
// An equal or earlier frame writes nothing and never moves m_lastFrame back.
void SessionRecorder::advanceTo(std::uint64_t frame) {
    if (frame > m_lastFrame) line("frames " + std::to_string(frame - m_lastFrame));
    if (frame > m_lastFrame) m_lastFrame = frame;
}

void SessionRecorder::keys(const std::vector<eng::KeyValueStore::Entry>& entries) {
    for (const auto& entry : entries) {
        const std::string text = "key " + entry.key + " " + entry.text;
        // Written only when the parser reads back this key with this value and type.
        const ScriptResult parsed = parseScript(text);
        // Exactly one command is required, so text that splits into several lines or commands is
        // refused along with a changed name, value or type.
        const bool faithful = parsed.script && parsed.script->commands.size() == 1 &&
                              parsed.script->commands[0].op == Op::SetKey &&
                              parsed.script->commands[0].name == entry.key &&
                              parsed.script->commands[0].value == entry.text &&
                              sameType(entry.type, parsed.script->commands[0].valueType);
        if (faithful) {
            line(text);
        } else {
            line("# a key whose name or value a script line cannot hold is not recorded");
            eng::logf("record", "the key \"%s\" cannot be written as a script line",
                      entry.key.c_str());
        }
    }
}

// The order here is shared by back, background, foreground and reward: write the held touch, which
// came first, then the frames up to now, then the command. Publishing the tail last replaces the
// one that still holds that touch; without it a signal would write the touch twice.
void SessionRecorder::online(bool on, std::uint64_t frame) {
    release(frame);
    advanceTo(frame);
    line(on ? "online on" : "online off");
    publishTail();
}

void SessionRecorder::launch(std::uint64_t frame) {
    line("launch");
    // Counting starts here without a "frames" line, so frames before the launch do not appear in
    // the script.
    m_lastFrame = frame;
    m_frameNow.store(frame);
    publishTail();
}

// A touch is kept in m_held, not written at once, because only its complete course shows whether
// one "tap" or "drag" line can replace it. The next event, a finish or a full tail moves it to the
// file. An open touch with m_held empty has already been partly written, and its remaining phases
// go out directly.
void SessionRecorder::touch(eng::TouchPhase phase, int id, eng::Vec2 view, eng::Size visible,
                            std::uint64_t frame) {
    m_visible = visible;
    if (phase == eng::TouchPhase::Began) {
        if (m_touchOpen) {
            line("# a second touch began here; a script plays one at a time, so it is left out");
            return;
        }
        // The previous touch may have ended but still be held, waiting for this frame to show
        // whether a tap or drag fits before it.
        release(frame);
        m_touchOpen = true;
        m_touchId = id;
        m_heldEnded = false;
        m_held.push_back({phase, view, frame});
        publishTail();
        return;
    }
    // Drops the moves and the end of a second touch that was left out above.
    if (!m_touchOpen || id != m_touchId) return;
    if (phase == eng::TouchPhase::Cancelled) {
        // Without an up the touch can be neither tap nor drag, so its phases are written as they
        // are.
        writePhases(m_held);
        m_held.clear();
        m_touchOpen = false;
        advanceTo(frame);
        line("# the touch was cancelled here (a video covered the game); a replay leaves it down");
        publishTail();
        return;
    }
    const bool ended = phase == eng::TouchPhase::Ended;
    if (ended) m_touchOpen = false;
    if (!m_held.empty()) {
        m_held.push_back({phase, view, frame});
        m_heldEnded = ended;
        publishTail();
        return;
    }
    // A touch already written phase by phase goes on that way.
    writePhases({{phase, view, frame}});
    publishTail();
}

void SessionRecorder::back(std::uint64_t frame) {
    release(frame);
    advanceTo(frame);
    line("back");
    publishTail();
}

void SessionRecorder::background(std::uint64_t frame) {
    release(frame);
    advanceTo(frame);
    line("background");
    publishTail();
}

void SessionRecorder::foreground(std::uint64_t frame) {
    release(frame);
    advanceTo(frame);
    line("foreground");
    publishTail();
}

void SessionRecorder::reward(std::uint64_t frame) {
    release(frame);
    advanceTo(frame);
    line("reward");
    publishTail();
}

void SessionRecorder::finish(std::uint64_t frame, const std::string& why) {
    if (m_finished) return;
    m_finished = true;
    // Done before the last lines are written: a signal in between would otherwise add a tail whose
    // events release() has just put in the file.
    if (g_active.load() == this) g_active.store(nullptr);
    release(frame);
    advanceTo(frame);
    line("# end of the session: " + why);
}

// `next` is the frame of whatever follows the touch. A tap or drag line plays one more frame after
// its up, so it is used only if that frame has passed by then.
void SessionRecorder::release(std::uint64_t next) {
    // A touch still down is written as far as it went (what comes next happened during it)
    // and goes on phase by phase.
    if (m_held.empty()) return;
    // A touch still down always goes out in phases. m_touchOpen stays set, so touch() writes its
    // later events directly.
    const bool compact = m_heldEnded && (writeTap(next) || writeDrag(next));
    if (!compact) writePhases(m_held);
    m_held.clear();
    m_heldEnded = false;
}

void SessionRecorder::writePhases(const std::vector<TouchEvent>& events) {
    for (const TouchEvent& e : events) {
        advanceTo(e.frame);
        line(std::string(phaseWord(e.phase)) + " " + pointText(e.view, m_visible));
    }
}

bool SessionRecorder::writeTap(std::uint64_t next) {
    // The runner's tap: down, one frame, up at the same point, one frame.
    if (m_held.size() != 2) return false;
    const TouchEvent& down = m_held[0];
    const TouchEvent& up = m_held[1];
    // Down at frame 40, up at 41 on the same pixel and `next` at 42 or later make a tap. With
    // `next` at 41 the tap's closing frame would push the following event one frame late.
    if (up.frame != down.frame + 1 || next < up.frame + 1 || up.view.x != down.view.x ||
        up.view.y != down.view.y) {
        return false;
    }
    advanceTo(down.frame);
    line("tap " + pointText(down.view, m_visible));
    // The tap line itself plays these frames; without this step the next "frames" line would count
    // them again.
    m_lastFrame = up.frame + 1;
    return true;
}

bool SessionRecorder::writeDrag(std::uint64_t next) {
    // The runner's drag: down, then N moves along the straight line, one a frame, then the up
    // at the end point, then one frame.
    if (m_held.size() < 3) return false;
    // All events but the down and the up. Six events, down at frame 100 and up at 105, give 4
    // moves at frames 101 to 104, each expected a quarter further along; the fourth is already at
    // the end point. Positions are compared exactly, so any missed frame or bend keeps the touch
    // in phases.
    const std::size_t moves = m_held.size() - 2;
    const TouchEvent& down = m_held.front();
    const TouchEvent& up = m_held.back();
    const eng::Vec2 from = down.view;
    const eng::Vec2 to = up.view;
    if (next < up.frame + 1) return false;
    for (std::size_t i = 1; i < m_held.size(); ++i) {
        if (m_held[i].frame != down.frame + i) return false;
        // The last event is the up: its frame is checked above, and its position is the end point
        // by definition.
        if (i > moves) break;
        const float f = static_cast<float>(i) / static_cast<float>(moves);
        const eng::Vec2 at = from + (to - from) * f;
        if (m_held[i].phase != eng::TouchPhase::Moved || m_held[i].view.x != at.x ||
            m_held[i].view.y != at.y) {
            return false;
        }
    }
    advanceTo(down.frame);
    line("drag " + pointText(from, m_visible) + " " + pointText(to, m_visible) + " " +
         std::to_string(moves));
    m_lastFrame = up.frame + 1;
    return true;
}

// Prepares the text a signal handler would need to complete the file, since the handler cannot
// build strings itself. With m_lastFrame 100, a down at 103 and a move at 105 become "frames 3",
// the down, "frames 2", the move, and tail.frame is 105. It has to run after each change to the
// file or to m_held, or the handler would repeat or lose events.
void SessionRecorder::publishTail() {
    // Two slots: the handler reads the one m_tail names while the other is filled here.
    const int spare = 1 - m_tail.load();
    Tail& tail = m_tails[static_cast<std::size_t>(spare)];
    std::string text;
    std::uint64_t last = m_lastFrame;
    for (const TouchEvent& e : m_held) {
        if (e.frame > last) text += "frames " + std::to_string(e.frame - last) + "\n";
        last = std::max(last, e.frame);
        text += std::string(phaseWord(e.phase)) + " " + pointText(e.view, m_visible) + "\n";
    }
    if (text.size() > tail.text.size()) {
        // A touch too long to keep for a crash goes to the file phase by phase from here on.
        writePhases(m_held);
        m_held.clear();
        m_heldEnded = false;
        text.clear();
        // writePhases has moved m_lastFrame to the last event written, and the now empty tail
        // starts from there.
        last = m_lastFrame;
    }
    std::memcpy(tail.text.data(), text.data(), text.size());
    tail.size = text.size();
    tail.frame = last;
    // Stored last, so the handler never sees a half-filled slot.
    m_tail.store(spare);
}

void SessionRecorder::handleSignals() {
    g_activeFd = m_fd;
    // A recording that already stopped (the disk was full) takes no tail either.
    if (!m_failed) g_active.store(this);
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        struct sigaction previous {};
        sigaction(kSignals[i], nullptr, &previous);
        // A stop request someone already handles (SDL turns SIGTERM and SIGINT into a quit
        // event: the window closes and the recording ends the ordinary way) is left to them.
        const bool crash = kSignals[i] != SIGTERM && kSignals[i] != SIGINT && kSignals[i] != SIGHUP;
        if (!crash && previous.sa_handler != SIG_DFL) continue;
        struct sigaction action {};
        action.sa_handler = &SessionRecorder::onSignal;
        sigemptyset(&action.sa_mask);
        sigaction(kSignals[i], &action, &g_previous[i]);
    }
}

void SessionRecorder::onSignal(int sig) {
    const int saved = errno;
    if (SessionRecorder* r = g_active.exchange(nullptr)) {
        const Tail& tail = r->m_tails[static_cast<std::size_t>(r->m_tail.load())];
        bool written = true;
        // Line by line, so that a full disk keeps every line before the one it cut.
        for (std::size_t start = 0, end = 0; written && start < tail.size; start = end) {
            end = start;
            while (end < tail.size && tail.text[end] != '\n') ++end;
            if (end < tail.size) ++end;
            written = appendWhole(g_activeFd, tail.text.data() + start, end - start);
        }
        char buf[64];
        const std::uint64_t now = r->m_frameNow.load(std::memory_order_relaxed);
        if (written && now > tail.frame) {
            constexpr char kFrames[] = "frames ";
            constexpr std::size_t kFramesLength = sizeof kFrames - 1;
            std::copy_n(kFrames, kFramesLength, buf);
            std::size_t n = kFramesLength + decimal(now - tail.frame, buf + kFramesLength);
            buf[n++] = '\n';
            written = appendWhole(g_activeFd, buf, n);
        }
        if (written) {
            constexpr char kEnded[] = "# end of the session: signal ";
            constexpr std::size_t kLength = sizeof kEnded - 1;
            std::memcpy(buf, kEnded, kLength);
            std::size_t n = kLength + decimal(static_cast<std::uint64_t>(sig), buf + kLength);
            buf[n++] = '\n';
            (void)appendWhole(g_activeFd, buf, n);
        }
    }
    // The signal then does what it would have done without us.
    for (std::size_t i = 0; i < kSignalCount; ++i) {
        if (kSignals[i] == sig) sigaction(sig, &g_previous[i], nullptr);
    }
    errno = saved;
    ::raise(sig);
}

// Prefers design points and falls back to view pixels. View y grows downwards and design y
// upwards, hence the flip. With a visible height of 1000 at twice the design size, view (25, 300)
// is x 12.5 and y (1000 - 300) / 2 = 350, written "@12.5,350".
std::string SessionRecorder::pointText(eng::Vec2 view, eng::Size visible) {
    const double sx = static_cast<double>(visible.width) / game::kDesignSize.width;
    const double sy = static_cast<double>(visible.height) / game::kDesignSize.height;
    const double x = static_cast<double>(view.x) / sx;
    const double y = (static_cast<double>(visible.height) - static_cast<double>(view.y)) / sy;
    // The fewest decimals that lead back to exactly the same view floats win, so a replay touches
    // the same point and the line stays short.
    for (int decimals = 0; decimals <= 6; ++decimals) {
        const std::string tx = fixed(x, decimals);
        const std::string ty = fixed(y, decimals);
        const eng::Vec2 back = ScenarioRunner::designToView(
            std::strtod(tx.c_str(), nullptr), std::strtod(ty.c_str(), nullptr), visible);
        if (back.x == view.x && back.y == view.y)
            return std::string("@").append(tx).append(",").append(ty);
    }
    // View pixels, read back as the parser does (a double, then the float).
    for (const int digits : {9, 17}) {
        char tx[40], ty[40];
        // Nine significant digits identify any finite float; 17 do the same for a double.
        std::snprintf(tx, sizeof tx, "%.*g", digits, static_cast<double>(view.x));
        std::snprintf(ty, sizeof ty, "%.*g", digits, static_cast<double>(view.y));
        if (static_cast<float>(std::strtod(tx, nullptr)) == view.x &&
            static_cast<float>(std::strtod(ty, nullptr)) == view.y) {
            return std::string(tx) + " " + ty;
        }
    }
    return {};
}

}  // namespace app
