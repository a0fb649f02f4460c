#include "game/app/ScreenManager.hpp"

#include <array>

#include "engine/base/Assert.hpp"
#include "engine/base/Log.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/scene/Transition.hpp"

namespace game {
namespace {

std::size_t slot(ScreenId id) {
    // A negative value becomes a huge unsigned number, so the single comparison covers both ends
    // of the range; Count itself is refused too.
    const auto i = static_cast<std::size_t>(id);
    ENG_ASSERT(i < kScreenCount, "not a screen id");
    return i;
}

std::size_t slot(OverlayId id) {
    const auto i = static_cast<std::size_t>(id);
    ENG_ASSERT(i < kOverlayCount, "not an overlay id");
    return i;
}

std::array<ScreenManager::ScreenRow, kScreenCount>& rows() {
    // Built on the first call, so registration works however early it happens. Each empty row
    // already carries its own id.
    static std::array<ScreenManager::ScreenRow, kScreenCount> table = [] {
        std::array<ScreenManager::ScreenRow, kScreenCount> t;
        for (std::size_t i = 0; i < kScreenCount; ++i) {
            t[i] = {static_cast<ScreenId>(i), nullptr, 0.0, false};
        }
        return t;
    }();
    return table;
}

std::array<ScreenManager::OverlayFactory, kOverlayCount>& overlayFactories() {
    static std::array<ScreenManager::OverlayFactory, kOverlayCount> table;
    return table;
}

}  // namespace

void ScreenManager::registerScreen(ScreenRow row) { rows()[slot(row.id)] = std::move(row); }

void ScreenManager::clearScreens() {
    for (std::size_t i = 0; i < kScreenCount; ++i) {
        rows()[i] = {static_cast<ScreenId>(i), nullptr, 0.0, false};
    }
    for (auto& f : overlayFactories()) f = nullptr;
}

void ScreenManager::registerOverlay(OverlayId id, OverlayFactory factory) {
    overlayFactories()[slot(id)] = std::move(factory);
}

eng::Node* ScreenManager::createOverlay(OverlayId id) {
    const OverlayFactory& factory = overlayFactories()[slot(id)];
    // Tested first because calling an empty std::function throws.
    return factory ? factory() : nullptr;
}

// The reference points into the live table, so a later registration of the same id changes what
// the caller sees.
const ScreenManager::ScreenRow& ScreenManager::row(ScreenId id) { return rows()[slot(id)]; }

void ScreenManager::show(ScreenId id) {
    eng::Stage& stage = eng::Stage::instance();
    // One change at a time: a second request while one is under way (a second back key, home
    // and a timer's hand-off in the same moment) would build a second screen beside the first.
    if (stage.isChangingScene()) {
        eng::logf("ScreenManager", "screen %d asked for while another change is under way: ignored",
                  static_cast<int>(id));
        return;
    }
    const ScreenRow& r = row(id);
    if (!r.factory) {
        eng::logf("ScreenManager", "screen %d is not registered", static_cast<int>(id));
        return;
    }
    // Before building: the screen being left is still on stage, so its images survive.
    if (r.purgeFirst) stage.textureCache().purgeUnused();
    eng::Scene* scene = r.factory();
    if (!scene) {
        eng::logf("ScreenManager", "screen %d could not be built", static_cast<int>(id));
        return;
    }
    eng::FadeTransition* fade = eng::FadeTransition::create(r.fade, scene);
    // The images of the screen being left survive the purge above and go when the fade ends,
    // into the title and the activity select too: an activity's art would otherwise stay
    // beside theirs until the next activity's purge, and a long session's peak memory would
    // depend on which screen came before.
    fade->setReleasesLeftImages(true);
    stage.replaceScene(fade);
}

void ScreenManager::onSplash() { show(ScreenId::Splash); }
void ScreenManager::onLevelSelect() { show(ScreenId::LevelSelect); }
void ScreenManager::onSpa() { show(ScreenId::Spa); }
void ScreenManager::onMakeup() { show(ScreenId::Makeup); }
void ScreenManager::onDressup() { show(ScreenId::Dressup); }
void ScreenManager::onLastScreen() { show(ScreenId::LastScreen); }

void ScreenManager::goToScene(eng::Scene* scene) {
    if (!scene) return;
    eng::Stage& stage = eng::Stage::instance();
    stage.textureCache().purgeUnused();
    stage.replaceScene(scene);
}

}  // namespace game
