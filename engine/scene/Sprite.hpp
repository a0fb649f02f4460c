// A node that shows an image. Its content size is the image's size; swapping the image keeps
// position, anchor, scale and rotation. Default anchor (0.5, 0.5), default blend premultiplied
// source-over.
#pragma once

#include <string>
#include <string_view>

#include "engine/render/RenderQueue.hpp"
#include "engine/scene/Node.hpp"

namespace eng {

class Texture;

class Sprite : public Node {
public:
    // Autoreleased sprite showing the image file `name` (found through the texture cache).
    // A missing or undecodable image gives an empty sprite (size 0) and a log line.
    [[nodiscard]] static Sprite* create(std::string_view name);
    // Autoreleased sprite showing `texture` (may be null: an empty sprite).
    [[nodiscard]] static Sprite* createWithTexture(Texture* texture);
    [[nodiscard]] static Sprite* create();

    bool init() override;
    bool init(std::string_view name);
    bool init(Texture* texture);
    [[nodiscard]] std::string className() const override { return "Sprite"; }

    // Shows the image file `name` and takes its size. Returns false (and keeps the old image)
    // when it cannot be loaded.
    bool setImage(std::string_view name);
    // Shows `texture` and takes its size.
    void setTexture(Texture* texture);
    // Draws `texture` stretched over the current content rect; the size stays.
    void setStretchedTexture(Texture* texture);
    [[nodiscard]] Texture* texture() const { return m_texture.get(); }
    // File name of the current image without folders ("" for a made texture; the asked-for
    // name when it could not be loaded).
    [[nodiscard]] std::string imageName() const;

    // Part of the texture shown (image pixels, origin top-left). Reset by setImage/setTexture.
    void setTextureRect(const Rect& r) { m_source = r; }
    [[nodiscard]] Rect textureRect() const { return m_source; }

    // Mirrors the drawing, not the bounding box.
    [[nodiscard]] bool isFlippedX() const { return m_flipX; }
    void setFlippedX(bool f) { m_flipX = f; }
    [[nodiscard]] BlendFunc blendFunc() const { return m_blend; }
    void setBlendFunc(BlendFunc b) { m_blend = b; }
    // Multiplies the texels (white = unchanged).
    void setColor(Color4B c) { m_color = c; }
    [[nodiscard]] Color4B color() const { return m_color; }

    void draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) override;

    Sprite();

private:
    RefPtr<Texture> m_texture;
    std::string m_missing;
    Rect m_source;
    BlendFunc m_blend = kBlendPremultiplied;
    Color4B m_color;
    bool m_flipX = false;
};

}  // namespace eng
