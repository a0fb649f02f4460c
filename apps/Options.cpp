// Command-line parsing for the makeover executable.
#include "apps/Options.hpp"

#include <algorithm>
#include <charconv>
#include <functional>
#include <iterator>
#include <vector>

#include "apps/RandomRuns.hpp"
#include "apps/ScenarioScript.hpp"
#include "engine/render/Renderer.hpp"

namespace app {
namespace {

// The error text of --size spells this limit out, so the two change together.
constexpr int kMaxSide = 8192;
// The upper limit of --jobs; its error text is built from this constant.
constexpr int kMaxJobs = 256;

// Accepts a text only when the whole of it is a number that fits T. "12x" fails because from_chars
// stops before the end, " 12" and "+12" because it skips neither blanks nor a plus sign, and a
// number too large for T because it sets an error code.
template <class T>
std::optional<T> parseNumber(std::string_view text) {
    T value{};
    const char* end = text.data() + text.size();
    auto [ptr, ec] = std::from_chars(text.data(), end, value);
    if (ec != std::errc() || ptr != end || text.empty()) return std::nullopt;
    return value;
}

// An option without a value. parseOptions() sets the member it points at to true, so a new one
// needs only a row in flags().
struct Flag {
    std::string_view name;
    bool Options::*field;
};

// An option that takes a value, written as "--name value" or "--name=value". Its store function
// checks this value alone; rules between options belong to the end of parseOptions().
struct Valued {
    std::string_view name;
    // Stores the value; returns an error text or "".
    std::function<std::string(Options&, std::string_view)> store;
};

// Makes the store function for a plain text option, holding the pointer to the member it fills. An
// empty value is refused because parseOptions() later reads an empty string as an option that was
// not given.
std::function<std::string(Options&, std::string_view)> text(std::string Options::*field) {
    return [field](Options& o, std::string_view v) -> std::string {
        if (v.empty()) return "needs a value";
        o.*field = std::string(v);
        return {};
    };
}

// The table is built at the first call and shared by later ones, so the reference returned stays
// good.
const std::vector<Flag>& flags() {
    static const std::vector<Flag> table = {
        {"--offline", &Options::offline},      {"--stats", &Options::stats},
        {"--demo-feed", &Options::demoFeed},   {"--exit-when-done", &Options::exitWhenDone},
        {"--verbose", &Options::verbose},      {"--help", &Options::help},
        {"--decode-all", &Options::decodeAll}, {"--warm-up", &Options::warmUp},
        {"--quiet", &Options::quiet},
    };
    return table;
}

const std::vector<Valued>& valued() {
    static const std::vector<Valued> table = {
        {"--script", text(&Options::script)},
        {"--data", text(&Options::dataDir)},
        {"--assets", text(&Options::assetsDir)},
        {"--feed-url", text(&Options::feedUrl)},
        {"--dump", text(&Options::dumpFile)},
        {"--shots", text(&Options::shotsDir)},
        {"--record", text(&Options::recordFile)},
        {"--random-play",
         [](Options& o, std::string_view v) -> std::string {
             // The range is parsed here only to refuse a bad one early; the option keeps the text
             // as it was typed.
             if (!parseSeedRange(v)) return "wants a seed or a range FIRST-LAST";
             o.randomPlay = std::string(v);
             return {};
         }},
        {"--frames",
         [](Options& o, std::string_view v) -> std::string {
             // Read as 64 bits and compared before it is stored, so a number too long for the type
             // is refused with the same message as one out of range.
             const auto frames = parseNumber<std::int64_t>(v);
             if (!frames || *frames < 1 || *frames > kMaxFrames)
                 return "wants a number of frames from 1 to " + std::to_string(kMaxFrames);
             o.frames = *frames;
             return {};
         }},
        {"--jobs",
         [](Options& o, std::string_view v) -> std::string {
             const auto jobs = parseNumber<int>(v);
             if (!jobs || *jobs < 1 || *jobs > kMaxJobs)
                 return "wants a number from 1 to " + std::to_string(kMaxJobs);
             o.jobs = *jobs;
             return {};
         }},
        {"--failures", text(&Options::failuresDir)},
        {"--size",
         [](Options& o, std::string_view v) -> std::string {
             // Width and height are stored together or not at all, since parseSize() gives both or
             // nothing.
             const auto size = parseSize(v);
             if (!size) return "wants WxH, each side 1 to 8192";
             o.width = size->first;
             o.height = size->second;
             return {};
         }},
        {"--threads",
         [](Options& o, std::string_view v) -> std::string {
             // The renderer's own limit is used for both the check and the message, so the two
             // follow it when it changes.
             const auto threads = parseNumber<int>(v);
             if (!threads || *threads < 1 || *threads > eng::Renderer::kMaxThreads)
                 return "wants a number from 1 to " + std::to_string(eng::Renderer::kMaxThreads);
             o.threads = *threads;
             return {};
         }},
        {"--ads",
         [](Options& o, std::string_view v) -> std::string {
             if (v == "timed") {
                 o.ads = Options::Ads::Timed;
             } else if (v == "instant") {
                 o.ads = Options::Ads::Instant;
             } else if (v == "off") {
                 o.ads = Options::Ads::Off;
             } else {
                 return "wants timed, instant or off";
             }
             return {};
         }},
        {"--seed",
         [](Options& o, std::string_view v) -> std::string {
             // The type does the range check: 4294967296 does not fit 32 bits, and a minus sign is
             // not read for an unsigned number.
             const auto seed = parseNumber<std::uint32_t>(v);
             if (!seed) return "wants a number from 0 to 4294967295";
             o.seed = *seed;
             return {};
         }},
    };
    return table;
}

}  // namespace

// Splits at the first x of either case, so "768x1024" gives 768 and 1024. "640x" fails on its
// empty second half and "1x2x3" on "2x3", which is not a number. Both sides must lie between 1 and
// kMaxSide.
std::optional<std::pair<int, int>> parseSize(std::string_view text) {
    const auto x = text.find_first_of("xX");
    if (x == std::string_view::npos) return std::nullopt;
    const auto w = parseNumber<int>(text.substr(0, x));
    const auto h = parseNumber<int>(text.substr(x + 1));
    if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide) return std::nullopt;
    return std::pair{*w, *h};
}

// Works in two passes: the loop reads the words into `options` and checks each value alone, then
// the checks below it look at the options together, so the order of the words does not matter to
// them. The first error ends the parsing with a message and no options. When a valued option is
// repeated, the last value stays.
OptionsResult parseOptions(std::span<const std::string_view> args) {
    Options options;
    bool headless = false;
    bool window = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string_view arg = args[i];
        std::string_view inlineValue;
        bool hasInline = false;
        // Only the first '=' splits, so "--data=a=b" gives the name "--data" and the value "a=b".
        // A flag needs hasInline besides the value, as "--stats=" has an empty value and must
        // still be refused.
        if (const auto eq = arg.find('='); arg.starts_with("--") && eq != std::string_view::npos) {
            inlineValue = arg.substr(eq + 1);
            arg = arg.substr(0, eq);
            hasInline = true;
        }
        if (arg == "-h") arg = "--help";
        if (arg == "--headless" || arg == "--window") {
            if (hasInline) return {std::nullopt, std::string(arg) + " takes no value"};
            (arg == "--headless" ? headless : window) = true;
            continue;
        }
        bool known = false;
        for (const Flag& f : flags()) {
            if (arg != f.name) continue;
            if (hasInline) return {std::nullopt, std::string(arg) + " takes no value"};
            options.*f.field = true;
            known = true;
        }
        for (const Valued& v : valued()) {
            if (arg != v.name) continue;
            known = true;
            std::string_view value = inlineValue;
            // An inline value is used even when empty, and the next word is then left alone; the
            // store function decides whether empty is allowed.
            if (!hasInline) {
                if (i + 1 >= args.size())
                    return {std::nullopt, std::string(arg) + " needs a value"};
                // Moves i past the value, which keeps the loop from reading it as an argument. The
                // word is taken whatever it begins with.
                value = args[++i];
            }
            // The store functions return only the end of the sentence; with the name and the value
            // around it, "--jobs 0" gives "--jobs wants a number from 1 to 256 (got '0')".
            if (std::string error = v.store(options, value); !error.empty()) {
                return {std::nullopt,
                        std::string(arg) + " " + error + " (got '" + std::string(value) + "')"};
            }
        }
        // Names the whole word as it was typed, with any "=value" that was cut from `arg`. An
        // unknown name takes no following word, so i still points at it.
        if (!known) return {std::nullopt, "unknown argument '" + std::string(args[i]) + "'"};
    }
    if (headless && window) return {std::nullopt, "--headless and --window exclude each other"};
    // With neither word given, the mode stays at the default of Options.
    if (headless) options.mode = Options::Mode::Headless;
    if (window) options.mode = Options::Mode::Window;
    // A set of defaults to compare with, as numbers and modes do not record whether they were
    // given. An option given with its default value therefore counts as not given in the checks
    // below.
    const Options plain;
    // The options that mean something to random play alone. A new one has to be added here and to
    // both messages that list them.
    const bool randomOnly = options.frames != plain.frames || options.jobs != plain.jobs ||
                            !options.failuresDir.empty() || options.decodeAll || options.warmUp;
    if (options.randomPlay.empty() && randomOnly) {
        return {std::nullopt,
                "--frames, --jobs, --failures, --decode-all and --warm-up go with --random-play"};
    }
    // Random play has its own list of what it excludes and returns from this block, so the checks
    // further down do not see it. A new option that does not suit random play has to join `other`.
    // A plain --headless is not in it, since that is the mode set here anyway.
    if (!options.randomPlay.empty()) {
        // Each seed says its own size, connectivity and game seed, and plays headless.
        const bool other = window || !options.script.empty() || !options.recordFile.empty() ||
                           !options.dumpFile.empty() || !options.shotsDir.empty() ||
                           !options.feedUrl.empty() || options.demoFeed || options.offline ||
                           options.seed || options.exitWhenDone || options.width != plain.width ||
                           options.height != plain.height || !options.dataDir.empty() ||
                           options.ads != plain.ads;
        if (other) {
            return {std::nullopt,
                    "--random-play takes only --frames, --jobs, --failures, --decode-all, "
                    "--warm-up, --assets, --stats and --threads"};
        }
        // Set here because --random-play alone leaves the mode at its default. The return then
        // passes by the check that a headless run has a script.
        options.mode = Options::Mode::Headless;
        return {options, {}};
    }
    // --help is let through, so that "--headless --help" can show the usage without a script.
    if (options.mode == Options::Mode::Headless && options.script.empty() && !options.help) {
        return {std::nullopt, "--headless needs --script FILE"};
    }
    // The mode is tested as well as the script, because "--headless --help --record FILE" gets
    // past the check above without one.
    if (!options.recordFile.empty() &&
        (options.mode == Options::Mode::Headless || !options.script.empty())) {
        return {std::nullopt, "--record records a session played in the window, without --script"};
    }
    if (options.exitWhenDone && options.script.empty()) {
        return {std::nullopt, "--exit-when-done needs --script FILE"};
    }
    // Headless runs have no host videos: their host only records the calls.
    if (options.ads != plain.ads && options.mode == Options::Mode::Headless) {
        return {std::nullopt,
                "--ads is for the window (headless runs only record the host's calls)"};
    }
    return {options, {}};
}

// Checks the names on a script's #! line and that each valued one has a value; it returns the
// error text, or "" when the line holds. The values themselves are not looked at, so "--size abc"
// passes here.
std::string checkScriptFlags(std::span<const std::string_view> flags) {
    constexpr std::string_view kValued[] = {"--seed", "--size", "--feed-url"};
    for (std::size_t i = 0; i < flags.size(); ++i) {
        const std::string_view word = flags[i];
        // Without an '=' find() gives npos and substr() the whole word, so one line serves both
        // spellings.
        const std::string_view name = word.substr(0, word.find('='));
        const bool valued =
            std::find(std::begin(kValued), std::end(kValued), name) != std::end(kValued);
        // Compares the whole word, not the name, because --demo-feed takes no value:
        // "--demo-feed=1" is refused.
        if (!valued && word != "--demo-feed") {
            return "the #! line may only hold --seed, --size, --demo-feed and --feed-url (not '" +
                   std::string(word) + "')";
        }
        // Equal sizes mean the word had no '=', so its value must be the next word. "--seed=7"
        // skips this step.
        if (valued && name.size() == word.size()) {
            // The value is the next word of the line; the command line's words come after
            // the line, so a missing one must not be taken from there.
            if (i + 1 >= flags.size())
                return "the #! line's " + std::string(word) + " needs a value";
            // Steps over the value, which would otherwise be tested as a flag itself: in "--size
            // 640x480" the second word is no allowed name.
            ++i;
        }
    }
    return {};
}

// A raw string, printed with the line breaks and columns it has here. The defaults in it, such as
// 768x1024 and 20000 frames, are typed by hand and not taken from Options, so a changed default or
// a new option has to be written here too.
std::string usageText() {
    return R"(usage: makeover [--window | --headless] [options]

Plays the makeover game in a window (the default when a display is available), or runs a
scenario script without one.

  --headless            no window: run --script on a virtual clock and exit with its status
  --window              open the window even when no display variable is set
  --script FILE         scenario script (in the window it is replayed live)
  --size WxH            visible size in pixels (default 768x1024)
  --data DIR            data folder: writable directory and key-value store
                        (default: a fresh temporary folder headless, the XDG data folder
                        in the window)
  --assets DIR          asset folder (default: the source tree's assets/)
  --seed N              seeds arc4random and particles (default 0 headless)
  --feed-url URL        banner feed address; must be on this machine (127.0.0.1, localhost,
                        [::1]) with an optional port
  --demo-feed           serve assets/demo-feed on a loopback port and use it as the feed
  --offline             the host reports no connection
  --dump FILE.json      write the state dump when the script ends (also when it fails)
  --shots DIR           folder for relative `shot` and `dump` names (default: current folder)
  --record FILE         window: write the session as a scenario script to FILE, a new file
                        (the game then steps 1/60 s a frame, so the script replays exactly)
  --stats               print update, draw and total frame-time percentiles and peak memory,
                        for the whole run and for each screen
  --threads N           threads composing a frame, writing PNGs and (one fewer) decoding
                        art (1: all on the main thread; default one per core, at most 8)
  --exit-when-done      window: close once the script has run, with the script's status
  --ads MODE            window: the host's video ads play for their length (timed, the
                        default), close at once with their reward (instant), or there is
                        none to show (off, as a phone without an ad to fill)
  --quiet               no line at the end saying what ran and where its grabs and dump
                        went, nor the window's data folder at the start
  --verbose             headless: also print every log line on standard error (the window
                        always does)
  --random-play SEEDS   random play of a seed or a range FIRST-LAST, each run in a process of
                        its own; a failing seed is printed with the script that replays it
  --frames N            random play: frames of random input in each run (default 20000)
  --jobs N              random play: runs at a time (default 1)
  --failures DIR        random play: where failing seeds' scripts and output go (default:
                        the current folder)
  --decode-all          random play: decode all art as the screens load it, not only what is
                        drawn (slower; the peak memory is then the game's)
  --warm-up             random play: each run first goes once through every screen, online
                        (the peak memory of its first ten minutes then has every kind of
                        moment in it)
  --help                this text

Exit status: 0 every line ran and every expect held; 1 an expect failed (the line is named on
standard error); 2 the command line or the script is wrong, a script names a missing node, or a
shot, dump or (headless) setting cannot be written; 3 the run could not start (no display for
the window, an asset folder without the game, an unwritable data folder).
)";
}

}  // namespace app
