// Decoded images in the engine's pixel format: premultiplied ARGB in native 32-bit words
// (pixman's a8r8g8b8, SDL's ARGB8888), rows top to bottom. PNG and JPEG, from files or bytes,
// with a size limit; saving as PNG (alpha kept) or JPEG (no alpha) through a temporary file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <optional>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

// Pixel memory of a few megabytes and up (a frame, a canvas, a snapshot, a background at a
// tablet's size) comes in whole 2 MiB huge pages where the system offers them, and is kept when
// it is freed, up to a bound (two frames' worth once the stage has its frame, 24 MiB at most;
// the oldest go back to the system first), for the next image of its size or smaller (the front of
// a larger block: the rest stays kept, and pieces side by side join again when they come back). A
// block taken from the system is cleared page by page on first touch and handed back page by page
// when freed, which for a 12 MB frame costs more than drawing it. Thread-safe.
namespace pixelmemory {
// Blocks of this many bytes or more are mapped for themselves; smaller ones come from the heap.
inline constexpr std::size_t kMappedFrom = std::size_t{2} << 20;
// Bytes of freed blocks kept at most, whatever the bound.
inline constexpr std::size_t kKeptBytes = std::size_t{24} << 20;
// Sets the bound (up to kKeptBytes), handing back the oldest blocks beyond it.
void keepAtMost(std::size_t bytes) noexcept;
[[nodiscard]] void* take(std::size_t bytes);
void give(void* block, std::size_t bytes) noexcept;
// Whether the last block this thread took came new from the system, every byte zero (an
// image made in it is transparent already).
[[nodiscard]] bool takenZeroed() noexcept;
// Bytes of freed blocks kept now.
[[nodiscard]] std::size_t keptNow() noexcept;
// Gives every kept block back to the system.
void release() noexcept;
}  // namespace pixelmemory

// An allocator whose elements start as they are (no zeroing): pixel buffers are written whole
// by whoever makes them, and a large one is cleared on the worker threads (Image(w, h)). Large
// blocks come from and go back to pixelmemory.
template <class T>
struct DefaultInitAllocator : std::allocator<T> {
    [[nodiscard]] T* allocate(std::size_t n) {
        if (n * sizeof(T) < pixelmemory::kMappedFrom) return std::allocator<T>::allocate(n);
        return static_cast<T*>(pixelmemory::take(n * sizeof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept {
        if (n * sizeof(T) < pixelmemory::kMappedFrom) {
            std::allocator<T>::deallocate(p, n);
        } else {
            pixelmemory::give(p, n * sizeof(T));
        }
    }
    template <class U>
    struct rebind {
        using other = DefaultInitAllocator<U>;
    };
    DefaultInitAllocator() = default;
    template <class U>
    explicit DefaultInitAllocator(const DefaultInitAllocator<U>& /*other*/) {}
    template <class U>
    void construct(U* p) noexcept(std::is_nothrow_default_constructible_v<U>) {
        ::new (static_cast<void*>(p)) U;
    }
    template <class U, class... Args>
    void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

class Image {
public:
    // Premultiplied words, not cleared when made.
    using Words = std::vector<std::uint32_t, DefaultInitAllocator<std::uint32_t>>;

    static constexpr int kDefaultMaxSide = 4096;
    // PNG levels run from 0 to 9 as zlib's do. 0 to 3 are compressed in bands side by side by
    // ISA-L's deflate (its levels 0, 1 and 2: 2 and 3 are the same, a few tenths of a percent
    // smaller than 1 for the same time); 4 to 9 by zlib through libpng, on one thread.
    // The level of the PNG saves (the photo, the poster cache).
    static constexpr int kDefaultPngLevel = 2;
    // The level of frame grabs (the runner's `shot`), which headless runs write many of.
    static constexpr int kGrabPngLevel = 1;

    Image() = default;
    // A transparent image of the given size (negative sides count as 0). One of a megabyte
    // or more (a frame, a canvas, a snapshot) is cleared in bands on the compositor's threads:
    // its fresh pages fault in side by side rather than all on the calling thread.
    Image(int width, int height);
    // An image over `words` (premultiplied, rows top first), which must hold at least width ×
    // height of them; any beyond are dropped. For a decoder that used the buffer as scratch.
    Image(int width, int height, Words&& words);
    // Premultiplies straight R G B A bytes (width × height × 4, top row first); an empty image
    // when `rgba` is too short.
    [[nodiscard]] static Image fromStraightRgba(int width, int height,
                                                std::span<const std::uint8_t> rgba);

    // Decodes PNG or JPEG bytes (detected by signature). Corrupt, truncated, unsupported or
    // oversized data gives nullopt and one log line naming `what` (a file name or "bytes"),
    // and the decoder's reason in `reason` when one is given.
    [[nodiscard]] static std::optional<Image> decode(std::span<const std::uint8_t> bytes,
                                                     const std::string& what = "bytes",
                                                     int maxSide = kDefaultMaxSide,
                                                     std::string* reason = nullptr);
    [[nodiscard]] static std::optional<Image> loadFile(const std::string& path,
                                                       int maxSide = kDefaultMaxSide);
    // The bytes of an image file, for a caller that decodes them itself; nullopt and one log
    // line when it cannot be read (not a regular file, too large, missing).
    [[nodiscard]] static std::optional<std::vector<std::uint8_t>> readFile(const std::string& path);
    // The one log line of data that does not decode, as decode() writes it.
    static void logDecodeFailure(const std::string& what, const std::string& error);

    // Writes the file completely through a temporary file and a rename; on failure logs one
    // line, removes the temporary file and leaves any older file at `path` intact.
    [[nodiscard]] bool savePng(const std::string& path,
                               int compressionLevel = kDefaultPngLevel) const;
    [[nodiscard]] bool saveJpeg(const std::string& path, int quality = 90) const;
    // Encoded bytes without touching the disk (empty on failure).
    [[nodiscard]] std::vector<std::uint8_t> encodePng(
        int compressionLevel = kDefaultPngLevel) const;
    [[nodiscard]] std::vector<std::uint8_t> encodeJpeg(int quality = 90) const;

    [[nodiscard]] int width() const { return m_width; }
    [[nodiscard]] int height() const { return m_height; }
    [[nodiscard]] bool empty() const { return m_width == 0 || m_height == 0; }
    // Premultiplied 0xAARRGGBB words, width × height, top row first.
    [[nodiscard]] std::uint32_t* pixels() { return m_pixels.data(); }
    [[nodiscard]] const std::uint32_t* pixels() const { return m_pixels.data(); }
    [[nodiscard]] std::uint32_t pixel(int x, int y) const {
        return m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                        static_cast<std::size_t>(x)];
    }
    void setPixel(int x, int y, std::uint32_t premultiplied) {
        m_pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(m_width) +
                 static_cast<std::size_t>(x)] = premultiplied;
    }
    // Sets every pixel to one premultiplied word.
    void fill(std::uint32_t premultiplied);
    [[nodiscard]] std::size_t byteSize() const { return m_pixels.size() * 4; }

private:
    int m_width = 0;
    int m_height = 0;
    Words m_pixels;
};

}  // namespace eng
