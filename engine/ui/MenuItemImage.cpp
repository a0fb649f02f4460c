// Menu item images and states: the normal image sets the size, the pressed and disabled ones
// are drawn stretched over it, so swapping looks never moves or resizes the button.
#include "engine/ui/MenuItemImage.hpp"

#include "engine/scene/Stage.hpp"

namespace eng {
namespace {

Texture* loadOptional(std::string_view name) {
    if (name.empty()) return nullptr;
    return Stage::instance().textureCache().get(name);
}

}  // namespace

MenuItemImage* MenuItemImage::create(std::string_view normal, std::string_view pressed,
                                     Callback callback) {
    return createAutoreleased<MenuItemImage>(normal, pressed, std::string_view{},
                                             std::move(callback));
}

MenuItemImage* MenuItemImage::create(std::string_view normal, std::string_view pressed,
                                     std::string_view disabled, Callback callback) {
    return createAutoreleased<MenuItemImage>(normal, pressed, disabled, std::move(callback));
}

bool MenuItemImage::init(std::string_view normal, std::string_view pressed,
                         std::string_view disabled, Callback callback) {
    if (!Sprite::init()) return false;
    m_callback = std::move(callback);
    m_disabled = loadOptional(disabled);
    setImages(normal, pressed);
    return true;
}

void MenuItemImage::setImages(std::string_view normal, std::string_view pressed) {
    m_normal = loadOptional(normal);
    m_pressedImage = loadOptional(pressed);
    // The normal image sets the size; the others are drawn over the same rect.
    setTexture(m_normal.get());
    showCurrentImage();
}

void MenuItemImage::setEnabled(bool on) {
    m_enabled = on;
    if (!on) m_selected = false;
    showCurrentImage();
}

void MenuItemImage::setSelected(bool on) {
    m_selected = on;
    showCurrentImage();
}

void MenuItemImage::activate() {
    if (!m_enabled || !m_callback) return;
    RefPtr<MenuItemImage> keep(this);  // the callback may remove the item or its screen
    Callback cb = m_callback;
    cb(this);
}

void MenuItemImage::showCurrentImage() {
    Texture* shown = m_normal.get();
    if (!m_enabled && m_disabled)
        shown = m_disabled.get();
    else if (m_selected && m_pressedImage)
        shown = m_pressedImage.get();
    setStretchedTexture(shown);
}

}  // namespace eng
