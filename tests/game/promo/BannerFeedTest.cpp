// Reading one turn of the banner feed: what a well-formed feed gives for each orientation, and
// every kind of malformed feed giving no turn and a reason instead of a crash.
#include <gtest/gtest.h>

#include <string>

#include "game/promo/BannerFeed.hpp"

namespace {

using game::isStoreLink;
using game::isWebAddress;
using game::readBannerTurn;

// One array element with all that either orientation needs. The two image addresses differ only in
// l and p, so a test can tell which member was read. It has no brackets of its own, so a test can
// put it in an array or use it bare where an array belongs.
constexpr const char* kPoster =
    R"({"bannerlandscape":"http://h/l.png","bannerportrait":"http://h/p.png","ituneslink":"https://store/x"})";

// Pastes turnValue in as raw text, without quoting or checking, so a caller can pass broken JSON
// such as NaN. feedWith("[]", "banner2") gives {"status":"ok","banner2":[]}, a sound feed that
// lacks turn 1.
std::string feedWith(const std::string& turnValue, const char* member = "banner1") {
    return std::string(R"({"status":"ok",")") + member + R"(":)" + turnValue + "}";
}

TEST(BannerFeed, ReadsTheTurnsMemberForTheOrientation) {
    // banner2 stands first and banner1 is empty, so the turn has to be found by its member name:
    // reading banner1 by mistake would give no turn.
    const std::string feed = R"({"banner2":[)" + std::string(kPoster) + R"(],"banner1":[]})";
    const auto portrait = readBannerTurn(feed, 2, false);
    ASSERT_TRUE(portrait.turn) << portrait.problem;
    EXPECT_EQ(portrait.turn->imageUrl, "http://h/p.png");
    EXPECT_EQ(portrait.turn->link, "https://store/x");
    const auto landscape = readBannerTurn(feed, 2, true);
    ASSERT_TRUE(landscape.turn) << landscape.problem;
    EXPECT_EQ(landscape.turn->imageUrl, "http://h/l.png");
}

TEST(BannerFeed, OnlyTheOrientationsImageMemberIsRead) {
    // The other orientation's member may be missing or of any type.
    const auto portrait = readBannerTurn(
        feedWith(R"([{"bannerlandscape":5,"bannerportrait":"http://h/p.png","ituneslink":"l"}])"),
        1, false);
    // The link here is just "l" and a turn is still expected: reading a turn requires an http(s)
    // address of the image, but not of the link.
    ASSERT_TRUE(portrait.turn) << portrait.problem;
    const auto landscape = readBannerTurn(
        feedWith(R"([{"bannerlandscape":"http://h/l.png","ituneslink":"l"}])"), 1, true);
    ASSERT_TRUE(landscape.turn) << landscape.problem;
}

TEST(BannerFeed, TheLastObjectOfTheArrayWins) {
    const auto read =
        readBannerTurn(feedWith(R"([{"bannerportrait":"http://h/1.png","ituneslink":"one"},)"
                                R"({"bannerportrait":"http://h/2.png","ituneslink":"two"}])"),
                       1, false);
    ASSERT_TRUE(read.turn) << read.problem;
    // Both objects are valid, so address and link must both come from the second one; a mix of the
    // two would fail one of these checks.
    EXPECT_EQ(read.turn->imageUrl, "http://h/2.png");
    EXPECT_EQ(read.turn->link, "two");
}

TEST(BannerFeed, MalformedFeedsGiveNoTurnAndSayWhy) {
    struct Case {
        const char* name;
        std::string feed;
        const char* problem;  // part of the reason
    };
    const Case cases[] = {
        {"empty body", "", "not JSON"},
        {"truncated", R"({"banner1":[{"bannerportrait":"http://h/p.png")", "not JSON"},
        {"trailing garbage", feedWith("[]") + "x", "not JSON"},
        {"NUL before garbage", feedWith("[]") + std::string(1, '\0') + "x", "NUL"},
        {"invalid UTF-8", "{\"banner1\":[{\"bannerportrait\":\"http://h/\xff.png\"}]}", "not JSON"},
        {"an array at the root", std::string("[").append(kPoster).append("]"), "not a JSON object"},
        {"a string at the root", R"("banner1")", "not a JSON object"},
        {"no member for the turn", feedWith("[]", "banner2"), "no \"banner1\""},
        {"an object where the array belongs", feedWith(kPoster), "not an array"},
        {"an empty array", feedWith("[]"), "empty"},
        {"a number in the array", feedWith("[1]"), "not an object"},
        {"a number where the address belongs",
         feedWith(R"([{"bannerportrait":7,"ituneslink":"l"}])"), "not a string"},
        {"an object where the link belongs",
         feedWith(R"([{"bannerportrait":"http://h/p.png","ituneslink":{}}])"), "not a string"},
        {"no link", feedWith(R"([{"bannerportrait":"http://h/p.png"}])"), "no \"ituneslink\""},
        {"a bad object before a good one",
         feedWith(R"([{"bannerportrait":null,"ituneslink":"l"},)" + std::string(kPoster) + "]"),
         "not a string"},
        {"a file address",
         feedWith(R"([{"bannerportrait":"file:///etc/passwd","ituneslink":"l"}])"),
         "not an http(s) address"},
        {"an address with a NUL",
         feedWith(R"([{"bannerportrait":"http://h/p.png\u0000x","ituneslink":"l"}])"),
         "not an http(s) address"},
        {"NaN", feedWith("NaN"), "not JSON"},
    };
    for (const Case& c : cases) {
        const auto read = readBannerTurn(c.feed, 1, false);
        EXPECT_FALSE(read.turn) << c.name;
        // The expected text only has to occur somewhere in the reason, so the wording around it
        // may change without breaking the test.
        EXPECT_NE(read.problem.find(c.problem), std::string::npos)
            << c.name << ": " << read.problem;
    }
}

// A parser that calls itself for each level could exhaust the stack at this depth and end the
// whole test program, not just fail one check.
TEST(BannerFeed, DeepNestingIsParsedWithoutRecursion) {
    constexpr int kDepth = 100000;
    // The brackets balance, so parsing must succeed; the refusal comes later, because the only
    // element of banner1 is an array.
    const std::string arrays = std::string(kDepth, '[') + std::string(kDepth, ']');
    const auto inArray = readBannerTurn(feedWith("[" + arrays + "]"), 1, false);
    EXPECT_FALSE(inArray.turn);
    EXPECT_NE(inArray.problem.find("not an object"), std::string::npos) << inArray.problem;

    std::string objects;
    // Builds {"a":{"a":...1}}, which is valid JSON whose root has the single member "a", so the
    // expected reason is the absent banner1 and not a parse error.
    for (int i = 0; i < kDepth; ++i) objects += R"({"a":)";
    objects += "1" + std::string(kDepth, '}');
    const auto deepObject = readBannerTurn(objects, 1, false);
    EXPECT_FALSE(deepObject.turn);
    EXPECT_NE(deepObject.problem.find("no \"banner1\""), std::string::npos) << deepObject.problem;
    // Cut short: a parse error, not a crash.
    const auto cut = readBannerTurn(objects.substr(0, objects.size() / 2), 1, false);
    // Each opening is 5 characters, so the text has 500000 + 1 + 100000 = 600001. Half of that,
    // 300000, is exactly 60000 openings, and the cut falls after a colon with no value and no
    // closing brace.
    EXPECT_NE(cut.problem.find("not JSON"), std::string::npos) << cut.problem;
}

// Web addresses (fetched and opened) and store links (only opened).
TEST(BannerFeed, WebAddressesAndStoreLinks) {
    struct Case {
        const char* address;
        bool web;
        bool store;
    };
    // Schemes match in any letter case, "//" must be followed by something (a host, for web
    // addresses), and spaces, line breaks and the DEL character (0x7f) rule an address out, even
    // at its start.
    const Case cases[] = {
        {"http://127.0.0.1:8765/demo-feed/x.png", true, false},
        {"https://play.google.com/store/apps/details?id=a", true, false},
        {"HTTPS://HOST/x", true, false},
        {"http://", false, false},
        {"http:///x", false, false},
        {"file:///etc/passwd", false, false},
        {"ftp://host/x", false, false},
        {"market://details?id=a", false, true},
        {"Market://search?q=pub:Maker", false, true},
        {"market://", false, false},
        {"market:details?id=a", false, false},
        {"market://details?id=a b", false, false},
        {"market://details?id=a\x7f", false, false},
        {" market://details?id=a", false, false},
        {"intent://details#Intent;scheme=market;end", false, false},
        {"javascript:alert(1)", false, false},
        {"http://host/a b", false, false},
        {"http://host/a\nb", false, false},
        {"", false, false},
        {" http://host/", false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(isWebAddress(c.address), c.web) << c.address;
        EXPECT_EQ(isStoreLink(c.address), c.store) << c.address;
    }
}

}  // namespace
