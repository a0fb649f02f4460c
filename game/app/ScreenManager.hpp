// The one place that switches screens. Each operation optionally purges the images no node
// holds, builds the screen in a fresh scene and has the stage replace the running scene with a
// fade through black. Screens register their scene factories at start-up, so the navigator
// does not depend on the screens it opens.
#pragma once

#include <functional>

namespace eng {
class Node;
class Scene;
}  // namespace eng

namespace game {

enum class ScreenId { Splash, LevelSelect, Spa, Makeup, Dressup, LastScreen };
// Overlays a screen adds on top of itself.
enum class OverlayId { RingAlertExtra, RingAlert };

class ScreenManager {
public:
    using SceneFactory = std::function<eng::Scene*()>;

    // Installs the factory (a screen class's createScene) for `id`.
    static void registerScreen(ScreenId id, SceneFactory factory);
    static void clearScreens();
    // Overlays: the factory (a class's create) and a call that builds one (nullptr on
    // failure or when none is registered).
    using OverlayFactory = std::function<eng::Node*()>;
    static void registerOverlay(OverlayId id, OverlayFactory factory);
    [[nodiscard]] static eng::Node* createOverlay(OverlayId id);

    static void onSplash();
    static void onLevelSelect();
    static void onSpa();
    static void onMakeup();
    static void onDressup();
    static void onLastScreen();
    // Purges unused images, then shows `scene` at once (starting the stage if nothing runs).
    static void goToScene(eng::Scene* scene);

    // Fade duration and purge of each screen operation.
    struct Route {
        double fade;
        bool purgeFirst;
    };
    [[nodiscard]] static Route route(ScreenId id);

private:
    static void open(ScreenId id);
};

}  // namespace game
