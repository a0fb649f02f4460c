// The pixman compositor. A queue is executed by passes, in this order:
//   the frame diff (FrameDiff.hpp), when the caller knows nothing else writes into the target:
//     an unchanged frame is left as it is, a changed one is composed in its changed boxes only
//     (a few rectangles, each drawn as a frame of its own clipped to it);
//   the draw list (DrawList.hpp): the drawing commands with the clip and colour mask in force
//     where they were recorded, stable-sorted by global z;
//   the plan (RenderPlan.hpp): where each draw lands, what a later opaque one hides, the bands;
//   the resample cache (ResampleCache.hpp): copies of textures drawn at a still placement;
//   the drawing, here: each band composes its draws, particle batches through BatchRaster and
//     alpha-only reveal stamps through AlphaEraser.
// The switches and the copies are the renderer's context's (RenderContext.hpp).
//
// Geometry: a quad maps texture pixels (y down) → quad space (y up) → scene → target pixels
// (y down, row 0 at scene y = height); pixman wants the inverse, destination → source.
// Sampling clamps at the edges of the source rect (no bleeding from neighbouring texels or
// transparent surroundings). An axis-aligned quad covers the pixels whose centres lie inside
// it, with top and left edges inclusive, as a GL rasteriser does. A rotated quad is
// antialiased by an 8-bit coverage mask measured from its edges (geom::Outline). An integer
// translation, mirrored or not, samples nearest; everything else is bilinear.
//
// Particle batches do not go through pixman: hundreds of small quads cost more in pixman's
// set-up than in pixels, so BatchRaster draws them in a span loop of its own, with the same
// placement, coverage and blend rules.
//
// Turned quads composed OVER the target skip pixman too (TurnedQuad.hpp): the same pixels
// from a span loop over the columns their outline reaches.
//
// Drawing less: before composing, every command is placed once. A quad or solid that a later
// opaque one covers whole is left out, and so is the clear under a frame its own drawing
// covers; a single-coloured image is drawn as a fill of its colour; a texture drawn at the
// same placement frame after frame is composed from a copy resampled once; one drawn at
// exactly twice its size (screen-fit art on a tablet) is sampled by a path of its own with
// pixman's bits (Doubling.hpp), for those copies and for frames that make none.
// RenderContext::setOptimised(false) turns all of that off: the plain path the tests compare
// with.
//
// Large frames are composed in horizontal bands, one per thread, by a pool of workers kept
// for the process (pixman is single-threaded); the bands hold about the same number of pixels
// to draw, and each draws every command clipped to itself, which gives the same pixels.
//
// Blending: where Blend.hpp has a pixman plan and no tint, colour mask or colour × alpha step
// is involved, pixman composes straight from the texture through one mask (opacity ×
// coverage), which is exact because every plan is linear in the source. Otherwise the
// transformed, tinted source is composed into a scratch buffer first and blended from there,
// by the plan or by the exact per-pixel formula. Alpha-only reveal stamps (the spa's brush)
// skip both: they sample the brush's alpha alone (AlphaEraser.hpp).
#include "engine/render/Renderer.hpp"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

#include "engine/base/Assert.hpp"
#include "engine/render/AlphaEraser.hpp"
#include "engine/render/BatchRaster.hpp"
#include "engine/render/Blend.hpp"
#include "engine/render/Doubling.hpp"
#include "engine/render/DrawList.hpp"
#include "engine/render/FrameDiff.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/PixmanImage.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/RenderPlan.hpp"
#include "engine/render/ResampleCache.hpp"
#include "engine/render/Texture.hpp"
#include "engine/render/TurnedQuad.hpp"

namespace eng {
namespace {

using geom::PixRect;
using geom::Placement;

// One composite of a plan from `src` through `mask` (either may be offset) onto `dst`.
void composite(const blend::Plan& plan, pixman_image_t* src, pixman_image_t* mask,
               pixman_image_t* dst, int srcX, int srcY, int maskX, int maskY, const PixRect& r) {
    if (plan.op == blend::kNoOp) return;
    pixman_image_composite32(static_cast<pixman_op_t>(plan.op), src, mask, dst, srcX, srcY, maskX,
                             maskY, r.x0, r.y0, r.width(), r.height());
}

// What one band's drawing needs for itself.
struct Buffers {
    std::vector<std::uint32_t> scratch;   // the tinted source of one quad
    std::vector<std::uint32_t> coverage;  // a8 coverage rows, in words for alignment
    AlphaEraser eraser;                   // reveal stamps
    TurnedQuad turned;                    // turned quads composed OVER the target
    std::vector<std::uint32_t> doubled;   // a slice of a texture sampled at twice its size
    std::vector<std::uint64_t> doublingSums;
    BatchScratch batch;
};

}  // namespace

struct Renderer::Work {
    DrawList drawList;
    RenderPlan plan;
    Buffers bands[Renderer::kMaxThreads];
    FrameDiff diff;
};

namespace {

struct Context {
    Image& target;
    pixman_image_t* pixman;
    const Draw& draw;
    PixRect clip;  // the draw's clip within the band being composed
    Buffers& work;
    bool optimised;
};

// Coverage of a rotated quad's outline over `r`, as an a8 image; its bytes stay in work.
struct Coverage {
    PixmanImage image;
    const std::uint8_t* bytes = nullptr;
    int stride = 0;
};

// The coverage of a rotated quad's outline over `r` (times `opacity`), as an a8 image (see
// geom::Outline for the measure: a fraction of the cost of rasterising the outline with
// sub-samples, which a frame of turned sprites feels).
void buildCoverage(Context& ctx, const Placement& p, const PixRect& r, std::uint8_t opacity,
                   Coverage& out) {
    const int width = r.width();
    const int stride = (width + 3) & ~3;
    auto& words = ctx.work.coverage;
    words.assign(static_cast<std::size_t>(stride / 4) * static_cast<std::size_t>(r.height()), 0u);
    auto* bytes = reinterpret_cast<std::uint8_t*>(words.data());
    const geom::Outline outline(p, r.x0, r.y0);
    const double scale = opacity;
    geom::Outline::Row span;
    for (int row = 0; row < r.height(); ++row) {
        if (!outline.row(row, width, span)) continue;
        std::uint8_t* line =
            bytes + static_cast<std::size_t>(row) * static_cast<std::size_t>(stride);
        for (int i = span.begin; i < span.fullBegin; ++i) {
            line[i] = static_cast<std::uint8_t>(outline.cover(span, i) * scale + 0.5);
        }
        // Well inside the outline the coverage is 1: the opacity itself.
        std::fill(line + span.fullBegin, line + span.fullEnd, opacity);
        for (int i = span.fullEnd; i < span.end; ++i) {
            line[i] = static_cast<std::uint8_t>(outline.cover(span, i) * scale + 0.5);
        }
    }
    out.image = PixmanImage(
        pixman_image_create_bits_no_clear(PIXMAN_a8, width, r.height(), words.data(), stride));
    out.bytes = bytes;
    out.stride = stride;
}

// Composes the scratch source (r.width × r.height at r's origin) onto the target.
void blendFromScratch(Context& ctx, const PixRect& r, BlendFunc func, const blend::Plan* plan,
                      const Coverage* coverage) {
    const ColorMaskCommand& mask = ctx.draw.mask;
    auto& work = ctx.work;
    if (plan && fullMask(mask)) {
        if (plan->colourTimesAlpha) {
            for (std::uint32_t& p : work.scratch) {
                const std::uint32_t a = px::alpha(p);
                if (a != 255)
                    p = px::pack(a, px::mul255(px::red(p), a), px::mul255(px::green(p), a),
                                 px::mul255(px::blue(p), a));
            }
        }
        PixmanImage scratch(wrap(work.scratch.data(), r.width(), r.height(), r.width()));
        composite(*plan, scratch.get(), coverage ? coverage->image.get() : nullptr, ctx.pixman, 0,
                  0, 0, 0, r);
        return;
    }
    const auto w = static_cast<std::size_t>(r.width());
    for (int y = r.y0; y < r.y1; ++y) {
        const auto row = static_cast<std::size_t>(y - r.y0);
        const std::uint32_t* src = work.scratch.data() + row * w;
        std::uint32_t* dst =
            ctx.target.pixels() +
            static_cast<std::size_t>(y) * static_cast<std::size_t>(ctx.target.width()) +
            static_cast<std::size_t>(r.x0);
        const std::uint8_t* cover =
            coverage ? coverage->bytes + row * static_cast<std::size_t>(coverage->stride) : nullptr;
        blend::blendSpan(func, src, dst, w, mask, cover);
    }
}

// A premultiplied word times an 8-bit factor, channel by channel, rounded as pixman's IN.
std::uint32_t scaled(std::uint32_t c, std::uint32_t k) {
    return px::pack(px::mul255(px::alpha(c), k), px::mul255(px::red(c), k),
                    px::mul255(px::green(c), k), px::mul255(px::blue(c), k));
}

// Pixels of a doubled texture sampled at a time: a slice that stays in the cache while it is
// composed.
constexpr int kDoubledSlicePixels = 16 * 1024;

void drawTextured(Context& ctx, const QuadCommand& q) {
    const Texture& texture = *q.texture;
    const Image& texels = texture.image();
    // Drawing a target into itself would read pixels while writing them.
    if (texels.pixels() == ctx.target.pixels()) return;
    const auto plan = blend::pixmanPlan(q.blend);
    const Color4B color = q.color;
    // A transparent source changes nothing under any plan.
    if (color.a == 0 && plan) return;
    const QuadPlace& quad = *ctx.draw.quad;
    const Placement& placed = quad.placed;
    const PixRect r = placed.bounds.intersect(ctx.clip);
    if (r.empty()) return;

    if (isAlphaErase(q.blend, ctx.draw.mask)) {
        ctx.work.eraser.erase(ctx.target, texels, quad.view, placed, r, color.a);
        return;
    }

    const bool untinted = color.r == 255 && color.g == 255 && color.b == 255;
    const bool opaque = color.a == 255;
    const bool direct = plan && fullMask(ctx.draw.mask) && untinted && !plan->colourTimesAlpha;
    // A turned quad OVER the target: the span loop of TurnedQuad gives pixman's pixels over
    // the columns its outline reaches, without the general path's scalar samples over the
    // whole bounding box.
    if (direct && ctx.optimised && !placed.axisAligned && !placed.nearest && !ctx.draw.resampled &&
        plan->op == PIXMAN_OP_OVER && !texture.isSingleColour()) {
        pixman_transform_t t;
        const pixman_f_transform_t ft = placed.toSource.pixman();
        if (!pixman_transform_from_pixman_f_transform(&t, &ft)) return;
        const PixelBox window = texture.clearWindow();
        ctx.work.turned.drawOver(ctx.target, texels, quad.view, placed, t, r, color.a,
                                 TurnedQuad::best(), {window.x0, window.y0, window.x1, window.y1});
        return;
    }
    Coverage coverage;
    // Straight from the texture the mask carries opacity too; from scratch the source has it.
    if (!placed.axisAligned) buildCoverage(ctx, placed, r, direct ? color.a : 255, coverage);

    // Every sample of a single-coloured image is that colour (pixman's bilinear weights sum
    // to one exactly): a fill, with the opacity in the colour where no coverage carries it.
    if (direct && ctx.optimised && texture.isSingleColour()) {
        std::uint32_t c = texture.colour();
        if (placed.axisAligned && !opaque) c = scaled(c, color.a);
        if (c == 0) return;
        PixmanImage src(solid(px::alpha(c), px::red(c), px::green(c), px::blue(c)));
        composite(*plan, src.get(), placed.axisAligned ? nullptr : coverage.image.get(), ctx.pixman,
                  0, 0, 0, 0, r);
        return;
    }

    PixmanImage view;
    int srcX = r.x0, srcY = r.y0;
    std::optional<Doubled> doubled;
    if (ctx.draw.resampled) {
        // Resampled already: an integer placement of the box it was resampled over.
        const Image& copy = *ctx.draw.resampled;
        view = PixmanImage(wrap(const_cast<std::uint32_t*>(copy.pixels()), copy.width(),
                                copy.height(), copy.width()));
        srcX = r.x0 - ctx.draw.resampledAt.x0;
        srcY = r.y0 - ctx.draw.resampledAt.y0;
    } else {
        const PixRect& v = quad.view;
        view = PixmanImage(
            wrap(const_cast<std::uint32_t*>(texels.pixels()) +
                     static_cast<std::size_t>(v.y0) * static_cast<std::size_t>(texels.width()) +
                     static_cast<std::size_t>(v.x0),
                 v.width(), v.height(), texels.width()));
        if (!view.get()) return;
        pixman_image_set_repeat(view.get(), PIXMAN_REPEAT_PAD);
        if (placed.integerTranslation) {
            srcX = r.x0 - static_cast<int>(std::lround(placed.toTarget.tx));
            srcY = r.y0 - static_cast<int>(std::lround(placed.toTarget.ty));
        } else {
            pixman_transform_t t;
            const pixman_f_transform_t ft = placed.toSource.pixman();
            if (!pixman_transform_from_pixman_f_transform(&t, &ft)) return;
            if (!placed.nearest && ctx.optimised) doubled = asDoubling(t);
            pixman_image_set_transform(view.get(), &t);
            pixman_image_set_filter(view.get(),
                                    placed.nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                                    nullptr, 0);
        }
    }
    if (!view.get()) return;

    // Rows `part` of r from `src`, whose pixel (sx, sy) lands on the part's first one.
    const auto compose = [&](pixman_image_t* src, int sx, int sy, const PixRect& part) {
        if (direct) {
            PixmanImage opacity(placed.axisAligned && !opaque
                                    ? solid(color.a, color.a, color.a, color.a)
                                    : nullptr);
            composite(*plan, src, placed.axisAligned ? opacity.get() : coverage.image.get(),
                      ctx.pixman, sx, sy, 0, 0, part);
            return;
        }
        // The tinted source into the scratch buffer: texel × (r·a, g·a, b·a, a) per channel.
        auto& scratchPixels = ctx.work.scratch;
        scratchPixels.resize(static_cast<std::size_t>(part.width()) *
                             static_cast<std::size_t>(part.height()));
        PixmanImage scratch(wrap(scratchPixels.data(), part.width(), part.height(), part.width()));
        const std::uint32_t a = color.a;
        PixmanImage tint(untinted ? (opaque ? nullptr : solid(a, a, a, a))
                                  : solid(a, px::mul255(color.r, a), px::mul255(color.g, a),
                                          px::mul255(color.b, a)));
        if (!untinted) pixman_image_set_component_alpha(tint.get(), 1);
        pixman_image_composite32(PIXMAN_OP_SRC, src, tint.get(), scratch.get(), sx, sy, sx, sy, 0,
                                 0, part.width(), part.height());
        blendFromScratch(ctx, part, q.blend, plan ? &*plan : nullptr,
                         placed.axisAligned ? nullptr : &coverage);
    };

    if (!doubled) {
        compose(view.get(), srcX, srcY, r);
        return;
    }
    // Twice the texture's size: sampled a slice of rows at a time into a buffer that stays in
    // the cache, then composed from it as an integer placement.
    const PixRect& v = quad.view;
    const doubling::Source source{
        texels.pixels() + static_cast<std::ptrdiff_t>(v.y0) * texels.width() + v.x0, v.width(),
        v.height(), texels.width()};
    const int sliceRows = std::max(1, kDoubledSlicePixels / r.width());
    auto& slice = ctx.work.doubled;
    slice.resize(static_cast<std::size_t>(r.width()) *
                 static_cast<std::size_t>(std::min(sliceRows, r.height())));
    for (int y = r.y0; y < r.y1; y += sliceRows) {
        const PixRect part{r.x0, y, r.x1, std::min(r.y1, y + sliceRows)};
        doubling::sample(source, part.x0 + doubled->shiftX, part.y0 + doubled->shiftY,
                         {slice.data(), part.width(), part.height(), part.width()},
                         ctx.work.doublingSums);
        PixmanImage sampled(wrap(slice.data(), part.width(), part.height(), part.width()));
        if (!sampled.get()) return;
        compose(sampled.get(), 0, 0, part);
    }
}

void drawSolid(Context& ctx, const SolidCommand& s) {
    const auto placed = placeSolid(s, ctx.target.height());
    if (!placed) return;
    const PixRect r = placed->bounds.intersect(ctx.clip);
    if (r.empty()) return;
    Coverage coverage;
    if (!placed->axisAligned) buildCoverage(ctx, *placed, r, 255, coverage);
    const Coverage* cover = placed->axisAligned ? nullptr : &coverage;

    // The GL source value of a solid is its straight colour. SRC_ALPHA on it is premultiplying,
    // which lets the pair run as a pixman plan on a premultiplied colour.
    const Color4B c = s.color;
    BlendFunc planned = s.blend;
    std::uint32_t planColor = px::pack(c.a, c.r, c.g, c.b);
    if (planned.src == gl::SRC_ALPHA) {
        planned.src = gl::ONE;
        planColor = px::premultiply(c.r, c.g, c.b, c.a);
    }
    const auto plan = blend::pixmanPlan(planned);
    if (plan && fullMask(ctx.draw.mask) && !plan->colourTimesAlpha) {
        PixmanImage src(solid(px::alpha(planColor), px::red(planColor), px::green(planColor),
                              px::blue(planColor)));
        composite(*plan, src.get(), cover ? cover->image.get() : nullptr, ctx.pixman, 0, 0, 0, 0,
                  r);
        return;
    }
    ctx.work.scratch.assign(
        static_cast<std::size_t>(r.width()) * static_cast<std::size_t>(r.height()),
        px::pack(c.a, c.r, c.g, c.b));
    blendFromScratch(ctx, r, s.blend, nullptr, cover);
}

// A frame's draws, measured and planned, and what its bands share.
struct Frame {
    Image& target;
    const std::vector<Draw>& draws;
    const int* edges;            // band b covers rows [edges[b], edges[b + 1])
    int x0, x1;                  // of the columns composed
    const std::uint32_t* clear;  // the word to fill the band with first; nullptr: none
    bool optimised;
};

// Composes band `band` of `frame`, every draw clipped to its rows and the frame's columns.
void composeBand(const Frame& frame, int band, Buffers& buffers) {
    Image& target = frame.target;
    const int y0 = frame.edges[band], y1 = frame.edges[band + 1];
    if (y1 <= y0 || frame.x1 <= frame.x0) return;
    const PixRect rows{frame.x0, y0, frame.x1, y1};
    if (frame.clear) {
        pixman_fill(target.pixels(), target.width(), 32, frame.x0, y0, frame.x1 - frame.x0, y1 - y0,
                    *frame.clear);
    }
    PixmanImage dst(wrap(target.pixels(), target.width(), target.height(), target.width()));
    if (!dst.get()) return;
    for (const Draw& d : frame.draws) {
        if (d.hidden || d.bounds.y1 <= y0 || d.bounds.y0 >= y1 || d.bounds.x1 <= frame.x0 ||
            d.bounds.x0 >= frame.x1) {
            continue;
        }
        Context ctx{target, dst.get(), d, d.clip.intersect(rows), buffers, frame.optimised};
        if (const auto* quad = std::get_if<QuadCommand>(d.command)) {
            if (d.quad) drawTextured(ctx, *quad);
        } else if (const auto* solidCommand = std::get_if<SolidCommand>(d.command)) {
            drawSolid(ctx, *solidCommand);
        } else if (const auto* batch = std::get_if<BatchCommand>(d.command)) {
            drawBatchSpans(*batch, ctx.target, ctx.clip, ctx.draw.mask, ctx.work.batch);
        }
    }
}

}  // namespace

Renderer::Renderer()
    : m_ownContext(std::make_unique<RenderContext>()),
      m_context(m_ownContext.get()),
      m_work(std::make_unique<Work>()) {}

Renderer::Renderer(RenderContext& context)
    : m_context(&context), m_work(std::make_unique<Work>()) {}

Renderer::~Renderer() = default;

void Renderer::setThreads(int threads) {
    ENG_ASSERT(threads >= 0 && threads <= kMaxThreads,
               "a renderer's thread count from 0 (its context's default) to kMaxThreads");
    m_threads = threads;
}

void Renderer::setSkipUnchanged(bool on) {
    m_skipUnchanged = on;
    forgetPrevious();
}

void Renderer::forgetPrevious() { m_work->diff.forget(); }

void Renderer::execute(const RenderQueue& queue, Image& target) { run(queue, target, nullptr); }

void Renderer::execute(const RenderQueue& queue, Image& target, std::uint32_t clear) {
    run(queue, target, &clear);
}

void Renderer::executeRows(const RenderQueue& queue, Image& target, int y0, int y1) {
    const PixelBox rows{0, std::max(y0, 0), target.width(), std::min(y1, target.height())};
    if (rows.y1 <= rows.y0) {
        m_drawn = PixelBox{};
        return;
    }
    run(queue, target, nullptr, &rows);
}

int Renderer::threadsFor(const Image& target) const {
    // Bands of 16 rows at least.
    return std::min(m_threads > 0 ? m_threads : m_context->defaultThreads(), target.height() / 16);
}

void Renderer::copyWhileStill(const RenderQueue& queue, const Image& target) {
    // A frame left as it is has its time to spare: the copies its still draws are owed are
    // made now, at the pace a drawn frame makes them, rather than on the next frame that
    // changes (a tap, a save), which has its own work. The draws stay as they are.
    ResampleCache& copies = m_context->resamples();
    if (!m_context->optimised() || !copies.hasUnmade()) return;
    copies.nextFrame();
    Work& work = *m_work;
    awaitTextures(queue);
    work.drawList.build(queue, target.width(), target.height());
    std::vector<Draw>& draws = work.drawList.draws();
    RenderPlan::measure(draws, target, true);
    const PixRect whole{0, 0, target.width(), target.height()};
    static_cast<void>(RenderPlan::hideCovered(draws, whole));
    copies.useCopies(draws, target, whole, threadsFor(target));
}

void Renderer::run(const RenderQueue& queue, Image& target, const std::uint32_t* clear,
                   const PixelBox* within) {
    m_drawn = PixelBox{};
    if (target.empty()) return;
    Work& work = *m_work;
    // The frame diff: a frame that changes nothing is left as it is.
    if (clear) {
        m_unchanged = false;
        m_changed = FrameRegion::whole(target.width(), target.height());
        if (m_skipUnchanged &&
            work.diff.compare(queue, target, *clear) == FrameDiff::Verdict::Unchanged) {
            m_unchanged = true;
            m_changed.clear();
            copyWhileStill(queue, target);
            return;
        }
        m_context->resamples().nextFrame();
    } else if (queue.empty()) {
        return;
    }
    awaitTextures(queue);
    const PixRect whole{0, 0, target.width(), target.height()};
    const bool optimised = m_context->optimised();

    // The draw list, then the plan: where each draw lands.
    work.drawList.build(queue, target.width(), target.height());
    std::vector<Draw>& draws = work.drawList.draws();
    RenderPlan::measure(draws, target, optimised);
    // With the previous frame still in the target, only the boxes a changed draw covers (where
    // it was or where it is) can differ: the rest is left as it is.
    if (clear && m_skipUnchanged) {
        m_changed =
            work.diff.changedRegion(draws, target.width(), target.height(), queue.entries().size());
        if (m_changed.empty()) return;
    }
    FrameRegion region = clear ? m_changed : FrameRegion::whole(target.width(), target.height());
    if (within) region.clip(*within);
    const PixelBox around = region.bounds();
    if (clear) {
        m_drawn = around;
    } else {
        // Without a clear only what the draws reach changes (a canvas stamped in a corner).
        const PixRect reach =
            within ? whole.intersect({within->x0, within->y0, within->x1, within->y1}) : whole;
        for (const Draw& d : draws) {
            const PixRect b = d.bounds.intersect(reach);
            m_drawn = m_drawn.unite(PixelBox{b.x0, b.y0, b.x1, b.y1});
        }
    }
    const bool asked = m_threads > 0;
    const int threads = threadsFor(target);
    // What is hidden, and the copies to draw from.
    bool clearing = clear != nullptr;
    if (optimised) {
        if (RenderPlan::hideCovered(draws, whole)) clearing = false;
        m_context->resamples().useCopies(draws, target,
                                         {around.x0, around.y0, around.x1, around.y1}, threads);
    }

    // The drawing, box by box and band by band: each box is a frame of its own, clipped to it.
    for (const PixelBox& box : region.boxes()) {
        const PixRect part{box.x0, box.y0, box.x1, box.y1};
        const int bandCount = work.plan.split(draws, part, clearing, threads, asked);
        const Frame frame{target,   draws,  work.plan.edges(),
                          box.x0,   box.x1, clearing ? clear : nullptr,
                          optimised};
        const std::function<void(int)> compose = [&](int band) {
            composeBand(frame, band, work.bands[band]);
        };
        if (bandCount == 1) {
            compose(0);
        } else {
            WorkerPool::instance().run(bandCount, threads - 1, compose);
        }
    }
}

}  // namespace eng
