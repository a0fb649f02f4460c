// The stage runs the frame loop: it owns the running scene, scene changes (with a fade through
// black), the scheduler, the action manager, the texture cache, the render context (the
// renderers' switches and resampled copies), the touch and key dispatch, the main-thread
// function queue and the service objects the runtime installed.
//
// One frame, in order: deliver queued input; update actions then timers with dt; run functions
// queued for the main thread; switch to a requested scene; say which PNG art asked for a few
// frames ago did not decode (TextureCache::settle); draw the running scene and hand the frame to
// the frame sink; write files that render targets asked to save; drain the autorelease pool.
#pragma once

#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "engine/actions/ActionManager.hpp"
#include "engine/base/Math.hpp"
#include "engine/base/Ref.hpp"
#include "engine/input/InputEvents.hpp"
#include "engine/render/TextureCache.hpp"
#include "engine/scene/Scheduler.hpp"

namespace eng {

// The visible size until a runtime sets the real one, and the runtimes' default: a portrait
// tablet's frame in pixels.
inline constexpr Size kDefaultVisibleSize{768, 1024};

class Application;
class AudioEngine;
class Files;
class HostBridge;
class HttpClient;
class KeyValueStore;
class Platform;
class RenderContext;
class Renderer;
class RenderQueue;
class Scene;
class FadeTransition;
class FrameSink;
class TouchDispatcher;
class Image;

// The platform services a runtime provides; all owned by the runtime.
struct Services {
    AudioEngine* audio = nullptr;
    KeyValueStore* store = nullptr;
    HttpClient* http = nullptr;
    Files* files = nullptr;
    Platform* platform = nullptr;
    HostBridge* host = nullptr;
};

class Stage {
public:
    // The process's stage. Runtimes reset() it when they start.
    static Stage& instance();

    // Back to a fresh state: no scene, no timers or actions, empty caches and queues, and
    // `visibleSize` (at least a pixel a side).
    void reset(Size visibleSize);

    // --- view -----------------------------------------------------------------------------
    [[nodiscard]] bool hasView() const { return m_hasView; }
    void createView(std::string name);
    [[nodiscard]] const std::string& viewName() const { return m_viewName; }
    [[nodiscard]] Size visibleSize() const { return m_visibleSize; }
    [[nodiscard]] Vec2 visibleOrigin() const { return {}; }
    // At least a pixel a side.
    void setVisibleSize(Size s);
    void setStatsDisplay(bool on) { m_stats = on; }
    [[nodiscard]] bool statsDisplay() const { return m_stats; }
    // The seconds between frames a window paces to: above zero.
    void setFrameInterval(double seconds);
    [[nodiscard]] double frameInterval() const { return m_frameInterval; }
    // View (origin top-left, y down) to scene coordinates.
    [[nodiscard]] Vec2 viewToScene(Vec2 view) const {
        return {view.x, m_visibleSize.height - view.y};
    }
    [[nodiscard]] Vec2 sceneToView(Vec2 scene) const {
        return {scene.x, m_visibleSize.height - scene.y};
    }

    // --- scenes ---------------------------------------------------------------------------
    // Starts with the first scene (it enters at the next frame).
    void runWithScene(Scene* scene);
    // Replaces the running scene at the end of this frame. A transition scene (FadeTransition)
    // runs the change; the old scene leaves when the transition ends. The touches in progress
    // end, cancelled, when the change starts, and the rest of this frame's input is dropped.
    void replaceScene(Scene* scene);
    // The scene being shown: during a transition, the transition scene itself.
    [[nodiscard]] Scene* runningScene() const { return m_running.get(); }
    // The scene the player is on: during a transition, the one being entered.
    [[nodiscard]] Scene* currentScene() const;
    [[nodiscard]] bool isInTransition() const;
    // A change of scene was asked for and has not ended yet (pending or in its transition).
    [[nodiscard]] bool isChangingScene() const {
        return m_next.get() != nullptr || isInTransition();
    }
    // Ends every touch in progress as cancelled (the app is leaving).
    void cancelTouches();
    // Called by a transition when its time is up.
    void finishTransition(FadeTransition* transition);

    // --- the loop -------------------------------------------------------------------------
    // Runs one frame with `dt` seconds (0 right after the loop restarted).
    void frame(double dt);
    // Background: no frame runs while stopped; the first frame after start has dt 0.
    void stopLoop() { m_loopStopped = true; }
    void startLoop();
    [[nodiscard]] bool isLoopStopped() const { return m_loopStopped; }
    // Ends the application: the runtime stops after the current frame.
    void end() { m_ended = true; }
    [[nodiscard]] bool hasEnded() const { return m_ended; }
    [[nodiscard]] std::uint64_t frameCount() const { return m_frames; }
    // Virtual (headless) or measured time since reset, sum of frame dts.
    [[nodiscard]] double time() const { return m_time; }

    // Queues `fn` to run on the main thread in the next frame's queue step. Thread-safe.
    void runOnMainThread(std::function<void()> fn);
    // Called first in every frame that runs.
    void setFrameStartHook(std::function<void()> hook) { m_frameStart = std::move(hook); }
    // Called before the queue runs each frame (headless HTTP waits for its requests here).
    void setBeforeQueueHook(std::function<void()> hook) { m_beforeQueue = std::move(hook); }

    // --- input ----------------------------------------------------------------------------
    // Queue input for the next frame (view coordinates). Thread-safe.
    void queueTouch(TouchPhase phase, int id, Vec2 view);
    void queueKeyRelease(KeyCode key);
    [[nodiscard]] TouchDispatcher& touchDispatcher() { return *m_touches; }

    // --- subsystems -----------------------------------------------------------------------
    [[nodiscard]] Scheduler& scheduler() { return m_scheduler; }
    [[nodiscard]] ActionManager& actionManager() { return m_actions; }
    [[nodiscard]] TextureCache& textureCache() { return m_textures; }
    [[nodiscard]] Renderer& renderer() { return *m_renderer; }
    // The switches and resampled copies of the renderers drawing for this stage (its own and
    // its render targets'): kept across reset().
    [[nodiscard]] RenderContext& renderContext() { return *m_renderContext; }
    // The last composed frame of the running scene (premultiplied, visible size).
    [[nodiscard]] const Image& frameImage() const;
    // Hands the last composed frame over and puts `spare` in its place, to be drawn over
    // whole by the next draw (reallocated there if its size is not the visible size): a frame
    // grab kept while the game goes on, without copying the frame.
    [[nodiscard]] Image exchangeFrameImage(Image spare);
    // Makes the frame image at the visible size, its pages touched (opaque black, as a frame
    // starts), unless it is that size already: a session that composes every frame does it
    // at its launch, so that the first frame does not wait on fresh memory.
    void prepareFrame();
    // Draws the running scene now into the frame image (a frame grab between frames); the
    // frame sink gets it as it gets any frame.
    void drawNow();
    // The same, and hands the frame whole to `once` as well (a host's buffer, fresh memory at
    // every call).
    void drawNow(FrameSink& once);
    // Turns drawing off (benchmarks of the update alone, runs that never look at pixels, hosts
    // that ask for a frame when they want one).
    void setDrawingEnabled(bool on) { m_drawing = on; }
    // Where every composed frame goes, with the rows that changed since the one before (not
    // owned; null: nowhere). It gets the next frame whole.
    void setFrameSink(FrameSink* sink);
    // Each draw is timed on the steady clock, its hand-over to the sinks included (frame
    // statistics); lastDrawSeconds() is the last one's time, 0 when not timed.
    void setDrawTimed(bool on) { m_timeDraws = on; }
    [[nodiscard]] double lastDrawSeconds() const { return m_lastDraw; }

    // Render targets ask for their file write at the end of the frame.
    void queueSave(std::function<void()> write) { m_saves.push_back(std::move(write)); }
    // A save spread over frames (RenderTarget::endAndSaveInSlices): `step` runs where the
    // saves are written, at the end of this frame and of each frame after, until it returns
    // true. Steps run in the order they were queued; a frame's count of steps never depends
    // on time or on the thread count.
    void queueSliced(std::function<bool()> step) { m_sliced.push_back(std::move(step)); }

    void setServices(const Services& s) { m_services = s; }
    [[nodiscard]] const Services& services() const { return m_services; }
    [[nodiscard]] AudioEngine& audio() const { return *m_services.audio; }
    [[nodiscard]] KeyValueStore& store() const { return *m_services.store; }
    [[nodiscard]] HttpClient& http() const { return *m_services.http; }
    [[nodiscard]] Files& files() const { return *m_services.files; }
    [[nodiscard]] Platform& platform() const { return *m_services.platform; }
    [[nodiscard]] HostBridge& host() const { return *m_services.host; }

    void setApplication(Application* app) { m_app = app; }
    [[nodiscard]] Application* application() const { return m_app; }

    ~Stage();

private:
    // One round of the saves spread over frames: each step queued runs once.
    void runSlicedSteps();
    Stage();
    void switchScene();
    void deliverInput();
    void draw(FrameSink* once = nullptr);

    struct QueuedInput {
        bool isKey = false;
        TouchPhase phase = TouchPhase::Began;
        int id = 0;
        Vec2 view;
        KeyCode key = KeyCode::None;
    };

    Size m_visibleSize = kDefaultVisibleSize;
    std::string m_viewName;
    bool m_hasView = false;
    bool m_stats = false;
    bool m_loopStopped = false;
    bool m_restartedLoop = false;
    bool m_purgeAfterFrame = false;  // a finished fade releases the left scene's images
    bool m_ended = false;
    bool m_drawing = true;
    bool m_timeDraws = false;
    double m_lastDraw = 0.0;
    double m_frameInterval = 1.0 / 60.0;
    double m_time = 0.0;
    std::uint64_t m_frames = 0;
    std::uint64_t m_framesAtDraw = 0;  // m_frames when the last frame was composed

    RefPtr<Scene> m_running;
    RefPtr<Scene> m_next;

    Scheduler m_scheduler;
    ActionManager m_actions;
    TextureCache m_textures;
    std::unique_ptr<TouchDispatcher> m_touches;
    std::unique_ptr<RenderContext> m_renderContext;
    std::unique_ptr<Renderer> m_renderer;

    std::mutex m_queueMutex;
    std::vector<std::function<void()>> m_mainQueue;
    std::vector<QueuedInput> m_input;
    std::function<void()> m_frameStart;
    std::function<void()> m_beforeQueue;
    FrameSink* m_sink = nullptr;
    bool m_sinkHasFrame = false;  // the sink was handed a frame since it was set
    std::vector<std::function<void()>> m_saves;
    std::vector<std::function<bool()>> m_sliced;

    Services m_services;
    Application* m_app = nullptr;
};

}  // namespace eng
