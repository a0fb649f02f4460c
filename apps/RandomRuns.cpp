// Random play over a range of seeds, a forked process for each.
#include "apps/RandomRuns.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <new>
#include <optional>
#include <span>
#include <system_error>
#include <vector>

#include "apps/ExitStatus.hpp"
#include "apps/RandomPlay.hpp"
#include "apps/SignalCleanup.hpp"
#include "engine/runtime/FrameStats.hpp"
#include "engine/services/CurlLibrary.hpp"
#include "engine/services/Files.hpp"

namespace app {
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

// One mark is taken for ten minutes of game time, so 64 of them reach 640 minutes. A longer run
// plays on, but its later marks are not kept.
constexpr int kMaxMarks = 64;
// A run that has not ended after this long (plus a millisecond a frame) is killed as hung.
constexpr double kHangSeconds = 120;
constexpr std::size_t kTailLines = 12;
// The first failures are shown with the ends of their scripts and output, the others in brief.
constexpr int kDetailedReports = 10;

// What a run tells us besides its script, in the memory it shares with us. Written by the run
// only; read once it has ended.
struct Shared {
    // Stays 0 when the process ends before its results are stored; finish then leaves the outcome
    // fields alone and judges the run by its wait status.
    std::atomic<int> finished{0};
    int exitCode = 0;
    int line = 0;
    int endedByPlayer = 0;
    int marks = 0;
    std::int64_t frames = 0;
    std::uint64_t peakAtMark[kMaxMarks] = {};
    std::uint64_t residentAtMark[kMaxMarks] = {};
    std::uint64_t peakAtEnd = 0;
    // Plain arrays hold the texts because a std::string would keep its characters in the run's own
    // heap, which this process cannot read.
    char message[4096] = {};
    char dataDir[1024] = {};
};

// A place for one run at a time, used again for later seeds. The mapping and the two descriptors
// are made in setUp and live until ~Runs; pid, seed, started and killed belong to the current run.
struct Slot {
    Shared* shared = nullptr;
    // The run's script, a line written at a time (kept by the kernel, whatever ends the run;
    // not in the run's memory, whose peak a long run measures), and its standard output and
    // error.
    int script = -1;
    int log = -1;
    // 0 marks a free slot: launch stores the child's id here and finish puts the 0 back.
    pid_t pid = 0;
    std::uint32_t seed = 0;
    Clock::time_point started;
    bool killed = false;
};

// Set by the handler and looked at by run, finish and printSummary, which need the signal's number
// as well as the fact. 0 means that no stop was asked for.
volatile std::sig_atomic_t g_stopSignal = 0;

void onStop(int sig) { g_stopSignal = sig; }
// Only there to cut the sleep between looks at the runs short.
void onChild(int /*sig*/) {}

void handle(int sig, void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no SA_RESTART: the sleep must end
    sigaction(sig, &sa, nullptr);
}

// Cuts the text to fit: with a room of 1024, at most 1023 bytes are copied and one is kept for the
// terminator. The room must be at least 1, or room - 1 wraps round.
void copyText(char* to, std::size_t room, std::string_view text) {
    const std::size_t n = std::min(room - 1, text.size());
    std::memcpy(to, text.data(), n);
    to[n] = '\0';
}

std::string mebibytes(std::uint64_t bytes) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.1f MiB", static_cast<double>(bytes) / (1024.0 * 1024.0));
    return buf;
}

std::string seconds(double s) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f s", s);
    return buf;
}

double cpuSeconds(const rusage& u) {
    return static_cast<double>(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           static_cast<double>(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// Reads from offset 0 with pread, so the offset shared with the run neither matters nor moves. An
// empty or unreadable file gives an empty string, and a short read gives what was got.
std::string readAll(int fd) {
    std::string text;
    struct stat st {};
    if (fstat(fd, &st) != 0 || st.st_size <= 0) return text;
    text.resize(static_cast<std::size_t>(st.st_size));
    const ssize_t n = pread(fd, text.data(), text.size(), 0);
    text.resize(n > 0 ? static_cast<std::size_t>(n) : 0);
    return text;
}

// The views point into the caller's text, which must outlive them. A final newline adds no empty
// line: "a\nb\n" gives two lines, while "a\n\nb" gives three with an empty one in the middle. A
// last piece without its newline, as a run cut short may leave, is kept.
std::vector<std::string_view> linesOf(std::string_view text) {
    std::vector<std::string_view> lines;
    while (!text.empty()) {
        const std::size_t nl = text.find('\n');
        lines.push_back(text.substr(0, nl));
        text.remove_prefix(nl == std::string_view::npos ? text.size() : nl + 1);
    }
    return lines;
}

// Each line indented; a line repeated is written once, with its count.
std::string indented(std::span<const std::string_view> lines) {
    std::string out;
    for (std::size_t i = 0; i < lines.size();) {
        // The group of equal lines runs from i up to j: for a, a, a, b it ends at j = 3, and a is
        // written once with (3 times).
        std::size_t j = i + 1;
        while (j < lines.size() && lines[j] == lines[i]) ++j;
        out += "    ";
        out += lines[i];
        if (j - i > 1) out += "   (" + std::to_string(j - i) + " times)";
        out += "\n";
        i = j;
    }
    return out;
}

// The last lines of a run's output.
std::string tail(std::string_view text) {
    const std::vector<std::string_view> lines = linesOf(text);
    const std::size_t n = std::min<std::size_t>(lines.size(), kTailLines);
    return indented(std::span(lines).subspan(lines.size() - n));
}

// The end of a script: the last lines of random play and the whole way back, else (a run that
// ended before its way back) its last lines.
std::string scriptTail(std::string_view script) {
    const std::vector<std::string_view> lines = linesOf(script);
    const auto wayBack = std::find(lines.begin(), lines.end(), kWayBackLine);
    // Signed, since the subtraction below may go under zero: a way back at index 3 gives 3 - 6 =
    // -3, raised to 0, and one at index 100 starts the excerpt at 94.
    const auto before = static_cast<std::ptrdiff_t>(kTailLines / 2);
    const std::size_t from = wayBack != lines.end()
                                 ? static_cast<std::size_t>(std::max<std::ptrdiff_t>(
                                       0, wayBack - lines.begin() - before))
                                 : lines.size() - std::min<std::size_t>(lines.size(), kTailLines);
    return indented(std::span(lines).subspan(from));
}

// What the process holds in memory now (the peak says nothing of memory given back).
std::uint64_t residentBytes() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    unsigned long long size = 0, resident = 0;
    const int read = std::fscanf(f, "%llu %llu", &size, &resident);
    std::fclose(f);
    return read == 2 ? resident * static_cast<std::uint64_t>(sysconf(_SC_PAGESIZE)) : 0;
}

// The run itself, in the forked process; its exit status, which main returns as a replay's main
// would (the sanitizers' leak check runs at that exit).
int runChild(const Slot& slot, const RandomRunsConfig& config) {
    // Back to what a process of its own starts with.
    for (int sig : {SIGCHLD, SIGINT, SIGTERM}) std::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    pthread_sigmask(SIG_SETMASK, &none, nullptr);
    // Both streams lead to one file with one offset, so output and errors stand there in the order
    // they were written.
    dup2(slot.log, STDOUT_FILENO);
    dup2(slot.log, STDERR_FILENO);
    // A run stopped by SIGTERM or SIGINT takes its data folder with it.
    removeFolderOnTermination();

    Shared& shared = *slot.shared;
    RandomSettings settings;
    settings.assetsDir = config.assetsDir;
    settings.frames = config.frames;
    settings.warmUp = config.warmUp;
    settings.started = [&shared](const std::string& dir) {
        copyText(shared.dataDir, sizeof shared.dataDir, dir);
    };
    settings.everyTenMinutes = [&shared](std::int64_t) {
        if (shared.marks >= kMaxMarks) return;
        shared.peakAtMark[shared.marks] = eng::FrameStats::peakResidentBytes();
        shared.residentAtMark[shared.marks] = residentBytes();
        ++shared.marks;
    };
    const int fd = slot.script;
    // One write may take part of the text, so the loop goes on with the rest: 100 bytes of which
    // 60 were taken leave 40. An interrupted write is tried again; another failure gives up on
    // this piece, and the run plays on.
    const auto sink = [fd](std::string_view text) {
        while (!text.empty()) {
            const ssize_t n = write(fd, text.data(), text.size());
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return;
            text.remove_prefix(static_cast<std::size_t>(n));
        }
    };
    const RandomResult result = playRandomCase(randomCase(slot.seed), settings, sink);
    shared.exitCode = result.outcome.exitCode;
    shared.line = result.outcome.line;
    shared.endedByPlayer = result.endedByPlayer ? 1 : 0;
    shared.frames = result.frames;
    shared.peakAtEnd = eng::FrameStats::peakResidentBytes();
    copyText(shared.message, sizeof shared.message, result.outcome.message);
    // Must stay the last store. Its release order pairs with the acquire load in finish, so a 1
    // seen there means that the fields above are complete.
    shared.finished.store(1, std::memory_order_release);
    return result.outcome.exitCode;
}

// Plays the range from a single loop: setUp makes the slots, run launches seeds into free ones and
// collects ended processes with wait4, finish judges and counts them and calls report for a
// failure, and printSummary comes last. After a fork there are two copies of this object, and the
// child's copy does no more than carry its exit status out through run.
class Runs {
public:
    Runs(const RandomRunsConfig& config, std::ostream& out) : m_config(config), m_out(out) {}
    ~Runs();
    Runs(const Runs&) = delete;
    Runs& operator=(const Runs&) = delete;

    int run();

private:
    bool setUp();
    bool launch(Slot& slot, std::uint32_t seed);
    void finish(Slot& slot, int status, const rusage& usage);
    void killAll(int sig);
    [[nodiscard]] double hangAfter() const {
        // The 20000 frames of the default config give 120 + 20 = 140 seconds.
        return kHangSeconds + static_cast<double>(m_config.frames) / 1000.0;
    }
    void report(const Slot& slot, const std::string& what, std::string_view script,
                const std::string& log);
    void printSummary(double wall);

    const RandomRunsConfig& m_config;
    std::ostream& m_out;
    fs::path m_failures;
    std::vector<Slot> m_slots;
    int m_runs = 0;
    int m_failed = 0;
    int m_ended = 0;
    std::int64_t m_frames = 0;
    double m_cpu = 0;
    double m_slowestCpu = 0;
    std::uint32_t m_slowest = 0;
    std::uint64_t m_peak = 0;
    std::uint32_t m_peakSeed = 0;
    std::vector<std::uint32_t> m_failedSeeds;
    // In a forked run: its exit status, once it has played.
    std::optional<int> m_childStatus;
};

// Works after a setUp that gave up halfway too, because untouched slots still hold null and -1. In
// a forked run it lets go of that process's own mapping and descriptors and leaves the parent's
// open.
Runs::~Runs() {
    for (Slot& slot : m_slots) {
        if (slot.shared) munmap(slot.shared, sizeof(Shared));
        if (slot.script >= 0) close(slot.script);
        if (slot.log >= 0) close(slot.log);
    }
}

bool Runs::setUp() {
    std::error_code ec;
    m_failures =
        fs::absolute(m_config.failuresDir.empty() ? fs::path(".") : fs::path(m_config.failuresDir),
                     ec)
            .lexically_normal();
    // At least one slot, even for a jobs value of 0 or less: without one the loop in run could
    // neither launch a seed nor end.
    m_slots.resize(static_cast<std::size_t>(std::max(1, m_config.jobs)));
    for (Slot& slot : m_slots) {
        // MAP_SHARED lets this process see what the run writes. With a private mapping the fork
        // would give the run a copy, and finish would find the block as launch left it.
        void* memory = mmap(nullptr, sizeof(Shared), PROT_READ | PROT_WRITE,
                            MAP_SHARED | MAP_ANONYMOUS, -1, 0);
        if (memory == MAP_FAILED) {
            m_out << "random play: no shared memory for the runs: "
                  << std::generic_category().message(errno) << "\n";
            return false;
        }
        slot.shared = static_cast<Shared*>(memory);
        // A file in memory without a name, gone with its last descriptor. Close-on-exec has no
        // effect on fork, so the run still gets it.
        slot.script = memfd_create("random-play-script", MFD_CLOEXEC);
        slot.log = memfd_create("random-play-output", MFD_CLOEXEC);
        if (slot.script < 0 || slot.log < 0) {
            m_out << "random play: no file for a run's script or output: "
                  << std::generic_category().message(errno) << "\n";
            return false;
        }
    }
    // libcurl (and the thirty libraries it brings) is loaded once here rather than in every
    // online run: a run that goes online finds it mapped already.
    for (std::uint64_t s = m_config.first; s <= m_config.last; ++s) {
        // The counter has 64 bits so that it can pass a last seed of 4294967295; one of 32 bits
        // would wrap to 0 and go on without end.
        if (randomCase(static_cast<std::uint32_t>(s)).feed != RandomCase::Feed::Offline) {
            (void)eng::CurlLibrary::get();
            break;
        }
    }
    handle(SIGINT, onStop);
    handle(SIGTERM, onStop);
    // By default this signal is dropped without waking poll, so it needs a handler, however empty.
    handle(SIGCHLD, onChild);
    return true;
}

// Returns true twice after a good fork: in the parent with slot.pid set, and in the child, once it
// has played, with m_childStatus set. False means that no process was started.
bool Runs::launch(Slot& slot, std::uint32_t seed) {
    // Built anew in place, since the atomic member rules out assignment. This wipes the flag, the
    // marks and the folder name left by the slot's previous run.
    new (slot.shared) Shared();
    // Both files are written from their start: their descriptors (and offsets) are shared
    // with the run.
    if (ftruncate(slot.script, 0) != 0 || ftruncate(slot.log, 0) != 0 ||
        lseek(slot.script, 0, SEEK_SET) != 0 || lseek(slot.log, 0, SEEK_SET) != 0) {
        m_out << "random play: cannot reset a run's files: "
              << std::generic_category().message(errno) << "\n";
        return false;
    }
    slot.seed = seed;
    slot.killed = false;
    slot.started = Clock::now();
    // Nothing buffered may be written twice, by us and by the copy in the run.
    std::cout.flush();
    m_out.flush();
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid < 0) {
        m_out << "random play: cannot start a run: " << std::generic_category().message(errno)
              << "\n";
        return false;
    }
    if (pid == 0) {
        // The whole play happens inside this call. run must test m_childStatus right after launch,
        // or the child would go on to launch seeds as its parent does.
        m_childStatus = runChild(slot, m_config);
        return true;
    }
    slot.pid = pid;
    return true;
}

void Runs::report(const Slot& slot, const std::string& what, std::string_view script,
                  const std::string& log) {
    const RandomCase c = randomCase(slot.seed);
    const std::string stem = "random-" + std::to_string(slot.seed);
    const fs::path scriptPath = m_failures / (stem + ".scn");
    const fs::path logPath = m_failures / (stem + ".log");
    std::error_code ec;
    fs::create_directories(m_failures, ec);
    std::string error;
    const auto bytes = [](std::string_view text) {
        return std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
    };
    const bool wrote = eng::writeFileAtomically(scriptPath.string(), bytes(script), &error);
    if (!log.empty()) (void)eng::writeFileAtomically(logPath.string(), bytes(log), &error);
    const auto lines = std::count(script.begin(), script.end(), '\n');
    m_out << "random play: seed " << slot.seed << " failed (" << c.describe() << "): " << what
          << "\n";
    if (wrote) {
        m_out << "  script: " << scriptPath.string() << " (" << lines << " lines)\n"
              << "  replay: " << m_config.executable << " --headless --script "
              << scriptPath.string() << " --threads " << m_config.threads << "\n";
    } else {
        m_out << "  the script cannot be written to " << scriptPath.string() << ": " << error
              << "\n";
    }
    // finish has already raised m_failed, so the first failure arrives here as 1, and the tenth is
    // the last one shown in detail.
    if (m_failed <= kDetailedReports) {
        m_out << "  its last lines:\n" << scriptTail(script);
        if (!log.empty())
            m_out << "  output (" << logPath.string() << "), its last lines:\n" << tail(log);
        if (m_failed == kDetailedReports)
            m_out << "random play: the failures from here on without their scripts' ends\n";
    } else if (!log.empty()) {
        m_out << "  output: " << logPath.string() << "\n";
    }
    m_out.flush();
}

void Runs::finish(Slot& slot, int status, const rusage& usage) {
    const Shared& shared = *slot.shared;
    const bool finished = shared.finished.load(std::memory_order_acquire) != 0;
    // A run that died of the very signal this program was stopped with is left out of the counts.
    // One that ended in another way during the stop is still judged below.
    if (const int stop = g_stopSignal;
        stop != 0 && WIFSIGNALED(status) && WTERMSIG(status) == stop) {
        // Stopped with us: neither passed nor failed.
        slot.pid = 0;
        return;
    }
    ++m_runs;
    const double cpu = cpuSeconds(usage);
    m_cpu += cpu;
    if (cpu > m_slowestCpu) {
        m_slowestCpu = cpu;
        m_slowest = slot.seed;
    }
    // Linux gives ru_maxrss in units of 1024 bytes: 204800 means 200 MiB. The kernel supplies it,
    // so a crashed run has a peak as well.
    const auto peak = static_cast<std::uint64_t>(usage.ru_maxrss) * 1024u;
    if (peak > m_peak) {
        m_peak = peak;
        m_peakSeed = slot.seed;
    }
    if (finished) m_frames += shared.frames;

    // Empty means passed. The tests below go in order: a signal, an exit before the results were
    // stored, a failed outcome, and last a bad exit status after a good outcome, which the shared
    // record cannot show.
    std::string what;
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        what = slot.killed ? "no end after " + seconds(hangAfter()) + ": killed"
                           : std::string("ended by signal ") + std::to_string(sig) + " (" +
                                 sigabbrev_np(sig) + ")";
    } else if (!finished) {
        what = "ended before its run was over, with status " + std::to_string(WEXITSTATUS(status));
    } else if (shared.exitCode != kExitOk) {
        what = (shared.exitCode == kExitUsage ? "script error at line " : "line ") +
               std::to_string(shared.line) + ": " + shared.message;
    } else if (WEXITSTATUS(status) != kExitOk) {
        what = "status " + std::to_string(WEXITSTATUS(status)) +
               " at its exit after a clean run (a sanitizer's report?)";
    }
    if (!finished && shared.dataDir[0] != '\0') {
        // The run could not clear its temporary data folder away.
        std::error_code ec;
        fs::remove_all(shared.dataDir, ec);
    }
    if (what.empty()) {
        if (shared.endedByPlayer) ++m_ended;
    } else {
        ++m_failed;
        m_failedSeeds.push_back(slot.seed);
        report(slot, what, readAll(slot.script), readAll(slot.log));
    }
    if (m_config.stats && shared.marks > 0) {
        m_out << "random play: seed " << slot.seed << " peak memory by game time:";
        for (int i = 0; i < shared.marks; ++i) {
            m_out << (i ? ", " : " ") << (i + 1) * 10 << " min " << mebibytes(shared.peakAtMark[i])
                  << " (now " << mebibytes(shared.residentAtMark[i]) << ")";
        }
        if (shared.marks > 1) {
            // Peaks of 200 MiB at the first mark and 210 MiB at the last give +5.0 %. A first peak
            // of 0 gives 0.0 rather than a division by zero.
            const auto first = static_cast<double>(shared.peakAtMark[0]);
            const auto last = static_cast<double>(shared.peakAtMark[shared.marks - 1]);
            char growth[64];
            std::snprintf(growth, sizeof growth, "; after the first ten minutes %+.1f %%",
                          first > 0 ? 100.0 * (last - first) / first : 0.0);
            m_out << growth;
        }
        m_out << "\n";
    }
    // Frees the slot. The next launch wipes the shared block, the script and the output, so
    // whatever is needed from them has to be read in this method.
    slot.pid = 0;
}

// Free slots are passed over, as kill with a pid of 0 would signal this process's own group, the
// program included.
void Runs::killAll(int sig) {
    for (Slot& slot : m_slots) {
        if (slot.pid > 0) kill(slot.pid, sig);
    }
}

void Runs::printSummary(double wall) {
    m_out << "random play: seeds " << m_config.first << "-" << m_config.last << ", "
          << m_config.frames << " frames each: " << m_runs << " runs, " << m_runs - m_failed
          << " passed";
    if (m_ended > 0) m_out << " (" << m_ended << " ended by the player's Yes on the title)";
    m_out << ", " << m_failed << " failed, in " << seconds(wall);
    if (const int stop = g_stopSignal; stop != 0)
        m_out << "; stopped by SIG" << sigabbrev_np(stop) << " before the last seed";
    m_out << "\n";
    if (!m_failedSeeds.empty()) {
        // Runs end in an order of their own, so the seeds were added out of sequence.
        std::sort(m_failedSeeds.begin(), m_failedSeeds.end());
        m_out << "random play: failing seeds:";
        for (std::uint32_t s : m_failedSeeds) m_out << " " << s;
        m_out << "\n";
    }
    if (m_config.stats && m_runs > 0) {
        char line[256];
        std::snprintf(line, sizeof line,
                      "random play: processor time %.2f s, %.3f s a run (most %.3f s, seed %u), "
                      "%.1f us a frame; peak memory of a run %s (seed %u)\n",
                      m_cpu, m_cpu / m_runs, m_slowestCpu, m_slowest,
                      m_frames > 0 ? 1e6 * m_cpu / static_cast<double>(m_frames) : 0.0,
                      mebibytes(m_peak).c_str(), m_peakSeed);
        m_out << line;
    }
}

int Runs::run() {
    const Clock::time_point begin = Clock::now();
    if (!setUp()) return kExitCannotStart;
    std::uint64_t next = m_config.first;
    int running = 0;
    bool broken = false;
    while ((next <= m_config.last && !broken) || running > 0) {
        if (g_stopSignal != 0) {
            killAll(g_stopSignal);
            // One past the range means no more launches; the loop then goes on until the count of
            // running processes is back to 0.
            next = std::uint64_t{m_config.last} + 1;
        }
        for (Slot& slot : m_slots) {
            if (slot.pid != 0 || next > m_config.last || broken || g_stopSignal != 0) continue;
            if (!launch(slot, static_cast<std::uint32_t>(next))) {
                // No further seed is started, but runs already going are still waited for and
                // counted; the final status is then kExitCannotStart.
                broken = true;
                continue;
            }
            if (m_childStatus) return *m_childStatus;
            ++next;
            ++running;
        }
        int status = 0;
        rusage usage{};
        // WNOHANG makes this a look and not a wait: 0 means that the runs are still going. usage
        // covers the ended process, which lets finish compare one run with another.
        const pid_t pid = wait4(-1, &status, WNOHANG, &usage);
        if (pid > 0) {
            for (Slot& slot : m_slots) {
                if (slot.pid != pid) continue;
                --running;
                finish(slot, status, usage);
            }
            continue;
        }
        // Nothing has ended: look for hung runs, then sleep until a run ends (SIGCHLD) or a
        // while has passed.
        const Clock::time_point now = Clock::now();
        for (Slot& slot : m_slots) {
            if (slot.pid <= 0 || slot.killed) continue;
            if (std::chrono::duration<double>(now - slot.started).count() > hangAfter()) {
                // The slot stays taken: the killed process still has to come back through wait4,
                // and finish then reports it as hung.
                kill(slot.pid, SIGKILL);
                slot.killed = true;
            }
        }
        ::poll(nullptr, 0, 20);  // a run's SIGCHLD cuts it short
    }
    printSummary(std::chrono::duration<double>(Clock::now() - begin).count());
    m_out.flush();
    if (const int sig = g_stopSignal; sig != 0) {
        // With the default action restored, raising the signal ends the program by it, so a shell
        // sees an interrupted program and not a plain exit status. The summary has to be out
        // before this.
        std::signal(sig, SIG_DFL);
        std::raise(sig);
    }
    if (broken) return kExitCannotStart;
    return m_failed == 0 ? kExitOk : kExitCheckFailed;
}

}  // namespace

// "17" has no dash, so the first number serves as the last too. "5-" and "-5" fail on an empty
// half, "9-3" on its order, and "1-2-3" because its second half, "2-3", is not read to the end.
std::optional<std::pair<std::uint32_t, std::uint32_t>> parseSeedRange(std::string_view text) {
    const auto number = [](std::string_view s) -> std::optional<std::uint32_t> {
        std::uint32_t v = 0;
        const char* end = s.data() + s.size();
        // from_chars skips no leading space, takes no plus sign and reports 4294967296 as out of
        // range, so such input is refused and not wrapped.
        const auto [ptr, ec] = std::from_chars(s.data(), end, v);
        if (s.empty() || ec != std::errc() || ptr != end) return std::nullopt;
        return v;
    };
    const auto dash = text.find('-');
    const auto first = number(text.substr(0, dash));
    const auto last = dash == std::string_view::npos ? first : number(text.substr(dash + 1));
    if (!first || !last || *last < *first) return std::nullopt;
    return std::pair{*first, *last};
}

// In a forked run this returns as well, with that run's own status, so the caller should hand the
// result straight on as its exit status.
int runRandomPlay(const RandomRunsConfig& config, std::ostream& out) {
    Runs runs(config, out);
    return runs.run();
}

}  // namespace app
