// The draw list, the compositor's first pass: the drawing commands of a queue, each with the
// clip rectangle and colour mask in force where it was recorded (so a scroll view's clip still
// holds for a child with a higher global z), stable-sorted by global z. The later passes note
// on each draw what they find out about it: where it lands, what hides it, which copy it is
// drawn from. Internal to engine/render (a pass of Renderer.cpp). Depends on the render queue
// and RenderGeometry.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "engine/render/Image.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {

// A textured quad's texel rect and placement, measured once per frame.
struct QuadPlace {
    geom::PixRect view;  // the source rect widened to whole texels, inside the texture
    geom::Placement placed;
};

// A drawing command with the clip and colour mask that were in force where it was recorded,
// and what the frame's preparation found out about it.
struct Draw {
    const RenderCommand* command = nullptr;
    std::size_t entry = 0;  // its index in the queue
    float globalZ = 0.f;
    geom::PixRect clip;
    ColorMaskCommand mask;
    geom::PixRect bounds;  // the pixels it may change, within the clip; empty: none
    geom::PixRect cover;   // pixels it sets regardless of what lies under them
    bool hidden = false;   // a later draw covers all of it
    std::optional<QuadPlace> quad;
    const Image* resampled = nullptr;  // its texture view resampled over `resampledAt`
    geom::PixRect resampledAt;
};

// Every channel written.
[[nodiscard]] inline bool fullMask(const ColorMaskCommand& m) { return m.r && m.g && m.b && m.a; }

// Makes the pixels of every texture the queue draws present, before the frame reads any and so
// before its bands are dispatched: band workers never wait for a decode nor start one.
void awaitTextures(const RenderQueue& queue);

class DrawList {
public:
    // The draws of `queue` for a target of `width` × `height` pixels, in composing order; the
    // draws point into the queue, which must outlive their use.
    void build(const RenderQueue& queue, int width, int height);
    [[nodiscard]] std::vector<Draw>& draws() { return m_draws; }

private:
    std::vector<Draw> m_draws;
    std::vector<geom::PixRect> m_clips;  // the clips pushed and not yet popped
};

}  // namespace eng
