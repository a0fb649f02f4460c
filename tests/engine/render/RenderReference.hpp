// The render tests' fixture generator: a deliberately plain per-pixel drawing of one textured
// quad (premultiplied source-over), written from the rules the compositor follows rather than
// from its code. Bilinear sampling at pixel centres, clamped to the edges of the source rect.
// Axis-aligned quads cover the pixels whose centres lie inside them (top and left edges in);
// rotated quads cover each pixel by the fraction of it inside their outline (supersampled).
// Header-only; used by the render tests alone.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "engine/base/Math.hpp"
#include "engine/render/Image.hpp"
#include "engine/render/Pixel.hpp"

namespace reference {

struct Quad {
    const eng::Image* texture = nullptr;
    eng::Rect source;       // texels, origin top-left
    eng::Size size;         // quad units
    eng::Affine transform;  // quad (y up) → scene (y up)
    bool flipX = false;
    eng::Color4B color;  // straight; alpha = opacity
};

// The contract's node-to-parent transform.
inline eng::Affine nodeTransform(eng::Vec2 position, eng::Vec2 anchor, eng::Size size, float scaleX,
                                 float scaleY, float rotation) {
    return eng::Affine::translation(position.x, position.y) * eng::Affine::rotation(-rotation) *
           eng::Affine::scaling(scaleX, scaleY) *
           eng::Affine::translation(-anchor.x * size.width, -anchor.y * size.height);
}

struct Channels {
    double a = 0, r = 0, g = 0, b = 0;
};

inline Channels texel(const eng::Image& t, int x, int y, int x0, int y0, int x1, int y1) {
    x = std::clamp(x, x0, x1 - 1);
    y = std::clamp(y, y0, y1 - 1);
    const std::uint32_t p = t.pixel(x, y);
    return {double(eng::px::alpha(p)), double(eng::px::red(p)), double(eng::px::green(p)),
            double(eng::px::blue(p))};
}

// Composes `q` onto `target` with premultiplied source-over. Returns how many pixels were
// only partly covered (antialiased edges, where rasterisers legitimately differ a little).
inline int draw(eng::Image& target, const Quad& q) {
    const eng::Affine& m = q.transform;
    const double det = double(m.a) * m.d - double(m.b) * m.c;
    if (std::abs(det) < 1e-12) return 0;
    const bool axisAligned = std::abs(m.b) < 1e-6 && std::abs(m.c) < 1e-6;
    const int height = target.height();
    // Scene → quad space.
    auto toQuad = [&](double sx, double sy, double& u, double& v) {
        const double dx = sx - m.tx, dy = sy - m.ty;
        u = (m.d * dx - m.c * dy) / det;
        v = (-m.b * dx + m.a * dy) / det;
    };
    auto inside = [&](double u, double v) {
        return u >= 0 && u < q.size.width && v >= 0 && v < q.size.height;
    };
    // The axis-aligned box in target pixels, for the pixel-centre rule.
    double bx0 = 1e300, bx1 = -1e300, by0 = 1e300, by1 = -1e300;
    for (double u : {0.0, double(q.size.width)}) {
        for (double v : {0.0, double(q.size.height)}) {
            const double x = m.a * u + m.c * v + m.tx, y = height - (m.b * u + m.d * v + m.ty);
            bx0 = std::min(bx0, x);
            bx1 = std::max(bx1, x);
            by0 = std::min(by0, y);
            by1 = std::max(by1, y);
        }
    }
    int partial = 0;
    const int vx0 = std::max(0, int(std::floor(q.source.minX())));
    const int vy0 = std::max(0, int(std::floor(q.source.minY())));
    const int vx1 = std::min(q.texture->width(), int(std::ceil(q.source.maxX())));
    const int vy1 = std::min(q.texture->height(), int(std::ceil(q.source.maxY())));
    const double w = q.size.width, h = q.size.height;
    const eng::Color4B c = q.color;
    const double mulA = c.a / 255.0;
    const double mulR = c.r / 255.0 * mulA, mulG = c.g / 255.0 * mulA, mulB = c.b / 255.0 * mulA;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < target.width(); ++x) {
            const double cx = x + 0.5, cy = y + 0.5;
            double cover = 1;
            if (axisAligned) {
                if (!(cx >= bx0 && cx < bx1 && cy >= by0 && cy < by1)) continue;
            } else {
                constexpr int kSamples = 16;
                int in = 0;
                for (int j = 0; j < kSamples; ++j) {
                    for (int i = 0; i < kSamples; ++i) {
                        double su, sv;
                        toQuad(x + (i + 0.5) / kSamples, height - (y + (j + 0.5) / kSamples), su,
                               sv);
                        in += inside(su, sv) ? 1 : 0;
                    }
                }
                if (in == 0) continue;
                cover = double(in) / (kSamples * kSamples);
                if (in < kSamples * kSamples) ++partial;
            }
            double u, v;
            toQuad(cx, height - cy, u, v);
            const double uu = q.flipX ? w - u : u;
            const double tx = q.source.minX() + uu * q.source.size.width / w;
            const double ty = q.source.minY() + (h - v) * q.source.size.height / h;
            // Bilinear between the four texels around (tx, ty).
            const double fx = tx - 0.5, fy = ty - 0.5;
            const int ix = int(std::floor(fx)), iy = int(std::floor(fy));
            const double ax = fx - ix, ay = fy - iy;
            Channels s;
            const struct {
                int x, y;
                double weight;
            } taps[4] = {{ix, iy, (1 - ax) * (1 - ay)},
                         {ix + 1, iy, ax * (1 - ay)},
                         {ix, iy + 1, (1 - ax) * ay},
                         {ix + 1, iy + 1, ax * ay}};
            for (const auto& tap : taps) {
                const Channels t = texel(*q.texture, tap.x, tap.y, vx0, vy0, vx1, vy1);
                s.a += t.a * tap.weight;
                s.r += t.r * tap.weight;
                s.g += t.g * tap.weight;
                s.b += t.b * tap.weight;
            }
            s.a *= mulA * cover;
            s.r *= mulR * cover;
            s.g *= mulG * cover;
            s.b *= mulB * cover;
            const std::uint32_t d = target.pixel(x, y);
            const double keep = 1.0 - s.a / 255.0;
            auto mix = [keep](double src, std::uint32_t dst) {
                return std::uint32_t(std::lround(std::min(255.0, src + dst * keep)));
            };
            target.setPixel(x, y,
                            eng::px::pack(mix(s.a, eng::px::alpha(d)), mix(s.r, eng::px::red(d)),
                                          mix(s.g, eng::px::green(d)), mix(s.b, eng::px::blue(d))));
        }
    }
    return partial;
}

}  // namespace reference
