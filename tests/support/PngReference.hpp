// libpng alone, as the reference the engine's PNG decoder is held to: its classic API under the
// limits the engine sets it (chunk allocations, cached chunks, the side limit, the zlib
// checksum left unchecked), every form expanded to 8-bit RGBA and premultiplied. The verdict,
// the pixels, and libpng's message when it refuses.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "engine/render/Image.hpp"

namespace testsupport {

struct PngVerdict {
    std::optional<eng::Image> image;  // nullopt: refused
    std::string error;                // libpng's message when refused
};

[[nodiscard]] PngVerdict decodeWithLibpng(std::span<const std::uint8_t> bytes,
                                          int maxSide = eng::Image::kDefaultMaxSide);

}  // namespace testsupport
