// Arithmetic on the engine's pixel words: premultiplied 0xAARRGGBB in a native uint32 (the
// layout of pixman's a8r8g8b8). Shared by the codecs, the compositor and the tests.
// Depends on nothing but the standard library.
#pragma once

#include <cstdint>

namespace eng::px {

[[nodiscard]] constexpr std::uint32_t alpha(std::uint32_t p) { return p >> 24; }
[[nodiscard]] constexpr std::uint32_t red(std::uint32_t p) { return (p >> 16) & 0xffu; }
[[nodiscard]] constexpr std::uint32_t green(std::uint32_t p) { return (p >> 8) & 0xffu; }
[[nodiscard]] constexpr std::uint32_t blue(std::uint32_t p) { return p & 0xffu; }

[[nodiscard]] constexpr std::uint32_t pack(std::uint32_t a, std::uint32_t r, std::uint32_t g,
                                           std::uint32_t b) {
    return (a << 24) | (r << 16) | (g << 8) | b;
}

// a·b/255 rounded to nearest, exact for all 8-bit inputs.
[[nodiscard]] constexpr std::uint32_t mul255(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a * b + 128u;
    return (t + (t >> 8)) >> 8;
}

// Straight (r, g, b, a) to a premultiplied word.
[[nodiscard]] constexpr std::uint32_t premultiply(std::uint32_t r, std::uint32_t g, std::uint32_t b,
                                                  std::uint32_t a) {
    return pack(a, mul255(r, a), mul255(g, a), mul255(b, a));
}

// A word with straight channels (0xAARRGGBB) premultiplied in place.
[[nodiscard]] constexpr std::uint32_t premultiplyWord(std::uint32_t straight) {
    const std::uint32_t a = alpha(straight);
    if (a == 255u) return straight;
    if (a == 0u) return 0u;
    return premultiply(red(straight), green(straight), blue(straight), a);
}

// One premultiplied channel back to straight, rounded; a zero alpha gives 0.
[[nodiscard]] constexpr std::uint32_t unpremultiplyChannel(std::uint32_t c, std::uint32_t a) {
    if (a == 0u) return 0u;
    const std::uint32_t v = (c * 255u + a / 2u) / a;
    return v > 255u ? 255u : v;
}

}  // namespace eng::px
