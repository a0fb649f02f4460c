// Interim image support until the codecs land: blank images only; decoding refuses.
#include "engine/render/Image.hpp"

#include "engine/base/Log.hpp"

namespace eng {

Image::Image(int width, int height)
    : m_width(width), m_height(height),
      m_pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0u) {}

std::optional<Image> Image::decode(std::span<const std::uint8_t>, const std::string& what, int) {
    logf("image", "cannot decode %s: no codec", what.c_str());
    return std::nullopt;
}

std::optional<Image> Image::loadFile(const std::string& path, int) {
    logf("image", "cannot load %s: no codec", path.c_str());
    return std::nullopt;
}

bool Image::savePng(const std::string&, int) const { return false; }
bool Image::saveJpeg(const std::string&, int) const { return false; }
std::vector<std::uint8_t> Image::encodePng(int) const { return {}; }
std::vector<std::uint8_t> Image::encodeJpeg(int) const { return {}; }

}  // namespace eng
