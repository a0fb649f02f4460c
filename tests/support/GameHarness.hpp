// Runs the real game on the headless runtime for tests, started as every run starts it
// (game::GameStartup: a fresh process state, the headless services with a store in a temporary
// data folder, the recording audio, host and platform; the native entry and the launch); then
// lets a test press things by node name, step the clock and read what a player or the host
// would see.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "engine/base/Math.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "game/app/GameState.hpp"

namespace game {
class GameStartup;
}  // namespace game

namespace eng {
class DesktopHost;
class KeyValueStore;
class Node;
}  // namespace eng

namespace test {

struct GameOptions {
    eng::Size size = game::kDesignSize;
    bool online = false;
    // The app's data folder; empty: a fresh temporary folder removed afterwards. Two harnesses
    // with the same folder see each other's keys and files, as two launches on one device.
    std::string dataDir;
    std::uint32_t seed = 1;
    // Where the game's banner feed address leads in this run (a loopback server of the test).
    // Whatever it says, requests never leave this machine: other hosts are refused before any
    // connection.
    std::string feedUrl;
};

class GameHarness {
public:
    explicit GameHarness(GameOptions options = {});
    ~GameHarness();
    GameHarness(const GameHarness&) = delete;
    GameHarness& operator=(const GameHarness&) = delete;

    // The native entry and the application's launch.
    void launch();
    eng::HeadlessRuntime& rt() { return *m_rt; }
    void frames(int n) { m_rt->runFrames(n); }
    void wait(double seconds) { m_rt->runSeconds(seconds); }

    // The first node with that name in the running scene (visible ones first), or nullptr.
    [[nodiscard]] eng::Node* node(std::string_view name) const;
    template <class T>
    [[nodiscard]] T* nodeAs(std::string_view name) const {
        return dynamic_cast<T*>(node(name));
    }
    // Taps the centre of the named node's world box (fails the test when it is missing).
    void tap(std::string_view name);
    // Taps a point in scene coordinates.
    void tapScene(eng::Vec2 scene);
    void back();
    // Class name of the screen the player is on ("Splash", ...), "" when none.
    [[nodiscard]] std::string screen() const;
    template <class T>
    [[nodiscard]] T* screenAs() const {
        return dynamic_cast<T*>(screenLayer());
    }
    [[nodiscard]] eng::Node* screenLayer() const;

    [[nodiscard]] eng::KeyValueStore& store() const;
    [[nodiscard]] eng::DesktopHost& host() const;
    void setOnline(bool online);
    // The host reports a watched rewarded video.
    void reward();
    [[nodiscard]] int hostCalls(std::string_view method) const;
    [[nodiscard]] int audioCalls(std::string_view call) const;
    [[nodiscard]] int soundStarts(std::string_view file) const;
    // "playing", "paused" or "stopped".
    [[nodiscard]] std::string music() const;
    [[nodiscard]] float effectsVolume() const;
    [[nodiscard]] bool logged(std::string_view text) const;
    // The texts of the recorded log lines with this tag (any tag when empty), in order.
    [[nodiscard]] std::vector<std::string> logLines(std::string_view tag) const;
    [[nodiscard]] int messageBoxes(std::string_view titlePart) const;
    [[nodiscard]] const std::string& dataDir() const { return m_dataDir; }

private:
    GameOptions m_options;
    std::string m_dataDir;
    bool m_ownsDataDir = false;
    std::unique_ptr<eng::HeadlessRuntime> m_rt;
    std::unique_ptr<game::GameStartup> m_startup;
};

// Launches and plays through the title (loading bar, bounce-in, PlayEnable) to the activity
// select; fails the test when it does not get there.
void toLevelSelect(GameHarness& game);

}  // namespace test
