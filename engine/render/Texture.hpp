// A decoded image ready for drawing, shared by the sprites that show it.
#pragma once

#include <string>

#include "engine/base/Math.hpp"
#include "engine/base/Ref.hpp"
#include "engine/render/Image.hpp"

typedef union pixman_image pixman_image_t;  // NOLINT: pixman's own declaration

namespace eng {

class Texture : public Ref {
public:
    // Autoreleased texture owning `image`; `path` is what the cache knows it by (may be empty).
    [[nodiscard]] static Texture* create(Image image, std::string path = {});
    ~Texture() override;

    [[nodiscard]] int width() const { return m_image.width(); }
    [[nodiscard]] int height() const { return m_image.height(); }
    [[nodiscard]] Size size() const {
        return {static_cast<float>(m_image.width()), static_cast<float>(m_image.height())};
    }
    [[nodiscard]] const std::string& path() const { return m_path; }
    [[nodiscard]] const Image& image() const { return m_image; }
    // For render targets that draw into their texture. The renderer reads the pixels afresh
    // at every draw, so nothing needs telling after a write.
    [[nodiscard]] Image& mutableImage() { return m_image; }
    [[nodiscard]] std::size_t byteSize() const { return m_image.byteSize(); }
    // A pixman view of the pixels (created on first use, owned by the texture).
    [[nodiscard]] pixman_image_t* pixman() const;

    bool init(Image image, std::string path);

private:
    Image m_image;
    std::string m_path;
    mutable pixman_image_t* m_pixman = nullptr;
};

}  // namespace eng
