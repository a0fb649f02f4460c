// Internal to the render module: the PNG (libpng) and JPEG (TurboJPEG) codecs behind Image,
// and the atomic file write its savers use. Codecs never log; they fill `error` with a short
// reason and Image writes the one log line.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Image.hpp"

namespace eng::codec {

[[nodiscard]] bool looksLikePng(std::span<const std::uint8_t> bytes);
[[nodiscard]] bool looksLikeJpeg(std::span<const std::uint8_t> bytes);

// Decoded, premultiplied; nullopt with `error` set when the data is corrupt, truncated,
// unsupported or wider or taller than maxSide.
[[nodiscard]] std::optional<Image> decodePng(std::span<const std::uint8_t> bytes, int maxSide,
                                             std::string& error);

// What decoding ahead needs at once: the size, and a refusal, with decodePng's error, of every
// file that decodePng refuses for its structure, size or header or for a chunk whose CRC is
// wrong; without inflating the image data of a sound file. A file that passes can still fail
// in its image data (a zlib stream that does not inflate under valid CRCs, a chunk out of
// place after it): only a crafted one.
struct PngHeader {
    int width = 0;
    int height = 0;
};
[[nodiscard]] std::optional<PngHeader> checkPng(std::span<const std::uint8_t> bytes, int maxSide,
                                                std::string& error);

// As decodePng; also nullopt for a file whose scans would pass over its blocks more often than
// any picture needs (a progressive file repeating a scan), found before decoding.
[[nodiscard]] std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes, int maxSide,
                                              std::string& error);

// Empty with `error` set on failure.
[[nodiscard]] std::vector<std::uint8_t> encodePng(const Image& image, int compressionLevel,
                                                  std::string& error);
[[nodiscard]] std::vector<std::uint8_t> encodeJpeg(const Image& image, int quality,
                                                   std::string& error);

// An encoder fed a slice of rows at a time, kSaveSlices slices in order, for a save spread
// over frames (ImageSlices.hpp): the bytes it finishes with are those encodePng or encodeJpeg
// give for the whole image, whatever the thread count.
inline constexpr int kSaveSlices = 5;
class SliceEncoder {
public:
    virtual ~SliceEncoder() = default;
    // The rows [first, second) slice `slice` encodes (row 0 on top); together they cover the
    // image once, in order. A slice may be empty (first == second) in a small image.
    [[nodiscard]] virtual std::pair<int, int> rows(int slice) const = 0;
    // Encodes slice `slice` of `image`, whose rows up to the end of that slice are final (and
    // stay so until the next slice is added). False with `error` set on failure.
    virtual bool add(const Image& image, int slice, std::string& error) = 0;
    // The file, once every slice was added; empty with `error` set on failure.
    virtual std::vector<std::uint8_t> finish(std::string& error) = 0;
    // After a finish that succeeded: the image decodeJpeg gives for the finished bytes, when
    // the encoder decoded them back as it wrote them (the JPEG one); once, else nullopt.
    [[nodiscard]] virtual std::optional<Image> decoded() { return std::nullopt; }
};
[[nodiscard]] std::unique_ptr<SliceEncoder> pngSlices(int width, int height, int compressionLevel);
[[nodiscard]] std::unique_ptr<SliceEncoder> jpegSlices(int width, int height, int quality);

// Writes `bytes` to "<path>.tmp-XXXXXX" in the same folder, syncs it and renames it over
// `path`. On failure the temporary file is removed and any older `path` is untouched.
[[nodiscard]] bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                                       std::string& error);

// Writes an encoder's `bytes` atomically to `path`; with none (the encoder failed, saying
// `encodeError`) or when the write fails, logs why and returns false. `kind` names the format.
[[nodiscard]] bool saveEncoded(const std::string& path, const std::vector<std::uint8_t>& bytes,
                               const std::string& encodeError, const char* kind);

}  // namespace eng::codec
