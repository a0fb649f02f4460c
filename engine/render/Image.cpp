// Image: construction, format detection, file reading and the atomic savers. The codecs live
// in PngCodec.cpp and JpegCodec.cpp; this file writes the one log line per failure.
// Depends on the file service for reading (regular files only) and the atomic write.
#include "engine/render/Image.hpp"

#include <pixman.h>
#include <sys/mman.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <utility>

#include "engine/base/Log.hpp"
#include "engine/base/WorkerPool.hpp"
#include "engine/render/ImageCodecs.hpp"
#include "engine/render/Pixel.hpp"
#include "engine/services/Files.hpp"

namespace eng {
namespace {

// Larger files are not images we would ever show; refusing them early keeps a stray path from
// pulling gigabytes into memory.
constexpr std::uint64_t kMaxFileBytes = 256ull << 20;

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

// Below this a buffer is cleared on the calling thread: splitting costs more than it saves.
constexpr std::size_t kParallelClearBytes = std::size_t{1} << 20;

void clearWords(std::uint32_t* words, std::size_t count) {
    const std::size_t bytes = count * 4;
    const int threads = WorkerPool::defaultThreads();
    if (bytes < kParallelClearBytes || threads <= 1) {
        std::memset(words, 0, bytes);
        return;
    }
    const int parts = std::min(2 * threads, WorkerPool::kMaxThreads);
    WorkerPool::instance().run(parts, threads - 1, [&](int i) {
        const std::size_t from =
            count * static_cast<std::size_t>(i) / static_cast<std::size_t>(parts);
        const std::size_t to =
            count * static_cast<std::size_t>(i + 1) / static_cast<std::size_t>(parts);
        std::memset(words + from, 0, (to - from) * 4);
    });
}

}  // namespace

namespace pixelmemory {
namespace {

struct Kept {
    void* block = nullptr;
    std::size_t bytes = 0;
};

constexpr std::size_t kMostKept = 2;

// Large blocks are mapped whole, aligned to and rounded up to 2 MiB, and marked for the kernel's
// huge pages where it offers them on request: a 12 MB frame then faults in six pages instead of
// three thousand, and is handed back as fast. A design-sized background (3 MiB) takes two huge
// pages: a quarter more memory while it lives (the full makeover at a tablet's size peaks some
// 7 MiB higher than with the tail in small pages, still lower than on the heap, which kept
// freed blocks), and its decode no longer waits on a thousand small faults. Without huge pages
// the rounding costs nothing, as the tail is never touched. Under the address sanitizer blocks
// stay on its heap, where it watches their edges.
#if defined(__SANITIZE_ADDRESS__)
#define MAKEOVER_MAPPED_BLOCKS 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define MAKEOVER_MAPPED_BLOCKS 0
#endif
#endif
#ifndef MAKEOVER_MAPPED_BLOCKS
#define MAKEOVER_MAPPED_BLOCKS 1
#endif

constexpr std::size_t kHugePage = std::size_t{2} << 20;

std::size_t mappedBytes(std::size_t bytes) { return (bytes + kHugePage - 1) & ~(kHugePage - 1); }

thread_local bool t_takenZeroed = false;

void* mapBlock(std::size_t bytes) {
    if (!MAKEOVER_MAPPED_BLOCKS) return ::operator new(bytes);
    const std::size_t length = mappedBytes(bytes);
    void* raw = ::mmap(nullptr, length + kHugePage, PROT_READ | PROT_WRITE,
                       MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto* start = static_cast<std::uint8_t*>(raw);
    const auto address = reinterpret_cast<std::uintptr_t>(start);
    const std::size_t lead = ((address + kHugePage - 1) & ~(kHugePage - 1)) - address;
    if (lead) ::munmap(start, lead);
    if (kHugePage - lead) ::munmap(start + lead + length, kHugePage - lead);
    void* block = start + lead;
#ifdef MADV_HUGEPAGE
    ::madvise(block, length, MADV_HUGEPAGE);
#endif
    return block;
}

void unmapBlock(void* block, std::size_t bytes) noexcept {
    if (!MAKEOVER_MAPPED_BLOCKS) {
        ::operator delete(block);
    } else if (block) {
        ::munmap(block, mappedBytes(bytes));
    }
}

struct Pool {
    std::mutex mutex;
    Kept kept[kMostKept];
};

// Never destroyed: images may be freed by static destructors after it would have been.
Pool& pool() {
    static auto* p = new Pool();
    return *p;
}

}  // namespace

bool takenZeroed() noexcept { return t_takenZeroed; }

void* take(std::size_t bytes) {
    t_takenZeroed = false;
    Pool& p = pool();
    if (bytes >= kKeptFrom) {
        std::lock_guard lock(p.mutex);
        for (Kept& k : p.kept) {
            if (k.block && k.bytes == bytes) return std::exchange(k.block, nullptr);
        }
    }
    t_takenZeroed = MAKEOVER_MAPPED_BLOCKS;
    return mapBlock(bytes);
}

void give(void* block, std::size_t bytes) noexcept {
    Pool& p = pool();
    void* dropped = block;
    if (bytes >= kKeptFrom) {
        std::lock_guard lock(p.mutex);
        for (Kept& k : p.kept) {
            if (!k.block) {
                k = {block, bytes};
                dropped = nullptr;
                break;
            }
        }
    }
    unmapBlock(dropped, bytes);
}

void release() noexcept {
    Pool& p = pool();
    Kept all[kMostKept];
    {
        std::lock_guard lock(p.mutex);
        for (std::size_t i = 0; i < kMostKept; ++i) all[i] = std::exchange(p.kept[i], {});
    }
    for (const Kept& k : all) unmapBlock(k.block, k.bytes);
}

}  // namespace pixelmemory

Image::Image(int width, int height)
    : m_width(width > 0 ? width : 0),
      m_height(height > 0 ? height : 0),
      m_pixels(static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height)) {
    // New memory from the system is zero: transparent already.
    if (m_pixels.size() * 4 >= pixelmemory::kMappedFrom && pixelmemory::takenZeroed()) return;
    clearWords(m_pixels.data(), m_pixels.size());
}

Image::Image(int width, int height, Words&& words)
    : m_width(width > 0 ? width : 0),
      m_height(height > 0 ? height : 0),
      m_pixels(std::move(words)) {
    const std::size_t n = static_cast<std::size_t>(m_width) * static_cast<std::size_t>(m_height);
    if (m_pixels.size() < n) {
        m_width = m_height = 0;
        m_pixels.clear();
    } else {
        m_pixels.resize(n);
    }
}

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
    if (empty()) return;
    // pixman's fill writes whole vector registers; std::fill here stepped a word at a time.
    pixman_fill(m_pixels.data(), m_width, 32, 0, 0, m_width, m_height, premultiplied);
}

std::optional<Image> Image::decode(std::span<const std::uint8_t> bytes, const std::string& what,
                                   int maxSide, std::string* reason) {
    std::string error;
    std::optional<Image> image;
    if (codec::looksLikePng(bytes)) {
        image = codec::decodePng(bytes, maxSide, error);
    } else if (codec::looksLikeJpeg(bytes)) {
        image = codec::decodeJpeg(bytes, maxSide, error);
    } else {
        error = bytes.empty() ? "no data" : "not a PNG or JPEG image";
    }
    if (!image) {
        logDecodeFailure(what, error);
        if (reason) *reason = error;
    }
    return image;
}

void Image::logDecodeFailure(const std::string& what, const std::string& error) {
    logf("image", "cannot decode %s: %s", what.c_str(), error.c_str());
}

std::optional<std::vector<std::uint8_t>> Image::readFile(const std::string& path) {
    std::string error;
    // A folder, FIFO or device under an image's name is named as such and never read.
    auto bytes = readRegularFile(path, kMaxFileBytes, error);
    if (!bytes) logf("image", "cannot read %s: %s", path.c_str(), error.c_str());
    return bytes;
}

std::optional<Image> Image::loadFile(const std::string& path, int maxSide) {
    auto bytes = readFile(path);
    if (!bytes) return std::nullopt;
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
    // One atomic write for the whole engine: the file service's (exclusive, unpredictable
    // temporary; links, devices and FIFOs are never written over).
    return eng::writeFileAtomically(path, bytes, &error);
}

}  // namespace codec
}  // namespace eng
