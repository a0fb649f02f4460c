/*
 * Spreads one image save over several calls: each add() encodes the next slice, then write()
 * finishes the file, saves it and keeps any decoded copy for takeWritten().
 */
#include "engine/render/ImageSlices.hpp"

#include "engine/render/ImageCodecs.hpp"

namespace eng {

static_assert(ImageSliceWriter::kSlices == codec::kSaveSlices);

ImageSliceWriter::ImageSliceWriter(int width, int height, Format format)
    : m_encoder(format == Format::Png ? codec::pngSlices(width, height, Image::kDefaultPngLevel)
                                      : codec::jpegSlices(width, height, 90)),
      m_kind(format == Format::Png ? "PNG" : "JPEG") {}

ImageSliceWriter::~ImageSliceWriter() = default;

std::pair<int, int> ImageSliceWriter::rows(int slice) const { return m_encoder->rows(slice); }

void ImageSliceWriter::add(const Image& image) {
    if (m_added >= kSlices) return;
    // Once a slice fails the encoder is left alone, so m_error keeps the first reason.
    if (!m_failed && !m_encoder->add(image, m_added, m_error)) m_failed = true;
    ++m_added;
}

bool ImageSliceWriter::write(const std::string& path) {
    if (!m_failed && m_added < kSlices) {
        m_error = "not every slice was encoded";
        m_failed = true;
    }
    std::vector<std::uint8_t> bytes;
    if (!m_failed) bytes = m_encoder->finish(m_error);
    // After a failure `bytes` is empty, so this logs m_error and leaves `path` alone.
    if (!codec::saveEncoded(path, bytes, m_error, m_kind)) return false;
    if (std::optional<Image> image = m_encoder->decoded()) {
        m_written = Written{std::move(bytes), std::move(*image)};
    }
    return true;
}

std::optional<ImageSliceWriter::Written> ImageSliceWriter::takeWritten() {
    std::optional<Written> written = std::move(m_written);
    // A moved-from optional still holds a value; without this a second call would return an
    // emptied Written.
    m_written.reset();
    return written;
}

}  // namespace eng
