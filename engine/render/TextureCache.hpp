// One texture per image path, found through the file service's asset search paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "engine/base/Ref.hpp"
#include "engine/render/Texture.hpp"

namespace eng {

class DecodeJob;

class TextureCache {
public:
    // Finds a file name in the asset search paths (installed by the file service); the
    // default resolver returns the name unchanged.
    using Resolver = std::function<std::string(std::string_view name)>;

    // Frames a PNG decoded ahead has before the cache says whether it failed: about the dark
    // half of the shortest fade into a screen (0.15 s of 0.3), the time a screen's art has to
    // decode before the screen shows, so that a window seldom waits for it.
    static constexpr std::uint64_t kFramesToDecode = 8;

    // The cached texture for `name`, loaded on first use; nullptr when the file is missing or
    // is refused, with one log line the first time (again only once the file under the name
    // has changed). A PNG file is checked at once and its pixels decoded ahead
    // (Texture::createDecoding); one whose image data does not decode (under right CRCs: a
    // crafted file) keeps its header's size, stays transparent and is said kFramesToDecode
    // frames later. The same on one thread as on many: what a run lays out and says, and when,
    // never depends on the thread count or on whether frames are drawn. The cache keeps its
    // own reference.
    [[nodiscard]] Texture* get(std::string_view name);
    // Once a frame (the stage calls it at the end of each update, drawn or not): says, in the
    // order asked for, which PNGs asked for kFramesToDecode frames ago did not decode,
    // decoding or waiting for those still on their way.
    void settle();
    // Caches `texture` under `name` (e.g. an image built from downloaded bytes).
    void put(std::string_view name, Texture* texture);
    [[nodiscard]] bool contains(std::string_view name) const;
    void remove(std::string_view name);
    // Drops every texture that nothing but the cache holds. Every PNG asked for is first said
    // if it did not decode, due or not: none goes unsaid.
    void purgeUnused();
    void clear();
    [[nodiscard]] std::size_t count() const { return m_textures.size(); }
    // Bytes of pixel data held by cached textures, their resampled copies included.
    [[nodiscard]] std::size_t bytes() const;
    void setResolver(Resolver r) { m_resolver = std::move(r); }

    // The image of a file this process has just written, decoded as it was written (a JPEG
    // saved over frames), for the screen built next, which reads the file: kept as a texture
    // (measured as it is made, on the frame of the write) under the file's full path with the
    // file's bytes, one at most (a new one replaces it). It goes when taken or at the next
    // settle(), so it lives into the frame after the write, the one a screen waiting for the
    // write is built in; a purge (the one before that screen's build) keeps it. Its pixels
    // and bytes count in bytes().
    void keepWritten(std::string path, std::vector<std::uint8_t> bytes, Image image);
    // The texture kept for `path` (autoreleased) when `bytes` (the file as read now) are the
    // very bytes it was kept with; nullptr otherwise (someone else changed the file, nothing
    // kept). Either way nothing is kept after.
    [[nodiscard]] Texture* takeWritten(const std::string& path,
                                       std::span<const std::uint8_t> bytes);

    // What stood under a name that could not be used: its path (empty when none was found),
    // size and modification time (-1 when absent).
    struct Failure {
        std::string path;
        std::int64_t size = -1;
        std::int64_t modified = -1;
        bool operator==(const Failure&) const = default;
    };

private:
    std::unordered_map<std::string, RefPtr<Texture>> m_textures;
    std::unordered_map<std::string, Failure> m_failures;
    // A PNG decoding ahead whose verdict is yet to be said.
    struct Pending {
        RefPtr<Texture> texture;  // held, so that its job is never cancelled
        std::shared_ptr<DecodeJob> job;
        std::uint64_t due = 0;  // the settle that says it
    };
    // Says the verdicts of the first `count` pending PNGs.
    void say(std::size_t count);
    std::vector<Pending> m_pending;  // in the order asked for
    struct Written {
        std::string path;
        std::vector<std::uint8_t> bytes;
        RefPtr<Texture> texture;
        std::uint64_t keptAt = 0;  // settles before it was kept
    };
    std::optional<Written> m_written;
    std::uint64_t m_settles = 0;
    Resolver m_resolver;
};

}  // namespace eng
