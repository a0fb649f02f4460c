// The compositor's hold on pixman: an owning reference to a pixman image, views of
// premultiplied words and solid fills, and the one transform that Doubling.hpp samples by
// itself. Internal to engine/render (the compositor and its resample cache). Depends on pixman.
#pragma once

#include <pixman.h>

#include <cstdint>
#include <optional>
#include <utility>

namespace eng {

class PixmanImage {
public:
    explicit PixmanImage(pixman_image_t* image = nullptr) : m_image(image) {}
    ~PixmanImage() {
        if (m_image) pixman_image_unref(m_image);
    }
    PixmanImage(const PixmanImage&) = delete;
    PixmanImage& operator=(const PixmanImage&) = delete;
    PixmanImage(PixmanImage&& o) noexcept : m_image(std::exchange(o.m_image, nullptr)) {}
    PixmanImage& operator=(PixmanImage&& o) noexcept {
        std::swap(m_image, o.m_image);
        return *this;
    }
    [[nodiscard]] pixman_image_t* get() const { return m_image; }

private:
    pixman_image_t* m_image;
};

// A solid fill of the premultiplied colour (a, r, g, b), 8 bits each.
[[nodiscard]] inline pixman_image_t* solid(std::uint32_t a, std::uint32_t r, std::uint32_t g,
                                           std::uint32_t b) {
    const pixman_color_t c{
        static_cast<std::uint16_t>(r * 257u), static_cast<std::uint16_t>(g * 257u),
        static_cast<std::uint16_t>(b * 257u), static_cast<std::uint16_t>(a * 257u)};
    return pixman_image_create_solid_fill(&c);
}

// A view of premultiplied words, `stridePixels` apart a row; the words stay the caller's.
[[nodiscard]] inline pixman_image_t* wrap(std::uint32_t* pixels, int width, int height,
                                          int stridePixels) {
    return pixman_image_create_bits_no_clear(PIXMAN_a8r8g8b8, width, height, pixels,
                                             stridePixels * 4);
}

// A texture drawn at exactly twice its size, on the half-texel grid (Doubling.hpp): pixman's
// transform halving both ways and moving by whole half-texels. The same samples as pixman's
// bilinear path, at a fraction of its cost.
struct Doubled {
    int shiftX, shiftY;  // half-texels
};

// What `t` amounts to when it is such a transform; nullopt for any other.
[[nodiscard]] inline std::optional<Doubled> asDoubling(const pixman_transform_t& t) {
    constexpr pixman_fixed_t kHalf = pixman_fixed_1 / 2;
    const auto& m = t.matrix;
    if (m[0][0] != kHalf || m[1][1] != kHalf || m[0][1] != 0 || m[1][0] != 0 || m[2][0] != 0 ||
        m[2][1] != 0 || m[2][2] != pixman_fixed_1 || m[0][2] % kHalf != 0 || m[1][2] % kHalf != 0)
        return std::nullopt;
    return Doubled{m[0][2] / kHalf, m[1][2] / kHalf};
}

}  // namespace eng
