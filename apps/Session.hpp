// What a scenario run needs from the game session under it: starting the application, running
// frames, the host's and the platform's switches, the key-value store, and a snapshot of what
// the run has recorded (host calls, audio calls, message boxes, log lines, files written,
// process-wide variables). GameSession implements it over the real game and services; the
// runner's tests implement it over a bare stage.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace eng {
class KeyValueStore;
}

namespace app {

struct HostCallRecord {
    double t = 0;  // stage time, seconds
    std::string method;
    std::vector<std::string> args;
};

struct AudioCallRecord {
    double t = 0;
    std::string call;  // the audio engine's call, as scripts name it
    std::string file;
    bool loop = false;
};

struct MessageBoxRecord {
    double t = 0;
    std::string title;
    std::string text;
};

struct LogRecord {
    double t = 0;
    std::string tag;
    std::string text;
};

struct FileRecord {
    std::string name;
    std::uintmax_t bytes = 0;
};

struct VariableRecord {
    std::string name;
    std::string value;  // decimal for integers
    bool isString = false;
};

// Everything recorded so far, in the order it happened.
struct RunRecords {
    std::vector<HostCallRecord> host;
    std::vector<AudioCallRecord> audio;
    std::string music = "stopped";  // playing, paused or stopped
    double effectsVolume = 1.0;
    std::vector<MessageBoxRecord> messageBoxes;
    std::vector<LogRecord> log;
    std::vector<FileRecord> files;  // the writable directory, by name
    std::vector<VariableRecord> variables;
};

class Session {
public:
    virtual ~Session() = default;

    // Native entry, context attributes and the launch sequence. False when the launch failed.
    virtual bool launch() = 0;
    [[nodiscard]] virtual bool isLaunched() const = 0;
    // Frames with the runtime's dt (headless) or measured dt (window); stop early once the
    // application has ended or the window closed.
    virtual void runFrames(std::int64_t n) = 0;
    // Headless: the frames that fit in `seconds` of virtual time. Window: frames until that
    // much wall time has passed.
    virtual void runSeconds(double seconds) = 0;
    // The window was closed by the player: the script stops.
    [[nodiscard]] virtual bool isClosed() const = 0;

    virtual void setOnline(bool online) = 0;
    // The host reports a watched rewarded video (the native reward callback runs).
    virtual void reward() = 0;
    virtual void enterBackground() = 0;
    virtual void enterForeground() = 0;

    virtual eng::KeyValueStore& store() = 0;
    // Path of the writable directory, ending with '/'.
    [[nodiscard]] virtual std::string writableDir() const = 0;
    [[nodiscard]] virtual RunRecords records() const = 0;
};

}  // namespace app
