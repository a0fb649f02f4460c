// The schedule of the crash tests, written once: a writer program started again and again, each
// run killed with SIGKILL at a random moment, and what it left behind checked after every kill.
// The writer reports on its standard output: any byte once it is ready, then '.' after each
// round it finished (dropped when nobody reads them).
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace test {

struct KillSchedule {
    std::uint32_t seed;  // the random moments' sequence
    int most;            // kills at most
    int least;           // kills the checks need: a loaded machine goes on for them
    // How long the schedule runs on an idle machine at most, and how long a loaded one (the
    // sanitizers on two cores) may go on to reach `least`.
    std::chrono::seconds usual;
    std::chrono::seconds longest;
    std::chrono::milliseconds waitForWriter;  // for its ready byte, and for a finished round
    std::chrono::microseconds longestDelay;   // from ready to a kill at a random moment
};

// Runs `writer(kills so far)` (the program, then its arguments) and kills it, until `most` kills
// or `usual` has passed with `least` kills: one kill in eight while the writer is still starting,
// one in eight only after it finished a round (so that rounds finish however slow the machine
// is), the others at a random moment up to `longestDelay` after it was ready. After each kill,
// `check(kills)`. A writer that cannot be started or stops on its own, and a fatal failure in
// `check`, end the schedule with a failure. Returns the kills.
int killAtRandom(const KillSchedule& schedule,
                 const std::function<std::vector<std::string>(int kills)>& writer,
                 const std::function<void(int kills)>& check);

}  // namespace test
