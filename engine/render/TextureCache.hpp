// One texture per image path, found through the file service's asset search paths.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "engine/base/Ref.hpp"
#include "engine/render/Texture.hpp"

namespace eng {

class TextureCache {
public:
    // Finds a file name in the asset search paths (installed by the file service); the
    // default resolver returns the name unchanged.
    using Resolver = std::function<std::string(std::string_view name)>;

    // The cached texture for `name`, loaded on first use; nullptr when the file is missing or
    // does not decode, with one log line the first time (again only once the file under the
    // name has changed). A PNG file is checked at once and its pixels decoded ahead
    // (Texture::createDecoding). The cache keeps its own reference.
    [[nodiscard]] Texture* get(std::string_view name);
    // Caches `texture` under `name` (e.g. an image built from downloaded bytes).
    void put(std::string_view name, Texture* texture);
    [[nodiscard]] bool contains(std::string_view name) const;
    void remove(std::string_view name);
    // Drops every texture that nothing but the cache holds.
    void purgeUnused();
    void clear();
    [[nodiscard]] std::size_t count() const { return m_textures.size(); }
    // Bytes of pixel data held by cached textures, their resampled copies included.
    [[nodiscard]] std::size_t bytes() const;
    void setResolver(Resolver r) { m_resolver = std::move(r); }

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
    Resolver m_resolver;
};

}  // namespace eng
