#include "engine/render/TextureCache.hpp"

#include "engine/base/Log.hpp"

namespace eng {

Texture* TextureCache::get(std::string_view name) {
    const std::string key(name);
    if (auto it = m_textures.find(key); it != m_textures.end()) return it->second.get();
    const std::string path = m_resolver ? m_resolver(name) : key;
    if (path.empty()) {
        logf("textures", "image \"%s\" is not in the asset folders or the writable directory",
             key.c_str());
        return nullptr;
    }
    // Image logs the one line that says why a file cannot be used.
    auto image = Image::loadFile(path);
    if (!image) return nullptr;
    Texture* texture = Texture::create(std::move(*image), key);
    if (!texture) return nullptr;
    m_textures.emplace(key, texture);
    return texture;
}

void TextureCache::put(std::string_view name, Texture* texture) {
    m_textures[std::string(name)] = texture;
}

bool TextureCache::contains(std::string_view name) const {
    return m_textures.count(std::string(name)) != 0;
}

void TextureCache::remove(std::string_view name) { m_textures.erase(std::string(name)); }

void TextureCache::purgeUnused() {
    for (auto it = m_textures.begin(); it != m_textures.end();) {
        // One reference is the cache's own; an autoreleased texture not yet drained counts as
        // held until the frame ends.
        if (it->second->referenceCount() == 1) {
            it = m_textures.erase(it);
        } else {
            ++it;
        }
    }
}

void TextureCache::clear() { m_textures.clear(); }

std::size_t TextureCache::bytes() const {
    std::size_t total = 0;
    for (const auto& [name, texture] : m_textures) {
        total += texture->byteSize() + texture->resampledBytes();
    }
    return total;
}

}  // namespace eng
