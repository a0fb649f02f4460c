// The platform services the game calls directly: a tagged log, the modal message box and
// arc4random. Log lines go through the engine log (stderr in the window, the runtime's sink in
// headless mode) and, while recording is on, into a timed record that tests and state dumps
// read; message boxes are always recorded and handed to a hook (the window shows one).
// Thread-safe: the host may log from its own thread. Depends on engine/base/Log.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace eng {

class Platform {
public:
    using Clock = std::function<double()>;
    using MessageBoxHook = std::function<void(std::string_view title, std::string_view text)>;

    struct LogRecord {
        double t = 0;
        std::string tag;
        std::string text;
    };
    struct MessageBoxRecord {
        double t = 0;
        std::string title;
        std::string text;
    };

    // `clock` gives the time stamps in seconds (the Stage's time); none stamps 0.
    explicit Platform(Clock clock = {});

    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // One log line with a tag.
    void log(std::string_view tag, std::string_view text);
    // Makes every engine log line (eng::logLine, from any code) a platform line: recorded when
    // recording is on, and written to stderr when `echo`. Undone by releaseEngineLog() and by
    // the destructor.
    void captureEngineLog(bool echo);
    void releaseEngineLog();
    // Keeps every later log line in the record (headless runs, tests). Off by default.
    void setRecording(bool on);
    // A copy of the log record so far.
    [[nodiscard]] std::vector<LogRecord> logRecords() const;
    // True when some recorded log line contains `text`.
    [[nodiscard]] bool logContains(std::string_view text) const;

    // Records the box and calls the hook; with no hook the box becomes a log line.
    void messageBox(std::string_view title, std::string_view text);
    void setMessageBoxHook(MessageBoxHook hook);
    [[nodiscard]] std::vector<MessageBoxRecord> messageBoxes() const;

    // A uniform 32-bit number.
    [[nodiscard]] std::uint32_t arc4random();
    // Makes the sequence repeatable (headless runs with --seed).
    void seed(std::uint32_t value);

private:
    [[nodiscard]] double now() const { return m_clock ? m_clock() : 0.0; }

    void record(std::string_view tag, std::string_view text);

    Clock m_clock;
    bool m_capturing = false;
    mutable std::mutex m_mutex;
    bool m_recording = false;
    std::vector<LogRecord> m_log;
    std::vector<MessageBoxRecord> m_boxes;
    MessageBoxHook m_boxHook;
    std::mt19937 m_random;
};

}  // namespace eng
