// The frame's plan, a pass of the compositor between the draw list and the drawing: where each
// draw lands (its bounds within its clip, a quad's texel rect and placement), which draws a
// later opaque one covers whole (left out, as is a clear under a frame its own drawing covers),
// and the horizontal bands a large frame is composed in, one per thread, each with about the
// same number of pixels to draw. Each band draws every command clipped to itself, which gives
// the pixels the whole frame would. Internal to engine/render (a pass of Renderer.cpp).
// Depends on the draw list, RenderGeometry and the worker pool's thread limit.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "engine/base/WorkerPool.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {

// The texel rect and placement of a textured quad; nullopt when it draws nothing anywhere.
[[nodiscard]] std::optional<QuadPlace> placeQuad(const QuadCommand& q, int targetHeight);
// Where a solid lands; nullopt when it draws nothing anywhere.
[[nodiscard]] std::optional<geom::Placement> placeSolid(const SolidCommand& s, int targetHeight);

class RenderPlan {
public:
    // Most bands a frame is split into.
    static constexpr int kMaxBands = WorkerPool::kMaxThreads;

    // Where each draw lands on `target` and, when optimised, which pixels it sets whatever
    // lies under them.
    static void measure(std::vector<Draw>& draws, const Image& target, bool optimised);
    // Marks the measured draws a later one covers whole; true when the frame's own drawing sets
    // every pixel of `whole` (so a clear under it would be wasted).
    [[nodiscard]] static bool hideCovered(std::vector<Draw>& draws, const geom::PixRect& whole);
    // Splits the rows of `region` into bands for `threads` (the calling one included): how
    // many, their edges in edges(). A renderer given its own count (`asked`) splits smaller
    // frames than one on the default count.
    [[nodiscard]] int split(const std::vector<Draw>& draws, const geom::PixRect& region,
                            bool clearing, int threads, bool asked);
    // Band b covers rows [edges()[b], edges()[b + 1]).
    [[nodiscard]] const int* edges() const { return m_edges; }

private:
    std::vector<std::int64_t> m_rowWeights;
    int m_edges[kMaxBands + 1] = {};
};

}  // namespace eng
