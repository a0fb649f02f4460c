// PNG and JPEG bytes through the engine's image loader, as a poster download or a broken asset
// brings them. A refusal logs exactly one line; an image that decodes stays within the side
// limit and is premultiplied (no colour channel above its alpha), which the compositor relies on.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "engine/render/Image.hpp"
#include "tests/fuzz/FuzzSupport.hpp"

namespace {
// The poster's limit: the smallest the game uses, so more inputs reach the pixels.
constexpr int kMaxSide = 2048;
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::LogCount logs;
    const std::optional<eng::Image> image =
        eng::Image::decode(std::span<const std::uint8_t>(data, size), "fuzz input", kMaxSide);
    if (!image) {
        FUZZ_CHECK(logs.lines() == 1);
        return 0;
    }
    FUZZ_CHECK(image->width() >= 1 && image->width() <= kMaxSide);
    FUZZ_CHECK(image->height() >= 1 && image->height() <= kMaxSide);
    const std::size_t n =
        static_cast<std::size_t>(image->width()) * static_cast<std::size_t>(image->height());
    FUZZ_CHECK(image->byteSize() == n * 4);
    const std::uint32_t* px = image->pixels();
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint32_t a = px[i] >> 24;
        FUZZ_CHECK((px[i] >> 16 & 0xff) <= a && (px[i] >> 8 & 0xff) <= a && (px[i] & 0xff) <= a);
    }
    return 0;
}
