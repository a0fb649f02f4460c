// A menu: a layer-sized node (at (0, 0), content = the visible size) holding image-button
// items. It registers a one-at-a-time listener that claims and swallows a touch beginning on
// one of its items; the item's callback runs when that touch ends on the same item. An item is
// hit when it and all its ancestors are visible, it is enabled, and the touch lies in its
// bounding box (in the menu's coordinates). A disabled menu claims nothing.
// Depends on Layer, MenuItemImage, the touch dispatcher and HitTest.
#pragma once

#include <initializer_list>

#include "engine/base/Ref.hpp"
#include "engine/scene/Layer.hpp"
#include "engine/ui/MenuItemImage.hpp"

namespace eng {

class OneByOneTouchListener;
class Touch;

class Menu : public Layer {
public:
    // Autoreleased menu holding `items` (null entries are skipped), in that order.
    [[nodiscard]] static Menu* create(std::initializer_list<MenuItemImage*> items = {});
    bool init() override;
    [[nodiscard]] std::string className() const override { return "Menu"; }

    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    // Disabling drops an ongoing press without running its callback.
    void setEnabled(bool on);
    // The topmost item a touch at `world` (scene coordinates) would hit now, or nullptr.
    [[nodiscard]] MenuItemImage* itemAt(Vec2 world) const;
    // The item under the current touch's start, while that touch lasts.
    [[nodiscard]] MenuItemImage* selectedItem() const { return m_selected.get(); }

    Menu();
    ~Menu() override;

private:
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void dropTouch();

    RefPtr<OneByOneTouchListener> m_listener;
    WeakRef<MenuItemImage> m_selected;
    int m_touchId = -1;
    bool m_tracking = false;
    bool m_enabled = true;
};

}  // namespace eng
