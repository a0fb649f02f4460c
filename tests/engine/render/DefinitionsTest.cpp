// What the runtimes, the stage, a render context, a renderer and the worker pool are set up
// with is checked where it enters: a time step, a size or a thread count that nothing could
// run with is a programmer's error, an assert that says which.
#include <gtest/gtest.h>

#include <functional>

#include "engine/base/WorkerPool.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/runtime/HeadlessRuntime.hpp"
#include "engine/runtime/WindowRuntime.hpp"
#include "engine/scene/Stage.hpp"

namespace {

// Only the two fields a case may spoil are set, the rest keep the config's defaults. The size
// defaults to a usable one, so a case that passes a bad dt has just that one fault to be reported.
eng::HeadlessConfig headless(double dt, eng::Size size = eng::kDefaultVisibleSize) {
    eng::HeadlessConfig config;
    config.dt = dt;
    config.visibleSize = size;
    return config;
}

// Works like headless() for the window's config. The two steps have no defaults, so each case has
// to spell out both, and a case about one step or the size should give the others acceptable
// values.
eng::WindowConfig window(double maxDt, double fixedDt, eng::Size size = eng::kDefaultVisibleSize) {
    eng::WindowConfig config;
    config.maxDt = maxDt;
    config.fixedDt = fixedDt;
    config.visibleSize = size;
    return config;
}

TEST(Definitions, WhatNothingCouldRunWithIsAnAssertThatSaysWhy) {
    // One past the limit, the smallest count above the range. Being constexpr, it can be used in
    // the lambdas below without a capture.
    constexpr int kTooMany = eng::WorkerPool::kMaxThreads + 1;
    struct Case {
        const char* name;
        // Deferred so that the faulty call runs inside EXPECT_DEATH and not while the table is
        // being built.
        std::function<void()> enter;
        // Matched as a regular expression found anywhere in the dying process's error output, so a
        // fragment of the message is enough.
        const char* reason;
    };
    const Case cases[] = {
        {"a headless run with no time step", [] { eng::HeadlessRuntime rt(headless(0)); },
         "time step is above zero"},
        {"a headless run stepping back", [] { eng::HeadlessRuntime rt(headless(-1.0 / 60)); },
         "time step is above zero"},
        {"a headless run of no pixels",
         [] {
             // One zero side is enough to leave no pixels; the stage case below zeroes the height
             // instead.
             eng::HeadlessRuntime rt(headless(1.0 / 60, {0, 1024}));
         },
         "visible size of at least one pixel"},
        {"a stage given no rows",
         [] {
             eng::Stage::instance().setVisibleSize({768, 0});
         },
         "visible size of at least one pixel"},
        {"a stage paced to no interval", [] { eng::Stage::instance().setFrameInterval(0); },
         "frame interval above zero"},
        {"a window with no longest step", [] { (void)eng::WindowRuntime::open(window(0, 0)); },
         "longest frame step above zero"},
        {"a window with a fixed step back", [] { (void)eng::WindowRuntime::open(window(0.1, -1)); },
         "fixed frame step of zero"},
        {"a window of no pixels",
         [] {
             (void)eng::WindowRuntime::open(window(0.1, 0, {0, 0}));
         },
         "visible size of at least one pixel"},
        {"a renderer on more threads than a frame splits into",
         [] { eng::Renderer().setThreads(kTooMany); }, "renderer's thread count"},
        {"a renderer on a negative count", [] { eng::Renderer().setThreads(-1); },
         "renderer's thread count"},
        {"a render context defaulting to no threads",
         [] { eng::RenderContext().setDefaultThreads(0); }, "default thread count from 1"},
        {"a render context defaulting to too many",
         [] { eng::RenderContext().setDefaultThreads(kTooMany); }, "default thread count from 1"},
        {"the worker pool defaulting to no threads", [] { eng::WorkerPool::setDefaultThreads(0); },
         "default thread count from 1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call runs in a child process, so changes to the stage singleton or the pool's
        // default never reach later cases. Returning normally fails the case, as does dying with
        // another message.
        EXPECT_DEATH(c.enter(), c.reason);
    }
}

}  // namespace
