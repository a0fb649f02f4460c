// PNG decoding through libpng's classic API, and 8-bit RGB and RGBA (the game's art) through a
// fast path of our own; encoding through libpng at the slow levels, and at the fast ones (what
// saves and frame grabs use) in bands on the worker pool, straight through zlib.
//
// libpng reports errors by longjmp. Each function that calls setjmp below holds only plain C
// data, so the jump never skips a C++ destructor; buffers are owned by the caller. Every input
// form (palette, gray, 1–16 bits, tRNS, interlaced) is asked of libpng as 8-bit RGBA in the
// byte order of our native 0xAARRGGBB word, then premultiplied. No gamma correction is applied:
// the stored values are drawn as they are, as game artists expect of their assets.
#if MAKEOVER_HAS_ISAL
#include <isa-l/igzip_lib.h>
#endif
#include <libdeflate.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <bit>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <optional>
#include <span>

#include "engine/base/Log.hpp"
#include "engine/base/WorkerPool.hpp"
#include "engine/render/ImageCodecs.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/render/PixelRows.hpp"

namespace eng::codec {
namespace {

// Largest ancillary chunk libpng may allocate (iCCP, zTXt, ...): no asset needs more, and a
// bogus length in a hostile file must not become a huge allocation.
constexpr png_alloc_size_t kMaxChunkBytes = 8u << 20;
constexpr png_uint_32 kMaxCachedChunks = 128;

struct ErrorState {
    char message[192] = {};
};

struct ReadSource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t pos;
};

struct WriteSink {
    std::vector<std::uint8_t>* out;
};

void onError(png_structp png, png_const_charp message) {
    auto* state = static_cast<ErrorState*>(png_get_error_ptr(png));
    std::snprintf(state->message, sizeof state->message, "%s", message ? message : "error");
    png_longjmp(png, 1);
}

// Warnings are problems libpng recovered from (a bad ancillary chunk is skipped); the image is
// still sound, so they are not reported.
void onWarning(png_structp, png_const_charp) {}

void readBytes(png_structp png, png_bytep out, std::size_t n) {
    auto* src = static_cast<ReadSource*>(png_get_io_ptr(png));
    if (src->size - src->pos < n) png_error(png, "truncated data");
    std::memcpy(out, src->data + src->pos, n);
    src->pos += n;
}

void writeBytes(png_structp png, png_bytep data, std::size_t n) {
    auto* sink = static_cast<WriteSink*>(png_get_io_ptr(png));
    // No C++ exception may travel through libpng's C frames.
    try {
        sink->out->insert(sink->out->end(), data, data + n);
    } catch (const std::bad_alloc&) {
        png_error(png, "out of memory");
    }
}

void flushBytes(png_structp) {}

struct ReadHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~ReadHandles() {
        if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
    }
};

struct WriteHandles {
    png_structp png = nullptr;
    png_infop info = nullptr;
    ~WriteHandles() {
        if (png) png_destroy_write_struct(&png, info ? &info : nullptr);
    }
};

// Reads the header and sets up the transforms to 8-bit RGBA. False on a libpng error.
bool readHeader(png_structp png, png_infop info, png_uint_32* width, png_uint_32* height) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_info(png, info);
    *width = png_get_image_width(png, info);
    *height = png_get_image_height(png, info);
    return true;
}

bool setUpTransforms(png_structp png, png_infop info) {
    if (setjmp(png_jmpbuf(png))) return false;
    const png_byte colorType = png_get_color_type(png, info);
    const png_byte depth = png_get_bit_depth(png, info);
    if (colorType == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
    if (colorType == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
    if (png_get_valid(png, info, PNG_INFO_tRNS)) png_set_tRNS_to_alpha(png);
    if (depth == 16) png_set_scale_16(png);
    if (colorType == PNG_COLOR_TYPE_GRAY || colorType == PNG_COLOR_TYPE_GRAY_ALPHA) {
        png_set_gray_to_rgb(png);
    }
    // Opaque inputs get a 0xff alpha byte; libpng ignores this when alpha already exists.
    if constexpr (std::endian::native == std::endian::little) {
        png_set_bgr(png);  // bytes B G R A = the word 0xAARRGGBB
        png_set_filler(png, 0xff, PNG_FILLER_AFTER);
    } else {
        png_set_swap_alpha(png);  // bytes A R G B
        png_set_filler(png, 0xff, PNG_FILLER_BEFORE);
    }
    png_set_interlace_handling(png);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) !=
        static_cast<png_size_t>(png_get_image_width(png, info)) * 4u) {
        png_error(png, "unexpected row layout after conversion");
    }
    return true;
}

bool readRows(png_structp png, png_infop info, png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_read_image(png, rows);
    // Checks the chunks after the image data through IEND: a cut-off file is refused.
    png_read_end(png, info);
    return true;
}

bool writeAll(png_structp png, png_infop info, png_uint_32 width, png_uint_32 height, int level,
              png_bytepp rows) {
    if (setjmp(png_jmpbuf(png))) return false;
    png_set_IHDR(png, info, width, height, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(png, level);
    png_write_info(png, info);
    png_write_image(png, rows);
    png_write_end(png, info);
    return true;
}

std::uint32_t readBe32(const std::uint8_t* p) {
    return (std::uint32_t{p[0]} << 24) | (std::uint32_t{p[1]} << 16) | (std::uint32_t{p[2]} << 8) |
           std::uint32_t{p[3]};
}

// Walks the chunk list before libpng sees it. The whole file is in memory, so a chunk that
// claims more bytes than are left is plain truncation; refusing it here keeps libpng from
// allocating and clearing a buffer of the claimed size first (a 57-byte file can claim 1 GB).
// Also reads the size from IHDR so an oversized image is refused with its size in the message.
bool scanChunks(std::span<const std::uint8_t> bytes, int maxSide, std::string& error) {
    std::size_t pos = 8;
    bool first = true;
    while (true) {
        if (bytes.size() - pos < 12) {
            error = "truncated data";
            return false;
        }
        const std::uint32_t length = readBe32(bytes.data() + pos);
        const std::uint8_t* type = bytes.data() + pos + 4;
        if (length > 0x7fffffffu || bytes.size() - pos - 12 < length) {
            error = format("truncated data (a %.4s chunk claims %u bytes)",
                           reinterpret_cast<const char*>(type), static_cast<unsigned>(length));
            return false;
        }
        if (first) {
            if (std::memcmp(type, "IHDR", 4) != 0 || length != 13) {
                error = "missing IHDR";
                return false;
            }
            const std::uint32_t w = readBe32(type + 4);
            const std::uint32_t h = readBe32(type + 8);
            if (w > static_cast<std::uint32_t>(maxSide) ||
                h > static_cast<std::uint32_t>(maxSide)) {
                error = format("image is %u x %u, over the %d x %d limit", static_cast<unsigned>(w),
                               static_cast<unsigned>(h), maxSide, maxSide);
                return false;
            }
            first = false;
        }
        if (std::memcmp(type, "IEND", 4) == 0) return true;
        pos += 12u + length;
    }
}

// A reader over `source` with our limits, its header read and its transforms to 8-bit RGBA
// set up. False with `error` set when the data is refused before its image data.
bool openReader(ReadHandles& h, ErrorState& state, ReadSource& source, int maxSide,
                png_uint_32& width, png_uint_32& height, std::string& error) {
    h.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (!h.png) {
        error = "cannot create PNG reader";
        return false;
    }
    h.info = png_create_info_struct(h.png);
    if (!h.info) {
        error = "cannot create PNG reader";
        return false;
    }
    png_set_read_fn(h.png, &source, readBytes);
    png_set_chunk_malloc_max(h.png, kMaxChunkBytes);
    png_set_chunk_cache_max(h.png, kMaxCachedChunks);
    png_set_user_limits(h.png, static_cast<png_uint_32>(maxSide),
                        static_cast<png_uint_32>(maxSide));
    // Every chunk's CRC already covers the compressed bytes, so the zlib stream's own Adler-32
    // guards nothing more; skipping it takes an eighth off decoding the art.
    png_set_option(h.png, PNG_IGNORE_ADLER32, PNG_OPTION_ON);

    if (!readHeader(h.png, h.info, &width, &height)) {
        error = state.message;
        return false;
    }
    // Checked again on what libpng read: the size decides the caller's allocation.
    const auto limit = static_cast<png_uint_32>(maxSide);
    if (width == 0 || height == 0 || width > limit || height > limit) {
        error = format("image is %u x %u, over the %d x %d limit", static_cast<unsigned>(width),
                       static_cast<unsigned>(height), maxSide, maxSide);
        return false;
    }
    if (!setUpTransforms(h.png, h.info)) {
        error = state.message;
        return false;
    }
    return true;
}

// --- the fast path ---------------------------------------------------------------------------
//
// 8-bit RGB or RGBA in one non-interlaced stream, which is every image the game ships and most
// that anyone makes, is inflated whole by libdeflate (about twice zlib's speed on the art) and
// unfiltered here straight into premultiplied words. It takes only files it finds sound: every
// chunk within the data, its name four letters and its CRC right, IHDR first, the IDATs
// together, no tRNS, one PLTE at most and not an empty one, no unknown critical chunk, a
// stream that inflates to exactly the rows the header gives (its Adler-32 right) within the
// window its header declares, and known row filters. Anything else goes to libpng, whose
// verdict and message stand.

struct FastLayout {
    std::uint32_t width = 0, height = 0;
    std::size_t channels = 0;
    std::vector<std::span<const std::uint8_t>> idat;
};

bool isLetter(std::uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

std::optional<FastLayout> fastLayout(std::span<const std::uint8_t> bytes, int maxSide) {
    FastLayout out;
    bool header = false, idatEnded = false, palette = false;
    for (std::size_t pos = 8;;) {
        if (bytes.size() < pos || bytes.size() - pos < 12) return std::nullopt;
        const std::uint32_t length = readBe32(bytes.data() + pos);
        if (length > bytes.size() - pos - 12) return std::nullopt;
        const std::uint8_t* type = bytes.data() + pos + 4;
        const std::uint8_t* data = type + 4;
        // libpng refuses any chunk, ancillary or not, whose name is not four letters.
        if (!std::all_of(type, type + 4, isLetter)) return std::nullopt;
        if (libdeflate_crc32(0, type, length + 4u) != readBe32(data + length)) return std::nullopt;
        const auto is = [type](const char* name) { return std::memcmp(type, name, 4) == 0; };
        if (!header) {
            if (!is("IHDR") || length != 13) return std::nullopt;
            out.width = readBe32(data);
            out.height = readBe32(data + 4);
            const std::uint8_t depth = data[8], colour = data[9];
            const auto limit = static_cast<std::uint32_t>(std::max(maxSide, 0));
            if (out.width == 0 || out.height == 0 || out.width > limit || out.height > limit ||
                depth != 8 || (colour != 2 && colour != 6) || data[10] != 0 || data[11] != 0 ||
                data[12] != 0) {
                return std::nullopt;
            }
            out.channels = colour == 6 ? 4 : 3;
            header = true;
        } else if (is("IDAT")) {
            if (idatEnded) return std::nullopt;
            out.idat.emplace_back(data, length);
        } else {
            if (!out.idat.empty()) idatEnded = true;
            if (is("IEND")) break;
            // Lower case first letter: ancillary (text, gamma, ...), not needed to draw.
            const bool critical = (type[0] & 0x20) == 0;
            if (is("tRNS") || is("IHDR") || (critical && !is("PLTE"))) return std::nullopt;
            // A truecolour file's palette only suggests colours, but libpng refuses a second
            // one, and one with no entries before the image data: either is left to it.
            if (is("PLTE")) {
                if (palette || length == 0) return std::nullopt;
                palette = true;
            }
        }
        pos += 12u + length;
    }
    if (out.idat.empty()) return std::nullopt;
    return out;
}

struct DecompressorDeleter {
    void operator()(libdeflate_decompressor* d) const { libdeflate_free_decompressor(d); }
};

libdeflate_decompressor* threadDecompressor() {
    thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> d(
        libdeflate_alloc_decompressor());
    return d.get();
}

std::uint8_t paeth(std::uint8_t a, std::uint8_t b, std::uint8_t c) {
    const int p = int{a} + int{b} - int{c};
    const int pa = std::abs(p - int{a}), pb = std::abs(p - int{b}), pc = std::abs(p - int{c});
    if (pa <= pb && pa <= pc) return a;
    return pb <= pc ? b : c;
}

// Undoes one row's filter in place against the row above (null on the first row).
bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* above, std::size_t bytes,
              std::size_t bpp) {
    switch (filter) {
        case 0:
            return true;
        case 1:
            for (std::size_t i = bpp; i < bytes; ++i)
                row[i] = static_cast<std::uint8_t>(row[i] + row[i - bpp]);
            return true;
        case 2:
            if (above) {
                for (std::size_t i = 0; i < bytes; ++i)
                    row[i] = static_cast<std::uint8_t>(row[i] + above[i]);
            }
            return true;
        case 3:
            for (std::size_t i = 0; i < bytes; ++i) {
                const unsigned left = i >= bpp ? row[i - bpp] : 0u;
                const unsigned up = above ? above[i] : 0u;
                row[i] = static_cast<std::uint8_t>(row[i] + ((left + up) >> 1));
            }
            return true;
        case 4:
            for (std::size_t i = 0; i < bytes; ++i) {
                const std::uint8_t left = i >= bpp ? row[i - bpp] : 0;
                const std::uint8_t up = above ? above[i] : 0;
                const std::uint8_t corner = above && i >= bpp ? above[i - bpp] : 0;
                row[i] = static_cast<std::uint8_t>(row[i] + paeth(left, up, corner));
            }
            return true;
        default:
            return false;
    }
}

// The image when the fast path takes the file; nullopt hands it to libpng. The stream is
// inflated into the end of the image's own buffer (sized for whichever is larger, the rows as
// stored or the words they make) and each row, once copied out and unfiltered, is written as
// words from the buffer's start: the words of row y end before row y + 1 is stored, so the
// decode needs no second image-sized buffer.
std::optional<Image> decodeFast(std::span<const std::uint8_t> bytes, int maxSide) {
    const std::optional<FastLayout> layout = fastLayout(bytes, maxSide);
    if (!layout) return std::nullopt;
    const std::size_t width = layout->width, height = layout->height, bpp = layout->channels;
    const std::size_t rowBytes = width * bpp;
    const std::size_t stride = rowBytes + 1;
    const std::size_t rawBytes = height * stride;
    std::vector<std::uint8_t> joined;
    std::span<const std::uint8_t> stream = layout->idat.front();
    if (layout->idat.size() > 1) {
        for (const auto& part : layout->idat) joined.insert(joined.end(), part.begin(), part.end());
        stream = joined;
    }
    // zlib, under libpng, holds the stream to the window its header declares and refuses a
    // match further back; libdeflate looks back as far as there is output. Only a window that
    // covers every row, or the largest there is, leaves nothing to hold to.
    if (stream.empty()) return std::nullopt;
    const int windowBits = 8 + (stream[0] >> 4);
    if (windowBits < 15 && rawBytes > std::size_t{1} << windowBits) return std::nullopt;
    libdeflate_decompressor* inflater = threadDecompressor();
    if (!inflater) return std::nullopt;
    const std::size_t words = std::max(width * height, (rawBytes + 3) / 4);
    Image::Words buffer(words);
    std::uint8_t* raw = reinterpret_cast<std::uint8_t*>(buffer.data()) + words * 4 - rawBytes;
    std::size_t produced = 0;
    if (libdeflate_zlib_decompress(inflater, stream.data(), stream.size(), raw, rawBytes,
                                   &produced) != LIBDEFLATE_SUCCESS ||
        produced != rawBytes) {
        return std::nullopt;
    }
    std::vector<std::uint8_t> row(rowBytes), above(rowBytes);
    for (std::size_t y = 0; y < height; ++y) {
        const std::uint8_t* stored = raw + y * stride;
        std::memcpy(row.data(), stored + 1, rowBytes);
        if (!unfilter(stored[0], row.data(), y > 0 ? above.data() : nullptr, rowBytes, bpp)) {
            return std::nullopt;
        }
        std::uint32_t* d = buffer.data() + y * width;
        const std::uint8_t* s = row.data();
        if (bpp == 4) {
            rows::best::premultiply(s, d, width);
        } else {
            for (std::size_t x = 0; x < width; ++x, s += 3) d[x] = px::pack(255, s[0], s[1], s[2]);
        }
        row.swap(above);
    }
    return Image(static_cast<int>(width), static_cast<int>(height), std::move(buffer));
}

// Whether every chunk's CRC matches, up to IEND (the chunks lie within the data: scanChunks
// has walked them).
bool crcsMatch(std::span<const std::uint8_t> bytes) {
    for (std::size_t pos = 8; bytes.size() - pos >= 12;) {
        const std::uint32_t length = readBe32(bytes.data() + pos);
        const std::uint8_t* type = bytes.data() + pos + 4;
        const auto computed = static_cast<std::uint32_t>(crc32(0, type, length + 4u));
        if (readBe32(type + 4 + length) != computed) return false;
        if (std::memcmp(type, "IEND", 4) == 0) break;
        pos += 12u + length;
    }
    return true;
}

// One row of premultiplied words as straight bytes R G B A, as PNG stores them.
void straightRow(const std::uint32_t* src, int width, std::uint8_t* d) {
    rows::best::unpremultiply(src, d, static_cast<std::size_t>(width));
}

// At the fast levels the adaptive choice among filters costs more time than its few percent of
// size are worth. UP alone compresses a screen of painted art as well as SUB and UP together
// (within 1 %) in four fifths of the time, and better than SUB alone (bench_photo).
//
// The fast levels are written in bands of rows compressed side by side on the worker pool
// (libpng's writer is one stream on one thread: a tablet-sized frame took 35 ms), by ISA-L's
// deflate (igzip) where the build has it, which on painted art is five times zlib's speed for
// smaller files, else by zlib. Each band is raw deflate of its filtered rows, ended by a sync
// flush (byte-aligned, not final) and the last by the stream's end, so the bands joined are one
// valid zlib stream; its Adler-32 is combined from the bands'. Each band is its own IDAT chunk,
// its CRC taken in the band. The bands depend on the image's size only, so the bytes are the
// same whatever the thread count.
constexpr int kBandedLevelMax = 3;
constexpr std::size_t kBandBytes = std::size_t{512} << 10;  // raw bytes per band, about

void putBe32(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

void appendChunk(std::vector<std::uint8_t>& out, const char* type, const std::uint8_t* data,
                 std::size_t size) {
    std::uint8_t word[4];
    putBe32(word, static_cast<std::uint32_t>(size));
    out.insert(out.end(), word, word + 4);
    const std::size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    if (size > 0) out.insert(out.end(), data, data + size);
    putBe32(word, static_cast<std::uint32_t>(
                      crc32(0, out.data() + start, static_cast<uInt>(out.size() - start))));
    out.insert(out.end(), word, word + 4);
}

struct Band {
    int y0 = 0, y1 = 0;
    std::vector<std::uint8_t> chunk;  // length, "IDAT", data, CRC
    std::uint32_t adler = 1;
    std::size_t rawBytes = 0;
    bool ok = false;
};

// Deflates a band's filtered rows into `out` from `used` on, growing it on demand; ends with a
// sync flush (byte-aligned, not final), or the stream's end for the last band.
#if MAKEOVER_HAS_ISAL
// ISA-L's level for ours: its level 1 and 2 compress a screen of painted art some 5 % smaller
// than zlib's level 1 in a fifth of the time; its level 3 costs as much as zlib's.
bool deflateRows(std::span<const std::uint8_t> raw, int level, bool last,
                 std::vector<std::uint8_t>& out, std::size_t& used) {
    const int isal = level <= 0 ? 0 : (level == 1 ? 1 : 2);
    const std::size_t levelBytes = isal == 0   ? ISAL_DEF_LVL0_DEFAULT
                                   : isal == 1 ? ISAL_DEF_LVL1_DEFAULT
                                               : ISAL_DEF_LVL2_DEFAULT;
    // The level's working memory (a few hundred kilobytes, which ISA-L sets up itself), kept
    // by each thread: taken and cleared anew for every band it was a tenth of a save's time.
    thread_local std::unique_ptr<std::uint8_t[]> levelBuffer;
    thread_local std::size_t levelBufferBytes = 0;
    if (levelBufferBytes < levelBytes) {
        levelBuffer.reset(new std::uint8_t[levelBytes]);
        levelBufferBytes = levelBytes;
    }
    isal_zstream z;
    isal_deflate_init(&z);
    z.level = static_cast<std::uint32_t>(isal);
    z.level_buf = levelBuffer.get();
    z.level_buf_size = static_cast<std::uint32_t>(levelBytes);
    z.gzip_flag = IGZIP_DEFLATE;
    z.flush = last ? NO_FLUSH : SYNC_FLUSH;
    z.end_of_stream = last ? 1 : 0;
    // ISA-L reads through a non-const pointer but does not write the input.
    z.next_in = const_cast<std::uint8_t*>(raw.data());
    z.avail_in = static_cast<std::uint32_t>(raw.size());
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2u);
        z.next_out = out.data() + used;
        z.avail_out = static_cast<std::uint32_t>(out.size() - used);
        if (isal_deflate(&z) != COMP_OK) return false;
        used = out.size() - z.avail_out;
        // Done once every byte is in and the flush (or the stream's end) is written out.
        if (last ? z.internal_state.state == ZSTATE_END : z.avail_in == 0 && z.avail_out != 0)
            return true;
    }
}
#else
bool deflateRows(std::span<const std::uint8_t> raw, int level, bool last,
                 std::vector<std::uint8_t>& out, std::size_t& used) {
    z_stream z{};
    if (deflateInit2(&z, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) return false;
    // zlib reads through a non-const pointer but does not write the input.
    z.next_in = const_cast<std::uint8_t*>(raw.data());
    z.avail_in = static_cast<uInt>(raw.size());
    const int flush = last ? Z_FINISH : Z_SYNC_FLUSH;
    for (;;) {
        if (used == out.size()) out.resize(out.size() * 2u);
        z.next_out = out.data() + used;
        z.avail_out = static_cast<uInt>(out.size() - used);
        const int rc = deflate(&z, flush);
        used = out.size() - z.avail_out;
        if (rc == Z_STREAM_ERROR) break;
        if (last ? rc == Z_STREAM_END : z.avail_in == 0 && z.avail_out != 0) {
            deflateEnd(&z);
            return true;
        }
    }
    deflateEnd(&z);
    return false;
}
#endif

// Deflates rows [y0, y1) with the UP filter (against row y0 - 1, or zeros above the image).
bool deflateBand(const Image& image, int level, bool first, bool last, Band& band) {
    const int width = image.width();
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u;
    band.rawBytes = static_cast<std::size_t>(band.y1 - band.y0) * (rowBytes + 1u);
    // The band's filtered rows, compressed in one call, in memory each thread keeps: a band's
    // half megabyte taken fresh from the system every time was cleared page by page first.
    thread_local Image::Words scratch;
    const std::size_t scratchWords = (band.rawBytes + 2u * rowBytes + 3u) / 4u;
    if (scratch.size() < scratchWords) scratch.resize(scratchWords);
    auto* raw = reinterpret_cast<std::uint8_t*>(scratch.data());
    std::uint8_t* above = raw + band.rawBytes;
    std::uint8_t* row = above + rowBytes;
    if (band.y0 > 0) {
        straightRow(image.pixels() + static_cast<std::size_t>(band.y0 - 1) * width, width, above);
    } else {
        std::memset(above, 0, rowBytes);
    }
    std::uint8_t* filtered = raw;
    for (int y = band.y0; y < band.y1; ++y, filtered += rowBytes + 1u) {
        straightRow(image.pixels() + static_cast<std::size_t>(y) * width, width, row);
        filtered[0] = 2;  // UP
        for (std::size_t i = 0; i < rowBytes; ++i) {
            filtered[i + 1u] = static_cast<std::uint8_t>(row[i] - above[i]);
        }
        std::swap(above, row);
    }
    band.adler = libdeflate_adler32(band.adler, raw, band.rawBytes);

    std::vector<std::uint8_t>& out = band.chunk;
    // Frames compress to a tenth or less; the buffer grows on demand from an eighth, so the
    // untouched worst case is never cleared and never made resident.
    out.resize(8u + 2u + band.rawBytes / 8u + 64u);
    std::size_t used = 8;  // the length and type are written last
    if (first) {
        // CMF: deflate with a 32 KiB window; FLG: the level class, and the check bits.
        out[used++] = 0x78;
        out[used++] = level <= 1 ? 0x01 : 0x5e;
    }
    if (!deflateRows({raw, band.rawBytes}, level, last, out, used)) return false;
    out.resize(used + 4u);
    putBe32(out.data(), static_cast<std::uint32_t>(used - 8u));
    std::memcpy(out.data() + 4, "IDAT", 4);
    putBe32(out.data() + used, libdeflate_crc32(0, out.data() + 4, used - 4u));
    return true;
}

// The bands of an image, laid out by its size alone: about kBandBytes of raw rows each, their
// count a multiple of kSaveSlices (so that a save spread over frames takes whole bands, the
// same in each), the rows shared out evenly.
std::vector<Band> bandsFor(int width, int height) {
    const std::size_t rowBytes = static_cast<std::size_t>(width) * 4u + 1u;
    const std::size_t raw = rowBytes * static_cast<std::size_t>(height);
    std::size_t wanted = std::max<std::size_t>(1, (raw + kBandBytes - 1) / kBandBytes);
    wanted = (wanted + kSaveSlices - 1) / kSaveSlices * kSaveSlices;
    wanted = std::min(wanted, static_cast<std::size_t>(height));
    const int rowsPerBand =
        static_cast<int>((static_cast<std::size_t>(height) + wanted - 1) / wanted);
    std::vector<Band> bands(static_cast<std::size_t>((height + rowsPerBand - 1) / rowsPerBand));
    for (std::size_t i = 0; i < bands.size(); ++i) {
        bands[i].y0 = static_cast<int>(i) * rowsPerBand;
        bands[i].y1 = std::min(height, bands[i].y0 + rowsPerBand);
    }
    return bands;
}

// Deflates bands [first, last) of `image` side by side on the encoding pool.
void deflateBands(const Image& image, int level, std::vector<Band>& bands, int first, int last) {
    const int count = static_cast<int>(bands.size());
    if (last <= first) return;
    WorkerPool::encoding().run(last - first, WorkerPool::defaultThreads() - 1, [&](int i) {
        const int index = first + i;
        Band& band = bands[static_cast<std::size_t>(index)];
        band.ok = deflateBand(image, level, index == 0, index == count - 1, band);
    });
}

// The file around the deflated bands.
std::vector<std::uint8_t> assemble(int width, int height, const std::vector<Band>& bands,
                                   std::string& error) {
    std::vector<std::uint8_t> out;
    std::size_t total = 8u + 25u + 16u + 12u;
    for (const Band& band : bands) total += band.chunk.size();
    out.reserve(total);
    static constexpr std::uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
    out.insert(out.end(), kSignature, kSignature + 8);
    std::uint8_t header[13] = {};
    putBe32(header, static_cast<std::uint32_t>(width));
    putBe32(header + 4, static_cast<std::uint32_t>(height));
    header[8] = 8;  // bits per channel
    header[9] = 6;  // RGBA
    appendChunk(out, "IHDR", header, sizeof header);
    uLong adler = 1;
    for (const Band& band : bands) {
        if (!band.ok) {
            error = "the compressor failed";
            return {};
        }
        adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.rawBytes));
        out.insert(out.end(), band.chunk.begin(), band.chunk.end());
    }
    std::uint8_t trailer[4];
    putBe32(trailer, static_cast<std::uint32_t>(adler));
    appendChunk(out, "IDAT", trailer, sizeof trailer);
    appendChunk(out, "IEND", nullptr, 0);
    return out;
}

std::vector<std::uint8_t> encodeBanded(const Image& image, int level, std::string& error) {
    std::vector<Band> bands = bandsFor(image.width(), image.height());
    deflateBands(image, level, bands, 0, static_cast<int>(bands.size()));
    return assemble(image.width(), image.height(), bands, error);
}

// A banded PNG fed slice by slice: slice s is the bands [s·n / slices, (s + 1)·n / slices).
class PngSlices final : public SliceEncoder {
public:
    PngSlices(int width, int height, int level)
        : m_width(width), m_height(height), m_level(level), m_bands(bandsFor(width, height)) {}
    [[nodiscard]] std::pair<int, int> rows(int slice) const override {
        const auto [first, last] = bandRange(slice);
        if (last <= first) return {m_height, m_height};
        return {m_bands[static_cast<std::size_t>(first)].y0,
                m_bands[static_cast<std::size_t>(last - 1)].y1};
    }
    bool add(const Image& image, int slice, std::string& /*error*/) override {
        const auto [first, last] = bandRange(slice);
        deflateBands(image, m_level, m_bands, first, last);
        return true;
    }
    std::vector<std::uint8_t> finish(std::string& error) override {
        return assemble(m_width, m_height, m_bands, error);
    }

private:
    [[nodiscard]] std::pair<int, int> bandRange(int slice) const {
        const int n = static_cast<int>(m_bands.size());
        const int s = std::clamp(slice, 0, kSaveSlices);
        return {s * n / kSaveSlices, std::min(n, (s + 1) * n / kSaveSlices)};
    }
    int m_width, m_height, m_level;
    std::vector<Band> m_bands;
};

// The slow levels go through libpng whole: the slices only gather the rows.
class PngWhole final : public SliceEncoder {
public:
    PngWhole(int height, int level) : m_height(height), m_level(level) {}
    [[nodiscard]] std::pair<int, int> rows(int slice) const override {
        const int s = std::clamp(slice, 0, kSaveSlices);
        return {s * m_height / kSaveSlices, (s + 1) * m_height / kSaveSlices};
    }
    bool add(const Image& image, int /*slice*/, std::string& /*error*/) override {
        m_image = &image;
        return true;
    }
    std::vector<std::uint8_t> finish(std::string& error) override {
        if (!m_image) {
            error = "no rows were given";
            return {};
        }
        return encodePng(*m_image, m_level, error);
    }

private:
    int m_height, m_level;
    const Image* m_image = nullptr;
};

// A file being read: libpng's handles, the error state it writes into, where it reads from
// (all of it must stay in place while libpng holds it), and the size its header gives.
struct Reader {
    explicit Reader(std::span<const std::uint8_t> file)
        : bytes(file), source{file.data(), file.size(), 0} {}
    // The chunk walk, then the header and the transforms to 8-bit RGBA.
    bool open(int maxSide, std::string& error) {
        return scanChunks(bytes, maxSide, error) &&
               openReader(h, state, source, maxSide, width, height, error);
    }

    std::span<const std::uint8_t> bytes;
    ErrorState state;
    ReadHandles h;
    ReadSource source;
    png_uint_32 width = 0, height = 0;
};

}  // namespace

bool looksLikePng(std::span<const std::uint8_t> bytes) {
    return bytes.size() >= 8 && png_sig_cmp(bytes.data(), 0, 8) == 0;
}

std::optional<PngHeader> checkPng(std::span<const std::uint8_t> bytes, int maxSide,
                                  std::string& error) {
    Reader reader(bytes);
    if (!reader.open(maxSide, error)) return std::nullopt;
    // A damaged file is decoded on the spot: libpng decides as it always has, refusing it with
    // the first fault it meets (a zlib error may come before the end of a broken IDAT), or
    // skipping an ancillary chunk whose CRC is wrong.
    if (!crcsMatch(bytes) && !decodePng(bytes, maxSide, error)) return std::nullopt;
    return PngHeader{static_cast<int>(reader.width), static_cast<int>(reader.height)};
}

std::optional<Image> decodePng(std::span<const std::uint8_t> bytes, int maxSide,
                               std::string& error) {
    if (std::optional<Image> fast = decodeFast(bytes, maxSide)) return fast;
    Reader reader(bytes);
    if (!reader.open(maxSide, error)) return std::nullopt;
    const png_uint_32 width = reader.width, height = reader.height;

    Image image(static_cast<int>(width), static_cast<int>(height));
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = reinterpret_cast<png_bytep>(image.pixels() + static_cast<std::size_t>(y) * width);
    }
    if (!readRows(reader.h.png, reader.h.info, rows.data())) {
        error = reader.state.message;
        return std::nullopt;
    }
    std::uint32_t* px = image.pixels();
    const std::size_t n = static_cast<std::size_t>(width) * height;
    for (std::size_t i = 0; i < n; ++i) px[i] = px::premultiplyWord(px[i]);
    return image;
}

std::unique_ptr<SliceEncoder> pngSlices(int width, int height, int compressionLevel) {
    const int level = std::clamp(compressionLevel, 0, 9);
    if (level <= kBandedLevelMax) return std::make_unique<PngSlices>(width, height, level);
    return std::make_unique<PngWhole>(height, level);
}

std::vector<std::uint8_t> encodePng(const Image& image, int compressionLevel, std::string& error) {
    if (image.empty()) {
        error = "image is empty";
        return {};
    }
    const int level = compressionLevel < 0 ? 0 : (compressionLevel > 9 ? 9 : compressionLevel);
    if (level <= kBandedLevelMax) return encodeBanded(image, level, error);
    const auto width = static_cast<png_uint_32>(image.width());
    const auto height = static_cast<png_uint_32>(image.height());
    // PNG stores straight alpha, bytes R G B A.
    std::vector<std::uint8_t> straight(static_cast<std::size_t>(width) * height * 4u);
    for (png_uint_32 y = 0; y < height; ++y) {
        straightRow(image.pixels() + static_cast<std::size_t>(y) * width, image.width(),
                    straight.data() + static_cast<std::size_t>(y) * width * 4u);
    }
    std::vector<png_bytep> rows(height);
    for (png_uint_32 y = 0; y < height; ++y) {
        rows[y] = straight.data() + static_cast<std::size_t>(y) * width * 4u;
    }

    ErrorState state;
    WriteHandles h;
    h.png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &state, onError, onWarning);
    if (h.png) h.info = png_create_info_struct(h.png);
    if (!h.png || !h.info) {
        error = "cannot create PNG writer";
        return {};
    }
    std::vector<std::uint8_t> out;
    // A frame compresses to well under its raw size; reserving avoids most regrowth.
    out.reserve(straight.size() / 4u + 1024u);
    WriteSink sink{&out};
    png_set_write_fn(h.png, &sink, writeBytes, flushBytes);
    if (!writeAll(h.png, h.info, width, height, level, rows.data())) {
        error = state.message;
        return {};
    }
    return out;
}

}  // namespace eng::codec
