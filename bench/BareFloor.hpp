// The bare-pixman floor the screen benchmarks measure against: one composite per quad, through
// an opacity mask, clipped to its box; no scene graph, no anti-aliased edges, over the draw
// commands the running scene records. A quad moved by whole pixels alone is a plain blit, as
// the game draws it (a transform on it, even the identity's, sends pixman down its slower
// transformed paths and would flatter the ratios); any other is transformed and bilinear. A
// solid is a fill of its box where it stays axis-aligned. Shared by bench_screens and bench_spa.
#pragma once

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <variant>
#include <vector>

#include "engine/render/RenderQueue.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/scene/Stage.hpp"

namespace bench_floor {

struct Composite {
    pixman_image_t* src = nullptr;
    pixman_image_t* mask = nullptr;
    pixman_op_t op = PIXMAN_OP_OVER;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    int srcX = 0, srcY = 0;  // the source pixel landing on (x0, y0)
};

// Composes `c` onto `dst`.
inline void compose(const Composite& c, pixman_image_t* dst) {
    pixman_image_composite32(c.op, c.src, c.mask, dst, c.srcX, c.srcY, 0, 0, c.x0, c.y0,
                             c.x1 - c.x0, c.y1 - c.y0);
}

// The whole-pixel offset `forward` moves by, when it moves and does nothing else.
inline bool wholePixelMove(const pixman_f_transform_t& forward, int& dx, int& dy) {
    const auto& m = forward.m;
    if (m[0][0] != 1 || m[1][1] != 1 || m[0][1] != 0 || m[1][0] != 0) return false;
    if (m[0][2] != std::floor(m[0][2]) || m[1][2] != std::floor(m[1][2])) return false;
    if (std::abs(m[0][2]) > 1e6 || std::abs(m[1][2]) > 1e6) return false;
    dx = static_cast<int>(m[0][2]);
    dy = static_cast<int>(m[1][2]);
    return true;
}

// `forward` maps source pixels (y down) to target pixels (y down); the box is clipped to the
// width × height frame. `src` is a view of its own for this composite (it carries the
// transform), or a solid fill of w × h (`solid`).
inline bool placeComposite(Composite& c, pixman_image_t* src, double w, double h,
                           const pixman_f_transform_t& forward, std::uint8_t opacity,
                           pixman_op_t op, int width, int height, bool solid = false) {
    double xs[4], ys[4];
    const double cx[4] = {0, w, w, 0}, cy[4] = {0, 0, h, h};
    for (int i = 0; i < 4; ++i) {
        pixman_f_vector_t v{{cx[i], cy[i], 1}};
        pixman_f_transform_point(&forward, &v);
        xs[i] = v.v[0];
        ys[i] = v.v[1];
    }
    c.x0 = std::max(0, static_cast<int>(std::floor(*std::min_element(xs, xs + 4))));
    c.y0 = std::max(0, static_cast<int>(std::floor(*std::min_element(ys, ys + 4))));
    c.x1 = std::min(width, static_cast<int>(std::ceil(*std::max_element(xs, xs + 4))));
    c.y1 = std::min(height, static_cast<int>(std::ceil(*std::max_element(ys, ys + 4))));
    if (c.x1 <= c.x0 || c.y1 <= c.y0) return false;
    c.src = src;
    c.op = op;
    if (opacity < 255) {
        const pixman_color_t m{0, 0, 0, static_cast<std::uint16_t>(opacity * 257)};
        c.mask = pixman_image_create_solid_fill(&m);
    }
    int dx = 0, dy = 0;
    const bool axisAligned = forward.m[0][1] == 0 && forward.m[1][0] == 0;
    if ((solid && axisAligned) || (!solid && wholePixelMove(forward, dx, dy))) {
        c.srcX = c.x0 - dx;
        c.srcY = c.y0 - dy;
        return true;
    }
    c.srcX = c.x0;
    c.srcY = c.y0;
    pixman_f_transform_t inverse;
    if (!pixman_f_transform_invert(&inverse, &forward)) return false;
    pixman_transform_t t;
    if (!pixman_transform_from_pixman_f_transform(&t, &inverse)) {
        if (c.mask) pixman_image_unref(c.mask);
        c.mask = nullptr;
        return false;
    }
    pixman_image_set_transform(c.src, &t);
    pixman_image_set_filter(c.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    return true;
}

// The floor's composites for the frame the running scene draws now.
inline std::vector<Composite> floorComposites(int width, int height) {
    eng::RenderQueue queue;
    eng::Stage::instance().runningScene()->visit(queue, eng::Affine::identity(), 255);
    std::vector<eng::RenderQueue::Entry> entries = queue.entries();
    std::stable_sort(entries.begin(), entries.end(),
                     [](const auto& a, const auto& b) { return a.globalZ < b.globalZ; });
    const auto toTarget = [height](const eng::Affine& f) {  // scene → target, y turned down
        pixman_f_transform_t m;
        m.m[0][0] = f.a, m.m[0][1] = f.c, m.m[0][2] = f.tx;
        m.m[1][0] = -f.b, m.m[1][1] = -f.d, m.m[1][2] = height - f.ty;
        m.m[2][0] = 0, m.m[2][1] = 0, m.m[2][2] = 1;
        return m;
    };
    const auto wrapTexture = [](const eng::Texture* t) {
        return pixman_image_create_bits(PIXMAN_a8r8g8b8, t->width(), t->height(),
                                        const_cast<std::uint32_t*>(t->image().pixels()),
                                        t->width() * 4);
    };
    std::vector<Composite> list;
    const auto add = [&](pixman_image_t* src, double w, double h, const pixman_f_transform_t& f,
                         std::uint8_t opacity, pixman_op_t op, bool solid = false) {
        Composite c;
        if (placeComposite(c, src, w, h, f, opacity, op, width, height, solid)) {
            list.push_back(c);
        } else {
            pixman_image_unref(src);
        }
    };
    for (const auto& entry : entries) {
        if (const auto* q = std::get_if<eng::QuadCommand>(&entry.command)) {
            if (!q->texture || q->texture->image().empty() || q->source.size.width <= 0) continue;
            // Texture pixels → quad space (y up) → scene → target.
            pixman_f_transform_t quad;
            pixman_f_transform_init_identity(&quad);
            quad.m[0][0] = q->size.width / q->source.size.width;
            quad.m[1][1] = -q->size.height / q->source.size.height;
            quad.m[1][2] = q->size.height;
            pixman_f_transform_t forward;
            const pixman_f_transform_t scene = toTarget(q->transform);
            pixman_f_transform_multiply(&forward, &scene, &quad);
            add(wrapTexture(q->texture), q->texture->width(), q->texture->height(), forward,
                q->color.a, PIXMAN_OP_OVER);
        } else if (const auto* s = std::get_if<eng::SolidCommand>(&entry.command)) {
            const auto a = s->color.a;
            const pixman_color_t colour{static_cast<std::uint16_t>(s->color.r * a / 255 * 257),
                                        static_cast<std::uint16_t>(s->color.g * a / 255 * 257),
                                        static_cast<std::uint16_t>(s->color.b * a / 255 * 257),
                                        static_cast<std::uint16_t>(a * 257)};
            pixman_f_transform_t quad;
            pixman_f_transform_init_identity(&quad);
            quad.m[1][1] = -1;
            quad.m[1][2] = s->size.height;
            pixman_f_transform_t forward;
            const pixman_f_transform_t scene = toTarget(s->transform);
            pixman_f_transform_multiply(&forward, &scene, &quad);
            add(pixman_image_create_solid_fill(&colour), s->size.width, s->size.height, forward,
                255, PIXMAN_OP_OVER, true);
        } else if (const auto* b = std::get_if<eng::BatchCommand>(&entry.command)) {
            if (!b->texture || b->texture->image().empty()) continue;
            const pixman_op_t op = b->blend.dst == eng::gl::ONE ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
            const double tw = b->texture->width(), th = b->texture->height();
            for (const auto& item : b->items) {
                // Texture pixels → the item's square around its centre, turned → scene.
                const double r = -item.rotation * M_PI / 180.0;
                const double k = item.size / tw;
                pixman_f_transform_t local;
                pixman_f_transform_init_identity(&local);
                pixman_f_transform_translate(&local, nullptr, -tw / 2, -th / 2);
                pixman_f_transform_scale(&local, nullptr, k, -k);
                pixman_f_transform_rotate(&local, nullptr, std::cos(r), std::sin(r));
                pixman_f_transform_translate(&local, nullptr, item.center.x, item.center.y);
                pixman_f_transform_t forward;
                const pixman_f_transform_t scene = toTarget(b->transform);
                pixman_f_transform_multiply(&forward, &scene, &local);
                add(wrapTexture(b->texture), tw, th, forward, item.color.a, op);
            }
        }
    }
    return list;
}

// One floor frame: the target cleared to opaque black, then every composite in order.
inline void composeFloor(const std::vector<Composite>& list, eng::Image& frame,
                         pixman_image_t* dst) {
    frame.fill(0xff000000u);
    for (const Composite& c : list) compose(c, dst);
}

// Gives back the images a list of composites holds.
inline void releaseComposites(const std::vector<Composite>& list) {
    for (const Composite& c : list) {
        pixman_image_unref(c.src);
        if (c.mask) pixman_image_unref(c.mask);
    }
}

}  // namespace bench_floor
