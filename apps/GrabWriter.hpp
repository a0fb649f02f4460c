// Frame grabs written in the background. A `shot` hands over its frame and the script goes on
// while the frame is compressed and written; the run waits for every grab before it ends.
// Grabs are written in the order they were taken, one at a time: handing one over waits while
// the one before is still being written (each holds a whole frame).
#pragma once

#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "engine/render/Image.hpp"

namespace app {

class GrabWriter {
public:
    // Why a grab could not be written, under the script line that took it.
    struct Failure {
        int line = 0;
        std::string message;
    };

    GrabWriter() = default;
    ~GrabWriter();
    GrabWriter(const GrabWriter&) = delete;
    GrabWriter& operator=(const GrabWriter&) = delete;

    // Hands `frame` over to be written as a PNG named `name` inside `folder` (the file
    // service's write inside a folder: no link on the way is followed); `what` names the line
    // in a failure ("demo.scn:12: shot 1.png"). Waits while the grab before is still being
    // written.
    void write(std::string folder, std::string name, eng::Image frame, int line, std::string what);
    // Waits while a grab handed over is still to be written at `path` (a reader of that file
    // sees the new grab, not a missing or an older file).
    void waitFor(const std::string& path);
    // A frame buffer a written grab left behind, to take the next grab's place in the stage
    // (empty when there is none).
    [[nodiscard]] eng::Image takeSpare();
    // The first grab that failed so far, without waiting.
    [[nodiscard]] std::optional<Failure> failed();
    // Waits until every grab handed over is written; the first that failed, if any.
    [[nodiscard]] std::optional<Failure> finish();

private:
    struct Job {
        std::string folder;
        std::string name;
        std::string path;   // folder/name, for messages
        std::string place;  // the same resolved, for waitFor
        eng::Image frame;
        int line = 0;
        std::string what;
    };
    void loop();

    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::optional<Job> m_job;  // the grab being written
    std::optional<Failure> m_failure;
    eng::Image m_spare;
    std::thread m_thread;
    bool m_stop = false;
};

}  // namespace app
