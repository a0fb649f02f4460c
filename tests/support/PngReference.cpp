#include "PngReference.hpp"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <vector>

namespace testsupport {
namespace {

struct Source {
    std::span<const std::uint8_t> bytes;
    std::size_t pos = 0;
    char message[200] = {};
};

void fail(png_structp png, png_const_charp message) {
    auto* source = static_cast<Source*>(png_get_error_ptr(png));
    std::snprintf(source->message, sizeof source->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

void ignore(png_structp, png_const_charp) {}

void read(png_structp png, png_bytep out, std::size_t n) {
    auto* source = static_cast<Source*>(png_get_io_ptr(png));
    if (source->bytes.size() - source->pos < n) png_error(png, "truncated data");
    std::memcpy(out, source->bytes.data() + source->pos, n);
    source->pos += n;
}

// The header, the limits and the transforms to 8-bit RGBA; false on a libpng error. Each
// function that calls setjmp holds plain data only, so the jump skips no destructor.
bool readHeader(png_structp png, png_infop info, int maxSide, png_uint_32& width,
                png_uint_32& height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_chunk_malloc_max(png, 8u << 20);
    png_set_chunk_cache_max(png, 128);
    png_set_user_limits(png, static_cast<png_uint_32>(maxSide), static_cast<png_uint_32>(maxSide));
    png_set_option(png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);
    png_read_info(png, info);
    width = png_get_image_width(png, info);
    height = png_get_image_height(png, info);
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    png_read_end(png, info);
    return true;
}

// Whether a chunk before IEND claims more bytes than the file has left. libpng refuses such a
// file once it reads that far, but allocates and clears a buffer of the claimed size first
// (a second for the corpus's files that claim 2 GB): the verdict is the same without the wait.
bool claimsMoreThanThereIs(std::span<const std::uint8_t> bytes) {
    for (std::size_t pos = 8; bytes.size() - pos >= 8;) {
        const std::uint8_t* p = bytes.data() + pos;
        const std::size_t length =
            (std::size_t{p[0]} << 24) | (std::size_t{p[1]} << 16) | (std::size_t{p[2]} << 8) | p[3];
        if (bytes.size() - pos - 8 < length) return true;
        if (std::memcmp(p + 4, "IEND", 4) == 0) return false;
        if (bytes.size() - pos - 8 - length < 4) return true;
        pos += 12 + length;
    }
    return true;
}

}  // namespace

PngVerdict decodeWithLibpng(std::span<const std::uint8_t> bytes, int maxSide) {
    PngVerdict verdict;
    Source source{bytes};
    if (bytes.size() < 8 || png_sig_cmp(bytes.data(), 0, 8) != 0) {
        verdict.error = "not a PNG";
        return verdict;
    }
    if (claimsMoreThanThereIs(bytes)) {
        verdict.error = "truncated data";
        return verdict;
    }
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &source, fail, ignore);
    png_infop info = png_create_info_struct(png);
    png_set_read_fn(png, &source, read);
    std::vector<std::uint8_t> rgba;
    std::vector<png_bytep> rows;
    png_uint_32 width = 0, height = 0;
    if (readHeader(png, info, maxSide, width, height)) {
        rgba.resize(static_cast<std::size_t>(width) * height * 4u);
        for (png_uint_32 y = 0; y < height; ++y) {
            rows.push_back(rgba.data() + static_cast<std::size_t>(y) * width * 4u);
        }
        if (readRows(png, info, rows.data())) {
            verdict.image = eng::Image::fromStraightRgba(static_cast<int>(width),
                                                         static_cast<int>(height), rgba);
        }
    }
    if (!verdict.image) verdict.error = source.message;
    png_destroy_read_struct(&png, &info, nullptr);
    return verdict;
}

}  // namespace testsupport
