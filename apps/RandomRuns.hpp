// Many seeds of random play (RandomPlay.hpp) in one command: each seed plays in a process of its
// own, forked from this one before anything of the game has run in it, so that every run starts
// as a replay of its script does and a crash, a sanitizer's report or a hang ends that run
// alone. The child writes its script into memory it shares with this process as it plays, so
// whatever ends it, the script up to that moment is there; its standard output and error go
// to a file of their own. A failing seed is reported with its case, what went wrong, the
// script (written into the failures folder) and the command that replays it.
//
// Depends on POSIX processes, shared memory and signals, and on the game session and runner.
#pragma once

#include <cstdint>
#include <iosfwd>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace app {

struct RandomRunsConfig {
    std::uint32_t first = 1;
    std::uint32_t last = 1;
    std::int64_t frames = 20000;  // of random play in each run
    int jobs = 1;                 // runs at a time
    std::string failuresDir;      // failing scripts and logs; "" the current folder
    std::string assetsDir;
    std::string executable;  // the program a reproduction command names
    int threads = 1;         // the runs' --threads (one: no art is decoded ahead of its use)
    bool stats = false;      // times, and the peak memory of each ten minutes of game time
    bool warmUp = false;     // each run first passes once through every screen
};

// "17" or "1-1000" (first <= last); nullopt when malformed.
[[nodiscard]] std::optional<std::pair<std::uint32_t, std::uint32_t>> parseSeedRange(
    std::string_view text);

// Plays every seed of the range; a line per failure on `out` as it happens and a summary at
// the end. kExitOk when every run passed, kExitCheckFailed when one failed, kExitCannotStart
// when runs cannot be started at all.
[[nodiscard]] int runRandomPlay(const RandomRunsConfig& config, std::ostream& out);

}  // namespace app
