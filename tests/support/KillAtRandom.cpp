/*
 * Starts a writer program with its standard output on a pipe, kills it with SIGKILL and counts the
 * kill, over and over until the schedule is used up. One generator, seeded from the schedule,
 * makes every random choice, so the same seed gives the same sequence of draws. Each run is killed
 * and reaped before the check looks at what it left behind, so the writer is gone by then. A run
 * that fails ends the loop uncounted and unchecked.
 */
#include "support/KillAtRandom.hpp"

#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <random>
#include <thread>

extern char** environ;

namespace test {
namespace {

struct Writer {
    pid_t pid = -1;
    int out = -1;  // the read end of its standard output
};

Writer spawn(std::vector<std::string> args) {
    Writer w;
    int fds[2];
    if (args.empty() || ::pipe(fds) != 0) return w;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawn(&w.pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) w.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    w.out = fds[0];
    return w;
}

// A closed pipe counts as readable too, since poll then reports a hang-up; killOnce notices such
// an early exit by its read or by the wait status.
bool readable(int fd, std::chrono::milliseconds within) {
    pollfd p{fd, POLLIN, 0};
    return ::poll(&p, 1, static_cast<int>(within.count())) == 1;
}

// Kills one run at a moment drawn from `rng`; false (with a failure) when the run did not go
// as a writer's should.
bool killOnce(const KillSchedule& s, std::mt19937& rng, const std::vector<std::string>& args) {
    const Writer w = spawn(args);
    if (w.pid <= 0) {
        ADD_FAILURE() << "cannot start " << args.front();
        if (w.out >= 0) ::close(w.out);
        return false;
    }
    bool ok = true;
    const unsigned when = rng() % 8;
    if (when != 0 && !readable(w.out, s.waitForWriter)) {
        ADD_FAILURE() << "the writer never got ready";
        ok = false;
    }
    if (ok && when == 1) {
        for (char c = 0; c != '.';) {
            if (!readable(w.out, s.waitForWriter) || ::read(w.out, &c, 1) != 1) {
                ADD_FAILURE() << "the writer never finished a round";
                ok = false;
                break;
            }
        }
    }
    if (ok) {
        const auto longest = static_cast<std::uint32_t>(s.longestDelay.count());
        std::this_thread::sleep_for(std::chrono::microseconds(longest ? rng() % longest : 0));
    }
    ::kill(w.pid, SIGKILL);
    int status = 0;
    ::waitpid(w.pid, &status, 0);
    ::close(w.out);
    // A writer that exited before the kill stays a zombie until waitpid, so the signal changes
    // nothing and its own exit status shows up here.
    if (ok && !WIFSIGNALED(status)) {
        ADD_FAILURE() << "the writer stopped on its own: " << status;
        ok = false;
    }
    return ok;
}

}  // namespace

int killAtRandom(const KillSchedule& schedule,
                 const std::function<std::vector<std::string>(int kills)>& writer,
                 const std::function<void(int kills)>& check) {
    std::mt19937 rng(schedule.seed);
    const auto start = std::chrono::steady_clock::now();
    int kills = 0;
    const auto goOn = [&] {
        const auto elapsed = std::chrono::steady_clock::now() - start;
        // With least 20 and most 100, once usual has passed: at 12 kills the loop goes on until
        // longest, at 20 it stops.
        return kills < schedule.most &&
               (elapsed < schedule.usual || (kills < schedule.least && elapsed < schedule.longest));
    };
    while (goOn()) {
        if (!killOnce(schedule, rng, writer(kills))) break;
        ++kills;
        check(kills);
        if (::testing::Test::HasFatalFailure()) break;
    }
    return kills;
}

}  // namespace test
