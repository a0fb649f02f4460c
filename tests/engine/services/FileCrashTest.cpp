// The files the game writes (the feed, the poster cache, the snapshot and the photo), each
// written round after round by a writer process that is killed with SIGKILL at random moments,
// hundreds of times: after every kill the file under its real name is the old one or the new
// one, whole. A kill during a write leaves only its temporary beside it, never a torn file, and
// the next writer into the folder removes it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "FileCrashPattern.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
#include "support/KillAtRandom.hpp"
#include "support/TempDir.hpp"

namespace {

#ifdef FILE_CRASH_WRITER

using test::filecrash::Kind;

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
        int kills = 0, midWrite = 0, wholeSeen = 0;
        bool existed = false;
        std::optional<int> lastRound;
        const auto check = [&](int kill) {
            // The writer started after a kill removes what the killed one left: at most the
            // temporary of the write just cut is there.
            const int left = temporaries(folder);
            ASSERT_LE(left, 1) << "an earlier kill's temporary was not swept, kill " << kill;
            midWrite += left > 0;
            if (!std::filesystem::exists(path)) {
                ASSERT_FALSE(existed) << "the file went away, kill " << kill;
                return;
            }
            existed = true;
            std::optional<int> round;
            const std::optional<std::string> problem = problemWith(kind, path, round);
            ASSERT_FALSE(problem.has_value()) << *problem << ", kill " << kill;
            ++wholeSeen;
            if (round) {
                ASSERT_TRUE(!lastRound || *round >= *lastRound)
                    << "an older round came back, kill " << kill;
                lastRound = round;
            }
        };
        // 300 kills or 10 s, whichever comes first; a loaded machine (sanitizers on two cores)
        // goes on past 10 s until it has the 200 kills the check below wants. The kills at a
        // random moment land while the writer encodes, writes or renames.
        const test::KillSchedule schedule{20240612,
                                          300,
                                          200,
                                          std::chrono::seconds(10),
                                          std::chrono::seconds(150),
                                          std::chrono::milliseconds(10000),
                                          std::chrono::microseconds(kind.image ? 40000 : 15000)};
        const auto writer = [&](int done) {
            return std::vector<std::string>{FILE_CRASH_WRITER, kind.name, dir.path(),
                                            std::to_string(done * 1000)};
        };
        ASSERT_NO_FATAL_FAILURE(kills = test::killAtRandom(schedule, writer, check));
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
