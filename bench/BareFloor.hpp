// The bare-pixman floor the screen benchmarks measure against: one transformed, bilinear
// composite per quad, through an opacity mask, clipped to its box; no scene graph, no
// anti-aliased edges. Shared by bench_screens and bench_spa.
#pragma once

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace bench_floor {

struct Composite {
    pixman_image_t* src = nullptr;
    pixman_image_t* mask = nullptr;
    pixman_op_t op = PIXMAN_OP_OVER;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

// `forward` maps source pixels (y down) to target pixels (y down); the box is clipped to the
// width × height frame. `src` is a view of its own for this composite (it carries the
// transform); nullptr for a solid of w × h.
inline bool placeComposite(Composite& c, pixman_image_t* src, double w, double h,
                           const pixman_f_transform_t& forward, std::uint8_t opacity,
                           pixman_op_t op, int width, int height) {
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
    pixman_f_transform_t inverse;
    if (!pixman_f_transform_invert(&inverse, &forward)) return false;
    pixman_transform_t t;
    if (!pixman_transform_from_pixman_f_transform(&t, &inverse)) return false;
    c.src = src;
    pixman_image_set_transform(c.src, &t);
    pixman_image_set_filter(c.src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
    if (opacity < 255) {
        const pixman_color_t m{0, 0, 0, static_cast<std::uint16_t>(opacity * 257)};
        c.mask = pixman_image_create_solid_fill(&m);
    }
    c.op = op;
    return true;
}

}  // namespace bench_floor
