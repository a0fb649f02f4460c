#include "engine/scene/Stage.hpp"

#include <chrono>
#include <cmath>
#include <cstddef>
#include <iterator>
#include <utility>
#include <vector>

#include "engine/base/Assert.hpp"
#include "engine/input/TouchDispatcher.hpp"
#include "engine/render/FrameSink.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/ImageSlices.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/render/Renderer.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Transition.hpp"

namespace eng {

namespace {

void checkVisibleSize(Size s) {
    ENG_ASSERT(s.width >= 1 && s.height >= 1 && std::isfinite(s.width) && std::isfinite(s.height),
               "a visible size of at least one pixel a side");
}

}  // namespace

Stage& Stage::instance() {
    // Never destroyed: nodes still alive at process exit reach for it from their destructors.
    static auto* stage = new Stage();
    return *stage;
}

Stage::Stage()
    : m_touches(std::make_unique<TouchDispatcher>()),
      m_renderContext(std::make_unique<RenderContext>()),
      m_renderer(std::make_unique<Renderer>(*m_renderContext)) {}

Stage::~Stage() = default;

namespace {
Image& frameSlot() {
    static auto* image = new Image();
    return *image;
}

// Freed pixel memory is kept for two frames' worth at the visible size: a screen's copies and
// canvases, made again on the next screen.
void keepPixelMemoryFor(Size visible) {
    const auto frameBytes =
        static_cast<std::size_t>(visible.width) * static_cast<std::size_t>(visible.height) * 4;
    pixelmemory::keepAtMost(2 * frameBytes);
}
}  // namespace

void Stage::runSlicedSteps() {
    if (m_sliced.empty()) return;
    // A step may queue another (its callback saves again): that one starts next frame.
    std::vector<std::function<bool()>> sliced;
    sliced.swap(m_sliced);
    std::erase_if(sliced, [](const std::function<bool()>& step) { return step(); });
    sliced.insert(sliced.end(), std::make_move_iterator(m_sliced.begin()),
                  std::make_move_iterator(m_sliced.end()));
    m_sliced = std::move(sliced);
}

void Stage::reset(Size visibleSize) {
    checkVisibleSize(visibleSize);
    // A save asked for is written whole even when the game stops before its last frame (a
    // photo saved just before the window closes), while the scene that asked is still there
    // to hear of it. A save that keeps asking for another is cut off after a few rounds.
    constexpr int kMostRounds = 4 * ImageSliceWriter::kSlices;
    for (int round = 0; round < kMostRounds && !m_sliced.empty(); ++round) runSlicedSteps();
    RefPtr<Scene> running = std::move(m_running);
    m_next.reset();
    if (running) {
        if (running->isRunning()) running->onExit();
        running->cleanup();
    }
    running.reset();
    AutoreleasePool::current().drain();
    m_scheduler.clear();
    m_actions.clear();
    m_touches->clear();
    m_textures.clear();
    {
        std::lock_guard lock(m_queueMutex);
        m_mainQueue.clear();
        m_input.clear();
    }
    m_saves.clear();
    m_sliced.clear();
    m_frameStart = nullptr;
    m_beforeQueue = nullptr;
    m_sink = nullptr;
    m_sinkHasFrame = false;
    m_visibleSize = visibleSize;
    keepPixelMemoryFor(visibleSize);
    m_viewName.clear();
    m_hasView = false;
    m_stats = false;
    m_loopStopped = false;
    m_restartedLoop = false;
    m_purgeAfterFrame = false;
    m_ended = false;
    m_drawing = true;
    m_timeDraws = false;
    m_lastDraw = 0.0;
    m_frameInterval = 1.0 / 60.0;
    m_time = 0.0;
    m_frames = 0;
    m_framesAtDraw = 0;
    m_services = {};
    m_app = nullptr;
    frameSlot() = Image();
    m_renderer->forgetPrevious();
}

void Stage::setVisibleSize(Size s) {
    checkVisibleSize(s);
    m_visibleSize = s;
    keepPixelMemoryFor(s);
}

void Stage::setFrameInterval(double seconds) {
    ENG_ASSERT(seconds > 0 && std::isfinite(seconds), "a frame interval above zero (and finite)");
    m_frameInterval = seconds;
}

void Stage::createView(std::string name) {
    m_viewName = std::move(name);
    m_hasView = true;
}

// --- scenes -----------------------------------------------------------------------------------

void Stage::runWithScene(Scene* scene) { replaceScene(scene); }

void Stage::replaceScene(Scene* scene) {
    // Null is ignored, and a later request before the switch replaces an earlier one, which then
    // never enters.
    if (scene) m_next = scene;
}

void Stage::cancelTouches() {
    if (m_running && !isInTransition()) m_touches->cancelAll(m_running.get());
}

Scene* Stage::currentScene() const {
    // A pending request already counts as current, so code asking right after replaceScene gets
    // the new scene before it has entered.
    if (m_next) return m_next->effectiveScene();
    return m_running ? m_running->effectiveScene() : nullptr;
}

bool Stage::isInTransition() const {
    return m_running && dynamic_cast<FadeTransition*>(m_running.get()) != nullptr;
}

void Stage::finishTransition(FadeTransition* transition) {
    // A transition that is no longer the running scene must not replace the one that is.
    if (m_running.get() != transition) return;
    // The transition may be in its own timer callback: keep it alive until the frame ends.
    transition->retain();
    transition->autorelease();
    if (transition->releasesLeftImages()) m_purgeAfterFrame = true;
    m_running = transition->finish();
    m_touches->setSuspended(false);
}

void Stage::switchScene() {
    if (!m_next) return;
    RefPtr<Scene> next = std::move(m_next);
    // A change requested during a fade cuts the fade short.
    if (auto* running = dynamic_cast<FadeTransition*>(m_running.get())) finishTransition(running);
    // The scene being left hears the end of every touch on it now, not a fade later.
    if (m_running) m_touches->cancelAll(m_running.get());
    if (auto* transition = dynamic_cast<FadeTransition*>(next.get())) {
        transition->begin(m_running.get());
        m_running = next;
        m_touches->setSuspended(true);
        transition->onEnter();
        return;
    }
    RefPtr<Scene> old = std::move(m_running);
    if (old) {
        if (old->isRunning()) old->onExit();
        old->cleanup();
    }
    m_running = next;
    next->onEnter();
}

// --- the loop ---------------------------------------------------------------------------------

void Stage::startLoop() {
    // Only a real restart sets the flag; starting a loop that already runs must not cost a frame
    // its dt.
    if (!m_loopStopped) return;
    m_loopStopped = false;
    m_restartedLoop = true;
}

void Stage::frame(double dt) {
    if (m_loopStopped || m_ended) return;
    if (m_restartedLoop) {
        // Time spent in the background never reaches timers or actions.
        dt = 0.0;
        m_restartedLoop = false;
    }
    if (m_frameStart) m_frameStart();
    if (m_next && !m_running) switchScene();  // the very first scene enters before any input
    deliverInput();
    m_actions.update(dt);
    m_scheduler.update(dt);
    if (m_beforeQueue) m_beforeQueue();
    std::vector<std::function<void()>> queued;
    {
        std::lock_guard lock(m_queueMutex);
        queued.swap(m_mainQueue);
    }
    for (auto& fn : queued) fn();
    switchScene();
    // Drawn or not, on any thread count: PNG art that did not decode is said on time.
    m_textures.settle();
    if (m_drawing) draw();
    std::vector<std::function<void()>> saves;
    saves.swap(m_saves);
    for (auto& write : saves) write();
    runSlicedSteps();
    AutoreleasePool::current().drain();
    if (m_purgeAfterFrame) {
        m_purgeAfterFrame = false;
        m_textures.purgeUnused();
    }
    m_time += dt;
    ++m_frames;
}

void Stage::runOnMainThread(std::function<void()> fn) {
    std::lock_guard lock(m_queueMutex);
    m_mainQueue.push_back(std::move(fn));
}

void Stage::queueTouch(TouchPhase phase, int id, Vec2 view) {
    std::lock_guard lock(m_queueMutex);
    m_input.push_back({false, phase, id, view, KeyCode::None});
}

void Stage::queueKeyRelease(KeyCode key) {
    std::lock_guard lock(m_queueMutex);
    m_input.push_back({true, TouchPhase::Began, 0, {}, key});
}

void Stage::deliverInput() {
    std::vector<QueuedInput> input;
    {
        std::lock_guard lock(m_queueMutex);
        input.swap(m_input);
    }
    for (const QueuedInput& event : input) {
        // Each event looks at the scene running now: a handler may have replaced it.
        Node* root = m_running.get();
        // After a handler asked for another scene, the one being left takes no more input.
        if (!root || isChangingScene()) continue;
        if (event.isKey) {
            m_touches->dispatchKeyRelease(root, event.key);
        } else {
            m_touches->dispatchTouch(root, event.phase, event.id, event.view);
        }
    }
}

const Image& Stage::frameImage() const { return frameSlot(); }

Image Stage::exchangeFrameImage(Image spare) {
    m_renderer->forgetPrevious();
    return std::exchange(frameSlot(), std::move(spare));
}

void Stage::prepareFrame() {
    Image& frame = frameSlot();
    const int w = static_cast<int>(m_visibleSize.width);
    const int h = static_cast<int>(m_visibleSize.height);
    if (frame.width() == w && frame.height() == h) return;
    frame = Image(w, h);
    frame.fill(0xff000000u);
    m_renderer->forgetPrevious();
}

void Stage::drawNow() { draw(); }

void Stage::drawNow(FrameSink& once) { draw(&once); }

void Stage::setFrameSink(FrameSink* sink) {
    m_sink = sink;
    m_sinkHasFrame = false;
}

void Stage::draw(FrameSink* once) {
    const auto start =
        m_timeDraws ? std::chrono::steady_clock::now() : std::chrono::steady_clock::time_point();
    Image& frame = frameSlot();
    const int w = static_cast<int>(m_visibleSize.width);
    const int h = static_cast<int>(m_visibleSize.height);
    if (frame.width() != w || frame.height() != h) {
        frame = Image(w, h);
        m_renderer->forgetPrevious();
    }
    // Frames run without being composed (a headless run composes only its grabs) age what the
    // compositor keeps as if they had been: two grabs seconds apart are not two frames running.
    if (m_frames > m_framesAtDraw + 1)
        m_renderContext->framesNotDrawn(m_frames - m_framesAtDraw - 1);
    m_framesAtDraw = m_frames;
    // Cleared to opaque black, as a GL surface (the renderer leaves out what its drawing
    // covers anyway).
    RenderQueue queue;
    if (m_running) m_running->visit(queue, Affine::identity(), 255);
    m_renderer->execute(queue, frame, 0xff000000u);
    const FrameRegion whole = FrameRegion::whole(frame.width(), frame.height());
    if (m_sink) {
        FrameRegion changed = whole;
        if (m_sinkHasFrame) changed = m_renderer->lastFrameChanged();
        m_sinkHasFrame = true;
        m_sink->takeFrame(frame, changed);
    }
    if (once) once->takeFrame(frame, whole);
    if (m_timeDraws) {
        m_lastDraw =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    }
}

}  // namespace eng
