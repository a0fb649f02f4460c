// The command line of the makeover executable: which runtime (window or headless), the
// scenario script, the visible size, where data, assets and outputs go, the run's seed and
// its connectivity. Parsing is pure (no file or display access) so it can be tested alone.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "game/app/GameState.hpp"

namespace app {

struct Options {
    enum class Mode { Auto, Headless, Window };
    // What the window's host does with a video ad: plays it for its length, closes it at once
    // (a rewarded one with its reward), or has none to show, as a phone without a fill.
    enum class Ads { Timed, Instant, Off };

    Mode mode = Mode::Auto;
    std::string script;                                     // scenario file, empty for none
    int width = static_cast<int>(game::kDesignSize.width);  // visible size in pixels
    int height = static_cast<int>(game::kDesignSize.height);
    std::string dataDir;    // empty: a fresh temporary folder (headless) or the XDG folder
    std::string assetsDir;  // empty: the build-time default
    std::optional<std::uint32_t> seed;  // empty: 0 headless, a random seed in the window
    std::string feedUrl;                // replaces the built-in banner feed address
    bool offline = false;
    std::string dumpFile;       // state dump written when the script ends
    std::string shotsDir;       // where relative `shot` and `dump` names go; empty: current folder
    std::string recordFile;     // window: the session is recorded here as a script
    bool stats = false;         // frame-time percentiles and peak memory at the end
    int threads = 0;            // threads composing a frame; 0: the renderer's default
    bool demoFeed = false;      // serve assets/demo-feed on a loopback port for the run
    bool exitWhenDone = false;  // window: close when the script has run (exit status of the script)
    bool verbose = false;       // headless: log lines also on standard error
    bool quiet = false;         // no line saying what ran and where its results went
    Ads ads = Ads::Timed;       // window only
    bool help = false;
    // Random play: the seeds ("17" or "1-1000"), the frames of each run, the runs at a time and
    // where failing seeds' scripts go (empty: the current folder).
    std::string randomPlay;
    std::int64_t frames = 20000;
    int jobs = 1;
    std::string failuresDir;
    bool decodeAll = false;  // random play: all art decoded as it is loaded, not when drawn
    bool warmUp = false;     // random play: once through every screen first
};

struct OptionsResult {
    std::optional<Options> options;  // empty on error
    std::string error;               // one line naming the bad argument
};

// Parses the arguments after the program name. `--name value` and `--name=value` both work.
[[nodiscard]] OptionsResult parseOptions(std::span<const std::string_view> args);

// Whether `flags`, a script's `#!` line, names only what a replay takes from its script
// (--seed, --size, --demo-feed, --feed-url), each with its value on the line; an error text,
// or "" when it does.
[[nodiscard]] std::string checkScriptFlags(std::span<const std::string_view> flags);

// The --help text.
[[nodiscard]] std::string usageText();

// Parses "WxH" (each side 1..8192); nullopt when malformed.
[[nodiscard]] std::optional<std::pair<int, int>> parseSize(std::string_view text);

}  // namespace app
