// Frame-time percentiles (nearest rank) and the summary the runtimes print.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/runtime/FrameStats.hpp"

namespace {

TEST(FrameStats, NearestRankPercentiles) {
    struct Case {
        std::vector<double> values;
        double p;
        double expected;
    };
    const Case cases[] = {
        {{}, 50, 0},
        {{5}, 0, 5},
        {{5}, 100, 5},
        {{4, 1, 3, 2}, 50, 2},  // unsorted input
        {{4, 1, 3, 2}, 51, 3},
        {{4, 1, 3, 2}, 100, 4},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 90, 9},
        {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10}, 99, 10},
        {{1, 2, 3}, -5, 1},  // clamped into 0..100
        {{1, 2, 3}, 500, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.p);
        EXPECT_DOUBLE_EQ(eng::FrameStats::percentile(c.values, c.p), c.expected);
    }
}

TEST(FrameStats, SummaryNamesEachColumnAndThePeakMemory) {
    eng::FrameStats stats;
    for (int i = 1; i <= 100; ++i) {
        // Frame i takes i, 2i and 3i ms, so rank 50 is 50 ms for update and 100 ms for draw, rank
        // 90 is 180 ms for draw, and the longest total is 300 ms.
        stats.add({i * 1e-3, 2 * i * 1e-3, 3 * i * 1e-3});
    }
    EXPECT_DOUBLE_EQ(stats.percentile(&eng::FrameStats::Sample::draw, 50), 0.1);
    const std::string s = stats.summary();
    EXPECT_NE(s.find("frames: 100"), std::string::npos) << s;
    // Cuts the summary from the first occurrence of name to the end of that line. A missing name
    // gives an empty string, so the searches below fail.
    const auto line = [&](const char* name) {
        const auto at = s.find(name);
        return at == std::string::npos ? std::string() : s.substr(at, s.find('\n', at) - at);
    };
    EXPECT_NE(line("update").find("p50   50.000 ms"), std::string::npos) << s;
    EXPECT_NE(line("draw").find("p90  180.000 ms"), std::string::npos) << s;
    EXPECT_NE(line("total").find("max  300.000 ms"), std::string::npos) << s;
    EXPECT_NE(s.find("peak memory"), std::string::npos);
    EXPECT_GT(eng::FrameStats::peakResidentBytes(), 1024u * 1024u);
}

TEST(FrameStats, SummaryGivesEachScreenItsOwnPercentilesAndTextureBytes) {
    eng::FrameStats stats;
    for (int i = 1; i <= 10; ++i) stats.add({0, i * 1e-3, i * 1e-3}, "Splash", 1u << 20);
    // The texture sizes run 4, 5, 6, 7 MiB, which gives the first, last and max expected below.
    for (int i = 1; i <= 4; ++i) stats.add({0, 0.1, 0.1}, "Spa", (3u + i) << 20);
    EXPECT_DOUBLE_EQ(stats.percentile(&eng::FrameStats::Sample::draw, 50, "Splash"), 5e-3);
    EXPECT_DOUBLE_EQ(stats.percentile(&eng::FrameStats::Sample::draw, 50, "Spa"), 0.1);
    // Groups come in the order in which their first samples were added, not by name: Spa would
    // sort before Splash.
    ASSERT_EQ(stats.groups(), (std::vector<std::string>{"Splash", "Spa"}));
    const std::string s = stats.summary();
    const auto spa = s.find("screen Spa: frames 4");
    ASSERT_NE(spa, std::string::npos) << s;
    EXPECT_LT(s.find("screen Splash: frames 10"), spa) << s;
    // Searching from spa onwards keeps the figures of the Splash section from matching.
    EXPECT_NE(s.find("draw    p50  100.000 ms", spa), std::string::npos) << s;
    EXPECT_NE(s.find("textures  first 4.0 MiB  last 7.0 MiB  max 7.0 MiB", spa), std::string::npos)
        << s;
}

}  // namespace
