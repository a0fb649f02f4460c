// The command line: every option in both spellings, the mode switches and the refusals.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "apps/Options.hpp"

namespace {

// Hands argument lists to app::parseOptions and checks what comes back: filled options on success,
// or empty options with the reason in the error text. The usage text and checkScriptFlags, which
// judges the flags on a script's #! line, are called directly. Lists begin with the first option,
// with no program name in front. The words are string views on literals, so they stay valid for as
// long as a result is looked at.
app::OptionsResult parse(std::vector<std::string_view> args) { return app::parseOptions(args); }

// Both spellings are mixed in one command line: "--script a.scn" takes the following word as its
// value, while "--size=640x480" is cut at the equals sign and becomes width 640 and height 480.
TEST(Options, AcceptsEveryOptionInBothSpellings) {
    const auto r = parse({"--headless",
                          "--script",
                          "a.scn",
                          "--size=640x480",
                          "--data",
                          "/d",
                          "--assets=/a",
                          "--seed",
                          "7",
                          "--feed-url",
                          "http://127.0.0.1:9/f",
                          "--offline",
                          "--dump=out.json",
                          "--shots",
                          "s",
                          "--stats",
                          "--demo-feed",
                          "--threads",
                          "3",
                          "--quiet"});
    // This has to be an ASSERT: the next line dereferences the optional, which must not happen
    // when parsing was refused.
    ASSERT_TRUE(r.options) << r.error;
    const app::Options& o = *r.options;
    EXPECT_EQ(o.mode, app::Options::Mode::Headless);
    EXPECT_EQ(o.script, "a.scn");
    EXPECT_EQ(o.width, 640);
    EXPECT_EQ(o.height, 480);
    EXPECT_EQ(o.dataDir, "/d");
    EXPECT_EQ(o.assetsDir, "/a");
    EXPECT_EQ(o.seed, 7u);
    EXPECT_EQ(o.feedUrl, "http://127.0.0.1:9/f");
    EXPECT_TRUE(o.offline && o.stats && o.demoFeed && o.quiet);
    EXPECT_EQ(o.dumpFile, "out.json");
    EXPECT_EQ(o.shotsDir, "s");
    EXPECT_EQ(o.threads, 3);
    // The long command line has no --ads, because a headless run refuses it, so this checks the
    // value that stays when the option is absent.
    EXPECT_EQ(o.ads, app::Options::Ads::Timed);
    // std::pair turns each literal into a const char*, so the three pairs share one type and can
    // stand in a single braced list. The command uses --window because the ad modes are accepted
    // there.
    for (const auto& [word, ads] : {std::pair{"timed", app::Options::Ads::Timed},
                                    std::pair{"instant", app::Options::Ads::Instant},
                                    std::pair{"off", app::Options::Ads::Off}}) {
        const auto w = parse({"--window", "--ads", word});
        ASSERT_TRUE(w.options) << w.error;
        EXPECT_EQ(w.options->ads, ads) << word;
    }
}

// An empty command line is valid. The seed stays an empty optional rather than 0, so a caller can
// tell "no seed given" from a seed of 0.
TEST(Options, DefaultsLeaveTheModeToTheDisplay) {
    const auto r = parse({});
    ASSERT_TRUE(r.options);
    EXPECT_EQ(r.options->mode, app::Options::Mode::Auto);
    EXPECT_EQ(r.options->width, 768);
    EXPECT_EQ(r.options->height, 1024);
    EXPECT_FALSE(r.options->seed);
}

TEST(Options, RefusesWhatItCannotUse) {
    // Only a fragment of the message is compared, so text around it may change without touching
    // the table.
    struct Case {
        std::vector<std::string_view> args;
        const char* errorContains;
    };
    // Rows that target one rule satisfy the others: "--headless --window" brings a --script so
    // that the missing script cannot be what is reported. The number rows sit at or past the
    // limits: 0 and 17 around the range 1 to 16, a zero side in 0x10, 99999999999 above the
    // largest 32-bit value 4294967295, and the range 9-3 running backwards.
    const Case cases[] = {
        {{"--bogus"}, "unknown argument '--bogus'"},
        {{"--record", "s.play", "--script", "a"},
         "--record records a session played in the window"},
        {{"--headless", "--record", "s.play", "--script", "a"}, "--record records"},
        {{"--script"}, "--script needs a value"},
        {{"--headless"}, "--headless needs --script"},
        {{"--headless", "--window", "--script", "a"}, "exclude each other"},
        {{"--size", "768"}, "--size wants WxH"},
        {{"--size", "0x10"}, "--size wants WxH"},
        {{"--size", "10x99999"}, "--size wants WxH"},
        {{"--size", "axb"}, "--size wants WxH"},
        {{"--seed", "-1"}, "--seed wants a number"},
        {{"--seed", "99999999999"}, "--seed wants a number"},
        {{"--stats=yes"}, "takes no value"},
        {{"--threads", "0"}, "--threads wants a number from 1 to 16"},
        {{"--threads", "17"}, "--threads wants a number from 1 to 16"},
        {{"--data="}, "--data needs a value"},
        {{"--exit-when-done"}, "needs --script"},
        {{"--ads", "never"}, "--ads wants timed, instant or off"},
        {{"--headless", "--script", "a", "--ads", "off"}, "--ads is for the window"},
        {{"--random-play", "1", "--ads", "instant"}, "--random-play takes only"},
        {{"--random-play", "9-3"}, "--random-play wants a seed or a range"},
        {{"--random-play", "1-"}, "--random-play wants a seed or a range"},
        {{"--random-play", "1", "--script", "a"}, "--random-play takes only"},
        {{"--random-play", "1", "--size", "10x10"}, "--random-play takes only"},
        {{"--random-play", "1", "--demo-feed"}, "--random-play takes only"},
        {{"--random-play", "1", "--frames", "0"}, "--frames wants a number of frames"},
        {{"--random-play", "1", "--jobs", "0"}, "--jobs wants a number"},
        {{"--jobs", "2"}, "go with --random-play"},
        {{"--headless", "--script", "a", "--decode-all"}, "go with --random-play"},
        {{"--headless", "--script", "a", "--warm-up"}, "go with --random-play"},
    };
    // The checks inside are EXPECTs, so one wrong row does not hide the rows after it, and the
    // trace tells which row failed.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.errorContains);
        const auto r = parse(c.args);
        EXPECT_FALSE(r.options);
        EXPECT_NE(r.error.find(c.errorContains), std::string::npos) << r.error;
    }
}

// Random play implies headless mode and needs neither --headless nor --script. The seed range is
// kept as the text "5-1004", not as two numbers, while frames and jobs are converted. --stats and
// --threads may accompany it, unlike --size or --ads, which the refusals above cover.
TEST(Options, RandomPlayTakesItsSeedsAndPlaysHeadless) {
    const auto r = parse({"--random-play", "5-1004", "--frames=300", "--jobs", "2", "--failures",
                          "f", "--decode-all", "--warm-up", "--stats", "--threads", "1"});
    ASSERT_TRUE(r.options) << r.error;
    EXPECT_EQ(r.options->mode, app::Options::Mode::Headless);
    EXPECT_EQ(r.options->randomPlay, "5-1004");
    EXPECT_EQ(r.options->frames, 300);
    EXPECT_EQ(r.options->jobs, 2);
    EXPECT_EQ(r.options->failuresDir, "f");
    EXPECT_TRUE(r.options->decodeAll);
    EXPECT_TRUE(r.options->warmUp);
}

// Without --help the same command line would be refused for its missing script, so asking for help
// must lift that rule.
TEST(Options, HelpNeedsNoScriptAndTheTextNamesEveryOption) {
    const auto r = parse({"--headless", "--help"});
    ASSERT_TRUE(r.options);
    EXPECT_TRUE(r.options->help);
    const std::string usage = app::usageText();
    // The names are listed by hand, not taken from the parser, so an option added there is checked
    // here only once it is added to this list.
    for (const char* option :
         {"--headless",    "--script",    "--size",           "--data",     "--assets",
          "--seed",        "--feed-url",  "--offline",        "--dump",     "--shots",
          "--stats",       "--demo-feed", "--exit-when-done", "--verbose",  "--threads",
          "--random-play", "--frames",    "--jobs",           "--failures", "--decode-all",
          "--warm-up"}) {
        EXPECT_NE(usage.find(option), std::string::npos) << option;
    }
}

TEST(Options, AScriptsFlagsAreOnlyWhatAReplayNeeds) {
    using Flags = std::vector<std::string_view>;
    // An empty string means the flags are accepted; anything else is the message to show. Both
    // spellings are allowed here as well.
    EXPECT_EQ(app::checkScriptFlags(Flags{"--seed", "5", "--size=600x800", "--demo-feed"}), "");
    EXPECT_EQ(app::checkScriptFlags(Flags{"--feed-url", "http://127.0.0.1:1/f"}), "");
    // A value that looks like a flag is still the value of the one before it.
    EXPECT_EQ(app::checkScriptFlags(Flags{"--seed", "--data"}), "");
    // A flag at the end of the line has no value: the command line's first word is not it.
    for (const Flags& bare : {Flags{"--seed"}, Flags{"--size=1x1", "--feed-url"}}) {
        // In both lists the flag without a value is the last word, so back() names it: the second
        // list must give "the #! line's --feed-url needs a value", although its --size is
        // complete.
        EXPECT_EQ(app::checkScriptFlags(bare),
                  "the #! line's " + std::string(bare.back()) + " needs a value");
    }
    // The third list begins with a permitted --seed, which must not excuse the --record after it.
    // The fourth shows that a script cannot choose the window either.
    for (const Flags& refused : {Flags{"--data", "/tmp"}, Flags{"--shots", "/"},
                                 Flags{"--seed", "1", "--record", "x"}, Flags{"--window"}}) {
        EXPECT_NE(app::checkScriptFlags(refused).find("may only hold"), std::string::npos);
    }
}

}  // namespace
