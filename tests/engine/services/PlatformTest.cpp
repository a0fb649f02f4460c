// Platform: the log record, message boxes and the arc4random sequence.
#include "engine/services/Platform.hpp"

#include <gtest/gtest.h>

#include <array>
#include <set>

#include "engine/base/Log.hpp"

namespace {

using eng::Platform;

TEST(Platform, LogLinesReachTheEngineLogAndTheRecordWhileRecording) {
    std::vector<std::string> engineLog;
    // The sink refers to the local vector, so the previous sink is put back before the test ends;
    // otherwise later log lines would write to a destroyed object.
    auto previous = eng::setLogSink([&](std::string_view tag, std::string_view text) {
        engineLog.push_back(std::string(tag) + "|" + std::string(text));
    });
    // The platform reads the time through this variable, so setting it between calls decides the
    // stamps, 1.5 and 2.0, that the records must carry.
    double now = 0;
    Platform platform([&] { return now; });
    platform.log("main", "before recording");
    platform.setRecording(true);
    now = 1.5;
    platform.log("http", "onHttpRequestCompleted - Response code: 404");
    now = 2.0;
    // An empty tag and text still count as a line: "|" in the engine log and a second record.
    platform.log("", "");
    eng::setLogSink(std::move(previous));

    EXPECT_EQ(engineLog,
              (std::vector<std::string>{"main|before recording",
                                        "http|onHttpRequestCompleted - Response code: 404", "|"}));
    const auto record = platform.logRecords();
    ASSERT_EQ(record.size(), 2u);
    EXPECT_EQ(record[0].t, 1.5);
    EXPECT_EQ(record[0].tag, "http");
    EXPECT_EQ(record[1].t, 2.0);
    EXPECT_TRUE(platform.logContains("Response code: 404"));
    EXPECT_FALSE(platform.logContains("before recording"));
}

TEST(Platform, MessageBoxesAreRecordedAndShownThroughTheHook) {
    std::vector<std::string> engineLog;
    auto previous = eng::setLogSink(
        [&](std::string_view, std::string_view text) { engineLog.push_back(std::string(text)); });
    Platform platform([] { return 3.0; });
    platform.messageBox("Please check internet connection", "");  // no hook: logged
    std::vector<std::string> shown;
    platform.setMessageBoxHook([&](std::string_view title, std::string_view text) {
        shown.push_back(std::string(title) + "/" + std::string(text));
    });
    platform.messageBox("Title", "Body");
    eng::setLogSink(std::move(previous));

    EXPECT_EQ(shown, std::vector<std::string>{"Title/Body"});
    // Just the box without a hook reaches the log, while both boxes are recorded.
    ASSERT_EQ(engineLog.size(), 1u);
    EXPECT_NE(engineLog[0].find("Please check internet connection"), std::string::npos);
    const auto boxes = platform.messageBoxes();
    ASSERT_EQ(boxes.size(), 2u);
    EXPECT_EQ(boxes[0].title, "Please check internet connection");
    EXPECT_EQ(boxes[1].text, "Body");
    EXPECT_EQ(boxes[1].t, 3.0);
}

TEST(Platform, SeededRandomIsRepeatableAndSpreadsOverAllBits) {
    Platform a, b;
    a.seed(7);
    b.seed(7);
    std::vector<std::uint32_t> first, second;
    for (int i = 0; i < 100; ++i) first.push_back(a.arc4random());
    for (int i = 0; i < 100; ++i) second.push_back(b.arc4random());
    EXPECT_EQ(first, second);
    // A different seed must change the very first draw.
    b.seed(8);
    EXPECT_NE(b.arc4random(), first[0]);

    // Every bit is set about half the time (a 15- or 31-bit generator would fail the top bits),
    // and the top four bits fill sixteen buckets evenly.
    constexpr int kDraws = 20000;
    // The draws continue from seed 7, so the counts are the same on every run. Each bit should be
    // set 10000 times out of 20000, give or take 600, which is over eight standard deviations
    // (about 71) for a fair bit.
    std::array<int, 32> bits{};
    std::array<int, 16> buckets{};
    for (int i = 0; i < kDraws; ++i) {
        const std::uint32_t v = a.arc4random();
        for (int bit = 0; bit < 32; ++bit) bits[static_cast<std::size_t>(bit)] += (v >> bit) & 1u;
        // Shifting right by 28 leaves the top four bits, an index from 0 to 15. Each bucket
        // expects 20000 / 16 = 1250 draws, with 187.5 allowed either way.
        ++buckets[v >> 28];
    }
    for (int bit = 0; bit < 32; ++bit) {
        SCOPED_TRACE(bit);
        EXPECT_NEAR(bits[static_cast<std::size_t>(bit)], kDraws / 2, kDraws * 0.03);
    }
    for (int count : buckets) EXPECT_NEAR(count, kDraws / 16, kDraws / 16 * 0.15);
}

}  // namespace
