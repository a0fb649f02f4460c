// A decoded image ready for drawing, shared by the sprites that show it. What the compositor
// may skip or simplify is measured once, when the pixels arrive: whether every texel is opaque
// and whether all texels are one colour. Texels a render target draws into are never taken as
// either (they change), and nor are they kept resampled.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "engine/base/Math.hpp"
#include "engine/base/Ref.hpp"
#include "engine/render/Image.hpp"

typedef union pixman_image pixman_image_t;  // NOLINT: pixman's own declaration

namespace eng {

struct TextureResamples;

class Texture : public Ref {
public:
    // Autoreleased texture owning `image`; `path` is what the cache knows it by (may be empty).
    [[nodiscard]] static Texture* create(Image image, std::string path = {});
    Texture();
    ~Texture() override;
    Texture(const Texture&) = delete;
    Texture& operator=(const Texture&) = delete;

    [[nodiscard]] int width() const { return m_image.width(); }
    [[nodiscard]] int height() const { return m_image.height(); }
    [[nodiscard]] Size size() const {
        return {static_cast<float>(m_image.width()), static_cast<float>(m_image.height())};
    }
    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] const Image& image() const { return m_image; }
    // For render targets that draw into their texture. The renderer reads the pixels afresh
    // at every draw; from the first call on the texture is taken as changing (neither opaque,
    // single-coloured nor kept resampled), and each call counts as a change of content.
    [[nodiscard]] Image& mutableImage();
    // Bytes of the decoded pixels.
    [[nodiscard]] std::size_t byteSize() const { return m_image.byteSize(); }
    // Bytes of the copies kept resampled at a fixed scale (see Renderer.cpp).
    [[nodiscard]] std::size_t resampledBytes() const;
    // A pixman view of the pixels (created on first use, owned by the texture).
    [[nodiscard]] pixman_image_t* pixman() const;

    // Every texel has alpha 255 (and the pixels never change).
    [[nodiscard]] bool isOpaque() const { return m_opaque; }
    // Every texel is the same premultiplied word (and the pixels never change).
    [[nodiscard]] bool isSingleColour() const { return m_singleColour; }
    [[nodiscard]] std::uint32_t colour() const { return m_colour; }
    [[nodiscard]] bool isChanging() const { return m_changing; }
    // Identifies this texture's content: a new texture, or a change through mutableImage(),
    // gets a number never used before in the process.
    [[nodiscard]] std::uint64_t contentId() const { return m_contentId; }

    // The resampled copies, for the renderer alone (main thread).
    [[nodiscard]] TextureResamples& resamples() const;

    bool init(Image image, std::string path);

private:
    void measure();

    Image m_image;
    std::string m_path;
    mutable pixman_image_t* m_pixman = nullptr;
    mutable std::unique_ptr<TextureResamples> m_resamples;
    std::uint64_t m_contentId = 0;
    std::uint32_t m_colour = 0;
    bool m_opaque = false;
    bool m_singleColour = false;
    bool m_changing = false;
};

}  // namespace eng
