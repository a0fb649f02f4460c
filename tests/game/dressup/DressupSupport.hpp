// What the dress-up's tests share: opening the scene on the headless game (through the
// navigator's fade, or built and not yet run), the item buttons of a category, and what the
// list shows.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/scene/Stage.hpp"
#include "engine/services/KeyValueStore.hpp"
#include "engine/ui/WidgetButton.hpp"
#include "game/activities/dressup/Dressup.hpp"
#include "game/app/GameState.hpp"
#include "game/app/ScreenManager.hpp"
#include "support/GameHarness.hpp"

namespace dressuptest {

// Runs frames until the change into the running screen is over: the first frame a player can
// touch it.
inline void untilTouchable(test::GameHarness& game) {
    for (int i = 0; i < 120 && eng::Stage::instance().isChangingScene(); ++i) game.frames(1);
    ASSERT_FALSE(eng::Stage::instance().isChangingScene());
}

// Opens the dress-up through the navigator once the change of screen under way (the launch's
// fade into the title) is over: the navigator takes one change at a time.
inline void showDressup(test::GameHarness& game) {
    untilTouchable(game);
    game::ScreenManager::onDressup();
}

// Launches and opens the dress-up through the navigator; `settle` seconds later (its fade is
// 0.5 s, the column's slide and the model's pulse end by 1 s) hands it back.
inline game::Dressup* openDressup(test::GameHarness& game, double settle = 1.2) {
    game.launch();
    game.frames(1);
    showDressup(game);
    game.wait(settle);
    return game.screenAs<game::Dressup>();
}

// The three dress-up locks, as if their videos had been watched on an earlier visit.
inline void unlockAll(test::GameHarness& game) {
    for (int lock = 5; lock <= 7; ++lock) game.store().setBool(game::keys::playVideo(lock), true);
}

// The categories whose item buttons are shown, in category order (what the list shows).
inline std::vector<int> shownCategories(game::Dressup& d) {
    std::vector<int> shown;
    for (int c = 1; c <= game::Dressup::kCategoryCount; ++c) {
        for (eng::WidgetButton* item : d.itemsOf(c)) {
            if (item && item->isVisible()) {
                shown.push_back(c);
                break;
            }
        }
    }
    return shown;
}

// The category's item buttons that exist (have been built).
inline int builtItems(game::Dressup& d, int category) {
    int n = 0;
    for (eng::WidgetButton* item : d.itemsOf(category)) n += item != nullptr;
    return n;
}

}  // namespace dressuptest
