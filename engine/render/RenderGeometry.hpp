// Where the compositor's quads land on the target: pixel rectangles, double-precision affine
// maps, the placement of one textured or solid quad (its outline, bounds and sampling class)
// and the edge distances its antialiased coverage is computed from. Shared by the general
// compositor (Renderer.cpp) and the particle batch span loop (BatchRaster.cpp), so that both
// pick the same pixels and give them the same coverage. Internal to engine/render.
// Depends on pixman (the transform type) and the engine's Affine.
#pragma once

#include <pixman.h>

#include <algorithm>
#include <cstdint>
#include <optional>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "engine/base/Math.hpp"

namespace eng::geom {

inline constexpr double kEpsilon = 1e-4;
// Parked sprites (at 100000) and absurd scales must not overflow int or pixman's fixed point;
// no target is anywhere near this size.
inline constexpr double kFar = 1 << 24;

// Target pixels [x0, x1) × [y0, y1), row 0 on top.
struct PixRect {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    [[nodiscard]] bool empty() const { return x1 <= x0 || y1 <= y0; }
    [[nodiscard]] int width() const { return x1 - x0; }
    [[nodiscard]] int height() const { return y1 - y0; }
    [[nodiscard]] PixRect intersect(const PixRect& o) const {
        return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
    }
};

// Pixels in `r`; 0 when it is empty.
[[nodiscard]] inline std::int64_t area(const PixRect& r) {
    return r.empty() ? 0 : static_cast<std::int64_t>(r.width()) * r.height();
}

// A 2D affine transform in double precision: x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct Mat {
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    static Mat from(const Affine& f) { return {f.a, f.b, f.c, f.d, f.tx, f.ty}; }
    Mat operator*(const Mat& o) const {
        return {a * o.a + c * o.b, b * o.a + d * o.b,        a * o.c + c * o.d,
                b * o.c + d * o.d, a * o.tx + c * o.ty + tx, b * o.tx + d * o.ty + ty};
    }
    [[nodiscard]] double det() const { return a * d - b * c; }
    [[nodiscard]] Mat inverse() const {
        const double id = 1.0 / det();
        return {d * id, -b * id, -c * id, a * id, (c * ty - d * tx) * id, (b * tx - a * ty) * id};
    }
    [[nodiscard]] double x(double px, double py) const { return a * px + c * py + tx; }
    [[nodiscard]] double y(double px, double py) const { return b * px + d * py + ty; }
    // The same map as pixman's floating-point transform.
    [[nodiscard]] pixman_f_transform_t pixman() const;
};

// Scene (y up) to target pixels (y down).
[[nodiscard]] inline Mat sceneToTarget(int targetHeight) {
    return {1, 0, 0, -1, 0, static_cast<double>(targetHeight)};
}

// The pixels whose centres lie in [x0, x1) × [y0, y1).
[[nodiscard]] PixRect centreCover(double x0, double y0, double x1, double y1);

// Where one quad lands. `toTarget` maps the source area (`sx`…`sx + sw` across, `sy`…`sy + sh`
// down, in texture-view pixels, or in quad units for solids) to target pixels.
struct Placement {
    Mat toTarget;
    Mat toSource;
    double sx = 0, sy = 0, sw = 0, sh = 0;
    double cornerX[4] = {}, cornerY[4] = {};  // the outline in target pixels, in order
    bool axisAligned = false;
    bool integerTranslation = false;  // toTarget is p + (tx, ty), whole numbers
    bool nearest = false;             // integer translation, possibly mirrored across
    PixRect bounds;  // centre rule when axis-aligned, every touched pixel otherwise
};

// The placement of the source area under `toTarget`; nullopt when it is scaled to nothing or
// lies entirely beyond kFar.
[[nodiscard]] std::optional<Placement> place(const Mat& toTarget, double sx, double sy, double sw,
                                             double sh);

// The four edges of a rotated quad as d = nx·x + ny·y + c over pixel coordinates relative to
// an origin, normals pointing inwards. A pixel's coverage is the product over the edges of
// clamp(0.5 + d, 0, 1), d taken at its centre: 1 well inside, exact for an edge that crosses a
// pixel squarely and within a few percent where it crosses at a slant.
class Outline {
public:
    Outline(const Placement& p, int originX, int originY);

    // One row of pixel centres at y = row + 0.5 (relative to the origin).
    struct Row {
        double base[4];                  // ny·cy + c + 0.5 per edge: the edge term at x = 0
        double cross[4];                 // where along the row 0.5 + d is 0, per edge
        int begin = 0, end = 0;          // columns that may be covered at all, within [0, width)
        int fullBegin = 0, fullEnd = 0;  // columns certainly covered fully (may be empty)
    };
    // Row `row` of columns [0, width) into `out`; false when no pixel of it is covered.
    [[nodiscard]] bool row(int row, int width, Row& out) const;

    // Coverage 0–1 of column `i` in a row.
    [[nodiscard]] double cover(const Row& r, int i) const {
        const double cx = i + 0.5;
        return clamp01(m_nx[0] * cx + r.base[0]) * clamp01(m_nx[1] * cx + r.base[1]) *
               clamp01(m_nx[2] * cx + r.base[2]) * clamp01(m_nx[3] * cx + r.base[3]);
    }

private:
    [[nodiscard]] bool bounds(int width, Row& out) const;

    // min(max(v, 0), 1) without branches: along an edge the data decides, and mispredicted
    // branches would cost more than the arithmetic.
    static double clamp01(double v) {
#if defined(__SSE2__)
        return _mm_cvtsd_f64(
            _mm_min_sd(_mm_max_sd(_mm_set_sd(v), _mm_setzero_pd()), _mm_set_sd(1.0)));
#else
        return std::min(std::max(v, 0.0), 1.0);
#endif
    }

    double m_nx[4], m_ny[4], m_nc[4];
    double m_inverseNx[4];  // 1/nx, 0 for an edge parallel to the rows
    double m_lowBias[4], m_highBias[4];
    bool m_flat[4];
};

}  // namespace eng::geom
