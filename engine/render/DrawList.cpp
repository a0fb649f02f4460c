/*
 * Turns a recorded queue into sorted draws by walking it once with a running clip and colour mask.
 * Clip and mask commands only change that state; other commands become a Draw holding a copy of
 * it, so sorting afterwards cannot alter what a draw is clipped or masked by.
 */
#include "engine/render/DrawList.hpp"

#include <algorithm>
#include <variant>

#include "engine/render/Texture.hpp"

namespace eng {

void awaitTextures(const RenderQueue& queue) {
    const auto textureOf = [](const RenderQueue::Entry& e) -> const Texture* {
        if (const auto* q = std::get_if<QuadCommand>(&e.command)) return q->texture;
        if (const auto* b = std::get_if<BatchCommand>(&e.command)) return b->texture;
        return nullptr;
    };
    // Those no decoder has started on are decoded here first, then those being decoded are
    // waited for.
    for (const RenderQueue::Entry& e : queue.entries()) {
        if (const Texture* t = textureOf(e); t && t->isDecoding()) t->decodeIfUnstarted();
    }
    for (const RenderQueue::Entry& e : queue.entries()) {
        if (const Texture* t = textureOf(e); t && t->isDecoding()) t->awaitPixels();
    }
}

void DrawList::build(const RenderQueue& queue, int width, int height) {
    m_draws.clear();
    m_clips.clear();
    geom::PixRect clip{0, 0, width, height};
    ColorMaskCommand mask;
    for (const RenderQueue::Entry& entry : queue.entries()) {
        const RenderCommand& command = entry.command;
        if (const auto* push = std::get_if<PushClipCommand>(&command)) {
            m_clips.push_back(clip);
            // The rect's y runs upwards and pixel rows run down: in a target 100 high, minY 10 and
            // maxY 30 become rows 70 to 90.
            const Rect& r = push->rect;
            // Clip edges follow the same pixel-centre rule as quads.
            clip = clip.intersect(
                geom::centreCover(r.minX(), height - r.maxY(), r.maxX(), height - r.minY()));
        } else if (std::holds_alternative<PopClipCommand>(command)) {
            // A pop without a matching push leaves the clip as it is.
            if (!m_clips.empty()) {
                clip = m_clips.back();
                m_clips.pop_back();
            }
        } else if (const auto* m = std::get_if<ColorMaskCommand>(&command)) {
            mask = *m;
        } else {
            Draw d;
            d.command = &command;
            // Counts clip and mask entries too, so it still identifies the command in the queue
            // once the draws are sorted.
            d.entry = static_cast<std::size_t>(&entry - queue.entries().data());
            d.globalZ = entry.globalZ;
            d.clip = clip;
            d.mask = mask;
            m_draws.push_back(d);
        }
    }
    // Stability matters: draws of equal global z keep their recorded order, so the later one stays
    // on top.
    std::stable_sort(m_draws.begin(), m_draws.end(),
                     [](const Draw& a, const Draw& b) { return a.globalZ < b.globalZ; });
}

}  // namespace eng
