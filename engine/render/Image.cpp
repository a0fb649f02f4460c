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

constexpr bool kMapped = MAKEOVER_MAPPED_BLOCKS != 0;
constexpr std::size_t kHugePage = std::size_t{2} << 20;
// Mapped blocks are whole huge pages; heap blocks are kept by their exact size.
constexpr std::size_t kMostKept = kKeptBytes / kHugePage;

std::size_t keptBytes(std::size_t bytes) {
    return kMapped ? (bytes + kHugePage - 1) & ~(kHugePage - 1) : bytes;
}

thread_local bool t_takenZeroed = false;

void* mapBlock(std::size_t bytes) {
    if (!kMapped) return ::operator new(bytes);
    const std::size_t length = keptBytes(bytes);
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

// `length` is a kept size: whole huge pages of one mapping or of mappings side by side.
void unmapBlock(void* block, std::size_t length) noexcept {
    if (!block) return;
    if (kMapped) {
        ::munmap(block, length);
    } else {
        ::operator delete(block);
    }
}

struct Kept {
    std::uint8_t* block = nullptr;
    std::size_t length = 0;
    std::uint64_t given = 0;  // when it came back, for handing back the oldest first
};

struct Pool {
    std::mutex mutex;
    Kept kept[kMostKept];
    std::size_t count = 0;
    std::size_t bytes = 0;
    std::uint64_t clock = 0;
    std::size_t limit = kKeptBytes;

    [[nodiscard]] std::size_t oldest() const {
        std::size_t o = 0;
        for (std::size_t i = 1; i < count; ++i) {
            if (kept[i].given < kept[o].given) o = i;
        }
        return o;
    }
    Kept removeAt(std::size_t i) {
        const Kept k = kept[i];
        kept[i] = kept[--count];
        bytes -= k.length;
        return k;
    }
    // Keeps `back`, joined with its mapped neighbours, handing the oldest back to make room
    // (into `dropped`, to be unmapped outside the lock).
    std::size_t keep(Kept back, Kept* dropped) {
        std::size_t n = 0;
        back.given = ++clock;
        for (std::size_t i = 0; kMapped && i < count;) {
            const Kept& k = kept[i];
            if (k.block + k.length == back.block || back.block + back.length == k.block) {
                const Kept joined = removeAt(i);
                back.block = std::min(back.block, joined.block);
                back.length += joined.length;
                i = 0;
            } else {
                ++i;
            }
        }
        if (back.length > limit) {
            dropped[n++] = back;
            return n;
        }
        while (count == kMostKept || bytes + back.length > limit) dropped[n++] = removeAt(oldest());
        kept[count++] = back;
        bytes += back.length;
        return n;
    }
};

// Never destroyed: images may be freed by static destructors after it would have been.
Pool& pool() {
    static auto* p = new Pool();
    return *p;
}

void unmapAll(const Kept* blocks, std::size_t n) noexcept {
    for (std::size_t i = 0; i < n; ++i) unmapBlock(blocks[i].block, blocks[i].length);
}

// Hands back the oldest blocks until `limit` bytes at most are kept.
void trimTo(std::size_t limit) noexcept {
    Pool& p = pool();
    Kept dropped[kMostKept];
    std::size_t n = 0;
    {
        std::lock_guard lock(p.mutex);
        while (p.bytes > limit) dropped[n++] = p.removeAt(p.oldest());
    }
    unmapAll(dropped, n);
}

}  // namespace

bool takenZeroed() noexcept { return t_takenZeroed; }

std::size_t keptNow() noexcept {
    Pool& p = pool();
    std::lock_guard lock(p.mutex);
    return p.bytes;
}

void* take(std::size_t bytes) {
    t_takenZeroed = false;
    const std::size_t length = keptBytes(bytes);
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        // The same size, else the front of the smallest larger block (a mapped block splits
        // at any huge page; the rest stays kept).
        std::size_t best = p.count;
        for (std::size_t i = 0; i < p.count; ++i) {
            const std::size_t l = p.kept[i].length;
            if (l == length) {
                best = i;
                break;
            }
            if (kMapped && l > length && (best == p.count || l < p.kept[best].length)) best = i;
        }
        if (best < p.count) {
            Kept& k = p.kept[best];
            std::uint8_t* block = k.block;
            if (k.length == length) {
                p.removeAt(best);
            } else {
                k.block += length;
                k.length -= length;
                p.bytes -= length;
            }
            return block;
        }
    }
    t_takenZeroed = kMapped;
    return mapBlock(bytes);
}

void give(void* block, std::size_t bytes) noexcept {
    if (!block) return;
    Pool& p = pool();
    Kept dropped[kMostKept + 1];
    std::size_t n = 0;
    {
        std::lock_guard lock(p.mutex);
        n = p.keep({static_cast<std::uint8_t*>(block), keptBytes(bytes), 0}, dropped);
    }
    unmapAll(dropped, n);
}

void keepAtMost(std::size_t bytes) noexcept {
    Pool& p = pool();
    {
        std::lock_guard lock(p.mutex);
        p.limit = std::min(keptBytes(bytes), kKeptBytes);
    }
    trimTo(p.limit);
}

void release() noexcept { trimTo(0); }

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
    return codec::saveEncoded(path, bytes, error, "PNG");
}

bool Image::saveJpeg(const std::string& path, int quality) const {
    std::string error;
    const auto bytes = codec::encodeJpeg(*this, quality, error);
    return codec::saveEncoded(path, bytes, error, "JPEG");
}

namespace codec {

bool writeFileAtomically(const std::string& path, std::span<const std::uint8_t> bytes,
                         std::string& error) {
    // One atomic write for the whole engine: the file service's (exclusive, unpredictable
    // temporary; links, devices and FIFOs are never written over).
    return eng::writeFileAtomically(path, bytes, &error);
}

bool saveEncoded(const std::string& path, const std::vector<std::uint8_t>& bytes,
                 const std::string& encodeError, const char* kind) {
    if (bytes.empty()) {
        logf("image", "cannot save %s as %s: %s", path.c_str(), kind, encodeError.c_str());
        return false;
    }
    std::string error;
    if (!writeFileAtomically(path, bytes, error)) {
        logf("image", "cannot save %s: %s", path.c_str(), error.c_str());
        return false;
    }
    return true;
}

}  // namespace codec
}  // namespace eng
