// The makeover executable under bad input, one row per case: the command line, what is set up
// around it (links, folders, a broken data or asset folder, a signal), the exit status, the
// line on standard error and what must hold afterwards; and random play's runs dying midway.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "apps/ExitStatus.hpp"
#include "apps/ScenarioScript.hpp"
#include "engine/base/Log.hpp"
#include "engine/render/Image.hpp"
#include "engine/services/SqliteStore.hpp"
#include "support/HandMadePng.hpp"

// Each row of a table sets up a scratch folder, runs the real executable as a child process and
// compares the exit status, standard error and what is left on disk with what the row expects. For
// a row, setUp fills the folder and returns the arguments, runMakeover spawns the child and polls
// it until it ends, and after inspects the same folder. The child's TMPDIR is the row's own tmp
// folder, so the test can watch one place for the run's temporary data folder, both to time a
// signal and to see whether it was removed.
extern char** environ;

namespace {
namespace fs = std::filesystem;

// A file that cannot be opened reads as an empty string, not as an error, so callers see a missing
// file as one without content.
std::string readText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The parent folders are made first because a stream does not create them. The temporary stream is
// closed at the end of its statement, so the text is on disk before a child starts.
void writeText(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// What one run is given and what it must show.
struct Row {
    const char* name;
    // Makes what the run needs in `dir` and returns its arguments.
    std::function<std::vector<std::string>(const fs::path& dir)> setUp;
    int status;              // exit status, or -SIGNAL for a run ended by that signal
    const char* stderrText;  // a text standard error must hold ("" for none)
    // What must hold afterwards ("" when it does): files untouched, folders removed.
    std::function<std::string(const fs::path& dir)> after = [](const fs::path&) { return ""; };
    // Sent once the run has made its temporary data folder (0 for none).
    int signal = 0;
    bool noDisplay = false;     // the run sees no display variable and no SDL video driver
    const char* env = nullptr;  // one more VAR=value in the run's environment
};

// The status uses the encoding of Row::status. Two values outside it mark runs that gave no
// verdict: -1000 when the spawn failed and -2000 when the time limit was reached, each with its
// reason in stderrText.
struct Result {
    int status = 0;
    std::string stderrText;
};

// Returns NAME=value strings, copied from this process and adjusted. The caller hands pointers to
// them to the spawn, so it must keep the vector alive and unchanged until then.
std::vector<std::string> environment(bool noDisplay, const fs::path& tmp) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string_view var(*e);
        // The inherited entry is dropped because a new one is added below; with two, it would
        // depend on the lookup which one the child sees.
        if (var.starts_with("TMPDIR=")) continue;
        // SDL_VIDEODRIVER goes too: a value such as dummy would give SDL a driver that needs no
        // display.
        if (noDisplay && (var.starts_with("DISPLAY=") || var.starts_with("WAYLAND_DISPLAY=") ||
                          var.starts_with("SDL_VIDEODRIVER=")))
            continue;
        env.emplace_back(var);
    }
    env.push_back("TMPDIR=" + tmp.string());
    if (noDisplay) {
        // SDL's video drivers keep what they load until exit; the window test ignores that too.
        std::string asan = "ASAN_OPTIONS=detect_leaks=0";
        // Inherited options are kept and extended, as the sanitizer takes a colon-separated list:
        // ASAN_OPTIONS=abort_on_error=1 becomes ASAN_OPTIONS=abort_on_error=1:detect_leaks=0.
        for (std::string& e : env) {
            if (e.starts_with("ASAN_OPTIONS=")) {
                asan = e + ":detect_leaks=0";
                // Emptied here and erased after the loop, since erasing inside it would invalidate
                // the loop's iterators.
                e.clear();
            }
        }
        std::erase(env, std::string());
        env.push_back(asan);
    }
    return env;
}

// With the error code, a folder that cannot be opened gives an empty listing and so false, instead
// of an exception.
bool hasRunFolder(const fs::path& tmp) {
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(tmp, ec)) {
        if (e.path().filename().string().starts_with("makeover-run-")) return true;
    }
    return false;
}

// Runs the executable in `dir` with its own TMPDIR (dir/tmp); stops it after a minute.
Result runMakeover(const Row& row, const fs::path& dir) {
    const std::vector<std::string> args = row.setUp(dir);
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    std::vector<std::string> all = {MAKEOVER_EXE};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(row.noDisplay, tmp);
    if (row.env) env.emplace_back(row.env);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);

    const std::string errPath = (dir / "stderr.txt").string();
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errPath.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // Started from the case's own folder, which may hold files that must not be picked up.
    posix_spawn_file_actions_addchdir_np(&actions, (dir / "cwd").c_str());
    pid_t pid = -1;
    fs::create_directories(dir / "cwd");
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return {-1000, "cannot start " MAKEOVER_EXE};

    const auto start = std::chrono::steady_clock::now();
    bool signalled = row.signal == 0;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() - start > std::chrono::seconds(60)) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return {-2000, "still running after a minute: " + readText(errPath)};
        }
        if (!signalled && hasRunFolder(tmp)) {
            // Once the folder exists the run is in its script.
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            ::kill(pid, row.signal);
            signalled = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    Result r;
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
    r.stderrText = readText(errPath);
    return r;
}

// The script is saved as run.scn, the name that the rows about script lines expect in front of the
// line number. Further arguments follow the common ones.
std::vector<std::string> headless(const fs::path& dir, const std::string& script,
                                  std::vector<std::string> more = {}) {
    writeText(dir / "run.scn", script);
    std::vector<std::string> args = {"--headless", "--script", (dir / "run.scn").string()};
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// A data folder whose store holds a muted player.
fs::path mutedPlayer(const fs::path& dir) {
    const fs::path data = dir / "data";
    fs::create_directories(data);
    // Stores false under isSound, the key that the row with the blocked store looks up afterwards
    // to see whether the setting survived.
    eng::SqliteStore::open((data / "store.db").string())->setBool("isSound", false);
    return data;
}

// Follows the convention of Row::after: an empty string means that all is well, anything else is
// the complaint.
std::string untouched(const fs::path& file, const std::string& content) {
    return readText(file) == content ? "" : file.string() + " was changed";
}

// An asset folder of links to the game's own, but for `name`, which holds `bytes`.
fs::path assetsWith(const fs::path& dir, const char* name, const std::vector<std::uint8_t>& bytes) {
    const fs::path assets = dir / "assets";
    fs::create_directories(assets);
    for (const auto& e : fs::directory_iterator(MAKEOVER_SOURCE_ASSETS)) {
        if (e.path().filename() != name) fs::create_symlink(e.path(), assets / e.path().filename());
    }
    std::ofstream(assets / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return assets;
}

// The title's play label (160 x 56) with right CRCs but an unknown filter on its third row:
// only decoding finds the fault. On any thread count it is said at the end of the eighth
// frame after the launch that asked for it, and the label keeps its header's size.
Row brokenPlayLabel(const char* name, int threads) {
    return {name,
            [threads](const fs::path& d) {
                testsupport::RawRows rows = testsupport::rawRows(160, 56, 56);
                rows.raw[2 * (160 * 4 + 1)] = 9;
                const fs::path assets = assetsWith(
                    d, "play_btn1.png",
                    testsupport::handMadePng({.width = 160, .height = 56, .raw = rows.raw}));
                return headless(d,
                                "launch\nframes 7\nexpect nolog play_btn1.png\nframes 1\n"
                                "expect log cannot decode " +
                                    (assets / "play_btn1.png").string() + ": \n",
                                {"--assets", assets.string(), "--threads", std::to_string(threads),
                                 "--dump", (d / "dump.json").string()});
            },
            app::kExitOk, "",
            [](const fs::path& d) {
                const std::string dump = readText(d / "dump.json");
                const std::size_t label = dump.find("\"name\": \"playLabel\"");
                if (label == std::string::npos) return std::string("no play label in the dump");
                const std::size_t size = dump.find("\"size\": ", label);
                const std::string said = dump.substr(size, dump.find(']', size) + 1 - size);
                return said == "\"size\": [160, 56]" ? std::string()
                                                     : "the play label is laid out as " + said;
            }};
}

// A reference image for `expect shot` beside the script, and a script that checks against it.
std::vector<std::string> shotAgainst(const fs::path& dir, std::vector<std::uint8_t> reference) {
    std::ofstream(dir / "ref.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(reference.data()),
               static_cast<std::streamsize>(reference.size()));
    return headless(dir, "frames 1\nexpect shot ref.png\n");
}

const Row kRows[] = {
    {"a link at the dump's name or its old temporary name is never written through",
     [](const fs::path& d) {
         // Both links lead to this file, so a write through either name would replace its content.
         writeText(d / "victim.txt", "precious");
         fs::create_symlink(d / "victim.txt", d / "out.json");
         fs::create_symlink(d / "victim.txt", d / "out.json.tmp");
         return headless(d, "frames 1\n", {"--dump", (d / "out.json").string()});
     },
     app::kExitUsage, "cannot write the state dump",
     [](const fs::path& d) {
         // is_symlink looks at the link itself and does not follow it, so a regular file put in
         // its place is noticed even when the victim is intact.
         if (!fs::is_symlink(d / "out.json")) return std::string("the link was replaced");
         return untouched(d / "victim.txt", "precious");
     }},
    {"a dump to a device is refused, and the device stays",
     [](const fs::path& d) {
         return headless(d, "frames 1\n", {"--dump", "/dev/full"});
     },
     app::kExitUsage, "a device",
     [](const fs::path&) {
         // Renaming a finished file over the device would leave a regular file here.
         return fs::is_character_file("/dev/full") ? "" : "/dev/full was replaced";
     }},
    {"a shot named outside --shots",
     [](const fs::path& d) {
         // From d/shots the name leads to d/escaped.png, the path checked afterwards.
         return headless(d, "shot ../escaped.png\n", {"--shots", (d / "shots").string()});
     },
     app::kExitUsage, "inside --shots",
     [](const fs::path& d) { return fs::exists(d / "escaped.png") ? "it was written" : ""; }},
    {"a dump line that cannot be written",
     [](const fs::path& d) {
         // This makes taken.json a folder with something in it, so it can neither be opened for
         // writing nor be replaced by renaming a file over it.
         fs::create_directories(d / "shots/taken.json/inside");
         return headless(d, "frames 1\ndump taken.json\n", {"--shots", (d / "shots").string()});
     },
     app::kExitUsage, "run.scn:2: dump taken.json: cannot write"},
    {"a data folder whose store cannot be written: values kept, but headless stops",
     [](const fs::path& d) {
         const fs::path data = mutedPlayer(d);
         // SQLite keeps its write-ahead log under this name; a folder there gets in its way while
         // store.db itself stays intact.
         fs::create_directory(data / "store.db-wal");
         return headless(d, "frames 1\n", {"--data", data.string()});
     },
     app::kExitCannotStart, "cannot use the data folder",
     [](const fs::path& d) {
         // The obstacle has to go first, so that the store can be opened again and asked for the
         // key.
         fs::remove(d / "data/store.db-wal");
         return eng::SqliteStore::open((d / "data/store.db").string())->contains("isSound")
                    ? ""
                    : "the muted player's setting was lost";
     }},
    {"a folder where the store should be",
     [](const fs::path& d) {
         fs::create_directories(d / "data/store.db");
         return headless(d, "frames 1\n", {"--data", (d / "data").string()});
     },
     app::kExitCannotStart, "cannot use the data folder"},
    {"a store that is a link to nothing is not followed, and nothing is made where it points",
     [](const fs::path& d) {
         fs::create_directories(d / "data");
         fs::create_directories(d / "elsewhere");
         fs::create_symlink(d / "elsewhere/store.db", d / "data/store.db");
         return headless(d, "frames 1\n", {"--data", (d / "data").string()});
     },
     app::kExitCannotStart, "store.db is a symbolic link",
     [](const fs::path& d) {
         return fs::is_empty(d / "elsewhere") ? "" : "a file was made through the link";
     }},
    {"settings the store refuses to save make a headless run fail, with their count",
     [](const fs::path& d) {
         const fs::path data = mutedPlayer(d);
         sqlite3* db = nullptr;
         sqlite3_open((data / "store.db").c_str(), &db);
         sqlite3_exec(db,
                      "CREATE TRIGGER no_insert BEFORE INSERT ON kv BEGIN "
                      "SELECT RAISE(ABORT, 'refused'); END; "
                      "CREATE TRIGGER no_update BEFORE UPDATE ON kv BEGIN "
                      "SELECT RAISE(ABORT, 'refused'); END;",
                      nullptr, nullptr, nullptr);
         sqlite3_close(db);
         return headless(d, "key isSound true\nkey getPosterTurnIndex 2\nframes 1\n",
                         {"--data", data.string()});
     },
     app::kExitUsage, "setting(s) could not be saved to",
     [](const fs::path& d) {
         return eng::SqliteStore::open((d / "data/store.db").string())->getBool("isSound")
                    ? "the refused write reached the store"
                    : "";
     }},
    {"a wait past a virtual day", [](const fs::path& d) { return headless(d, "wait 1e9\n"); },
     app::kExitUsage, "run.scn:1: wait wants seconds from 0 to 86400"},
    {"a #! flag without its value does not take the command line's first word",
     [](const fs::path& d) { return headless(d, "#! --seed\nframes 1\n"); }, app::kExitUsage,
     "run.scn:1: the #! line's --seed needs a value"},
    {"a folder as the script",
     [](const fs::path& d) {
         fs::create_directories(d / "folder.scn");
         return std::vector<std::string>{"--headless", "--script", (d / "folder.scn").string()};
     },
     app::kExitUsage, "a directory"},
    {"a device as the script",
     [](const fs::path&) {
         return std::vector<std::string>{"--headless", "--script", "/dev/zero"};
     },
     app::kExitUsage, "a device"},
    {"an asset folder that does not exist",
     [](const fs::path& d) {
         return headless(d, "frames 1\n", {"--assets", (d / "none").string()});
     },
     app::kExitCannotStart, "does not exist"},
    {"an asset folder without the game's images",
     [](const fs::path& d) {
         fs::create_directories(d / "empty");
         return headless(d, "frames 1\n", {"--assets", (d / "empty").string()});
     },
     app::kExitCannotStart, "lacks the game's images"},
    {"an image missing from the assets is not taken from the current folder",
     [](const fs::path& d) {
         fs::create_directories(d / "assets");
         for (const auto& e : fs::directory_iterator(MAKEOVER_SOURCE_ASSETS)) {
             if (e.path().filename() != "play_btn1.png")
                 fs::create_symlink(e.path(), d / "assets" / e.path().filename());
         }
         fs::create_directories(d / "cwd");
         fs::copy_file(fs::path(MAKEOVER_SOURCE_ASSETS) / "play_btn1.png", d / "cwd/play_btn1.png");
         return headless(d, "wait 1\nexpect log \"play_btn1.png\" is not in the asset folders\n",
                         {"--assets", (d / "assets").string()});
     },
     app::kExitOk, ""},
    {"a demo feed whose poster address is 60 KB: the poster is refused, the run goes on",
     [](const fs::path& d) {
         const fs::path assets = d / "assets";
         fs::create_directories(assets);
         for (const auto& e : fs::directory_iterator(MAKEOVER_SOURCE_ASSETS)) {
             if (e.path().filename() != "demo-feed")
                 fs::create_symlink(e.path(), assets / e.path().filename());
         }
         const std::string poster = "{{base}}/" + std::string(60000, 'a') + ".png";
         writeText(assets / "demo-feed/feed.json",
                   R"({"banner1":[{"bannerportrait":")" + poster + R"(","bannerlandscape":")" +
                       poster + R"(","ituneslink":"https://store.example/"}]})");
         return headless(d,
                         "launch\nwait 3\nexpect scene Splash\n"
                         "expect log RingAlert: onHttpRequestCompleted - Response code: 414\n",
                         {"--assets", assets.string(), "--demo-feed"});
     },
     app::kExitOk, "",
     [](const fs::path& d) { return hasRunFolder(d / "tmp") ? "the data folder was left" : ""; }},
    brokenPlayLabel("an image whose data does not decode, on one thread", 1),
    brokenPlayLabel("an image whose data does not decode, on four threads", 4),
    {"an expect shot reference wider than any frame is refused with the decoder's reason",
     [](const fs::path& d) { return shotAgainst(d, eng::Image(8193, 2).encodePng()); },
     app::kExitUsage, "ref.png: image is 8193 x 2, over the 8192 x 8192 limit"},
    {"an expect shot reference cut in half is refused with the decoder's reason",
     [](const fs::path& d) {
         std::vector<std::uint8_t> png = eng::Image(300, 200).encodePng(9);
         png.resize(png.size() / 2);
         return shotAgainst(d, png);
     },
     app::kExitUsage, "ref.png: truncated data"},
    {"the window with no display",
     [](const fs::path&) { return std::vector<std::string>{"--window"}; }, app::kExitCannotStart,
     MAKEOVER_WINDOW ? "no display" : "this build has no window",
     [](const fs::path&) { return ""; }, 0, true},
    {"a feed address with something after the IPv6 host",
     [](const fs::path& d) {
         return headless(d, "frames 1\n", {"--feed-url", "http://[::1]evil/"});
     },
     app::kExitUsage, "--feed-url must be an http address on this machine"},
    {"SIGTERM removes the temporary data folder",
     [](const fs::path& d) { return headless(d, "wait 86400\n"); }, -SIGTERM, "",
     [](const fs::path& d) { return hasRunFolder(d / "tmp") ? "the data folder was left" : ""; },
     SIGTERM},
    {"SIGINT removes the temporary data folder",
     [](const fs::path& d) { return headless(d, "wait 86400\n"); }, -SIGINT, "",
     [](const fs::path& d) { return hasRunFolder(d / "tmp") ? "the data folder was left" : ""; },
     SIGINT},
    {"SIGTERM stops random play: its runs take their data folders along and none is a failure",
     [](const fs::path& d) {
         return std::vector<std::string>{
             "--random-play", "1-4", "--frames",   "5000000",
             "--jobs",        "2",   "--failures", (d / "failures").string()};
     },
     -SIGTERM, "",
     [](const fs::path& d) {
         if (hasRunFolder(d / "tmp")) return "a data folder was left";
         return fs::exists(d / "failures") ? "a stopped run was reported as failing" : "";
     },
     SIGTERM},
};

TEST(Executable, BadInputGetsItsStatusAndReason) {
    // The process id in the name keeps test runs going on at the same time apart; leftovers under
    // the same name are removed first.
    const fs::path root =
        fs::temp_directory_path() / ("makeover-exe-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    // Silences only this process, which opens stores itself in setUp and after. The child's
    // messages still reach its stderr.txt.
    const eng::LogSink previous = eng::setLogSink([](std::string_view, std::string_view) {});
    int n = 0;
    for (const Row& row : kRows) {
        SCOPED_TRACE(row.name);
        const fs::path dir = root / std::to_string(++n);
        fs::create_directories(dir);
        // The child has been reaped when this returns, so after sees the folder as the run left
        // it.
        const Result r = runMakeover(row, dir);
        EXPECT_EQ(r.status, row.status) << r.stderrText;
        EXPECT_NE(r.stderrText.find(row.stderrText), std::string::npos) << r.stderrText;
        EXPECT_EQ(row.after(dir), "");
    }
    eng::setLogSink(previous);
    fs::remove_all(root);
}

// Random play's runs are processes of their own: one that dies midway (here killed) is reported
// with the script it had written so far, which replays up to there, and the data folder it
// could not remove goes too.
TEST(Executable, ARandomRunThatDiesIsReportedWithItsScriptSoFar) {
    const fs::path dir =
        fs::temp_directory_path() / ("makeover-exe-random-test-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    const fs::path tmp = dir / "tmp";
    fs::create_directories(tmp);
    std::vector<std::string> all = {MAKEOVER_EXE,
                                    "--random-play",
                                    "16",
                                    "--frames",
                                    "5000000",
                                    "--failures",
                                    (dir / "failures").string()};
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> env = environment(false, tmp);
    std::vector<char*> envp;
    for (std::string& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, (dir / "out.txt").c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&actions);

    // The run is under way once its data folder exists; a moment later it is killed.
    const auto start = std::chrono::steady_clock::now();
    while (!hasRunFolder(tmp) && std::chrono::steady_clock::now() - start < std::chrono::minutes(1))
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const std::string self = std::to_string(pid);
    std::istringstream children(readText("/proc/" + self + "/task/" + self + "/children"));
    pid_t run = 0;
    children >> run;
    ASSERT_GT(run, 0) << "no run under way";
    ::kill(run, SIGKILL);
    int status = 0;
    ::waitpid(pid, &status, 0);

    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == app::kExitCheckFailed);
    const std::string out = readText(dir / "out.txt");
    EXPECT_NE(out.find("random play: seed 16 failed ("), std::string::npos) << out;
    EXPECT_NE(out.find("ended by signal 9 (KILL)"), std::string::npos) << out;
    const fs::path script = dir / "failures/random-16.scn";
    // (The program named is the one that ran, not an emulator's wrapper.)
    EXPECT_NE(out.find("makeover --headless --script " + script.string()), std::string::npos)
        << out;
    const app::ScriptResult parsed = app::loadScript(script.string());
    ASSERT_TRUE(parsed.script) << parsed.errorLine << ": " << parsed.error;
    // The keys and connectivity, the launch and some play after it (how much depends on the
    // machine's speed: under emulation a second is a few lines).
    EXPECT_TRUE(parsed.script->hasLaunch);
    const auto& commands = parsed.script->commands;
    const auto launch = std::find_if(commands.begin(), commands.end(),
                                     [](const auto& c) { return c.op == app::Op::Launch; });
    ASSERT_NE(launch, commands.end());
    EXPECT_GT(commands.end() - launch, 1) << "no play after the launch";
    EXPECT_FALSE(hasRunFolder(tmp));
    fs::remove_all(dir);
}

// SDL2 and SDL2_mixer are loaded by the window alone, libcurl by the first HTTP request and
// libtiff by the first TIFF: a headless play-through maps none of them, nor what they bring,
// unless it is given a feed to fetch (the game's particles embed no TIFF). The dynamic loader's own
// record of every library it maps (LD_DEBUG=files) says so; pixman, which every run needs, shows
// that the record was kept.
TEST(Executable, AHeadlessRunLoadsOnlyTheLibrariesItUses) {
    struct Case {
        const char* name;
        std::vector<std::string> more;    // arguments beside the script's
        std::vector<const char*> absent;  // no line of the record names these
        std::vector<const char*> loaded;  // and these it names
    };
    const std::vector<Case> cases = {
        {"default", {}, {"libSDL2", "libcurl", "libtiff"}, {}},
        {"demoFeed", {"--demo-feed"}, {"libSDL2", "libtiff"}, {"file=libcurl.so.4"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path dir = fs::temp_directory_path() /
                             ("makeover-exe-libraries-test-" + std::to_string(::getpid()) + c.name);
        fs::remove_all(dir);
        fs::create_directories(dir);
        Row row{c.name,
                [&c](const fs::path& d) {
                    return headless(d, "launch\nwait 9\ntap node playButton\nwait 2\n", c.more);
                },
                app::kExitOk, ""};
        row.env = "LD_DEBUG=files";
        const Result r = runMakeover(row, dir);
        EXPECT_EQ(r.status, app::kExitOk) << r.stderrText;
        EXPECT_NE(r.stderrText.find("file=libpixman-1.so.0"), std::string::npos)
            << "the loader kept no record";
        for (const char* library : c.loaded) {
            EXPECT_NE(r.stderrText.find(library), std::string::npos) << library << " not loaded";
        }
        std::istringstream lines(r.stderrText);
        for (std::string line; std::getline(lines, line);) {
            for (const char* library : c.absent) {
                EXPECT_EQ(line.find(library), std::string::npos) << line;
            }
        }
        fs::remove_all(dir);
    }
}

}  // namespace
