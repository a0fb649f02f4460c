// libmakeover.so driven by a host written in Java alone (java/MakeoverHost.java.in), in a JVM of
// its own with -Xcheck:jni: the whole makeover played through the activity's native methods
// gives the runner's audio record, host calls and frames for the same input, pixel for pixel;
// and every wrong use of those methods gets its result code. The VM's own checks must print
// nothing in either run.
#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/host/HostFrame.hpp"
#include "engine/render/Image.hpp"
#include "support/RunProgram.hpp"
#include "support/TempDir.hpp"

#if defined(__SANITIZE_ADDRESS__)
// The children are the sanitized ones; this program only starts them.
extern "C" const char* __asan_default_options() { return "detect_leaks=0"; }
#endif

namespace {

constexpr int kWidth = 768, kHeight = 1024;
constexpr const char* kSeed = "7";

std::vector<std::string> readLines(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// The JVM with the test host's classes and the library, under the sanitizers' runtime when the
// library was built with them (it must be loaded before anything else in the process).
int runJava(const std::vector<std::string>& hostArgs, const std::string& log) {
    std::vector<std::string> args = {JAVA_EXE,
                                     "-Xcheck:jni",
                                     "-XX:TieredStopAtLevel=1",
                                     "-XX:+UseSerialGC",
                                     "-Dmakeover.library=" NATIVE_LIBRARY,
                                     "-cp",
                                     HOST_CLASSES,
                                     HOST_MAIN};
    args.insert(args.end(), hostArgs.begin(), hostArgs.end());
    std::vector<std::string> env;
    if (std::string(JVM_PRELOAD).empty() == false) {
        env.push_back("LD_PRELOAD=" JVM_PRELOAD);
        // The VM takes SIGSEGV for its own null checks and keeps its allocations to the end.
        env.push_back(
            "ASAN_OPTIONS=detect_leaks=0:handle_segv=0:allow_user_segv_handler=1:"
            "abort_on_error=1");
    }
    return test::runToEnd(args, log, env);
}

// What -Xcheck:jni says when native code breaks a rule (a pending exception, a leaked local
// reference, a wrong type), none of which the game's log lines hold.
std::vector<std::string> jniComplaints(const std::string& log) {
    std::vector<std::string> found;
    for (const std::string& line : readLines(log)) {
        if (line.find("in native method") != std::string::npos ||
            line.find("JNI local refs") != std::string::npos ||
            line.find("Exception in thread") != std::string::npos ||
            line.find("ERROR: AddressSanitizer") != std::string::npos ||
            line.find("runtime error:") != std::string::npos)
            found.push_back(line);
    }
    return found;
}

// The runner's record of a kind, written as the Java host writes its own.
std::vector<std::string> runnerRecord(const rapidjson::Document& dump, const char* member) {
    std::vector<std::string> lines;
    for (const auto& e : dump[member].GetArray()) {
        if (std::string(member) == "audio") {
            std::string line = e["call"].GetString();
            if (line == "playEffect" || line == "playBackgroundMusic") {
                line += std::string(" ") + e["file"].GetString() +
                        (e["loop"].GetBool() ? " true" : " false");
            }
            lines.push_back(line);
        } else {
            std::string line = e["method"].GetString();
            for (const auto& a : e["args"].GetArray()) line += std::string(" ") + a.GetString();
            lines.push_back(line);
        }
    }
    return lines;
}

// Pixels of `rgba` (rows of RGBA bytes) that differ from the runner's grab.
std::optional<std::size_t> differingPixels(const std::string& png, const std::string& rgba) {
    const std::optional<eng::Image> grab = eng::Image::loadFile(png);
    if (!grab || grab->width() != kWidth || grab->height() != kHeight) return std::nullopt;
    std::ifstream in(rgba, std::ios::binary);
    std::vector<std::uint32_t> frame(static_cast<std::size_t>(kWidth) * kHeight);
    in.read(reinterpret_cast<char*>(frame.data()),
            static_cast<std::streamsize>(frame.size() * sizeof(std::uint32_t)));
    if (in.gcount() != static_cast<std::streamsize>(frame.size() * sizeof(std::uint32_t)))
        return std::nullopt;
    std::size_t differing = 0;
    for (std::size_t i = 0; i < frame.size(); ++i)
        if (frame[i] != eng::HostFrame::rgbaWord(grab->pixels()[i])) ++differing;
    return differing;
}

TEST(JavaHost, PlaysTheWholeMakeoverAsTheRunnerDoes) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(test::runToEnd({MAKEOVER_EXE, "--headless", "--script", JAVA_HOST_SCRIPT, "--assets",
                              NATIVE_ASSETS, "--data", dir / "runner-data", "--seed", kSeed,
                              "--shots", dir.path(), "--dump", dir / "runner.json"},
                             dir / "runner.log"),
              0)
        << test::readText(dir / "runner.log");

    const std::string out = dir / "java";
    ASSERT_EQ(::mkdir(out.c_str(), 0755), 0);
    ASSERT_EQ(runJava({"play", NATIVE_ASSETS, dir / "java-data", kSeed, JAVA_HOST_SCRIPT, out},
                      dir / "java.log"),
              0)
        << test::readText(dir / "java.log");
    EXPECT_EQ(jniComplaints(dir / "java.log"), std::vector<std::string>{});

    rapidjson::Document dump;
    dump.Parse(test::readText(dir / "runner.json").c_str());
    ASSERT_FALSE(dump.HasParseError());
    const std::vector<std::string> audio = runnerRecord(dump, "audio");
    EXPECT_GT(audio.size(), 20u);
    EXPECT_EQ(readLines(out + "/audio.txt"), audio);
    EXPECT_EQ(readLines(out + "/host.txt"), runnerRecord(dump, "host"));

    for (const char* shot : {"loading", "title", "last"}) {
        SCOPED_TRACE(shot);
        const std::optional<std::size_t> differing =
            differingPixels(dir / (std::string(shot) + ".png"), out + "/" + shot + ".rgba");
        ASSERT_TRUE(differing.has_value()) << "a frame is missing";
        EXPECT_EQ(*differing, 0u);
    }
}

TEST(JavaHost, BadUseGetsItsResultCodeAndNeverACrash) {
    test::TempDir dir;
    ASSERT_FALSE(dir.path().empty());
    ASSERT_EQ(runJava({"misuse", NATIVE_ASSETS, dir / "data"}, dir / "java.log"), 0)
        << test::readText(dir / "java.log");
    EXPECT_EQ(jniComplaints(dir / "java.log"), std::vector<std::string>{});
}

}  // namespace
