// What the renderers drawing for one stage share: how they compose (the optimised path or the
// plain one, how many threads a large frame is split over when a renderer was given no count
// of its own) and the copies of textures they keep resampled. The stage owns one and hands it
// to its renderer and to those of its render targets; a renderer made on its own has its own.
// Main thread only, like the renderers. Depends on the resample cache and the worker pool.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

namespace eng {

class ResampleCache;

class RenderContext {
public:
    // Optimised, on the worker pool's default thread count as it is now.
    RenderContext();
    ~RenderContext();
    RenderContext(const RenderContext&) = delete;
    RenderContext& operator=(const RenderContext&) = delete;

    // The plain path draws every command as recorded: no hidden quad left out, no texture
    // kept resampled, no single-coloured image drawn as a fill, no art at twice its size
    // sampled on a path of its own. The optimised path (default) gives the same pixels, within
    // one level per channel where it resamples once instead of every frame.
    void setOptimised(bool on) { m_optimised = on; }
    [[nodiscard]] bool optimised() const { return m_optimised; }

    // Threads for large frames, the calling one included, for renderers that were not given
    // their own count: from 1 (everything on the calling thread) to WorkerPool::kMaxThreads.
    void setDefaultThreads(int threads);
    [[nodiscard]] int defaultThreads() const { return m_defaultThreads; }

    // Frames of the game that were not composed (a headless run draws only its grabs): kept
    // resampled copies age as if they had been.
    void framesNotDrawn(std::uint64_t frames);
    // Bytes of the copies kept resampled.
    [[nodiscard]] std::size_t resampledBytes() const;
    // The copies themselves, for the renderers.
    [[nodiscard]] ResampleCache& resamples() { return *m_resamples; }

private:
    std::unique_ptr<ResampleCache> m_resamples;
    int m_defaultThreads;
    bool m_optimised = true;
};

}  // namespace eng
