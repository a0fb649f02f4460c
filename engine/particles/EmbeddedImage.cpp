// Decoding of the textures embedded in particle descriptions. Everything here treats its input
// as untrusted: sizes are bounded before allocating, and libtiff's diagnostics are caught so a
// broken image costs one log line, not a page of stderr. libtiff is loaded with the first TIFF
// (TiffLibrary), not linked.
#include "engine/particles/EmbeddedImage.hpp"

#include <zlib.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>

#include "engine/base/Log.hpp"
#include "engine/particles/TiffLibrary.hpp"

namespace eng {
namespace {

constexpr std::string_view kTag = "particles";

// 0..63 for base64 digits, -1 for whitespace, -2 for anything else.
constexpr std::array<std::int8_t, 256> makeBase64Table() {
    // Evaluated at compile time, so decoding costs one array read per character. Starting from -2
    // makes characters not named below count as junk.
    std::array<std::int8_t, 256> t{};
    for (auto& v : t) v = -2;
    for (std::size_t i = 0; i < 26; ++i) {
        t['A' + i] = static_cast<std::int8_t>(i);
        t['a' + i] = static_cast<std::int8_t>(26 + i);
    }
    for (std::size_t i = 0; i < 10; ++i) t['0' + i] = static_cast<std::int8_t>(52 + i);
    t['+'] = 62;
    t['/'] = 63;
    for (char c : {' ', '\t', '\r', '\n', '\f', '\v'}) t[static_cast<unsigned char>(c)] = -1;
    return t;
}
constexpr auto kBase64 = makeBase64Table();

bool startsWith(std::span<const std::uint8_t> bytes, std::initializer_list<std::uint8_t> magic) {
    if (bytes.size() < magic.size()) return false;
    return std::equal(magic.begin(), magic.end(), bytes.begin());
}

bool looksLikePng(std::span<const std::uint8_t> bytes) {
    return startsWith(bytes, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'});
}

// --- libtiff over a memory buffer -----------------------------------------------------------

struct MemoryFile {
    std::span<const std::uint8_t> bytes;
    toff_t pos = 0;
    std::string firstError;
};

MemoryFile& fileOf(thandle_t handle) { return *static_cast<MemoryFile*>(handle); }

tmsize_t tiffRead(thandle_t handle, void* out, tmsize_t size) {
    MemoryFile& f = fileOf(handle);
    // tiffSeek can leave pos past the end, and this test keeps the subtraction below from
    // wrapping. Near the end the read is short: 4 bytes asked for at position 8 of 10 gives 2.
    if (size <= 0 || f.pos >= f.bytes.size()) return 0;
    const auto n = std::min<toff_t>(static_cast<toff_t>(size), f.bytes.size() - f.pos);
    std::memcpy(out, f.bytes.data() + f.pos, static_cast<std::size_t>(n));
    f.pos += n;
    return static_cast<tmsize_t>(n);
}

tmsize_t tiffWrite(thandle_t, void*, tmsize_t) { return -1; }

toff_t tiffSeek(thandle_t handle, toff_t offset, int whence) {
    MemoryFile& f = fileOf(handle);
    // libtiff passes negative relative offsets as wrapped unsigned values.
    const auto delta = static_cast<std::int64_t>(offset);
    std::int64_t base = 0;
    if (whence == SEEK_CUR)
        base = static_cast<std::int64_t>(f.pos);
    else if (whence == SEEK_END)
        base = static_cast<std::int64_t>(f.bytes.size());
    else if (whence != SEEK_SET)
        return static_cast<toff_t>(-1);
    const std::int64_t target = base + delta;
    if (target < 0) return static_cast<toff_t>(-1);
    f.pos = static_cast<toff_t>(target);
    return f.pos;
}

// The caller owns the memory, so closing has nothing to release.
int tiffClose(thandle_t) { return 0; }
toff_t tiffSize(thandle_t handle) { return fileOf(handle).bytes.size(); }
// Zero tells libtiff that mapping is not available, which leaves it with tiffRead.
int tiffMap(thandle_t, void**, toff_t*) { return 0; }
void tiffUnmap(thandle_t, void*, toff_t) {}

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat-nonliteral"
int tiffError(TIFF*, void* user, const char* module, const char* fmt, va_list args) {
    auto* f = static_cast<MemoryFile*>(user);
    // Only the first message is kept, as later ones tend to be consequences of it. vsnprintf cuts
    // it to fit the buffer.
    if (f && f->firstError.empty()) {
        char buffer[256];
        std::vsnprintf(buffer, sizeof buffer, fmt, args);
        f->firstError = std::string(module ? module : "tiff") + ": " + buffer;
    }
    return 1;  // handled: nothing reaches libtiff's global handler
}
#pragma GCC diagnostic pop

int tiffWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

// The RGBA interface packs R in the low byte; the engine wants 0xAARRGGBB, premultiplied.
// libtiff already premultiplies unassociated alpha; clamping keeps the invariant for files
// whose "associated" alpha is not.
std::uint32_t toArgb(std::uint32_t abgr) {
    // 0x80FF4020 holds alpha 0x80, blue 0xFF, green 0x40 and red 0x20. Blue is clamped to 0x80 and
    // the result is 0x80204080.
    const std::uint32_t a = TIFFGetA(abgr);
    const std::uint32_t r = std::min(TIFFGetR(abgr), a);
    const std::uint32_t g = std::min(TIFFGetG(abgr), a);
    const std::uint32_t b = std::min(TIFFGetB(abgr), a);
    return (a << 24) | (r << 16) | (g << 8) | b;
}

}  // namespace

// Returns nothing for a character that is not base64 or for digits after '='. Empty text gives an
// empty vector instead, which decodeEmbeddedImage tests for separately.
std::optional<std::vector<std::uint8_t>> decodeBase64(std::string_view text) {
    std::vector<std::uint8_t> out;
    // Four digits make three bytes, and the extra 3 covers an unfinished group: 7 digits make 5
    // bytes and 6 are reserved.
    out.reserve(text.size() / 4 * 3 + 3);
    std::uint32_t accumulator = 0;
    int bits = 0;
    bool padding = false;
    for (char ch : text) {
        const auto c = static_cast<unsigned char>(ch);
        if (c == '=') {
            padding = true;
            continue;
        }
        const std::int8_t v = kBase64[c];
        if (v == -1) continue;
        if (v < 0 || padding) return std::nullopt;  // junk, or digits after the padding
        // Only the low `bits` bits still matter; older ones fall off the top. After "TW" there are
        // 12 bits: the upper 8 give 0x4D and 4 wait for the next digit.
        accumulator = (accumulator << 6) | static_cast<std::uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<std::uint8_t>((accumulator >> bits) & 0xffu));
        }
    }
    // Fewer than 8 bits may be left and are dropped: "TQ==" carries 12 bits, one byte and 4 spare.
    // The number of '=' signs is not checked.
    return out;
}

// Yields the whole stream or nothing, and the output never grows beyond maxBytes.
std::optional<std::vector<std::uint8_t>> inflateGzipOrZlib(std::span<const std::uint8_t> bytes,
                                                           std::size_t maxBytes) {
    if (bytes.empty()) return std::nullopt;
    z_stream zs{};
    // 15 + 32: the largest window, with the gzip or zlib header detected automatically.
    if (inflateInit2(&zs, 15 + 32) != Z_OK) return std::nullopt;
    std::vector<std::uint8_t> out;
    // First guess at the size: four times the input but at least 4096, within maxBytes. 500 bytes
    // of input start with 4096 and 10000 with 40000.
    out.resize(std::min<std::size_t>(maxBytes, std::max<std::size_t>(bytes.size() * 4, 4096)));
    zs.next_in = const_cast<Bytef*>(bytes.data());
    zs.avail_in =
        static_cast<uInt>(std::min<std::size_t>(bytes.size(), std::numeric_limits<uInt>::max()));
    int rc = Z_OK;
    while (rc == Z_OK) {
        if (zs.total_out == out.size()) {
            // Leaves rc at Z_OK, so a stream that wants more than maxBytes is refused below.
            if (out.size() >= maxBytes) break;
            out.resize(std::min(maxBytes, out.size() * 2));
        }
        // Set again on each round because resize may have moved the buffer.
        zs.next_out = out.data() + zs.total_out;
        zs.avail_out = static_cast<uInt>(
            std::min<std::size_t>(out.size() - zs.total_out, std::numeric_limits<uInt>::max()));
        rc = inflate(&zs, Z_NO_FLUSH);
        // zlib reports Z_BUF_ERROR when it can make no progress. With input used up, more room
        // would not help and the loop would never end; otherwise it goes round again with rc
        // reset.
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // input ended before the stream did
        if (rc == Z_BUF_ERROR) rc = Z_OK;                  // only the output was full
    }
    const std::size_t produced = zs.total_out;
    inflateEnd(&zs);
    // Anything short of Z_STREAM_END is discarded, because the stream's checksum is only verified
    // at its end.
    if (rc != Z_STREAM_END) return std::nullopt;
    out.resize(produced);
    return out;
}

// "II" marks little-endian and "MM" big-endian files, which is why the version number changes
// places. 42 is classic TIFF and 43 is BigTIFF.
bool looksLikeTiff(std::span<const std::uint8_t> bytes) {
    return startsWith(bytes, {'I', 'I', 42, 0}) || startsWith(bytes, {'M', 'M', 0, 42}) ||
           startsWith(bytes, {'I', 'I', 43, 0}) || startsWith(bytes, {'M', 'M', 0, 43});
}

std::optional<Image> decodeTiff(std::span<const std::uint8_t> bytes, const std::string& what,
                                int maxSide) {
    // A missing library has said why; each image it would have decoded says it is lost.
    const TiffLibrary* library = TiffLibrary::get();
    if (!library) {
        logf(kTag, "cannot decode TIFF %s: %s cannot be loaded", what.c_str(), TiffLibrary::kName);
        return std::nullopt;
    }
    const TiffLibrary& tiff = *library;
    // Serves as both the client handle and the error handler's user data, so it must stay alive
    // until tiff.Close.
    MemoryFile file{bytes, 0, {}};
    TIFFOpenOptions* options = tiff.OpenOptionsAlloc();
    if (!options) return std::nullopt;
    tiff.OpenOptionsSetErrorHandlerExtR(options, tiffError, &file);
    tiff.OpenOptionsSetWarningHandlerExtR(options, tiffWarning, &file);
    // Bound libtiff's own allocations too (strips, directories).
    tiff.OpenOptionsSetMaxSingleMemAlloc(options, static_cast<tmsize_t>(kMaxEmbeddedImageBytes));
    // The "m" in the mode turns memory mapping off, in step with tiffMap's answer.
    TIFF* tif = tiff.ClientOpenExt(what.c_str(), "rm", &file, tiffRead, tiffWrite, tiffSeek,
                                   tiffClose, tiffSize, tiffMap, tiffUnmap, options);
    // libtiff copies the settings when it opens the file, so the options can go at once, whether
    // or not the open worked.
    tiff.OpenOptionsFree(options);
    if (!tif) {
        logf(kTag, "cannot decode TIFF %s: %s", what.c_str(),
             file.firstError.empty() ? "not a TIFF" : file.firstError.c_str());
        return std::nullopt;
    }
    // Starting from zero means a missing tag leaves a size that the check below refuses.
    std::uint32_t width = 0, height = 0;
    tiff.GetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    tiff.GetField(tif, TIFFTAG_IMAGELENGTH, &height);
    // Checked before the raster is allocated, so a header claiming huge dimensions costs no
    // memory. maxSide bounds each side, and with it the product.
    if (width == 0 || height == 0 || width > static_cast<std::uint32_t>(maxSide) ||
        height > static_cast<std::uint32_t>(maxSide)) {
        tiff.Close(tif);
        logf(kTag, "cannot decode TIFF %s: size %ux%u outside 1..%d", what.c_str(), width, height,
             maxSide);
        return std::nullopt;
    }
    std::vector<std::uint32_t> raster(static_cast<std::size_t>(width) * height);
    // Asking for top-left orientation makes the first raster row the top one, as Image is filled
    // in the same order. The final 0 lets libtiff carry on past errors instead of stopping at the
    // first.
    const int ok =
        tiff.ReadRGBAImageOriented(tif, width, height, raster.data(), ORIENTATION_TOPLEFT, 0);
    tiff.Close(tif);
    if (!ok) {
        logf(kTag, "cannot decode TIFF %s: %s", what.c_str(),
             file.firstError.empty() ? "unreadable pixels" : file.firstError.c_str());
        return std::nullopt;
    }
    Image image(static_cast<int>(width), static_cast<int>(height));
    std::transform(raster.begin(), raster.end(), image.pixels(), toArgb);
    return image;
}

// Goes from base64 to raw bytes, inflates them unless they already start like an image, then picks
// the decoder by signature and not by name. `what` only labels messages and the decoders' input.
std::optional<Image> decodeEmbeddedImage(std::string_view base64Text, const std::string& what) {
    auto raw = decodeBase64(base64Text);
    if (!raw || raw->empty()) {
        logf(kTag, "embedded image of %s is not base64", what.c_str());
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    if (looksLikePng(*raw) || looksLikeTiff(*raw)) {
        bytes = std::move(*raw);  // some tools store the image uncompressed
    } else if (auto inflated = inflateGzipOrZlib(*raw)) {
        bytes = std::move(*inflated);
    } else {
        logf(kTag, "embedded image of %s does not inflate (corrupt, truncated or too large)",
             what.c_str());
        return std::nullopt;
    }
    // Tested a second time because bytes may now be the inflated data, whose kind was not known
    // before.
    if (looksLikeTiff(bytes)) return decodeTiff(bytes, what);
    if (looksLikePng(bytes)) return Image::decode(bytes, what);
    logf(kTag, "embedded image of %s is neither PNG nor TIFF", what.c_str());
    return std::nullopt;
}

Image makeSoftDot(int size) {
    // The lower bound keeps radius at 1 or more, so the divisions below are never by zero.
    size = std::clamp(size, 2, 256);
    Image image(size, size);
    const float radius = static_cast<float>(size) / 2.f;
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            // The half-pixel offset measures from pixel centres, which makes the dot symmetric: at
            // size 4, columns 0 and 3 give -0.75 and 0.75.
            const float dx = (static_cast<float>(x) + 0.5f - radius) / radius;
            const float dy = (static_cast<float>(y) + 0.5f - radius) / radius;
            // Corners lie further out than the radius. Limiting d to 1 keeps t from going
            // negative, so they come out fully transparent.
            const float d = std::min(1.f, std::sqrt(dx * dx + dy * dy));
            // Smooth fall-off: full in the middle, zero (with zero slope) at the rim.
            const float t = 1.f - d;
            const float coverage = t * t * (3.f - 2.f * t);
            const auto a = static_cast<std::uint32_t>(std::lround(coverage * 255.f));
            // The same value in all four channels is white premultiplied by its coverage. Halfway
            // to the rim t is 0.5, coverage is 0.5, a rounds to 128 and the pixel is 0x80808080.
            image.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) +
                           static_cast<std::size_t>(x)] = (a << 24) | (a << 16) | (a << 8) | a;
        }
    }
    return image;
}

}  // namespace eng
