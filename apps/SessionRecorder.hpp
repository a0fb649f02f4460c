// Records a session played in the window as a scenario script that replays it headless: the
// flags the replay needs on a `#!` first line, the keys and connectivity at launch, `launch`,
// then every touch, back key, trip to the background and back, reward and connectivity switch,
// with `frames N` between them counted on the game's own clock. A touch that was a `tap` or a
// straight `drag` as the runner plays them is written as one; any other as `down`, `move` and
// `up`. Points are design points (`@X,Y`) when the runner turns the text back into the very
// same view point, else view pixels.
//
// The file is created exclusively (it must not exist; a link is never followed) and grows by
// whole lines written straight to it, so a reader, a crash or a kill leaves a readable script.
// A line the disk takes only in part is taken back, and the recording stops there: the file
// always ends on a whole line.
// Only the touch under way is held back (its form is known once it has ended); a crash signal
// writes it, and the frames since, before the process dies.
//
// Depends on the script parser (a key line is written only when it reads back as the same
// key), the runner's placing of design points and POSIX file and signal calls.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/base/Math.hpp"
#include "engine/input/InputEvents.hpp"
#include "engine/services/KeyValueStore.hpp"

namespace app {

class SessionRecorder {
public:
    // Creates `path` (mode 0644) and writes `flags` as its `#!` line. nullptr, with the reason
    // in `error`, when the name exists (a file, a link, a device, ...) or cannot be created.
    [[nodiscard]] static std::unique_ptr<SessionRecorder> create(const std::string& path,
                                                                 const std::string& flags,
                                                                 std::string& error);
    ~SessionRecorder();
    SessionRecorder(const SessionRecorder&) = delete;
    SessionRecorder& operator=(const SessionRecorder&) = delete;

    // Before launch: the store's keys and what the host answers about connectivity.
    void keys(const std::vector<eng::KeyValueStore::Entry>& entries);
    // `frame` is the stage's frame count when it happened; every call below takes one.
    void online(bool on, std::uint64_t frame);
    void launch(std::uint64_t frame);
    // A touch phase queued for the game at view point `view` on a view of `visible` pixels.
    void touch(eng::TouchPhase phase, int id, eng::Vec2 view, eng::Size visible,
               std::uint64_t frame);
    void back(std::uint64_t frame);
    void background(std::uint64_t frame);
    void foreground(std::uint64_t frame);
    void reward(std::uint64_t frame);
    // After each frame (what a crash signal counts the trailing frames from).
    void frameRan(std::uint64_t frame) { m_frameNow.store(frame, std::memory_order_relaxed); }
    // Writes what is held, the frames since the last line and a closing comment; idempotent.
    void finish(std::uint64_t frame, const std::string& why);

    // Writes the held touch and the frames since on SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT,
    // SIGTERM, SIGINT and SIGHUP, then lets the signal end the process as it would have
    // (through whatever handler was there before). One recorder at a time.
    void handleSignals();

    // The shortest text of `view` that the runner turns back into exactly `view`: `@X,Y`, or
    // `X Y` in view pixels when no design point does.
    [[nodiscard]] static std::string pointText(eng::Vec2 view, eng::Size visible);

private:
    struct TouchEvent {
        eng::TouchPhase phase;
        eng::Vec2 view;
        std::uint64_t frame;
    };

    SessionRecorder(int fd, std::string path);
    void line(const std::string& text);
    // The frames from the last line to `frame`, as a `frames N` line when there are any.
    void advanceTo(std::uint64_t frame);
    // Writes the held touch: compact when it ended and nothing came within its last frame
    // (`next` is the frame of whatever comes next), else phase by phase.
    void release(std::uint64_t next);
    void writePhases(const std::vector<TouchEvent>& events);
    [[nodiscard]] bool writeTap(std::uint64_t next);
    [[nodiscard]] bool writeDrag(std::uint64_t next);
    // What a signal writes: the held touch, phase by phase, then the frames since its last
    // event.
    void publishTail();
    static void onSignal(int sig);

    int m_fd = -1;
    std::string m_path;
    bool m_failed = false;
    bool m_finished = false;
    std::uint64_t m_lastFrame = 0;  // the frame the written lines reach
    eng::Size m_visible;
    std::vector<TouchEvent> m_held;  // the touch under way (or just ended), not yet written
    bool m_heldEnded = false;
    bool m_touchOpen = false;  // a touch is down (held or already written phase by phase)
    int m_touchId = 0;

    // For the signal handler: two tails, one being rewritten while the other is published.
    struct Tail {
        std::array<char, 16384> text{};
        std::size_t size = 0;
        std::uint64_t frame = 0;  // the frame its text reaches
    };
    std::array<Tail, 2> m_tails;
    std::atomic<int> m_tail{0};
    std::atomic<std::uint64_t> m_frameNow{0};
};

}  // namespace app
