// JPEG decoding and encoding through the TurboJPEG 2.1 API.
//
// Decoding is strict: any libjpeg warning (a truncated file, corrupt entropy data) refuses
// the image instead of showing a half-grey picture. Formats this library build cannot read
// (12-bit samples; arithmetic coding where it is compiled out) are refused the same way.
// Encoding drops alpha by writing the premultiplied colour channels as they are, which is the
// image composed over black: what a render target with alpha below 255 shows on black.
#include <turbojpeg.h>

#include <bit>
#include <memory>
#include <new>

#include "engine/base/Log.hpp"
#include "engine/render/ImageCodecs.hpp"

namespace eng::codec {
namespace {

struct Handle {
    tjhandle h = nullptr;
    explicit Handle(tjhandle handle) : h(handle) {}
    ~Handle() {
        if (h) tjDestroy(h);
    }
    Handle(const Handle&) = delete;
    Handle& operator=(const Handle&) = delete;
};

// The TurboJPEG pixel format whose bytes form our native 0xAARRGGBB word.
constexpr int kNativeFormat = std::endian::native == std::endian::little ? TJPF_BGRA : TJPF_ARGB;
constexpr int kNativeFormatNoAlpha =
    std::endian::native == std::endian::little ? TJPF_BGRX : TJPF_XRGB;

}  // namespace

bool looksLikeJpeg(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 3 && bytes[0] == 0xff && bytes[1] == 0xd8 && bytes[2] == 0xff;
}

std::optional<Image> decodeJpeg(std::span<const std::uint8_t> bytes, int maxSide,
                                std::string& error) {
    Handle tj(tjInitDecompress());
    if (!tj.h) {
        error = "cannot create JPEG decoder";
        return std::nullopt;
    }
    const auto size = static_cast<unsigned long>(bytes.size());
    int width = 0, height = 0, subsampling = 0, colorspace = 0;
    if (tjDecompressHeader3(tj.h, bytes.data(), size, &width, &height, &subsampling, &colorspace) !=
        0) {
        error = tjGetErrorStr2(tj.h);
        return std::nullopt;
    }
    // A header cut short before its frame marker "succeeds" with no size at all.
    if (width <= 0 || height <= 0) {
        error = "truncated JPEG header: the file ends before the image size";
        return std::nullopt;
    }
    if (width > maxSide || height > maxSide) {
        error = format("image is %d x %d, over the %d x %d limit", width, height, maxSide, maxSide);
        return std::nullopt;
    }
    Image image(width, height);
    // TJPF_BGRA / TJPF_ARGB fill the alpha byte with 0xff: a JPEG is opaque, so already
    // premultiplied.
    if (tjDecompress2(tj.h, bytes.data(), size, reinterpret_cast<unsigned char*>(image.pixels()),
                      width, width * 4, height, kNativeFormat, TJFLAG_STOPONWARNING) != 0) {
        error = tjGetErrorStr2(tj.h);
        return std::nullopt;
    }
    return image;
}

std::vector<std::uint8_t> encodeJpeg(const Image& image, int quality, std::string& error) {
    if (image.empty()) {
        error = "image is empty";
        return {};
    }
    Handle tj(tjInitCompress());
    if (!tj.h) {
        error = "cannot create JPEG encoder";
        return {};
    }
    const int q = quality < 1 ? 1 : (quality > 100 ? 100 : quality);
    const unsigned long capacity = tjBufSize(image.width(), image.height(), TJSAMP_420);
    if (capacity == static_cast<unsigned long>(-1)) {
        error = "image too large for JPEG";
        return {};
    }
    // Sized for the worst case but left uninitialised: only the pages the encoder writes are
    // touched (a frame's JPEG is a few percent of this bound; clearing it all cost as much as
    // the encode).
    const std::unique_ptr<unsigned char[]> scratch(new (std::nothrow) unsigned char[capacity]);
    if (!scratch) {
        error = "out of memory";
        return {};
    }
    unsigned char* buffer = scratch.get();
    unsigned long written = capacity;
    // NOREALLOC: TurboJPEG writes into our buffer, sized for the worst case, and never frees it.
    if (tjCompress2(tj.h, reinterpret_cast<const unsigned char*>(image.pixels()), image.width(),
                    image.width() * 4, image.height(), kNativeFormatNoAlpha, &buffer, &written,
                    TJSAMP_420, q, TJFLAG_NOREALLOC) != 0) {
        error = tjGetErrorStr2(tj.h);
        return {};
    }
    return {buffer, buffer + written};
}

}  // namespace eng::codec
