/*
 * Turns a texture, a source rectangle and a content size into at most one quad per draw. The ways
 * of giving a sprite its image lead to setTexture, which resets rectangle and size together, while
 * setStretchedTexture changes the picture and leaves the size alone. A name that could not be
 * loaded at init is kept in m_missing, so imageName can still report it.
 */
#include "engine/scene/Sprite.hpp"

#include "engine/render/Texture.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {

Sprite::Sprite() { setAnchorPoint({0.5f, 0.5f}); }

Sprite* Sprite::create(std::string_view name) { return createAutoreleased<Sprite>(name); }

Sprite* Sprite::createWithTexture(Texture* texture) { return createAutoreleased<Sprite>(texture); }

Sprite* Sprite::create() { return createAutoreleased<Sprite>(); }

bool Sprite::init() { return Node::init(); }

bool Sprite::init(std::string_view name) {
    if (!Node::init()) return false;
    // A missing or broken image leaves an empty sprite (the cache logged why): one bad asset
    // must not take the game down.
    if (!setImage(name)) m_missing = std::string(name);
    return true;
}

bool Sprite::init(Texture* texture) {
    if (!Node::init()) return false;
    setTexture(texture);
    return true;
}

bool Sprite::setImage(std::string_view name) {
    Texture* texture = Stage::instance().textureCache().get(name);
    if (!texture) return false;
    setTexture(texture);
    return true;
}

void Sprite::setTexture(Texture* texture) {
    m_texture = texture;
    // Without this, a later setTexture(nullptr) would bring back the name of an image that failed
    // earlier.
    m_missing.clear();
    const Size size = texture ? texture->size() : Size{};
    m_source = Rect{0, 0, size.width, size.height};
    setContentSize(size);
}

void Sprite::setStretchedTexture(Texture* texture) {
    m_texture = texture;
    const Size size = texture ? texture->size() : Size{};
    m_source = Rect{0, 0, size.width, size.height};
}

std::string Sprite::imageName() const {
    const std::string& path = m_texture ? m_texture->path() : m_missing;
    const auto slash = path.find_last_of('/');
    // "ui/star.png" gives "star.png"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

void Sprite::draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) {
    if (!m_texture || displayedOpacity == 0) return;
    const Size size = contentSize();
    if (size.width <= 0 || size.height <= 0) return;
    QuadCommand quad;
    quad.texture = m_texture.get();
    quad.source = m_source;
    quad.size = size;
    quad.transform = world;
    quad.color = m_color;
    // The product of both alphas is scaled back to 0..255 and rounded down: 200 at opacity 128
    // gives 25600 / 255 = 100, and 255 on either side leaves the other unchanged.
    quad.color.a =
        static_cast<std::uint8_t>(static_cast<unsigned>(m_color.a) * displayedOpacity / 255u);
    quad.blend = m_blend;
    quad.flipX = m_flipX;
    queue.push(globalZOrder(), quad);
}

}  // namespace eng
