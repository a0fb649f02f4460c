// The state dump of a run: one JSON object with the clock, the running screen, every
// process-wide variable and persisted key, the node tree of the scene the player is on, and
// what the host, the audio engine and the platform recorded, plus the files in the writable
// directory. Numbers are rounded to 1/10000 and there is no wall-clock time in it, so the same
// script and seed give byte-identical dumps. Text that is not valid UTF-8 (a key name, a log
// line) has each stray byte written as the four characters "\xNN", so the dump stays valid
// JSON.
#pragma once

#include <string>

namespace eng {
class Scene;
}

namespace app {

class Session;

// The scene the player is on (during a fade, the one being entered), or nullptr.
[[nodiscard]] eng::Scene* currentScene();
// The class of the screen running in `scene` (its first child, a screen layer), "" for none.
[[nodiscard]] std::string screenName(eng::Scene* scene);

// The dump as text.
[[nodiscard]] std::string stateDumpJson(Session& session);
// Writes the dump through the file service's atomic write; false on failure, with the reason
// in `error` when given (else one log line). An existing link, folder, device or FIFO at
// `path` is refused, never written through.
[[nodiscard]] bool writeStateDump(Session& session, const std::string& path,
                                  std::string* error = nullptr);

}  // namespace app
