/*
 * Keeps the default thread count and creates the resample cache, which lives as long as the
 * context and answers the frame and byte calls.
 */
#include "engine/render/RenderContext.hpp"

#include "engine/base/Assert.hpp"
#include "engine/base/WorkerPool.hpp"
#include "engine/render/ResampleCache.hpp"

namespace eng {

RenderContext::RenderContext()
    : m_resamples(std::make_unique<ResampleCache>()),
      m_defaultThreads(WorkerPool::defaultThreads()) {}

// Defined here because the header only forward-declares ResampleCache, and unique_ptr needs the
// complete type to delete it.
RenderContext::~RenderContext() = default;

void RenderContext::setDefaultThreads(int threads) {
    ENG_ASSERT(threads >= 1 && threads <= WorkerPool::kMaxThreads,
               "a default thread count from 1 to WorkerPool::kMaxThreads");
    m_defaultThreads = threads;
}

void RenderContext::framesNotDrawn(std::uint64_t frames) { m_resamples->nextFrame(frames); }

std::size_t RenderContext::resampledBytes() const { return m_resamples->totalBytes(); }

}  // namespace eng
