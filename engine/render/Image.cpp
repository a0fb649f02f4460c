// Image: construction, format detection, file reading and the atomic savers. The codecs live
// in PngCodec.cpp and JpegCodec.cpp; this file writes the one log line per failure.
// Depends on POSIX file calls (mkstemp, fsync, rename) for the atomic write.
#include "engine/render/Image.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>

#include "engine/base/Log.hpp"
#include "engine/render/ImageCodecs.hpp"
#include "engine/render/Pixel.hpp"

namespace eng {
namespace {

// Larger files are not images we would ever show; refusing them early keeps a stray path from
// pulling gigabytes into memory.
constexpr long kMaxFileBytes = 256L << 20;

std::optional<std::vector<std::uint8_t>> readWholeFile(const std::string& path,
                                                       std::string& error) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) {
        error = errorText(errno);
        return std::nullopt;
    }
    std::vector<std::uint8_t> bytes;
    bool ok = std::fseek(f, 0, SEEK_END) == 0;
    const long size = ok ? std::ftell(f) : -1;
    if (size < 0 || size > kMaxFileBytes) {
        error = size < 0 ? "cannot tell its size" : "file too large";
        ok = false;
    }
    if (ok) {
        std::rewind(f);
        bytes.resize(static_cast<std::size_t>(size));
        ok = std::fread(bytes.data(), 1, bytes.size(), f) == bytes.size();
        if (!ok) error = "read failed";
    }
    std::fclose(f);
    if (!ok) return std::nullopt;
    return bytes;
}

bool saveEncoded(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 const std::string& encodeError, const char* kind) {
    if (bytes.empty()) {
        logf("image", "cannot save %s as %s: %s", path.c_str(), kind, encodeError.c_str());
        return false;
    }
    std::string error;
    if (!codec::writeFileAtomically(path, bytes, error)) {
        logf("image", "cannot save %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace

Image::Image(int width, int height)
    : m_width(width > 0 ? width : 0),
      m_height(height > 0 ? height : 0),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height), 0u) {}

Image Image::fromStraightRgba(int width, int height, std::span<const std::uint8_t> rgba) {
    Image image(width, height);
    const std::size_t n = image.m_pixels.size();
    if (rgba.size() < n * 4u) return {};
    for (std::size_t i = 0; i < n; ++i) {
        const std::uint8_t* s = rgba.data() + i * 4u;
        image.m_pixels[i] = px::premultiply(s[0], s[1], s[2], s[3]);
    }
    return image;
}

void Image::fill(std::uint32_t premultiplied) {
    std::fill(m_pixels.begin(), m_pixels.end(), premultiplied);
}

std::optional<Image> Image::decode(std::span<const std::uint8_t> bytes, const std::string& what,
                                   int maxSide) {
    std::string error;
    std::optional<Image> image;
    if (codec::looksLikePng(bytes)) {
        image = codec::decodePng(bytes, maxSide, error);
    } else if (codec::looksLikeJpeg(bytes)) {
        image = codec::decodeJpeg(bytes, maxSide, error);
    } else {
        error = bytes.empty() ? "no data" : "not a PNG or JPEG image";
    }
    if (!image) logf("image", "cannot decode %s: %s", what.c_str(), error.c_str());
    return image;
}

std::optional<Image> Image::loadFile(const std::string& path, int maxSide) {
    std::string error;
    auto bytes = readWholeFile(path, error);
    if (!bytes) {
        logf("image", "cannot read %s: %s", path.c_str(), error.c_str());
        return std::nullopt;
    }
    return decode(*bytes, path, maxSide);
}

std::vector<std::uint8_t> Image::encodePng(int compressionLevel) const {
    std::string error;
    auto bytes = codec::encodePng(*this, compressionLevel, error);
    if (bytes.empty()) logf("image", "cannot encode PNG: %s", error.c_str());
    return bytes;
}

std::vector<std::uint8_t> Image::encodeJpeg(int quality) const {
    std::string error;
    auto bytes = codec::encodeJpeg(*this, quality, error);
    if (bytes.empty()) logf("image", "cannot encode JPEG: %s", error.c_str());
    return bytes;
}

bool Image::savePng(const std::string& path, int compressionLevel) const {
    std::string error;
    const auto bytes = codec::encodePng(*this, compressionLevel, error);
    return saveEncoded(path, bytes, error, "PNG");
}

bool Image::saveJpeg(const std::string& path, int quality) const {
    std::string error;
    const auto bytes = codec::encodeJpeg(*this, quality, error);
    return saveEncoded(path, bytes, error, "JPEG");
}

namespace codec {

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
    std::string temp = path + ".tmp-XXXXXX";
    const int fd = ::mkstemp(temp.data());
    if (fd < 0) {
        error = format("cannot create a temporary file: %s", errorText(errno).c_str());
        return false;
    }
    auto fail = [&](const char* step) {
        error = format("%s failed: %s", step, errorText(errno).c_str());
        ::close(fd);
        ::unlink(temp.c_str());
        return false;
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            return fail("write");
        }
        done += static_cast<std::size_t>(n);
    }
    // mkstemp makes the file private; the host reads saved pictures, so use the usual mode.
    if (::fchmod(fd, 0644) != 0) return fail("chmod");
    // Data on disk before the rename publishes it: a crash leaves the old file or the new one.
    if (::fsync(fd) != 0) return fail("fsync");
    if (::close(fd) != 0) {
        error = format("close failed: %s", errorText(errno).c_str());
        ::unlink(temp.c_str());
        return false;
    }
    if (std::rename(temp.c_str(), path.c_str()) != 0) {
        error = format("rename failed: %s", errorText(errno).c_str());
        ::unlink(temp.c_str());
        return false;
    }
    // Best effort: make the rename itself durable. The file is complete either way.
    const std::size_t slash = path.find_last_of('/');
    const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
    if (const int dirFd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY); dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

}  // namespace codec
}  // namespace eng
