#include "game/app/ScreenManager.hpp"

#include <array>

#include "engine/base/Log.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/scene/Transition.hpp"

namespace game {
namespace {

std::array<ScreenManager::SceneFactory, 6>& factories() {
    static std::array<ScreenManager::SceneFactory, 6> table;
    return table;
}

std::size_t slot(ScreenId id) { return static_cast<std::size_t>(id); }

std::array<ScreenManager::OverlayFactory, 2>& overlayFactories() {
    static std::array<ScreenManager::OverlayFactory, 2> table;
    return table;
}

}  // namespace

void ScreenManager::registerScreen(ScreenId id, SceneFactory factory) {
    factories()[slot(id)] = std::move(factory);
}

void ScreenManager::clearScreens() {
    for (auto& f : factories()) f = nullptr;
    for (auto& f : overlayFactories()) f = nullptr;
}

void ScreenManager::registerOverlay(OverlayId id, OverlayFactory factory) {
    overlayFactories()[static_cast<std::size_t>(id)] = std::move(factory);
}

eng::Node* ScreenManager::createOverlay(OverlayId id) {
    const OverlayFactory& factory = overlayFactories()[static_cast<std::size_t>(id)];
    return factory ? factory() : nullptr;
}

ScreenManager::Route ScreenManager::route(ScreenId id) {
    switch (id) {
        case ScreenId::Splash:
            return {0.5, false};
        case ScreenId::LevelSelect:
            return {0.5, false};
        case ScreenId::Spa:
            return {0.3, true};
        case ScreenId::Makeup:
            return {0.3, true};
        case ScreenId::Dressup:
            return {0.5, true};
        case ScreenId::LastScreen:
            return {0.3, true};
    }
    return {0.5, false};
}

void ScreenManager::open(ScreenId id) {
    eng::Stage& stage = eng::Stage::instance();
    const Route r = route(id);
    // Before building: the screen being left is still on stage, so its images survive.
    if (r.purgeFirst) stage.textureCache().purgeUnused();
    const SceneFactory& factory = factories()[slot(id)];
    eng::Scene* scene = factory ? factory() : nullptr;
    if (!scene) {
        eng::logf("ScreenManager", "screen %d could not be built", static_cast<int>(id));
        return;
    }
    stage.replaceScene(eng::FadeTransition::create(r.fade, scene));
}

void ScreenManager::onSplash() { open(ScreenId::Splash); }
void ScreenManager::onLevelSelect() { open(ScreenId::LevelSelect); }
void ScreenManager::onSpa() { open(ScreenId::Spa); }
void ScreenManager::onMakeup() { open(ScreenId::Makeup); }
void ScreenManager::onDressup() { open(ScreenId::Dressup); }
void ScreenManager::onLastScreen() { open(ScreenId::LastScreen); }

void ScreenManager::goToScene(eng::Scene* scene) {
    if (!scene) return;
    eng::Stage& stage = eng::Stage::instance();
    stage.textureCache().purgeUnused();
    stage.replaceScene(scene);
}

}  // namespace game
