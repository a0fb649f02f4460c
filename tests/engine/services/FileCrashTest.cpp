// The files the game writes (the feed, the poster cache, the snapshot and the photo), each
// written round after round by a writer process that is killed with SIGKILL at random moments,
// hundreds of times: after every kill the file under its real name is the old one or the new
// one, whole. A kill during a write leaves only its temporary beside it, never a torn file, and
// the next writer into the folder removes it.
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <thread>

#include "FileCrashPattern.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
#include "support/TempDir.hpp"

extern char** environ;

namespace {

#ifdef FILE_CRASH_WRITER

using test::filecrash::Kind;

std::pair<pid_t, int> spawnWriter(const Kind& kind, const std::string& dataDir, int round) {
    int fds[2];
    if (::pipe(fds) != 0) return {-1, -1};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::string program = FILE_CRASH_WRITER;
    std::string name = kind.name;
    std::string data = dataDir;
    std::string start = std::to_string(round);
    char* argv[] = {program.data(), name.data(), data.data(), start.data(), nullptr};
    pid_t pid = -1;
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    ::close(fds[1]);
    return {pid, fds[0]};
}

// What is wrong with the file at `path`, or nullopt when it is one round's file, whole; the
// feed also gives its round.
std::optional<std::string> problemWith(const Kind& kind, const std::string& path,
                                       std::optional<int>& round) {
    if (!kind.image) {
        std::ifstream in(path, std::ios::binary);
        const std::string text((std::istreambuf_iterator<char>(in)), {});
        const std::string head = "{\"round\":";
        if (text.rfind(head, 0) != 0) return "the feed does not start as one";
        const int n = std::atoi(text.c_str() + head.size());
        if (text != test::filecrash::feedText(n)) {
            return "the feed is not round " + std::to_string(n) + "'s, whole (" +
                   std::to_string(text.size()) + " bytes)";
        }
        round = n;
        return std::nullopt;
    }
    const std::optional<eng::Image> image = eng::Image::loadFile(path);
    if (!image) return "the image does not decode";
    if (image->width() != kind.width || image->height() != kind.height) {
        return "the image is " + std::to_string(image->width()) + "x" +
               std::to_string(image->height());
    }
    // JPEG is lossy: a channel may stray a little from the round's value, far less than the
    // distance to another round's colour or to the grey a cut-short JPEG is filled with.
    const int tolerance = kind.jpeg ? 40 : 2;
    const auto near = [tolerance](std::uint32_t a, std::uint32_t b) {
        for (int shift : {16, 8, 0}) {
            const int d = static_cast<int>(a >> shift & 0xff) - static_cast<int>(b >> shift & 0xff);
            if (d > tolerance || d < -tolerance) return false;
        }
        return true;
    };
    for (int r = 0; r < 6; ++r) {
        bool all = true;
        for (int y = 0; y < kind.height && all; ++y) {
            for (int x : {0, kind.width / 2, kind.width - 1}) {
                all =
                    all && near(image->pixel(x, y), test::filecrash::rowColour(r, y, kind.height));
            }
        }
        if (all) return std::nullopt;
    }
    return "the image's rows are not all of one round";
}

// The temporaries in the folder.
int temporaries(const std::filesystem::path& folder) {
    int n = 0;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(folder, ec))
        n += entry.path().filename().string().find(".tmp-") != std::string::npos;
    return n;
}

TEST(FileCrash, AKilledWriterLeavesTheOldFileOrTheNewOneWhole) {
    const eng::LogSink previous = eng::setLogSink([](std::string_view, std::string_view) {});
    for (const Kind& kind : test::filecrash::kKinds) {
        SCOPED_TRACE(kind.file);
        test::TempDir dir;
        const std::filesystem::path folder = std::filesystem::path(dir.path()) / "files";
        const std::string path = (folder / kind.file).string();
        std::mt19937 rng(20240612);
        const auto start = std::chrono::steady_clock::now();
        int kills = 0, midWrite = 0, wholeSeen = 0;
        bool existed = false;
        std::optional<int> lastRound;
        // 300 kills or 10 s, whichever comes first; a loaded machine (sanitizers on two cores)
        // goes on past 10 s until it has the 200 kills the check below wants.
        const auto goOn = [&] {
            const auto elapsed = std::chrono::steady_clock::now() - start;
            return kills < 300 && (elapsed < std::chrono::seconds(10) ||
                                   (kills < 200 && elapsed < std::chrono::seconds(150)));
        };
        while (goOn()) {
            const auto [pid, out] = spawnWriter(kind, dir.path(), kills * 1000);
            ASSERT_GT(pid, 0) << "cannot start " << FILE_CRASH_WRITER;
            // One kill in eight lands while the writer is still starting; one in eight only
            // after a round was finished, so that rounds finish however slow the machine is;
            // the others at a random moment of the rounds (encoding, writing, renaming).
            const unsigned when = rng() % 8;
            if (when != 0) {
                pollfd p{out, POLLIN, 0};
                ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the writer never got ready";
            }
            if (when == 1) {
                for (char c = 0; c != '.';) {
                    pollfd p{out, POLLIN, 0};
                    ASSERT_EQ(::poll(&p, 1, 10000), 1) << "the writer never finished a round";
                    ASSERT_EQ(::read(out, &c, 1), 1);
                }
            }
            const unsigned longest = kind.image ? 40000 : 15000;  // microseconds
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % longest));
            ::kill(pid, SIGKILL);
            int status = 0;
            ::waitpid(pid, &status, 0);
            ::close(out);
            ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped on its own: " << status;
            ++kills;

            // The writer started after a kill removes what the killed one left: at most the
            // temporary of the write just cut is there.
            const int left = temporaries(folder);
            ASSERT_LE(left, 1) << "an earlier kill's temporary was not swept, kill " << kills;
            midWrite += left > 0;
            if (!std::filesystem::exists(path)) {
                ASSERT_FALSE(existed) << "the file went away, kill " << kills;
                continue;
            }
            existed = true;
            std::optional<int> round;
            const std::optional<std::string> problem = problemWith(kind, path, round);
            ASSERT_FALSE(problem.has_value()) << *problem << ", kill " << kills;
            ++wholeSeen;
            if (round) {
                ASSERT_TRUE(!lastRound || *round >= *lastRound)
                    << "an older round came back, kill " << kills;
                lastRound = round;
            }
        }
        EXPECT_GE(kills, 200);
        EXPECT_TRUE(existed) << "the writer never finished a round";
        RecordProperty(std::string(kind.name) + "Kills", kills);
        RecordProperty(std::string(kind.name) + "KillsMidWrite", midWrite);
        RecordProperty(std::string(kind.name) + "WholeFilesChecked", wholeSeen);
    }
    eng::setLogSink(previous);
}

#endif

}  // namespace
