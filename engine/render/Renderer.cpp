// The pixman compositor. A queue is executed in three steps: the clip rectangle and colour mask
// in force are attached to every drawing command in recorded order (so a scroll view's clip
// still holds for a child with a higher global z), the drawing commands are stable-sorted by
// global z, and each is composed onto the target.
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
// Large frames are composed in four horizontal bands on threads of their own (pixman is
// single-threaded); each band draws every command clipped to itself.
//
// Blending: where Blend.hpp has a pixman plan and no tint, colour mask or colour × alpha step
// is involved, pixman composes straight from the texture through one mask (opacity ×
// coverage), which is exact because every plan is linear in the source. Otherwise the
// transformed, tinted source is composed into a scratch buffer first and blended from there,
// by the plan or by the exact per-pixel formula. Alpha-only reveal stamps (the spa's brush)
// skip both: they sample the brush's alpha alone (eraseAlpha).
#include "engine/render/Renderer.hpp"

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <thread>
#include <utility>

#include "engine/render/BatchRaster.hpp"
#include "engine/render/Blend.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/RenderGeometry.hpp"
#include "engine/render/Texture.hpp"

namespace eng {
namespace {

using geom::Mat;
using geom::PixRect;
using geom::Placement;

class PixmanImage {
public:
    explicit PixmanImage(pixman_image_t* image = nullptr) : m_image(image) {}
    ~PixmanImage() {
        if (m_image) pixman_image_unref(m_image);
    }
    PixmanImage(PixmanImage&& o) noexcept : m_image(std::exchange(o.m_image, nullptr)) {}
    PixmanImage& operator=(PixmanImage&& o) noexcept {
        std::swap(m_image, o.m_image);
        return *this;
    }
    [[nodiscard]] pixman_image_t* get() const { return m_image; }

private:
    pixman_image_t* m_image;
};

pixman_image_t* solid(std::uint32_t a, std::uint32_t r, std::uint32_t g, std::uint32_t b) {
    const pixman_color_t c{
        static_cast<std::uint16_t>(r * 257u), static_cast<std::uint16_t>(g * 257u),
        static_cast<std::uint16_t>(b * 257u), static_cast<std::uint16_t>(a * 257u)};
    return pixman_image_create_solid_fill(&c);
}

pixman_image_t* wrap(std::uint32_t* pixels, int width, int height, int stridePixels) {
    return pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, width, height, pixels,
                                             stridePixels * 4);
}

// A drawing command with the clip and colour mask that were in force where it was recorded.
struct Draw {
    const RenderCommand* command = nullptr;
    float globalZ = 0.f;
    PixRect clip;
    ColorMaskCommand mask;
};

bool fullMask(const ColorMaskCommand& m) { return m.r && m.g && m.b && m.a; }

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
    std::vector<std::uint8_t> alpha;      // a brush's alpha with a padded border (reveal stamps)
    BatchScratch batch;
};

}  // namespace

struct Renderer::Work {
    std::vector<Draw> draws;
    std::vector<PixRect> clips;
    Buffers bands[Renderer::kBands];
};

namespace {

struct Context {
    Image& target;
    pixman_image_t* pixman;
    const Draw& draw;
    Buffers& work;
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

// The reveal stamp: (ZERO, 1 − SRC_ALPHA) written to the alpha channel alone only ever scales
// the destination's alpha by (1 − brush alpha × opacity × coverage), so it needs nothing of
// the brush but its alpha at each pixel. pixman has no 8-bit view of the alpha inside an ARGB
// image, and its general path fetched, filtered and tinted all four channels into a scratch
// buffer first, several times the cost of this loop. Sampling follows pixman's: pixel centres
// through toSource; bilinear from the four texels around (u − ½, v − ½) with 7-bit weights, or
// the nearest texel; the edges of the view padded.
bool isAlphaErase(BlendFunc f, const ColorMaskCommand& m) {
    return f.src == gl::ZERO && f.dst == gl::ONE_MINUS_SRC_ALPHA && m.a && !m.r && !m.g && !m.b;
}

void eraseAlpha(Context& ctx, const Image& texels, const PixRect& view, const Placement& p,
                const PixRect& r, std::uint8_t opacity) {
    const int vw = view.width(), vh = view.height();
    // The view's alpha as bytes with a border of one repeated texel all round: a sample that
    // pokes out past an edge reads the edge, as pixman's padding does, without a test per read.
    const int pw = vw + 2, ph = vh + 2;
    auto& plane = ctx.work.alpha;
    plane.resize(static_cast<std::size_t>(pw) * static_cast<std::size_t>(ph));
    for (int y = 0; y < ph; ++y) {
        const std::uint32_t* row =
            texels.pixels() +
            static_cast<std::ptrdiff_t>(view.y0 + std::clamp(y - 1, 0, vh - 1)) * texels.width() +
            view.x0;
        std::uint8_t* out = plane.data() + static_cast<std::ptrdiff_t>(y) * pw;
        out[0] = static_cast<std::uint8_t>(row[0] >> 24);
        for (int x = 0; x < vw; ++x) out[x + 1] = static_cast<std::uint8_t>(row[x] >> 24);
        out[pw - 1] = static_cast<std::uint8_t>(row[vw - 1] >> 24);
    }
    const std::uint8_t* alpha = plane.data() + pw + 1;  // texel (0, 0)

    const bool bilinear = !p.nearest;
    const geom::Mat& t = p.toSource;
    constexpr double kOne = 65536.0;  // 16.16 fixed point, as pixman steps
    const auto du = static_cast<std::int32_t>(std::lround(t.a * kOne));
    const auto dv = static_cast<std::int32_t>(std::lround(t.b * kOne));
    const double half = bilinear ? 0.5 : 0.0;
    // A turned quad: per row only the columns its outline reaches, with the edge coverage of
    // the compositor's other paths (geom::Outline), measured in the same loop.
    const std::optional<geom::Outline> outline =
        p.axisAligned ? std::nullopt : std::optional<geom::Outline>(std::in_place, p, r.x0, r.y0);
    geom::Outline::Row span;
    const int width = r.width();
    for (int y = r.y0; y < r.y1; ++y) {
        int begin = 0, end = width, fullBegin = 0, fullEnd = width;
        if (outline) {
            if (!outline->row(y - r.y0, width, span)) continue;
            begin = span.begin;
            end = span.end;
            fullBegin = span.fullBegin;
            fullEnd = span.fullEnd;
        }
        std::uint32_t* dst =
            ctx.target.pixels() + static_cast<std::ptrdiff_t>(y) * ctx.target.width() + r.x0;
        const double cx = r.x0 + begin + 0.5, cy = y + 0.5;
        auto fu = static_cast<std::int32_t>(std::lround((t.x(cx, cy) - half) * kOne));
        auto fv = static_cast<std::int32_t>(std::lround((t.y(cx, cy) - half) * kOne));
        const auto sample = [&](std::int32_t u, std::int32_t v) -> std::uint32_t {
            if (bilinear) {
                // Clamping to the border keeps every read inside the plane; a clamped sample
                // reads two copies of the edge, which is what padding gives there too.
                const int x0 = std::clamp(u >> 16, -1, vw - 1);
                const int y0 = std::clamp(v >> 16, -1, vh - 1);
                const auto wx = static_cast<std::uint32_t>(u >> 9) & 0x7fu;
                const auto wy = static_cast<std::uint32_t>(v >> 9) & 0x7fu;
                const std::uint8_t* q = alpha + static_cast<std::ptrdiff_t>(y0) * pw + x0;
                const std::uint32_t top = q[0] * (128u - wx) + q[1] * wx;
                const std::uint32_t bottom = q[pw] * (128u - wx) + q[pw + 1] * wx;
                return (top * (128u - wy) + bottom * wy + (1u << 13)) >> 14;
            }
            // pixman's nearest: the texel under the centre, taken from just below it.
            const int x0 = std::clamp((u - 1) >> 16, -1, vw);
            const int y0 = std::clamp((v - 1) >> 16, -1, vh);
            return alpha[static_cast<std::ptrdiff_t>(y0) * pw + x0];
        };
        const auto erase = [](std::uint32_t& d, std::uint32_t s) {
            d = (d & 0x00ffffffu) | (px::mul255(px::alpha(d), 255u - s) << 24);
        };
        const int innerBegin = std::clamp(fullBegin, begin, end);
        const int innerEnd = std::clamp(fullEnd, innerBegin, end);
        for (int i = begin; i < end; ++i, fu += du, fv += dv) {
            if (i == innerBegin && opacity == 255) {
                // Fully covered and opaque: the brush's alpha and nothing else, the hot part.
                for (; i < innerEnd; ++i, fu += du, fv += dv) {
                    const std::uint32_t a = sample(fu, fv);
                    if (a != 0) erase(dst[i], a);
                }
                if (i == end) break;
            }
            std::uint32_t c = 255u;
            if (i < fullBegin || i >= fullEnd) {
                c = static_cast<std::uint32_t>(outline->cover(span, i) * 255.0 + 0.5);
                if (c == 0) continue;
            }
            std::uint32_t a = sample(fu, fv);
            if (a == 0) continue;
            if (opacity != 255) a = px::mul255(a, opacity);
            if (c != 255) a = px::mul255(a, c);
            erase(dst[i], a);
        }
    }
}

void drawTextured(Context& ctx, const Texture& texture, const Rect& source, Size size,
                  const Affine& transform, bool flipX, Color4B color, BlendFunc func) {
    const Image& texels = texture.image();
    // Drawing a target into itself would read pixels while writing them.
    if (texels.pixels() == ctx.target.pixels()) return;
    if (source.size.width <= 0 || source.size.height <= 0 || size.width <= 0 || size.height <= 0) {
        return;
    }
    const auto plan = blend::pixmanPlan(func);
    // A transparent source changes nothing under any plan.
    if (color.a == 0 && plan) return;

    // The texel rect pixman sees: the source rect widened to whole pixels, inside the texture.
    const int vx0 = std::clamp(static_cast<int>(std::floor(source.minX())), 0, texels.width());
    const int vy0 = std::clamp(static_cast<int>(std::floor(source.minY())), 0, texels.height());
    const int vx1 = std::clamp(static_cast<int>(std::ceil(source.maxX())), 0, texels.width());
    const int vy1 = std::clamp(static_cast<int>(std::ceil(source.maxY())), 0, texels.height());
    if (vx1 <= vx0 || vy1 <= vy0) return;
    const double ox = source.minX() - vx0, oy = source.minY() - vy0;
    const double sw = source.size.width, sh = source.size.height;

    // View pixels → quad space: x scaled (mirrored for flipX), y turned up.
    const double kx = size.width / sw, ky = size.height / sh;
    Mat toQuad;
    toQuad.a = flipX ? -kx : kx;
    toQuad.tx = flipX ? size.width + ox * kx : -ox * kx;
    toQuad.d = -ky;
    toQuad.ty = size.height + oy * ky;
    const auto placed = geom::place(
        geom::sceneToTarget(ctx.target.height()) * Mat::from(transform) * toQuad, ox, oy, sw, sh);
    if (!placed) return;
    const PixRect r = placed->bounds.intersect(ctx.draw.clip);
    if (r.empty()) return;

    if (isAlphaErase(func, ctx.draw.mask)) {
        eraseAlpha(ctx, texels, {vx0, vy0, vx1, vy1}, *placed, r, color.a);
        return;
    }

    PixmanImage view(
        wrap(const_cast<std::uint32_t*>(texels.pixels()) +
                 static_cast<std::size_t>(vy0) * static_cast<std::size_t>(texels.width()) +
                 static_cast<std::size_t>(vx0),
             vx1 - vx0, vy1 - vy0, texels.width()));
    if (!view.get()) return;
    pixman_image_set_repeat(view.get(), PIXMAN_REPEAT_PAD);
    int srcX = r.x0, srcY = r.y0;
    if (placed->integerTranslation) {
        srcX = r.x0 - static_cast<int>(std::lround(placed->toTarget.tx));
        srcY = r.y0 - static_cast<int>(std::lround(placed->toTarget.ty));
    } else {
        pixman_transform_t t;
        const pixman_f_transform_t ft = placed->toSource.pixman();
        if (!pixman_transform_from_pixman_f_transform(&t, &ft)) return;
        pixman_image_set_transform(view.get(), &t);
        pixman_image_set_filter(view.get(),
                                placed->nearest ? PIXMAN_FILTER_NEAREST : PIXMAN_FILTER_BILINEAR,
                                nullptr, 0);
    }

    const bool untinted = color.r == 255 && color.g == 255 && color.b == 255;
    const bool opaque = color.a == 255;
    const bool direct = plan && fullMask(ctx.draw.mask) && untinted && !plan->colourTimesAlpha;
    Coverage coverage;
    // Straight from the texture the mask carries opacity too; from scratch the source has it.
    if (!placed->axisAligned) buildCoverage(ctx, *placed, r, direct ? color.a : 255, coverage);

    if (direct) {
        PixmanImage opacity(
            placed->axisAligned && !opaque ? solid(color.a, color.a, color.a, color.a) : nullptr);
        composite(*plan, view.get(), placed->axisAligned ? opacity.get() : coverage.image.get(),
                  ctx.pixman, srcX, srcY, 0, 0, r);
        return;
    }

    // The tinted source into the scratch buffer: texel × (r·a, g·a, b·a, a) per channel.
    auto& scratchPixels = ctx.work.scratch;
    scratchPixels.resize(static_cast<std::size_t>(r.width()) *
                         static_cast<std::size_t>(r.height()));
    PixmanImage scratch(wrap(scratchPixels.data(), r.width(), r.height(), r.width()));
    const std::uint32_t a = color.a;
    PixmanImage tint(untinted ? (opaque ? nullptr : solid(a, a, a, a))
                              : solid(a, px::mul255(color.r, a), px::mul255(color.g, a),
                                      px::mul255(color.b, a)));
    if (!untinted) pixman_image_set_component_alpha(tint.get(), 1);
    pixman_image_composite32(PIXMAN_OP_SRC, view.get(), tint.get(), scratch.get(), srcX, srcY, srcX,
                             srcY, 0, 0, r.width(), r.height());
    blendFromScratch(ctx, r, func, plan ? &*plan : nullptr,
                     placed->axisAligned ? nullptr : &coverage);
}

void drawSolid(Context& ctx, const SolidCommand& s) {
    if (s.size.width <= 0 || s.size.height <= 0) return;
    // Quad units → target pixels; the "source area" is the quad itself, y turned down.
    Mat toQuad;
    toQuad.d = -1;
    toQuad.ty = s.size.height;
    const auto placed =
        geom::place(geom::sceneToTarget(ctx.target.height()) * Mat::from(s.transform) * toQuad, 0,
                    0, s.size.width, s.size.height);
    if (!placed) return;
    const PixRect r = placed->bounds.intersect(ctx.draw.clip);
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

void drawQuad(Context& ctx, const QuadCommand& q) {
    if (!q.texture || q.texture->image().empty()) return;
    drawTextured(ctx, *q.texture, q.source, q.size, q.transform, q.flipX, q.color, q.blend);
}

void drawBatch(Context& ctx, const BatchCommand& batch) {
    drawBatchSpans(batch, ctx.target, ctx.draw.clip, ctx.draw.mask, ctx.work.batch);
}

}  // namespace

Renderer::Renderer() : m_work(std::make_unique<Work>()) {}
Renderer::~Renderer() = default;

void Renderer::execute(const RenderQueue& queue, Image& target) {
    if (target.empty() || queue.empty()) return;
    const PixRect whole{0, 0, target.width(), target.height()};
    const int height = target.height();

    std::vector<Draw>& draws = m_work->draws;
    std::vector<PixRect>& clips = m_work->clips;
    draws.clear();
    clips.clear();
    PixRect clip = whole;
    ColorMaskCommand mask;
    for (const RenderQueue::Entry& entry : queue.entries()) {
        const RenderCommand& command = entry.command;
        if (const auto* push = std::get_if<PushClipCommand>(&command)) {
            clips.push_back(clip);
            const Rect& r = push->rect;
            // Clip edges follow the same pixel-centre rule as quads.
            clip = clip.intersect(
                geom::centreCover(r.minX(), height - r.maxY(), r.maxX(), height - r.minY()));
        } else if (std::holds_alternative<PopClipCommand>(command)) {
            if (!clips.empty()) {
                clip = clips.back();
                clips.pop_back();
            }
        } else if (const auto* m = std::get_if<ColorMaskCommand>(&command)) {
            mask = *m;
        } else {
            draws.push_back({&command, entry.globalZ, clip, mask});
        }
    }
    std::stable_sort(draws.begin(), draws.end(),
                     [](const Draw& a, const Draw& b) { return a.globalZ < b.globalZ; });

    // Large frames with many commands are composed in horizontal bands on several threads.
    // The band layout depends on the target alone, never on the machine, so every run
    // composes the same pixels.
    const bool banded = m_parallel && target.height() >= kBands * 64 &&
                        static_cast<long>(target.width()) * target.height() >= 512L * 512L &&
                        draws.size() >= 4;
    const int bandCount = banded ? kBands : 1;
    auto compose = [this, &target, &draws, bandCount](int band) {
        const int y0 = target.height() * band / bandCount;
        const int y1 = target.height() * (band + 1) / bandCount;
        const PixRect area{0, y0, target.width(), y1};
        PixmanImage dst(wrap(target.pixels(), target.width(), target.height(), target.width()));
        if (!dst.get()) return;
        for (const Draw& d : draws) {
            Draw part = d;
            part.clip = d.clip.intersect(area);
            if (part.clip.empty()) continue;
            Context ctx{target, dst.get(), part, m_work->bands[band]};
            if (const auto* quad = std::get_if<QuadCommand>(d.command)) {
                drawQuad(ctx, *quad);
            } else if (const auto* solidCommand = std::get_if<SolidCommand>(d.command)) {
                drawSolid(ctx, *solidCommand);
            } else if (const auto* batch = std::get_if<BatchCommand>(d.command)) {
                drawBatch(ctx, *batch);
            }
        }
    };
    if (bandCount == 1) {
        compose(0);
        return;
    }
    std::thread helpers[kBands - 1];
    for (int band = 1; band < bandCount; ++band) helpers[band - 1] = std::thread(compose, band);
    compose(0);
    for (std::thread& t : helpers) t.join();
}

}  // namespace eng
