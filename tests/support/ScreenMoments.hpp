// Every screen's moments, one table for the drawing-less test and bench_screens: the taps by
// node name and the waits in virtual seconds that bring a launched game there, as a scenario
// script would. Add a moment here when a screen lands. Header-only and without the test
// framework, so that the benchmarks play the same moments.
#pragma once

#include <string>
#include <vector>

#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/NodeQuery.hpp"
#include "engine/scene/Stage.hpp"

namespace test {

struct ScreenMoment {
    // One step towards the moment: tap the named node, then wait.
    struct Step {
        const char* tap;  // nullptr: none; "back": the back key
        double wait;
    };
    const char* name;
    std::vector<Step> steps;
    bool feed = false;            // online, with the demo feed as the banner feed
    const char* shows = nullptr;  // a node that must be visible and at rest by then
};

inline const std::vector<ScreenMoment>& screenMoments() {
    static const std::vector<ScreenMoment> list = {
        {"title-loading", {{nullptr, 2.0}}},
        {"title", {{nullptr, 8.5}}},
        // Over the title as in "title": the poster holds it (the loading bar full), its
        // entrance and the dimmer's fade long over.
        {"poster", {{nullptr, 8.5}}, true, "poster"},
        {"exit-alert", {{nullptr, 8.5}, {"back", 0.5}}},
        {"select", {{nullptr, 8.0}, {"playButton", 2.0}}},
        {"loading", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons1", 2.2}}},
        {"spa", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons1", 4.0}}},
        {"makeup", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons2", 4.5}}},
        {"dressup", {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons3", 4.5}}},
        // The framed snapshot spinning in, turned and scaled a little further every frame.
        {"photo-spin-in",
         {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons3", 4.5}, {"cameraButton", 0.6}}},
        {"photo-spin-in-late",
         {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons3", 4.5}, {"cameraButton", 0.8}}},
        {"photo",
         {{nullptr, 8.0}, {"playButton", 2.0}, {"activityButtons3", 4.5}, {"cameraButton", 1.3}}},
    };
    return list;
}

// Plays the launched game on `rt` to `moment`: "" once there, else what is missing.
inline std::string playTo(eng::HeadlessRuntime& rt, const ScreenMoment& moment) {
    eng::Stage& stage = eng::Stage::instance();
    for (const ScreenMoment::Step& step : moment.steps) {
        if (step.tap && std::string(step.tap) == "back") {
            rt.back();
        } else if (step.tap) {
            eng::Node* node = eng::findNode(stage.currentScene(), step.tap);
            if (!node) return std::string("no node ") + step.tap + " to tap";
            const eng::Rect box = node->worldBoundingBox();
            rt.tap(rt.viewPoint({box.midX(), box.midY()}));
        }
        rt.runSeconds(step.wait);
    }
    if (moment.shows) {
        const eng::Node* node = eng::findNode(stage.currentScene(), moment.shows);
        if (!node || !node->isVisible() || node->numberOfRunningActions() != 0)
            return std::string("the ") + moment.shows + " is not shown at rest";
    }
    return {};
}

}  // namespace test
