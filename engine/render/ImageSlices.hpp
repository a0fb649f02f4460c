// Writing an image file a slice of rows at a time: a save spread over a few frames encodes
// each slice as its rows are ready and writes the file once the last one is in, through a
// temporary file and a rename. The file holds the bytes Image::savePng or Image::saveJpeg
// writes for the whole image, whatever the thread count. Depends on the image codecs.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/render/Image.hpp"

namespace eng {

namespace codec {
class SliceEncoder;
}

class ImageSliceWriter {
public:
    enum class Format { Png, Jpeg };
    // How many slices every image is written in.
    static constexpr int kSlices = 5;

    // A PNG at Image::kDefaultPngLevel or a JPEG at savePng's and saveJpeg's defaults.
    ImageSliceWriter(int width, int height, Format format);
    ~ImageSliceWriter();
    ImageSliceWriter(const ImageSliceWriter&) = delete;
    ImageSliceWriter& operator=(const ImageSliceWriter&) = delete;

    // The rows [first, second) of slice `slice` (row 0 on top); in order they cover the image
    // once. One may be empty in a small image.
    [[nodiscard]] std::pair<int, int> rows(int slice) const;
    // Encodes the next slice of `image` (of the size given), whose rows up to that slice's end
    // are final. After a failure the rest is skipped and write() reports it.
    void add(const Image& image);
    // The slices added so far.
    [[nodiscard]] int added() const { return m_added; }
    // Once every slice is in: writes the file; false and one log line when it cannot be
    // encoded or written, any older file at `path` left as it was.
    [[nodiscard]] bool write(const std::string& path);
    // After a write that succeeded, once: the file's bytes and, for a JPEG, the image they
    // decode to (Image::decode's pixels), decoded back as the slices were encoded. Nullopt
    // for a PNG or when the read-back failed (the file is written all the same).
    struct Written {
        std::vector<std::uint8_t> bytes;
        Image image;
    };
    [[nodiscard]] std::optional<Written> takeWritten();

private:
    std::unique_ptr<codec::SliceEncoder> m_encoder;
    std::string m_error;
    std::optional<Written> m_written;
    const char* m_kind;
    int m_added = 0;
    bool m_failed = false;
};

}  // namespace eng
