// Executes a render queue into an image with pixman: commands grouped by ascending global z,
// in recorded order within a group; premultiplied RGBA8 compositing with the blend functions,
// bilinear filtering of transformed quads, clipping rectangles and colour masks.
#pragma once

#include <memory>

#include "engine/render/Image.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {

class Renderer {
public:
    Renderer();
    ~Renderer();
    Renderer(const Renderer&) = delete;
    Renderer& operator=(const Renderer&) = delete;

    // Draws every command of `queue` onto `target` (scene coordinates, origin bottom-left,
    // map 1:1 to the image's pixels with its top row at y = height). Does not clear first.
    void execute(const RenderQueue& queue, Image& target);

    // Horizontal bands a large frame is split into, composed in parallel.
    static constexpr int kBands = 4;
    // Large frames with several commands go to kBands threads (on by default). The pixels are
    // the same either way.
    void setParallel(bool on) { m_parallel = on; }

    // Buffers reused from one execute to the next (defined in Renderer.cpp).
    struct Work;

private:
    std::unique_ptr<Work> m_work;
    bool m_parallel = true;
};

}  // namespace eng
