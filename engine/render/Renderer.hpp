// Executes a render queue into an image with pixman: commands grouped by ascending global z,
// in recorded order within a group; premultiplied RGBA8 compositing with the blend functions,
// bilinear filtering of transformed quads, clipping rectangles and colour masks. How it
// composes (optimised or plain, on how many threads by default) and the copies it keeps
// resampled are its render context's.
#pragma once

#include <cstdint>
#include <memory>
#include <utility>

#include "engine/base/WorkerPool.hpp"
#include "engine/render/FrameRegion.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderContext.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {

class Renderer {
public:
    // A renderer with a context of its own: its own resampled copies, optimised, on the worker
    // pool's default thread count (tests and tools that compose on their own).
    Renderer();
    // A renderer that composes with `context`'s switches and copies; the context outlives it.
    explicit Renderer(RenderContext& context);
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws every command of `queue` onto `target` (scene coordinates, origin bottom-left,
    // map 1:1 to the image's pixels with its top row at y = height). Does not clear first.
    void execute(const RenderQueue& queue, Image& target);
    // The same onto `target` filled with the premultiplied word `clear` first (a frame).
    void execute(const RenderQueue& queue, Image& target, std::uint32_t clear);
    // Draws the commands of `queue` onto the rows [y0, y1) of `target` alone (row 0 on top), no
    // clear: those rows get the pixels execute() gives them, the others are left as they are.
    // A canvas composed a slice of rows at a time.
    void executeRows(const RenderQueue& queue, Image& target, int y0, int y1);

    // The switches and copies it composes with.
    [[nodiscard]] RenderContext& context() const { return *m_context; }

    // Most threads a frame is split over (horizontal bands, one per thread).
    static constexpr int kMaxThreads = WorkerPool::kMaxThreads;
    // This renderer's thread count, 0 (its context's default) to kMaxThreads. On the default
    // count only frames of a tablet's size are split (smaller ones cost more CPU in bands than
    // they save in time); a renderer given its own count splits any frame of a few hundred
    // thousand pixels.
    void setThreads(int threads);
    // Off: one thread; on: the default count.
    void setParallel(bool on) { setThreads(on ? 0 : 1); }

    // A frame whose commands equal those of the previous frame this renderer composed onto
    // the same target (textures with the same content) is left as it is, and of one that
    // differs only the boxes its changed commands cover, before or after, are composed again.
    // Off by default: only a caller that knows nothing else writes into the target may turn
    // it on.
    void setSkipUnchanged(bool on);
    // The next frame is composed whole: the target's pixels were replaced, or its memory
    // went to another image that may sit at the same address.
    void forgetPrevious();
    // Whether the last execute with a clear left the target as it was.
    [[nodiscard]] bool lastFrameUnchanged() const { return m_unchanged; }
    // The pixels of the target that the last execute with a clear may have changed: all of
    // them unless unchanged frames are skipped, none when it was left as it was.
    [[nodiscard]] const FrameRegion& lastFrameChanged() const { return m_changed; }
    // The rows [first, second) those span (row 0 on top).
    [[nodiscard]] std::pair<int, int> lastFrameChangedRows() const { return m_changed.rows(); }
    // The box around the pixels the last execute, with a clear or without, may have changed
    // (without one: what its draws reach); empty when it changed none.
    [[nodiscard]] const PixelBox& lastDrawnBox() const { return m_drawn; }

    // Buffers reused from one execute to the next (defined in Renderer.cpp).
    struct Work;

private:
    void run(const RenderQueue& queue, Image& target, const std::uint32_t* clear,
             const PixelBox* within = nullptr);
    // The threads a frame onto `target` is composed on.
    [[nodiscard]] int threadsFor(const Image& target) const;
    // On a frame left as it is: makes the copies its still draws are owed.
    void copyWhileStill(const RenderQueue& queue, const Image& target);

    std::unique_ptr<RenderContext> m_ownContext;  // for a renderer made on its own
    RenderContext* m_context;
    std::unique_ptr<Work> m_work;
    int m_threads = 0;
    bool m_skipUnchanged = false;
    bool m_unchanged = false;
    FrameRegion m_changed;
    PixelBox m_drawn;
};

}  // namespace eng
