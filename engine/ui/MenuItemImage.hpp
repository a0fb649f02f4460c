// An image button for a Menu: a normal and a pressed image (the game often passes the same
// file twice), an optional disabled image, an enabled flag and a callback that gets the item
// as sender. The item is a sprite whose content size is its normal image's size; the pressed
// and disabled images are drawn over that rect.
// Depends on Sprite and the texture cache.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/base/Ref.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Sprite.hpp"

namespace eng {

class MenuItemImage : public Sprite {
public:
    // Called with the item as sender; handlers taking Ref* fit as well.
    using Callback = std::function<void(Node* sender)>;

    // Autoreleased item. An image that cannot be loaded leaves the item empty (size 0, never
    // hit; the cache logs the name), so a missing asset never takes a screen down.
    [[nodiscard]] static MenuItemImage* create(std::string_view normal, std::string_view pressed,
                                               Callback callback = {});
    [[nodiscard]] static MenuItemImage* create(std::string_view normal, std::string_view pressed,
                                               std::string_view disabled, Callback callback);
    using Sprite::init;
    bool init(std::string_view normal, std::string_view pressed, std::string_view disabled,
              Callback callback);
    [[nodiscard]] std::string className() const override { return "MenuItemImage"; }

    // Swaps the normal and pressed images (e.g. the sound button's on and muted looks).
    void setImages(std::string_view normal, std::string_view pressed);
    void setCallback(Callback callback) { m_callback = std::move(callback); }

    // A disabled item is never hit and shows its disabled image, if it has one.
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Pressed look while a touch is on it (driven by the menu).
    [[nodiscard]] bool isSelected() const { return m_selected; }
    void setSelected(bool on);
    // Runs the callback with this item as sender (the menu calls it when a touch ends on it).
    void activate();

private:
    void showCurrentImage();

    RefPtr<Texture> m_normal;
    RefPtr<Texture> m_pressedImage;
    RefPtr<Texture> m_disabled;
    Callback m_callback;
    bool m_enabled = true;
    bool m_selected = false;
};

}  // namespace eng
