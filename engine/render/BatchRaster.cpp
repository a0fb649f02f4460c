// The particle batch span loop (see BatchRaster.hpp). For each item: the same placement as a
// quad of the texture (geom::place), its bounds clipped; per row the columns its outline may
// cover; per pixel the centre mapped back to texel space by a fixed-point step along the row,
// a bilinear sample, the item's tint, the edge coverage and the blend. With every channel
// written, (ONE, 1−SRC_ALPHA) and (ONE, ONE), which particle descriptions' pairs become on our
// premultiplied textures, and (SRC_ALPHA, 1−SRC_ALPHA) and (SRC_ALPHA, ONE) as GL has them on
// premultiplied texels, have loops of their own on packed channels; every other pair or
// colour mask hands whole rows to blend::blendSpan, the exact per-pixel formula.
// Depends on Blend, Pixel, RenderGeometry and Texture.
#include "engine/render/BatchRaster.hpp"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <optional>

#include "engine/render/Blend.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/PixelLanes.hpp"
#include "engine/render/Texture.hpp"

namespace eng {
namespace {

using geom::PixRect;

using lanes::best::addSaturate;
using lanes::best::alphaOf;
using lanes::best::complement;
using lanes::best::mul;
using lanes::best::pack;
using lanes::best::pack2;
using lanes::best::Px;
using lanes::best::splat;
using lanes::best::unpack;
using lanes::best::unpack2;
using lanes::best::withAlpha;

// Texel coordinates in 16.16 fixed point, in 64 bits so that a row's steps never overflow.
constexpr double kFixedOne = 65536.0;
constexpr double kFixedLimit = 1e12;  // texels; far beyond any texture, still exact in int64

inline std::int64_t toFixed(double texels) {
    const double v = std::min(std::max(texels, -kFixedLimit), kFixedLimit) * kFixedOne;
    return static_cast<std::int64_t>(v < 0 ? v - 0.5 : v + 0.5);  // llround, inline
}

// A texture read bilinearly with its edge texels repeated outwards, as the quad path's pad
// repeat does. Small textures are copied with a border of one repeated texel (`kBordered`),
// so that a sample anywhere inside the quad needs no clamping: only the antialiased rim,
// whose pixel centres may map well outside the texture, does. Larger ones are read in place,
// clamped every time; they need two texels each way, so that a sample's 2 × 2 neighbourhood
// is always inside (at the last column or row it takes the one before, with weight 0).
template <bool kBordered>
struct Texels {
    const std::uint32_t* origin = nullptr;  // texel (0, 0)
    std::ptrdiff_t stride = 0;
    int width = 0, height = 0;
    std::int64_t maxU = 0, maxV = 0;  // the last texel centre, fixed point

    Texels(const std::uint32_t* texel00, std::ptrdiff_t rowStride, int w, int h)
        : origin(texel00),
          stride(rowStride),
          width(w),
          height(h),
          maxU(static_cast<std::int64_t>(w - 1) << 16),
          maxV(static_cast<std::int64_t>(h - 1) << 16) {}

    // The sample at texel coordinates (u, v) measured from the centre of texel (0, 0).
    [[nodiscard]] Px sample(std::int64_t u, std::int64_t v) const {
        return sampleInside(std::clamp<std::int64_t>(u, 0, maxU),
                            std::clamp<std::int64_t>(v, 0, maxV));
    }

    // The sample at (u, v) into `out`, clamped; false and no sample where the four texels
    // around it are all clear, as along the rim of a soft dot.
    [[nodiscard]] bool sampleUnlessClear(std::int64_t u, std::int64_t v, Px& out) const {
        const Tap t =
            tap(std::clamp<std::int64_t>(u, 0, maxU), std::clamp<std::int64_t>(v, 0, maxV));
        std::uint64_t top, bottom;
        std::memcpy(&top, t.texels, sizeof top);
        std::memcpy(&bottom, t.texels + stride, sizeof bottom);
        if ((top | bottom) == 0) return false;
        out = lanes::best::bilinear(t.texels, stride, t.wx, t.wy);
        return true;
    }

    // The same for (u, v) within half a texel of the texture (a pixel centre inside the quad).
    [[nodiscard]] Px sampleInside(std::int64_t u, std::int64_t v) const {
        const Tap t = tap(u, v);
        return lanes::best::bilinear(t.texels, stride, t.wx, t.wy);
    }

    // Samples at (u, v) and (u + du, v + dv), both inside.
    [[nodiscard]] Px sampleInside2(std::int64_t u, std::int64_t v, std::int64_t du,
                                   std::int64_t dv) const {
        const Tap a = tap(u, v), b = tap(u + du, v + dv);
        return lanes::best::bilinear2(a.texels, a.wx, a.wy, b.texels, b.wx, b.wy, stride);
    }

private:
    // The top-left texel of a sample's 2 × 2 neighbourhood and its weights in 1/128 (seven
    // bits keep (b − a)·w inside 16-bit lanes).
    struct Tap {
        const std::uint32_t* texels;
        int wx, wy;
    };
    [[nodiscard]] Tap tap(std::int64_t u, std::int64_t v) const {
        int ix, iy, wx, wy;
        if constexpr (kBordered) {
            // Floor division: u may be a little below 0, onto the border.
            ix = static_cast<int>(u >> 16);
            iy = static_cast<int>(v >> 16);
            wx = static_cast<int>(u >> 9) & 127;
            wy = static_cast<int>(v >> 9) & 127;
        } else {
            u = std::clamp<std::int64_t>(u, 0, maxU);
            v = std::clamp<std::int64_t>(v, 0, maxV);
            ix = std::min(static_cast<int>(u >> 16), width - 2);
            iy = std::min(static_cast<int>(v >> 16), height - 2);
            wx = static_cast<int>((u - (static_cast<std::int64_t>(ix) << 16)) >> 9);
            wy = static_cast<int>((v - (static_cast<std::int64_t>(iy) << 16)) >> 9);
        }
        return {origin + iy * stride + ix, wx, wy};
    }
};

// Textures up to this many texels are copied with a border for each batch; a particle image
// is typically 32 × 32 or 64 × 64.
constexpr int kBorderedTexels = 128 * 128;

// `image` with a one-texel border repeating its edges, into `buffer`; returns texel (0, 0).
const std::uint32_t* withBorder(const Image& image, std::vector<std::uint32_t>& buffer) {
    const int w = image.width(), h = image.height();
    const std::size_t stride = static_cast<std::size_t>(w) + 2;
    buffer.resize(stride * (static_cast<std::size_t>(h) + 2));
    for (int y = -1; y <= h; ++y) {
        const std::uint32_t* src =
            image.pixels() +
            static_cast<std::size_t>(std::clamp(y, 0, h - 1)) * static_cast<std::size_t>(w);
        std::uint32_t* dst = buffer.data() + static_cast<std::size_t>(y + 1) * stride;
        dst[0] = src[0];
        std::copy(src, src + w, dst + 1);
        dst[w + 1] = src[w - 1];
    }
    return buffer.data() + stride + 1;
}

// An item's colour as per-channel factors on premultiplied texels: (a, r·a, g·a, b·a), for
// both pixels of a pair.
struct Tint {
    Px factors;
    bool identity = true;

    explicit Tint(Color4B c)
        : factors(unpack2(0x0000000100000001ull * px::pack(c.a, px::mul255(c.r, c.a),
                                                           px::mul255(c.g, c.a),
                                                           px::mul255(c.b, c.a)))),
          identity(c.r == 255 && c.g == 255 && c.b == 255 && c.a == 255) {}

    [[nodiscard]] Px apply(Px t) const { return identity ? t : mul(t, factors); }
};

// The tinted source of a pixel (or a pair) times its coverage. With `kColourTimesAlpha` the
// colour is multiplied by the source alpha once more: the factor SRC_ALPHA on a premultiplied
// texel (alpha itself kept, see Blend.hpp).
template <bool kColourTimesAlpha>
inline Px shade(const Tint& tint, Px texel, std::uint32_t cover) {
    const Px s = tint.apply(texel);
    if constexpr (kColourTimesAlpha) {
        const Px k = cover == 255u ? alphaOf(s) : mul(alphaOf(s), splat(cover));
        return withAlpha(mul(s, k), k);
    } else {
        return cover == 255u ? s : mul(s, splat(cover));
    }
}

// The destination pixel at row[i], or the pair from row[i] on.
template <int kCount>
inline Px load(const std::uint32_t* row, int i) {
    if constexpr (kCount == 1) {
        return unpack(row[i]);
    } else {
        std::uint64_t words;
        std::memcpy(&words, row + i, sizeof words);
        return unpack2(words);
    }
}
template <int kCount>
inline void store(std::uint32_t* row, int i, Px p) {
    if constexpr (kCount == 1) {
        row[i] = pack(p);
    } else {
        const std::uint64_t words = pack2(p);
        std::memcpy(row + i, &words, sizeof words);
    }
}

// dst = S + D·(1 − Sα): the premultiplied OVER of the shaded source.
template <bool kColourTimesAlpha>
struct OverBlend {
    static constexpr bool kClearChangesNothing = true;
    Tint tint;
    std::uint32_t* row = nullptr;

    void begin(std::uint32_t* dst) { row = dst; }
    template <int kCount>
    void put(int i, Px texels, std::uint32_t cover) {
        const Px s = shade<kColourTimesAlpha>(tint, texels, cover);
        store<kCount>(row, i, addSaturate(s, mul(load<kCount>(row, i), complement(alphaOf(s)))));
    }
    void end(int, int) {}
};

// dst = min(255, S + D): additive light.
template <bool kColourTimesAlpha>
struct AddBlend {
    static constexpr bool kClearChangesNothing = true;
    Tint tint;
    std::uint32_t* row = nullptr;

    void begin(std::uint32_t* dst) { row = dst; }
    template <int kCount>
    void put(int i, Px texels, std::uint32_t cover) {
        const Px s = shade<kColourTimesAlpha>(tint, texels, cover);
        store<kCount>(row, i, addSaturate(load<kCount>(row, i), s));
    }
    void end(int, int) {}
};

// Any other pair or a colour mask: the tinted source and the coverage of a row are gathered
// and blended by the exact per-pixel formula.
struct SpanBlend {
    // Pairs such as (ONE, DST_ALPHA) change the destination under a clear source.
    static constexpr bool kClearChangesNothing = false;
    Tint tint;
    BlendFunc func;
    const ColorMaskCommand* mask = nullptr;
    BatchScratch* scratch = nullptr;
    std::uint32_t* row = nullptr;

    void begin(std::uint32_t* dst) { row = dst; }
    template <int kCount>
    void put(int i, Px texels, std::uint32_t cover) {
        store<kCount>(scratch->source.data(), i, tint.apply(texels));
        for (int k = 0; k < kCount; ++k) {
            scratch->coverage[static_cast<std::size_t>(i) + k] = static_cast<std::uint8_t>(cover);
        }
    }
    void end(int begin, int end) {
        if (end <= begin) return;
        const auto b = static_cast<std::size_t>(begin);
        blend::blendSpan(func, scratch->source.data() + b, row + b,
                         static_cast<std::size_t>(end - begin), *mask,
                         scratch->coverage.data() + b);
    }
};

// Pixels [begin, end) of one row, texel coordinates (u, v) at `begin` stepping by (du, dv).
// Inside the outline (`kEdge` false) coverage is full; on its edge it is measured per pixel.
// A pixel the shape misses or a clear texel yields a zero source, which every loop leaves
// unblended: no branch to mispredict along a particle's soft rim.
template <bool kEdge, class Blender, class Texels>
[[gnu::always_inline]] inline void runSpan(Blender& blender, const Texels& texels,
                                           const geom::Outline* outline,
                                           const geom::Outline::Row& row, int begin, int end,
                                           int shift, std::int64_t& uAt, std::int64_t& vAt,
                                           std::int64_t du, std::int64_t dv) {
    // Locals, not the references: the steps must stay in registers.
    std::int64_t u = uAt, v = vAt;
    int i = begin;
    if constexpr (kEdge) {
        for (; i < end; ++i, u += du, v += dv) {
            Px texel;
            if constexpr (Blender::kClearChangesNothing) {
                // Most of a soft particle's antialiased rim samples nothing: skip the coverage.
                if (!texels.sampleUnlessClear(u, v, texel)) continue;
            } else {
                texel = texels.sample(u, v);
            }
            // The quad path's a8 coverage of this pixel.
            const auto cover = static_cast<std::uint32_t>(outline->cover(row, i) * 255.0 + 0.5);
            blender.template put<1>(i - shift, texel, cover);
        }
    } else {
        // Fully covered: two pixels at a time.
        for (; i + 1 < end; i += 2, u += 2 * du, v += 2 * dv) {
            blender.template put<2>(i - shift, texels.sampleInside2(u, v, du, dv), 255);
        }
        if (i < end) {
            blender.template put<1>(i - shift, texels.sampleInside(u, v), 255);
            u += du;
            v += dv;
        }
    }
    uAt = u;
    vAt = v;
}

// One placed item over `r` (its bounds within the clip): rows, covered columns, samples. Rows
// and coverage are measured from the unclipped bounds, so that a band of a banded frame draws
// exactly the pixels the whole frame would.
template <class Blender, class Texels>
void rasterise(const geom::Placement& p, const PixRect& r, const Texels& texels, Image& target,
               Blender& blender) {
    const PixRect& b = p.bounds;
    std::optional<geom::Outline> outline;
    if (!p.axisAligned) outline.emplace(p, b.x0, b.y0);
    const geom::Outline* edges = outline ? &*outline : nullptr;
    const geom::Mat& toSource = p.toSource;
    const std::int64_t du = toFixed(toSource.a), dv = toFixed(toSource.b);
    // Columns relative to b.x0; the blender's relative to r.x0.
    const int first = r.x0 - b.x0, last = r.x1 - b.x0;
    geom::Outline::Row span;
    span.begin = span.fullBegin = first;
    span.end = span.fullEnd = last;
    for (int y = r.y0; y < r.y1; ++y) {
        if (outline) {
            // Each row measured afresh, not stepped from the one above: a band that starts
            // halfway down an item gets exactly the coverage the whole frame would.
            if (!outline->row(y - b.y0, b.width(), span)) continue;
            span.begin = std::max(span.begin, first);
            span.end = std::min(span.end, last);
            if (span.end <= span.begin) continue;
            span.fullBegin = std::clamp(span.fullBegin, span.begin, span.end);
            span.fullEnd = std::clamp(span.fullEnd, span.fullBegin, span.end);
        }
        // Pixel centres, measured from the centre of texel (0, 0).
        const double cx = b.x0 + span.begin + 0.5, cy = y + 0.5;
        std::int64_t u = toFixed(toSource.x(cx, cy) - 0.5);
        std::int64_t v = toFixed(toSource.y(cx, cy) - 0.5);
        blender.begin(target.pixels() +
                      static_cast<std::size_t>(y) * static_cast<std::size_t>(target.width()) +
                      static_cast<std::size_t>(r.x0));
        runSpan<true>(blender, texels, edges, span, span.begin, span.fullBegin, first, u, v, du,
                      dv);
        runSpan<false>(blender, texels, edges, span, span.fullBegin, span.fullEnd, first, u, v, du,
                       dv);
        runSpan<true>(blender, texels, edges, span, span.fullEnd, span.end, first, u, v, du, dv);
        blender.end(span.begin - first, span.end - first);
    }
}

enum class Loop { Over, OverTimesAlpha, Add, AddTimesAlpha, Span };

Loop loopFor(BlendFunc f, const ColorMaskCommand& mask) {
    if (!(mask.r && mask.g && mask.b && mask.a)) return Loop::Span;
    if (f == kBlendPremultiplied) return Loop::Over;
    if (f == kBlendStraightAlpha) return Loop::OverTimesAlpha;
    if (f == BlendFunc{gl::ONE, gl::ONE}) return Loop::Add;
    if (f == kBlendAdditive) return Loop::AddTimesAlpha;
    return Loop::Span;
}

// Where `item` lands: the placement of a size × size quad showing the whole texture, built
// exactly as the quad path builds it (so both pick the same pixels).
std::optional<geom::Placement> placeItem(const BatchCommand::Item& item, const Affine& transform,
                                         const Image& texture, int targetHeight) {
    const Affine local = Affine::translation(item.center.x, item.center.y) *
                         Affine::rotation(-item.rotation) *
                         Affine::translation(-item.size / 2, -item.size / 2);
    const double sw = texture.width(), sh = texture.height();
    // Texels → quad space: scaled to the item, y turned up.
    geom::Mat toQuad;
    toQuad.a = item.size / sw;
    toQuad.d = -(item.size / sh);
    toQuad.ty = item.size;
    return geom::place(
        geom::sceneToTarget(targetHeight) * geom::Mat::from(transform * local) * toQuad, 0, 0, sw,
        sh);
}

// Every item of the batch through one loop and one way of reading the texture.
template <class Texels>
void drawItems(const BatchCommand& batch, Image& target, const PixRect& clip,
               const ColorMaskCommand& mask, BatchScratch& scratch, const Texels& texels, Loop loop,
               bool transparentIsNothing) {
    const Image& image = batch.texture->image();
    const Affine& t = batch.transform;
    // How far an item's outline reaches from its centre at most, per unit of size: half the
    // diagonal under the largest stretch of the transform (bounded by its Frobenius norm).
    const double reachPerSize =
        0.70711 * std::sqrt(static_cast<double>(t.a) * t.a + static_cast<double>(t.b) * t.b +
                            static_cast<double>(t.c) * t.c + static_cast<double>(t.d) * t.d);
    const int height = target.height();
    for (const BatchCommand::Item& item : batch.items) {
        // Sizes, centres and turns off the real line place nothing.
        if (!(item.size > 0.f) || !std::isfinite(item.size) || !std::isfinite(item.rotation)) {
            continue;
        }
        if (item.color.a == 0 && transparentIsNothing) continue;
        // Most items of a band's batch lie in other bands: leave them before any trigonometry.
        const Vec2 centre = t.apply(item.center);
        const double cx = centre.x, cy = height - static_cast<double>(centre.y);
        const double reach = item.size * reachPerSize + 2;
        if (!(cx + reach > clip.x0 && cx - reach < clip.x1 && cy + reach > clip.y0 &&
              cy - reach < clip.y1)) {
            continue;
        }
        const auto placed = placeItem(item, t, image, height);
        if (!placed) continue;
        const PixRect r = placed->bounds.intersect(clip);
        if (r.empty()) continue;
        const Tint tint(item.color);
        switch (loop) {
            case Loop::Over: {
                OverBlend<false> b{tint};
                rasterise(*placed, r, texels, target, b);
                break;
            }
            case Loop::OverTimesAlpha: {
                OverBlend<true> b{tint};
                rasterise(*placed, r, texels, target, b);
                break;
            }
            case Loop::Add: {
                AddBlend<false> b{tint};
                rasterise(*placed, r, texels, target, b);
                break;
            }
            case Loop::AddTimesAlpha: {
                AddBlend<true> b{tint};
                rasterise(*placed, r, texels, target, b);
                break;
            }
            case Loop::Span: {
                SpanBlend b{tint, batch.blend, &mask, &scratch};
                rasterise(*placed, r, texels, target, b);
                break;
            }
        }
    }
}

}  // namespace

void drawBatchSpans(const BatchCommand& batch, Image& target, const PixRect& clip,
                    const ColorMaskCommand& mask, BatchScratch& scratch) {
    if (!batch.texture || clip.empty() || target.empty()) return;
    const Image& image = batch.texture->image();
    // Drawing a target into itself would read pixels while writing them.
    if (image.empty() || image.pixels() == target.pixels()) return;
    const auto plan = blend::pixmanPlan(batch.blend);
    if (plan && plan->op == blend::kNoOp) return;
    // A transparent source changes nothing under any plan.
    const bool transparentIsNothing = plan.has_value();
    const Loop loop = loopFor(batch.blend, mask);
    if (loop == Loop::Span) {
        scratch.source.resize(static_cast<std::size_t>(clip.width()));
        scratch.coverage.resize(static_cast<std::size_t>(clip.width()));
    }
    const int w = image.width(), h = image.height();
    // Thin textures are bordered whatever their size: in place they would not have the 2 × 2
    // neighbourhood sampling needs.
    if (static_cast<long>(w) * h <= kBorderedTexels || w < 2 || h < 2) {
        const Texels<true> texels(withBorder(image, scratch.bordered), w + 2, w, h);
        drawItems(batch, target, clip, mask, scratch, texels, loop, transparentIsNothing);
    } else {
        const Texels<false> texels(image.pixels(), w, w, h);
        drawItems(batch, target, clip, mask, scratch, texels, loop, transparentIsNothing);
    }
}

}  // namespace eng
