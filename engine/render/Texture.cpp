#include "engine/render/Texture.hpp"

#include <pixman.h>

#include <atomic>

#include "engine/render/Resample.hpp"

namespace eng {
namespace {

std::uint64_t nextContentId() {
    static std::atomic<std::uint64_t> next{1};
    return next.fetch_add(1, std::memory_order_relaxed);
}

}  // namespace

Texture* Texture::create(Image image, std::string path) {
    return createAutoreleased<Texture>(std::move(image), std::move(path));
}

Texture::Texture() : m_contentId(nextContentId()) {}

bool Texture::init(Image image, std::string path) {
    m_image = std::move(image);
    m_path = std::move(path);
    m_contentId = nextContentId();
    measure();
    return true;
}

void Texture::measure() {
    m_opaque = m_singleColour = false;
    if (m_image.empty() || m_changing) return;
    const std::uint32_t* p = m_image.pixels();
    const std::size_t n = m_image.byteSize() / 4;
    const std::uint32_t first = p[0];
    // One pass, branch-free inside: the AND of every alpha and the OR of every difference.
    std::uint32_t alphas = 0xff000000u, differences = 0;
    for (std::size_t i = 0; i < n; ++i) {
        alphas &= p[i];
        differences |= p[i] ^ first;
    }
    m_opaque = (alphas & 0xff000000u) == 0xff000000u;
    m_singleColour = differences == 0;
    m_colour = first;
}

Image& Texture::mutableImage() {
    m_changing = true;
    m_opaque = m_singleColour = false;
    m_contentId = nextContentId();
    m_resamples.reset();
    return m_image;
}

std::size_t Texture::resampledBytes() const {
    if (!m_resamples) return 0;
    std::size_t total = 0;
    for (const Resample& r : m_resamples->entries) total += r.pixels.byteSize();
    return total;
}

TextureResamples& Texture::resamples() const {
    if (!m_resamples) m_resamples = std::make_unique<TextureResamples>(this);
    return *m_resamples;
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
