// The one place that switches screens. Each operation optionally purges the images no node
// holds, builds the screen in a fresh scene and has the stage replace the running scene with a
// fade through black. The composition root registers one row per screen (its factory, fade and
// purge), so the navigator does not depend on the screens it opens.
#pragma once

#include <cstddef>
#include <functional>

namespace eng {
class Node;
class Scene;
}  // namespace eng

namespace game {

// Every screen of the game. Count sizes the navigator's table; it is no screen.
enum class ScreenId { Splash, LevelSelect, Spa, Makeup, Dressup, LastScreen, Count };
inline constexpr std::size_t kScreenCount = static_cast<std::size_t>(ScreenId::Count);

// Overlays a screen adds on top of itself.
enum class OverlayId { RingAlertExtra, RingAlert, Count };
inline constexpr std::size_t kOverlayCount = static_cast<std::size_t>(OverlayId::Count);

class ScreenManager {
public:
    using SceneFactory = std::function<eng::Scene*()>;
    using OverlayFactory = std::function<eng::Node*()>;

    // How the navigator opens one screen.
    struct ScreenRow {
        ScreenId id;
        SceneFactory factory;  // the screen class's createScene
        double fade;           // seconds of the fade through black
        bool purgeFirst;       // drop the images no node holds before building
    };

    // Installs (or replaces) the row of `row.id`.
    static void registerScreen(ScreenRow row);
    // Forgets every screen and overlay (a new process in tests and the runner).
    static void clearScreens();
    // Overlays: the factory (a class's create) and a call that builds one (nullptr on
    // failure or when none is registered).
    static void registerOverlay(OverlayId id, OverlayFactory factory);
    [[nodiscard]] static eng::Node* createOverlay(OverlayId id);

    // Opens the screen `id` by its row; logs and stays put when it has none or cannot be built,
    // or while another change of screen is under way (asked for, or still fading).
    static void show(ScreenId id);
    static void onSplash();
    static void onLevelSelect();
    static void onSpa();
    static void onMakeup();
    static void onDressup();
    static void onLastScreen();
    // Purges unused images, then shows `scene` at once (starting the stage if nothing runs).
    static void goToScene(eng::Scene* scene);

    // The registered row of `id` (an empty factory when none is registered).
    [[nodiscard]] static const ScreenRow& row(ScreenId id);
};

}  // namespace game
