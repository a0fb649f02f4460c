// A headless run stopped by SIGTERM or SIGINT in the middle of writing a frame grab or a dump
// into --shots: the signal path leaves neither the write's temporary there nor the run's
// temporary data folder, and the run still ends by that signal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <thread>
#include <vector>

#include "apps/SignalCleanup.hpp"
#include "engine/services/Files.hpp"
#include "support/TempDir.hpp"

namespace {
namespace fs = std::filesystem;

int temporariesIn(const fs::path& folder) {
    int n = 0;
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        n += e.path().filename().string().find(".tmp-") != std::string::npos;
    return n;
}

TEST(SignalCleanup, AStoppedRunLeavesNoTemporaryOfAWriteUnderWay) {
    for (const int sig : {SIGTERM, SIGINT}) {
        SCOPED_TRACE(sig);
        test::TempDir dir;
        const fs::path shots = fs::path(dir.path()) / "shots";
        const fs::path data = fs::path(dir.path()) / "data";
        fs::create_directories(shots);
        fs::create_directories(data);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // As main does before any thread starts; then the run's data folder, and a writer
            // that writes grabs (large ones, so that one is nearly always under way).
            app::removeFolderOnTermination();
            app::setFolderToRemoveOnTermination(data);
            std::thread([&shots] {
                const std::vector<std::uint8_t> bytes(32u << 20, 'x');
                for (;;) {
                    (void)eng::writeFileInFolder(shots.string(), "sub/grab.png", bytes, nullptr,
                                                 eng::Durability::Unsynced);
                }
            }).detach();
            for (;;) ::pause();
        }
        const auto start = std::chrono::steady_clock::now();
        while (temporariesIn(shots / "sub") == 0 &&
               std::chrono::steady_clock::now() - start < std::chrono::seconds(20)) {
            std::this_thread::sleep_for(std::chrono::microseconds(200));
        }
        EXPECT_EQ(temporariesIn(shots / "sub"), 1) << "the writer never wrote";
        ::kill(child, sig);
        int status = 0;
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == sig) << status;
        EXPECT_EQ(temporariesIn(shots / "sub"), 0);
        EXPECT_FALSE(fs::exists(data)) << "the data folder was left";
    }
}

}  // namespace
