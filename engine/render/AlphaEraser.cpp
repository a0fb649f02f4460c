#include "engine/render/AlphaEraser.hpp"

#include <algorithm>
#include <cmath>
#include <optional>

#include "engine/render/Pixel.hpp"

namespace eng {

bool isAlphaErase(BlendFunc blend, const ColorMaskCommand& mask) {
    return blend.src == gl::ZERO && blend.dst == gl::ONE_MINUS_SRC_ALPHA && mask.a && !mask.r &&
           !mask.g && !mask.b;
}

void AlphaEraser::erase(Image& target, const Image& texels, const geom::PixRect& view,
                        const geom::Placement& p, const geom::PixRect& r, std::uint8_t opacity) {
    const int vw = view.width(), vh = view.height();
    // The view's alpha as bytes with a border of one repeated texel all round: a sample that
    // pokes out past an edge reads the edge, as pixman's padding does, without a test per read.
    const int pw = vw + 2, ph = vh + 2;
    auto& plane = m_plane;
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
            target.pixels() + static_cast<std::ptrdiff_t>(y) * target.width() + r.x0;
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

}  // namespace eng
