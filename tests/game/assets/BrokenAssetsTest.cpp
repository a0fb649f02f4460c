// A broken asset folder: one file at a time missing, cut in half or holding another kind's
// bytes, for the images, sounds and particle descriptions of the manifest, on the screens that
// use them. Each time the screen is still built, the broken file is named in one log line when
// the screen asked for it, and the run goes on and ends normally.
//
// The assets are copied once into a temporary folder (the game's asset folder for these runs)
// and each case breaks and then restores one file there, so a case costs one run, not a copy.
// A first run of each route through the intact copy, with inotify watching it, says which files
// that route really opens: a file the screen never asked for cannot be noticed, and is left out.
// Every such file of a small route (title, exit alert, activity select, photo, poster) is broken
// each way; on the activities, whose routes open a hundred files or more, each file gets one
// fault in turn (missing, cut, foreign, by name order), so that every kind meets every fault.
#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "AssetFiles.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/services/AudioEngine.hpp"
#include "engine/services/Files.hpp"
#if MAKEOVER_WINDOW
#include "engine/services/SdlAudio.hpp"
#endif
#include "support/GameHarness.hpp"
#include "support/TempDir.hpp"
#include "tests/game/promo/PosterSupport.hpp"

namespace {

namespace fs = std::filesystem;
using test::GameHarness;

std::string readAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

void writeAll(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The names of the files opened in a folder tree while it lives.
class OpenWatch {
public:
    explicit OpenWatch(const fs::path& root) : m_fd(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        add(root, "");
        for (const auto& entry : fs::recursive_directory_iterator(root)) {
            if (entry.is_directory()) {
                add(entry.path(), fs::relative(entry.path(), root).generic_string() + "/");
            }
        }
    }
    ~OpenWatch() { ::close(m_fd); }
    OpenWatch(const OpenWatch&) = delete;
    OpenWatch& operator=(const OpenWatch&) = delete;

    std::set<std::string> opened() {
        alignas(inotify_event) char buf[64 * 1024];
        for (;;) {
            const ssize_t n = ::read(m_fd, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->len > 0) m_opened.insert(m_prefix[e->wd] + e->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return m_opened;
    }

private:
    void add(const fs::path& dir, std::string prefix) {
        m_prefix[::inotify_add_watch(m_fd, dir.c_str(), IN_OPEN)] = std::move(prefix);
    }
    int m_fd;
    std::map<int, std::string> m_prefix;
    std::set<std::string> m_opened;
};

// A way to a screen from the launch.
struct Route {
    const char* screen;                   // as the manifest names it
    std::vector<std::string> alsoCovers;  // manifest screens met on the way or carried along
    const char* scene;                    // the class the player is on at the end
    std::function<void(GameHarness&)> go;
    bool everyFault;  // small routes: every file broken each way
};

void toActivity(GameHarness& game, const char* button) {
    test::toLevelSelect(game);
    game.tap(button);
    game.wait(4.5);
}

enum class Fault { Missing, Truncated, Foreign };
const char* name(Fault f) {
    return f == Fault::Missing ? "missing" : f == Fault::Truncated ? "cut in half" : "foreign";
}

// The game's run on a route, with real sound decoding (SDL_mixer on the dummy driver) so that
// broken sounds are met as in the window; the log lines that name `file`.
struct Run {
    std::unique_ptr<promo_test::FeedServer> feed;
    std::unique_ptr<GameHarness> game;
    std::unique_ptr<eng::AudioEngine> audio;  // none in a build without SDL: the headless one
};

int runRoute(const Route& route, const std::string& file, std::string& scene) {
    Run run;
    test::GameOptions options;
    if (std::string_view(route.screen) == "poster") {
        run.feed = std::make_unique<promo_test::FeedServer>();
        options = run.feed->options();
    }
    run.game = std::make_unique<GameHarness>(options);
    eng::Stage& stage = eng::Stage::instance();
#if MAKEOVER_WINDOW
    run.audio = eng::SdlAudio::open(stage.files());
#endif
    eng::Services services = stage.services();
    eng::AudioEngine* headless = services.audio;
    if (run.audio) services.audio = run.audio.get();
    stage.setServices(services);
    route.go(*run.game);
    scene = run.game->screen();
    // The run goes on: a second and the back key, whatever the screen makes of it.
    run.game->wait(1.0);
    run.game->back();
    run.game->wait(1.0);
    int lines = 0;
    const std::string base = fs::path(file).filename().string();
    for (const std::string& line : run.game->logLines("")) {
        lines += line.find(base) != std::string::npos;
    }
    // Everything the screens made goes before the sound device it plays on.
    services.audio = headless;
    stage.setServices(services);
    run.game.reset();
    return lines;
}

TEST(BrokenAssets, EachFileMissingCutOrForeignOnTheScreensThatUseIt) {
    ASSERT_FALSE(assets::manifest().empty());
    test::TempDir copy;
    const fs::path root = copy.path();
    fs::copy(assets::dir(), root, fs::copy_options::recursive);
    const char* previous = std::getenv("MAKEOVER_ASSETS");
    const std::string restoreAssets = previous ? previous : "";
    ::setenv("MAKEOVER_ASSETS", root.c_str(), 1);

    const std::string pngBytes = readAll(root / "BT_Home.png");
    const std::string soundBytes = readAll(root / "button.mp3");
    const Route routes[] = {
        {"title", {}, "Splash", [](GameHarness& g) { g.launch(), g.wait(8.5); }, true},
        {"alert",
         {},
         "Splash",
         [](GameHarness& g) { g.launch(), g.wait(8.5), g.back(), g.wait(0.5); },
         true},
        {"select", {}, "LevelSelect", [](GameHarness& g) { test::toLevelSelect(g); }, true},
        {"poster", {}, "Splash", [](GameHarness& g) { g.launch(), g.wait(1.5); }, true},
        {"spa",
         {"loading", "frame"},
         "Spa",
         [](GameHarness& g) { toActivity(g, "activityButtons1"); },
         false},
        {"makeup", {}, "Makeup", [](GameHarness& g) { toActivity(g, "activityButtons2"); }, false},
        {"dressup",
         {},
         "Dressup",
         [](GameHarness& g) { toActivity(g, "activityButtons3"); },
         false},
        {"photo",
         {},
         "LastScreen",
         [](GameHarness& g) {
             toActivity(g, "activityButtons3");
             g.tap("cameraButton");
             g.wait(1.0);
         },
         true},
    };
    int cases = 0, noticed = 0;
    std::map<std::string, int> perKind;
    for (const Route& route : routes) {
        SCOPED_TRACE(route.screen);
        std::set<std::string> opened;
        {
            OpenWatch watch(root);
            std::string scene;
            runRoute(route, "", scene);
            ASSERT_EQ(scene, route.scene) << "the intact assets do not lead there";
            opened = watch.opened();
        }
        int turn = 0;
        for (const auto& [file, entry] : assets::manifest()) {
            if (entry.kind != "image" && entry.kind != "sound" && entry.kind != "particle")
                continue;
            const std::vector<std::string>& screens = entry.screens;
            const auto uses = [&screens](const std::string& screen) {
                return std::find(screens.begin(), screens.end(), screen) != screens.end();
            };
            if (!uses(route.screen) &&
                std::none_of(route.alsoCovers.begin(), route.alsoCovers.end(), uses))
                continue;
            if (!opened.count(file)) continue;
            const std::string original = readAll(root / file);
            std::vector<Fault> faults{Fault::Missing, Fault::Truncated, Fault::Foreign};
            if (!route.everyFault) faults = {faults[static_cast<std::size_t>(turn++ % 3)]};
            for (const Fault fault : faults) {
                SCOPED_TRACE(file + " " + name(fault));
                switch (fault) {
                    case Fault::Missing:
                        fs::remove(root / file);
                        break;
                    case Fault::Truncated:
                        writeAll(root / file, original.substr(0, original.size() / 2));
                        break;
                    case Fault::Foreign:
                        writeAll(root / file, entry.kind == "sound" ? pngBytes : soundBytes);
                        break;
                }
                std::string scene;
                const int lines = runRoute(route, file, scene);
                writeAll(root / file, original);
                EXPECT_EQ(scene, route.scene);
                // A sound cut in half still holds whole frames that decode: it may play,
                // shorter, without a word.
                const bool mayPass = fault == Fault::Truncated && entry.kind == "sound";
                // A particle description is read again for each system made from it, and a
                // broken one is said each time (the title's fireworks: twice).
                if (entry.kind != "particle") {
                    EXPECT_LE(lines, 1) << "more than one line for one broken file";
                }
                if (!mayPass) {
                    EXPECT_GE(lines, 1) << "the broken file was not named";
                }
                ++cases;
                noticed += lines;
                ++perKind[entry.kind];
            }
        }
    }
    RecordProperty("cases", cases);
    RecordProperty("logLines", noticed);
    for (const auto& [kind, n] : perKind) RecordProperty(kind + "Cases", n);
    if (previous) {
        ::setenv("MAKEOVER_ASSETS", restoreAssets.c_str(), 1);
    } else {
        ::unsetenv("MAKEOVER_ASSETS");
    }
}

}  // namespace
