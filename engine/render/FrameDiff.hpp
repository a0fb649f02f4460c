// The frame diff, a pass of the compositor for a target that nothing else writes into: a frame
// whose commands equal those of the previous one composed onto the same target (textures with
// the same content, the same clear) is left as it is, and of one that differs only the boxes
// its changed commands cover, where they were or where they are, are composed again (a few
// rectangles, FrameRegion.hpp). A quad whose only change is its texture's content (a canvas
// stamped since) covers only the changed texels' box, mapped onto the frame. Commands that
// came or went (a sprite shown or hidden) change the run between the commands that stay the
// same before and after them. A changed clip or colour mask reaches every draw after it: it
// changes the whole frame. Internal to engine/render (a pass of Renderer.cpp).
// Depends on the render queue and the draw list.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "engine/render/DrawList.hpp"
#include "engine/render/FrameRegion.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/RenderQueue.hpp"

namespace eng {

class FrameDiff {
public:
    enum class Verdict { Unchanged, Changed, Whole };

    // How `queue`, composed onto `target` cleared to `clear`, differs from the previous frame;
    // unless unchanged, it becomes the previous frame.
    [[nodiscard]] Verdict compare(const RenderQueue& queue, const Image& target,
                                  std::uint32_t clear);
    // The pixels of the frame compared last that may differ from the one before, once its
    // draws are measured: all of them when the whole frame changed.
    [[nodiscard]] FrameRegion changedRegion(const std::vector<Draw>& draws, int width, int height,
                                            std::size_t entries);
    // The next frame is compared with nothing: the target's pixels were replaced.
    void forget() { m_hasPrevious = false; }

private:
    RenderQueue m_previous;
    std::vector<std::uint64_t> m_previousContent;
    std::vector<geom::PixRect> m_previousBounds;  // per entry of the previous frame
    std::vector<geom::PixRect> m_bounds;          // per entry of this frame
    std::vector<std::size_t> m_changed;           // entries that differ from the previous frame
    std::vector<std::size_t> m_changedBefore;     // the previous frame's entries they replace
    // Per changed entry: the texels that changed when nothing but its texture's content did.
    std::vector<std::optional<PixelBox>> m_changedTexels;
    std::vector<const Draw*> m_drawOf;  // per entry of this frame; nullptr: not drawn
    bool m_whole = false;
    const std::uint32_t* m_previousTarget = nullptr;
    int m_previousWidth = 0, m_previousHeight = 0;
    std::uint32_t m_previousClear = 0;
    bool m_hasPrevious = false;
};

}  // namespace eng
