// Images carried inside particle descriptions: base64 text of gzip- or zlib-compressed PNG or
// TIFF bytes (particle editors default to TIFF). Also the procedural soft dot that stands in
// when a description's texture cannot be found at all.
// Depends on zlib, libtiff (loaded with the first TIFF, TiffLibrary) and eng::Image (PNG
// decoding).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/render/Image.hpp"

namespace eng {

// Largest inflated payload accepted: far above any particle texture, low enough that a
// hostile file cannot make us allocate without bound.
inline constexpr std::size_t kMaxEmbeddedImageBytes = std::size_t{32} * 1024 * 1024;

// Standard base64 (whitespace ignored, padding optional). nullopt on any other character.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text);

// Inflates a gzip or zlib stream (auto-detected). nullopt when corrupt, truncated or larger than
// `maxBytes`.
[[nodiscard]] std::optional<std::vector<std::uint8_t>> inflateGzipOrZlib(
    std::span<const std::uint8_t> bytes, std::size_t maxBytes = kMaxEmbeddedImageBytes);

// True when `bytes` start like a TIFF file (either byte order).
[[nodiscard]] bool looksLikeTiff(std::span<const std::uint8_t> bytes);

// Decodes TIFF bytes from memory into premultiplied ARGB. nullopt (and one log line naming
// `what`) when the data is not a readable TIFF or a side exceeds `maxSide`.
[[nodiscard]] std::optional<Image> decodeTiff(std::span<const std::uint8_t> bytes,
                                              const std::string& what,
                                              int maxSide = Image::kDefaultMaxSide);

// The whole chain for a textureImageData value: base64, inflate (bytes that are already a
// PNG or TIFF are taken as they are), then PNG or TIFF. nullopt and one log line on failure.
[[nodiscard]] std::optional<Image> decodeEmbeddedImage(std::string_view base64Text,
                                                       const std::string& what);

// A white disc of side `size` whose alpha falls off smoothly to the edge, premultiplied.
[[nodiscard]] Image makeSoftDot(int size = 32);

}  // namespace eng
