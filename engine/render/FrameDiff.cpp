#include "engine/render/FrameDiff.hpp"

#include <algorithm>
#include <cmath>
#include <utility>
#include <variant>

#include "engine/render/Texture.hpp"

namespace eng {
namespace {

bool sameAffine(const Affine& a, const Affine& b) {
    return a.a == b.a && a.b == b.b && a.c == b.c && a.d == b.d && a.tx == b.tx && a.ty == b.ty;
}

bool sameCommand(const RenderCommand& x, const RenderCommand& y) {
    if (x.index() != y.index()) return false;
    if (const auto* a = std::get_if<QuadCommand>(&x)) {
        const auto& b = std::get<QuadCommand>(y);
        return a->texture == b.texture && a->source == b.source && a->size == b.size &&
               sameAffine(a->transform, b.transform) && a->color == b.color &&
               a->blend == b.blend && a->flipX == b.flipX;
    }
    if (const auto* a = std::get_if<SolidCommand>(&x)) {
        const auto& b = std::get<SolidCommand>(y);
        return a->size == b.size && sameAffine(a->transform, b.transform) && a->color == b.color &&
               a->blend == b.blend;
    }
    if (const auto* a = std::get_if<BatchCommand>(&x)) {
        const auto& b = std::get<BatchCommand>(y);
        if (a->texture != b.texture || !sameAffine(a->transform, b.transform) ||
            a->blend != b.blend || a->items.size() != b.items.size()) {
            return false;
        }
        for (std::size_t i = 0; i < a->items.size(); ++i) {
            const auto &p = a->items[i], &q = b.items[i];
            if (p.center != q.center || p.size != q.size || p.rotation != q.rotation ||
                p.color != q.color) {
                return false;
            }
        }
        return true;
    }
    if (const auto* a = std::get_if<PushClipCommand>(&x)) {
        return a->rect == std::get<PushClipCommand>(y).rect;
    }
    if (const auto* a = std::get_if<ColorMaskCommand>(&x)) {
        const auto& b = std::get<ColorMaskCommand>(y);
        return a->r == b.r && a->g == b.g && a->b == b.b && a->a == b.a;
    }
    return true;  // pop clip
}

// The content of the texture each entry of a queue draws (0: none), in order.
void contentIds(const RenderQueue& queue, std::vector<std::uint64_t>& out) {
    out.clear();
    for (const RenderQueue::Entry& e : queue.entries()) {
        const Texture* t = nullptr;
        if (const auto* q = std::get_if<QuadCommand>(&e.command)) t = q->texture;
        if (const auto* b = std::get_if<BatchCommand>(&e.command)) t = b->texture;
        out.push_back(t ? t->contentId() : 0);
    }
}

// The target pixels a quad's changed `texels` may reach: the box mapped through its placement,
// widened by the filter's reach of one texel before and one pixel after (rounding), within
// the pixels the quad may change at all.
PixelBox reachOf(const Draw& d, const PixelBox& texels, const geom::PixRect& bounds) {
    if (texels.empty() || !d.quad) return {};
    const geom::PixRect& view = d.quad->view;
    const geom::Mat& m = d.quad->placed.toTarget;
    const double x0 = texels.x0 - view.x0 - 1, y0 = texels.y0 - view.y0 - 1;
    const double x1 = texels.x1 - view.x0 + 1, y1 = texels.y1 - view.y0 + 1;
    double lx = geom::kFar, ly = geom::kFar, hx = -geom::kFar, hy = -geom::kFar;
    for (const auto& [u, v] : {std::pair{x0, y0}, {x1, y0}, {x0, y1}, {x1, y1}}) {
        lx = std::min(lx, m.x(u, v));
        hx = std::max(hx, m.x(u, v));
        ly = std::min(ly, m.y(u, v));
        hy = std::max(hy, m.y(u, v));
    }
    const auto inward = [](double v) {
        return static_cast<int>(std::clamp(v, -geom::kFar, geom::kFar));
    };
    const PixelBox reach{inward(std::floor(lx)) - 1, inward(std::floor(ly)) - 1,
                         inward(std::ceil(hx)) + 1, inward(std::ceil(hy)) + 1};
    return reach.intersect(PixelBox{bounds.x0, bounds.y0, bounds.x1, bounds.y1});
}

}  // namespace

FrameDiff::Verdict FrameDiff::compare(const RenderQueue& queue, const Image& target,
                                      std::uint32_t clear) {
    std::vector<std::uint64_t> content;
    contentIds(queue, content);
    const auto& before = m_previous.entries();
    const auto& now = queue.entries();
    // The whole frame when the target or its clear differs.
    bool everything = !m_hasPrevious || m_previousTarget != target.pixels() ||
                      m_previousWidth != target.width() || m_previousHeight != target.height() ||
                      m_previousClear != clear;
    m_changed.clear();
    m_changedBefore.clear();
    m_changedTexels.clear();
    const auto alike = [&](std::size_t i, std::size_t j) {
        return before[j].globalZ == now[i].globalZ &&
               sameCommand(before[j].command, now[i].command) && content[i] == m_previousContent[j];
    };
    // A clip or colour mask reaches every draw after it.
    const auto reachesAfter = [](const RenderCommand& c) {
        return std::holds_alternative<PushClipCommand>(c) ||
               std::holds_alternative<PopClipCommand>(c) ||
               std::holds_alternative<ColorMaskCommand>(c);
    };
    if (!everything && before.size() == now.size()) {
        // Entry by entry: what differs.
        for (std::size_t i = 0; !everything && i < now.size(); ++i) {
            const bool same = before[i].globalZ == now[i].globalZ &&
                              sameCommand(before[i].command, now[i].command);
            if (same && content[i] == m_previousContent[i]) continue;
            // Only the texture's content changed: its texture may know which texels did.
            std::optional<PixelBox> texels;
            if (const auto* q = std::get_if<QuadCommand>(&now[i].command); same && q) {
                texels = q->texture->changedSince(m_previousContent[i]);
            }
            m_changedTexels.push_back(texels);
            everything = reachesAfter(now[i].command);
            m_changed.push_back(i);
            if (!texels) m_changedBefore.push_back(i);
        }
    } else if (!everything) {
        // Commands came or went (a sprite shown or hidden): the same commands before and after
        // them, from the front and from the back, and the run between changed on both sides.
        const std::size_t n = now.size(), m = before.size();
        std::size_t front = 0;
        while (front < n && front < m && alike(front, front)) ++front;
        std::size_t back = 0;
        while (back < n - front && back < m - front && alike(n - 1 - back, m - 1 - back)) ++back;
        for (std::size_t i = front; !everything && i < n - back; ++i) {
            everything = reachesAfter(now[i].command);
            m_changed.push_back(i);
            m_changedTexels.emplace_back();
        }
        for (std::size_t j = front; !everything && j < m - back; ++j) {
            everything = reachesAfter(before[j].command);
            m_changedBefore.push_back(j);
        }
    }
    if (everything) {
        m_changed.clear();
        m_changedBefore.clear();
        m_changedTexels.clear();
    }
    if (!everything && m_changed.empty() && m_changedBefore.empty()) return Verdict::Unchanged;
    m_whole = everything;
    m_previous = queue;
    m_previousContent = std::move(content);
    m_previousTarget = target.pixels();
    m_previousWidth = target.width();
    m_previousHeight = target.height();
    m_previousClear = clear;
    m_hasPrevious = true;
    return everything ? Verdict::Whole : Verdict::Changed;
}

FrameRegion FrameDiff::changedRegion(const std::vector<Draw>& draws, int width, int height,
                                     std::size_t entries) {
    // Pixels outside every changed draw, before and after, come from the same draws as in
    // the previous frame: the same values.
    const geom::PixRect whole{0, 0, width, height};
    m_bounds.assign(entries, geom::PixRect{});
    m_drawOf.assign(entries, nullptr);
    for (const Draw& d : draws) {
        m_bounds[d.entry] = d.bounds.intersect(whole);
        m_drawOf[d.entry] = &d;
    }
    FrameRegion region;
    if (m_whole) {
        region = FrameRegion::whole(width, height);
    } else {
        // Where each changed draw is now, and where each changed one of the previous frame was.
        for (std::size_t k = 0; k < m_changed.size(); ++k) {
            const std::size_t i = m_changed[k];
            // The same quad at the same place, before and after: only its changed texels'
            // reach differs.
            if (const std::optional<PixelBox>& texels = m_changedTexels[k]) {
                if (m_drawOf[i]) region.add(reachOf(*m_drawOf[i], *texels, m_bounds[i]));
                continue;
            }
            const geom::PixRect& r = m_bounds[i];
            region.add(PixelBox{r.x0, r.y0, r.x1, r.y1});
        }
        for (const std::size_t j : m_changedBefore) {
            if (j >= m_previousBounds.size()) {
                region = FrameRegion::whole(width, height);
                break;
            }
            const geom::PixRect& r = m_previousBounds[j];
            region.add(PixelBox{r.x0, r.y0, r.x1, r.y1});
        }
    }
    // Swapped rather than copied: this frame's bounds are the next one's previous.
    std::swap(m_previousBounds, m_bounds);
    return region;
}

}  // namespace eng
