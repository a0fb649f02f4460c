// Quad placement and edge coverage for the compositor (see RenderGeometry.hpp).
// Depends on pixman for the transform type only.
#include "engine/render/RenderGeometry.hpp"

#include <cmath>
#include <limits>

namespace eng::geom {
namespace {

bool nearInteger(double v) { return std::abs(v - std::round(v)) < kEpsilon; }

}  // namespace

pixman_f_transform_t Mat::pixman() const {
    pixman_f_transform_t t;
    t.m[0][0] = a;
    t.m[0][1] = c;
    t.m[0][2] = tx;
    t.m[1][0] = b;
    t.m[1][1] = d;
    t.m[1][2] = ty;
    t.m[2][0] = 0;
    t.m[2][1] = 0;
    t.m[2][2] = 1;
    return t;
}

PixRect centreCover(double x0, double y0, double x1, double y1) {
    return {static_cast<int>(std::ceil(x0 - 0.5)), static_cast<int>(std::ceil(y0 - 0.5)),
            static_cast<int>(std::ceil(x1 - 0.5)), static_cast<int>(std::ceil(y1 - 0.5))};
}

std::optional<Placement> place(const Mat& toTarget, double sx, double sy, double sw, double sh) {
    // Scaled to nothing, or a transform off the real line (a NaN would reach the integer
    // bounds below, where converting it is undefined).
    const double det = toTarget.det();
    if (!std::isfinite(det) || std::abs(det) < 1e-9 || !std::isfinite(toTarget.tx) ||
        !std::isfinite(toTarget.ty)) {
        return std::nullopt;
    }
    Placement p;
    p.toTarget = toTarget;
    p.toSource = toTarget.inverse();
    p.sx = sx;
    p.sy = sy;
    p.sw = sw;
    p.sh = sh;
    const Mat& m = toTarget;
    p.axisAligned = std::abs(m.b) < kEpsilon && std::abs(m.c) < kEpsilon;
    const bool unitY = std::abs(m.d - 1) < kEpsilon;
    const bool wholeShift = nearInteger(m.tx) && nearInteger(m.ty);
    p.integerTranslation = p.axisAligned && unitY && std::abs(m.a - 1) < kEpsilon && wholeShift;
    p.nearest = p.axisAligned && unitY && std::abs(std::abs(m.a) - 1) < kEpsilon && wholeShift;
    const double us[4] = {sx, sx + sw, sx + sw, sx};
    const double vs[4] = {sy, sy, sy + sh, sy + sh};
    for (int i = 0; i < 4; ++i) {
        p.cornerX[i] = m.x(us[i], vs[i]);
        p.cornerY[i] = m.y(us[i], vs[i]);
    }
    const double x0 = *std::min_element(p.cornerX, p.cornerX + 4);
    const double x1 = *std::max_element(p.cornerX, p.cornerX + 4);
    const double y0 = *std::min_element(p.cornerY, p.cornerY + 4);
    const double y1 = *std::max_element(p.cornerY, p.cornerY + 4);
    if (x1 < -kFar || y1 < -kFar || x0 > kFar || y0 > kFar) return std::nullopt;
    auto clampFar = [](double v) { return std::clamp(v, -kFar, kFar); };
    if (p.axisAligned) {
        p.bounds = centreCover(clampFar(x0), clampFar(y0), clampFar(x1), clampFar(y1));
    } else {
        p.bounds = {
            static_cast<int>(std::floor(clampFar(x0))), static_cast<int>(std::floor(clampFar(y0))),
            static_cast<int>(std::ceil(clampFar(x1))), static_cast<int>(std::ceil(clampFar(y1)))};
    }
    return p;
}

Outline::Outline(const Placement& p, int originX, int originY) {
    double mx = 0, my = 0;
    for (int i = 0; i < 4; ++i) {
        mx += (p.cornerX[i] - originX) / 4;
        my += (p.cornerY[i] - originY) / 4;
    }
    for (int i = 0; i < 4; ++i) {
        const int k = (i + 1) % 4;
        const double x0 = p.cornerX[i] - originX, y0 = p.cornerY[i] - originY;
        const double dx = p.cornerX[k] - p.cornerX[i], dy = p.cornerY[k] - p.cornerY[i];
        const double len = std::sqrt(dx * dx + dy * dy);  // no overflow below kFar
        m_nx[i] = len > 0 ? -dy / len : 0;
        m_ny[i] = len > 0 ? dx / len : 0;
        m_nc[i] = -(m_nx[i] * x0 + m_ny[i] * y0);
        if (m_nx[i] * mx + m_ny[i] * my + m_nc[i] < 0) {
            m_nx[i] = -m_nx[i];
            m_ny[i] = -m_ny[i];
            m_nc[i] = -m_nc[i];
        }
        // Per edge, where along a row 0.5 + d crosses 0 is a lower bound of the covered
        // columns (an edge facing right), an upper one (facing left) or neither (flat); the
        // biases keep each out of the bounds it is not.
        constexpr double kInfinity = std::numeric_limits<double>::infinity();
        const bool flat = std::abs(m_nx[i]) < 1e-12;
        m_inverseNx[i] = flat ? 0 : 1 / m_nx[i];
        m_lowBias[i] = m_inverseNx[i] > 0 ? 0 : -kInfinity;
        m_highBias[i] = m_inverseNx[i] < 0 ? 0 : kInfinity;
        m_flat[i] = flat;
    }
}

bool Outline::row(int row, int width, Row& out) const {
    const double cy = row + 0.5;
    for (int e = 0; e < 4; ++e) {
        out.base[e] = m_ny[e] * cy + m_nc[e] + 0.5;
        out.cross[e] = -out.base[e] * m_inverseNx[e];
    }
    return bounds(width, out);
}

bool Outline::bounds(int width, Row& out) const {
    // Centres with 0.5 + d > 0 for every edge lie in lo < cx < hi; those with 0.5 + d ≥ 1 for
    // every edge in fullLo ≤ cx ≤ fullHi. Without branches: which edge bounds which side
    // differs from item to item, and mispredicting it costs more than the arithmetic.
    auto larger = [](double a, double b) { return a > b ? a : b; };
    auto smaller = [](double a, double b) { return a < b ? a : b; };
    double lo = 0, hi = width, fullLo = 0, fullHi = width;
    bool empty = false, anyFull = true;
    for (int e = 0; e < 4; ++e) {
        const double cross = out.cross[e], crossFull = cross + m_inverseNx[e];
        lo = larger(lo, cross + m_lowBias[e]);
        fullLo = larger(fullLo, crossFull + m_lowBias[e]);
        hi = smaller(hi, cross + m_highBias[e]);
        fullHi = smaller(fullHi, crossFull + m_highBias[e]);
        empty = empty || (m_flat[e] && out.base[e] <= 0);
        anyFull = anyFull && (!m_flat[e] || out.base[e] >= 1);
    }
    if (empty || !(hi > lo)) return false;
    // 0 ≤ lo < hi ≤ width here, so floor and ceil reduce to truncating positive values.
    const double top = width + 2.0;
    auto floorOf = [](double v) { return static_cast<int>(v + 1.0) - 1; };  // v ≥ −1
    auto ceilOf = [top](double v) { return static_cast<int>(top) - static_cast<int>(top - v); };
    // A centre less than 1/510 inside an edge has 0.5 + d below 1/510 there, a coverage that
    // rounds to 0 in eight bits: such columns are left out (a smaller margin, for safety).
    constexpr double kNothing = 1.0 / 1024;
    out.begin = std::max(0, ceilOf(lo - 0.5 + kNothing));
    out.end = std::min(width, floorOf(hi - 0.5 - kNothing) + 1);
    if (out.end <= out.begin) return false;
    // Columns i with fullLo ≤ i + 0.5 ≤ fullHi, by a hair inside: a centre that lands on the
    // boundary within rounding is measured (and comes out 255 all the same).
    constexpr double kHair = 1e-6;
    out.fullBegin = out.fullEnd = out.begin;
    fullLo = smaller(fullLo, hi);
    fullHi = larger(fullHi, lo);
    if (anyFull && fullHi > fullLo) {
        const int b = std::max(out.begin, ceilOf(fullLo - 0.5 + kHair));
        const int e = std::min(out.end, floorOf(fullHi - 0.5 - kHair) + 1);
        if (e > b) {
            out.fullBegin = b;
            out.fullEnd = e;
        }
    }
    return true;
}

}  // namespace eng::geom
