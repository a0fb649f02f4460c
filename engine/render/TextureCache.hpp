// One texture per image path, found through the file service's asset search paths.
#pragma once

#include <cstddef>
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

    // The cached texture for `name`, decoding it on first use; nullptr (and a log line) when
    // the file is missing or does not decode. The cache keeps its own reference.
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

private:
    std::unordered_map<std::string, RefPtr<Texture>> m_textures;
    Resolver m_resolver;
};

}  // namespace eng
