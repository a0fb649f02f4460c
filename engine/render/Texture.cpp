#include "engine/render/Texture.hpp"

#include <pixman.h>

namespace eng {

Texture* Texture::create(Image image, std::string path) {
    return createAutoreleased<Texture>(std::move(image), std::move(path));
}

bool Texture::init(Image image, std::string path) {
    m_image = std::move(image);
    m_path = std::move(path);
    return true;
}

Texture::~Texture() {
    if (m_pixman) pixman_image_unref(m_pixman);
}

pixman_image_t* Texture::pixman() const {
    if (!m_pixman && !m_image.empty()) {
        m_pixman = pixman_image_create_bits(PIXMAN_a8r8g8b8, m_image.width(), m_image.height(),
                                            const_cast<std::uint32_t*>(m_image.pixels()),
                                            m_image.width() * 4);
    }
    return m_pixman;
}

}  // namespace eng
