// Menu touch handling. The item a touch began on is the only one that can fire for that touch;
// it shows pressed while the finger is over it.
#include "engine/ui/Menu.hpp"

#include "engine/input/TouchDispatcher.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/HitTest.hpp"

namespace eng {

// init() wires the listener's four callbacks to the touch methods, which share m_tracking,
// m_touchId and m_selected. A successful touchBegan() fills these three, touchMoved() and
// touchEnded() skip a touch with another id, and dropTouch() resets them. Begin, move and end each
// ask itemAt() afresh, so an item hidden or disabled during a press no longer counts as hit.
Menu::Menu() = default;
Menu::~Menu() = default;

Menu* Menu::create(std::initializer_list<MenuItemImage*> items) {
    Menu* menu = createAutoreleased<Menu>();
    if (!menu) return nullptr;
    for (MenuItemImage* item : items) {
        if (item) menu->addChild(item);
    }
    return menu;
}

bool Menu::init() {
    if (!Layer::init()) return false;
    m_listener = OneByOneTouchListener::create();
    if (!m_listener) return false;
    m_listener->swallowTouches = true;
    // The menu holds the listener, so a strong reference captured here would form a cycle that
    // keeps both alive.
    WeakRef<Menu> weak(this);
    m_listener->onBegan = [weak](Touch& t) {
        Menu* self = weak.get();
        return self && self->touchBegan(t);
    };
    m_listener->onMoved = [weak](Touch& t) {
        if (Menu* self = weak.get()) self->touchMoved(t);
    };
    m_listener->onEnded = [weak](Touch& t) {
        if (Menu* self = weak.get()) self->touchEnded(t);
    };
    m_listener->onCancelled = [weak](Touch&) {
        if (Menu* self = weak.get()) self->dropTouch();
    };
    Stage::instance().touchDispatcher().add(m_listener.get(), this);
    return true;
}

void Menu::setEnabled(bool on) {
    m_enabled = on;
    if (!on) dropTouch();
}

MenuItemImage* Menu::itemAt(Vec2 world) const {
    if (!m_enabled || !isShownInTree(this)) return nullptr;
    const Vec2 local = convertToNodeSpace(world);
    const auto& items = Node::children();
    // Topmost first: the reverse of drawing order.
    for (auto it = items.rbegin(); it != items.rend(); ++it) {
        auto* item = dynamic_cast<MenuItemImage*>(it->get());
        if (!item || !item->isEnabled() || !item->isVisible()) continue;
        // The box is in the menu's coordinates, hence `local`; the clipping test converts for each
        // scroll view and needs `world`.
        if (!item->boundingBox().contains(local)) continue;
        if (!isInsideClippingAncestors(item, world)) continue;
        return item;
    }
    return nullptr;
}

bool Menu::touchBegan(const Touch& touch) {
    if (m_tracking) return false;
    MenuItemImage* item = itemAt(touch.location());
    if (!item) return false;
    m_tracking = true;
    m_touchId = touch.id();
    m_selected = item;
    item->setSelected(true);
    return true;
}

void Menu::touchMoved(const Touch& touch) {
    if (!m_tracking || touch.id() != m_touchId) return;
    // Sliding from item A onto B makes itemAt() return B, so A is released and B stays unpressed;
    // sliding back presses A again.
    if (MenuItemImage* item = m_selected.get()) item->setSelected(itemAt(touch.location()) == item);
}

void Menu::touchEnded(const Touch& touch) {
    if (!m_tracking || touch.id() != m_touchId) return;
    RefPtr<Menu> keep(this);  // the callback may replace the scene
    RefPtr<MenuItemImage> item(m_selected.get());
    const bool onItem = item && itemAt(touch.location()) == item.get();
    // Runs after onItem is computed, since it clears m_selected, and before activate(), so the
    // callback finds the menu idle.
    dropTouch();
    if (onItem) item->activate();
}

void Menu::dropTouch() {
    // Null when the item died during the touch; the tracking state is still reset.
    if (MenuItemImage* item = m_selected.get()) item->setSelected(false);
    m_selected = nullptr;
    m_tracking = false;
    m_touchId = -1;
}

}  // namespace eng
