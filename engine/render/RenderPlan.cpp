#include "engine/render/RenderPlan.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

#include "engine/render/Texture.hpp"

namespace eng {

using geom::area;
using geom::Mat;
using geom::PixRect;
using geom::Placement;

namespace {

// Frames smaller than this many pixels of drawing are composed on the calling thread by a
// renderer on the default thread count. At the design size (768 x 1024, some 1.5 megapixels
// drawn a frame) bands saved a tenth of a millisecond a frame for half as much CPU again: the
// window on the title took 3.7 s of CPU in 30 s split over eight threads, 2.6 s on one. A
// tablet's frames (3 megapixels and more) split.
constexpr std::int64_t kSplitPixels = std::int64_t{2048} * 1024;
// A renderer given a thread count of its own splits any frame worth waking the workers for.
constexpr std::int64_t kSplitPixelsAsked = std::int64_t{192} * 1024;

// Bands of rows with about the same number of pixels to draw each.
void bandEdges(const std::vector<Draw>& draws, const PixRect& region, bool clearing, int bands,
               std::vector<std::int64_t>& rows, int* edges) {
    const int height = region.height();
    rows.assign(static_cast<std::size_t>(height) + 1, 0);
    std::int64_t total = 0;
    const auto add = [&](const PixRect& r) {
        if (r.empty()) return;
        rows[static_cast<std::size_t>(r.y0 - region.y0)] += r.width();
        rows[static_cast<std::size_t>(r.y1 - region.y0)] -= r.width();
        total += area(r);
    };
    if (clearing) add(region);
    for (const Draw& d : draws) {
        if (!d.hidden) add(d.bounds.intersect(region));
    }
    edges[0] = region.y0;
    int band = 1;
    std::int64_t running = 0, width = 0;
    for (int y = 0; y < height && band < bands; ++y) {
        width += rows[static_cast<std::size_t>(y)];
        running += width;
        while (band < bands && running * bands >= total * band) edges[band++] = region.y0 + y + 1;
    }
    while (band < bands) edges[band++] = region.y1;
    edges[bands] = region.y1;
}

// The pixels a particle batch may touch: each item's centre and its reach as the span loop
// measures them before drawing it (BatchRaster.cpp).
PixRect batchBounds(const BatchCommand& batch, int targetHeight) {
    if (!batch.texture || batch.texture->image().empty() || batch.items.empty()) return {};
    const Affine& t = batch.transform;
    const double reachPerSize =
        0.70711 * std::sqrt(static_cast<double>(t.a) * t.a + static_cast<double>(t.b) * t.b +
                            static_cast<double>(t.c) * t.c + static_cast<double>(t.d) * t.d);
    double x0 = geom::kFar, y0 = geom::kFar, x1 = -geom::kFar, y1 = -geom::kFar;
    for (const BatchCommand::Item& item : batch.items) {
        if (!(item.size > 0.f) || !std::isfinite(item.size)) continue;
        const Vec2 centre = t.apply(item.center);
        const double cx = centre.x, cy = targetHeight - static_cast<double>(centre.y);
        if (!std::isfinite(cx) || !std::isfinite(cy)) continue;
        const double reach = item.size * reachPerSize + 2;
        x0 = std::min(x0, cx - reach);
        y0 = std::min(y0, cy - reach);
        x1 = std::max(x1, cx + reach);
        y1 = std::max(y1, cy + reach);
    }
    if (x1 < x0) return {};
    const auto clampFar = [](double v) { return std::clamp(v, -geom::kFar, geom::kFar); };
    return {static_cast<int>(std::floor(clampFar(x0))), static_cast<int>(std::floor(clampFar(y0))),
            static_cast<int>(std::ceil(clampFar(x1))), static_cast<int>(std::ceil(clampFar(y1)))};
}

bool contains(const PixRect& outer, const PixRect& inner) {
    return inner.x0 >= outer.x0 && inner.y0 >= outer.y0 && inner.x1 <= outer.x1 &&
           inner.y1 <= outer.y1;
}

}  // namespace

std::optional<QuadPlace> placeQuad(const QuadCommand& q, int targetHeight) {
    if (!q.texture || q.texture->image().empty()) return std::nullopt;
    const Image& texels = q.texture->image();
    const Rect& source = q.source;
    const Size size = q.size;
    if (source.size.width <= 0 || source.size.height <= 0 || size.width <= 0 || size.height <= 0) {
        return std::nullopt;
    }
    // The texel rect pixman sees: the source rect widened to whole pixels, inside the texture.
    const int vx0 = std::clamp(static_cast<int>(std::floor(source.minX())), 0, texels.width());
    const int vy0 = std::clamp(static_cast<int>(std::floor(source.minY())), 0, texels.height());
    const int vx1 = std::clamp(static_cast<int>(std::ceil(source.maxX())), 0, texels.width());
    const int vy1 = std::clamp(static_cast<int>(std::ceil(source.maxY())), 0, texels.height());
    if (vx1 <= vx0 || vy1 <= vy0) return std::nullopt;
    const double ox = source.minX() - vx0, oy = source.minY() - vy0;
    const double sw = source.size.width, sh = source.size.height;

    // View pixels → quad space: x scaled (mirrored for flipX), y turned up.
    const double kx = size.width / sw, ky = size.height / sh;
    Mat toQuad;
    toQuad.a = q.flipX ? -kx : kx;
    toQuad.tx = q.flipX ? size.width + ox * kx : -ox * kx;
    toQuad.d = -ky;
    toQuad.ty = size.height + oy * ky;
    const auto placed = geom::place(
        geom::sceneToTarget(targetHeight) * Mat::from(q.transform) * toQuad, ox, oy, sw, sh);
    if (!placed) return std::nullopt;
    return QuadPlace{{vx0, vy0, vx1, vy1}, *placed};
}

std::optional<Placement> placeSolid(const SolidCommand& s, int targetHeight) {
    if (s.size.width <= 0 || s.size.height <= 0) return std::nullopt;
    // Quad units → target pixels; the "source area" is the quad itself, y turned down.
    Mat toQuad;
    toQuad.d = -1;
    toQuad.ty = s.size.height;
    return geom::place(geom::sceneToTarget(targetHeight) * Mat::from(s.transform) * toQuad, 0, 0,
                       s.size.width, s.size.height);
}

// What an optimised frame may hide: a quad of an opaque texture or an opaque solid,
// axis-aligned, drawn at full opacity with a blend that ignores the destination under an opaque
// source, sets its box whatever lies under it.
void RenderPlan::measure(std::vector<Draw>& draws, const Image& target, bool optimised) {
    const int height = target.height();
    for (Draw& d : draws) {
        if (const auto* q = std::get_if<QuadCommand>(d.command)) {
            d.quad = placeQuad(*q, height);
            if (!d.quad) continue;
            d.bounds = d.quad->placed.bounds.intersect(d.clip);
            const bool overwrites =
                q->blend == kBlendPremultiplied || q->blend == kBlendStraightAlpha;
            if (optimised && overwrites && q->texture->isOpaque() && q->color.a == 255 &&
                fullMask(d.mask) && d.quad->placed.axisAligned &&
                q->texture->image().pixels() != target.pixels()) {
                d.cover = d.bounds;
            }
        } else if (const auto* s = std::get_if<SolidCommand>(d.command)) {
            const auto placed = placeSolid(*s, height);
            if (!placed) continue;
            d.bounds = placed->bounds.intersect(d.clip);
            const bool overwrites =
                s->blend == kBlendPremultiplied || s->blend == kBlendStraightAlpha;
            if (optimised && overwrites && s->color.a == 255 && fullMask(d.mask) &&
                placed->axisAligned) {
                d.cover = d.bounds;
            }
        } else if (const auto* b = std::get_if<BatchCommand>(d.command)) {
            d.bounds = batchBounds(*b, height).intersect(d.clip);
        }
    }
}

bool RenderPlan::hideCovered(std::vector<Draw>& draws, const PixRect& whole) {
    constexpr std::size_t kCovers = 8;  // the largest few are the ones that hide things
    PixRect covers[kCovers];
    std::size_t count = 0;
    for (auto it = draws.rbegin(); it != draws.rend(); ++it) {
        Draw& d = *it;
        if (d.bounds.empty()) {
            d.hidden = true;
            continue;
        }
        if (std::any_of(covers, covers + count,
                        [&](const PixRect& c) { return contains(c, d.bounds); })) {
            d.hidden = true;
            continue;
        }
        if (d.cover.empty()) continue;
        if (count < kCovers) {
            covers[count++] = d.cover;
        } else {
            PixRect* smallest = std::min_element(
                covers, covers + count,
                [](const PixRect& a, const PixRect& b) { return area(a) < area(b); });
            if (area(*smallest) < area(d.cover)) *smallest = d.cover;
        }
    }
    return std::any_of(covers, covers + count,
                       [&](const PixRect& c) { return contains(c, whole); });
}

int RenderPlan::split(const std::vector<Draw>& draws, const PixRect& region, bool clearing,
                      int threads, bool asked) {
    std::int64_t pixels = clearing ? area(region) : 0;
    for (const Draw& d : draws) {
        if (!d.hidden) pixels += area(d.bounds.intersect(region));
    }
    // Two bands a thread, so that the last to finish has less left to draw alone.
    const int bandCount = threads > 1 && pixels >= (asked ? kSplitPixelsAsked : kSplitPixels)
                              ? std::min(2 * threads, kMaxBands)
                              : 1;
    m_edges[0] = region.y0;
    m_edges[1] = region.y1;
    if (bandCount > 1) bandEdges(draws, region, clearing, bandCount, m_rowWeights, m_edges);
    return bandCount;
}

}  // namespace eng
