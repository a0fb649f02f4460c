// Widget button touch handling and drawing. The button's own listener swallows the touches it
// claims, so the scroll view below never sees them directly: the button forwards them, and the
// view answers whether the touch has become a drag.
#include "engine/ui/WidgetButton.hpp"

#include "engine/input/TouchDispatcher.hpp"
#include "engine/render/RenderQueue.hpp"
#include "engine/scene/Stage.hpp"
#include "engine/ui/HitTest.hpp"
#include "engine/ui/ScrollView.hpp"

namespace eng {
namespace {

// Follows a single touch from begin to end or cancel and draws whichever texture fits the
// resulting state. init loads the images and registers a listener whose callbacks reach the button
// through a weak reference. touchBegan claims a touch that passes hitTest and records its id;
// touchMoved and touchEnded ignore other ids. State changes and cancellation leave through
// dropTouch, a completed touch through touchEnded, which alone can run the click callback.
Texture* loadOptional(std::string_view name) {
    if (name.empty()) return nullptr;
    return Stage::instance().textureCache().get(name);
}

}  // namespace

WidgetButton::WidgetButton() { setAnchorPoint({0.5f, 0.5f}); }
WidgetButton::~WidgetButton() = default;

WidgetButton* WidgetButton::create(std::string_view normal, std::string_view pressed,
                                   std::string_view disabled) {
    return createAutoreleased<WidgetButton>(normal, pressed, disabled);
}

bool WidgetButton::init(std::string_view normal, std::string_view pressed,
                        std::string_view disabled) {
    if (!Node::init()) return false;
    loadTextures(normal, pressed, disabled);

    m_listener = OneByOneTouchListener::create();
    if (!m_listener) return false;
    m_listener->swallowTouches = true;
    // The button owns the listener and the listener owns these lambdas, so a strong reference here
    // would form a cycle and keep the button alive.
    WeakRef<WidgetButton> weak(this);
    m_listener->onBegan = [weak](Touch& t) {
        WidgetButton* self = weak.get();
        return self && self->touchBegan(t);
    };
    m_listener->onMoved = [weak](Touch& t) {
        if (WidgetButton* self = weak.get()) self->touchMoved(t);
    };
    m_listener->onEnded = [weak](Touch& t) {
        if (WidgetButton* self = weak.get()) self->touchEnded(t);
    };
    m_listener->onCancelled = [weak](Touch&) {
        if (WidgetButton* self = weak.get()) self->touchCancelled();
    };
    Stage::instance().touchDispatcher().add(m_listener.get(), this);
    return true;
}

void WidgetButton::loadTextures(std::string_view normal, std::string_view pressed,
                                std::string_view disabled) {
    m_normal = loadOptional(normal);
    m_pressedTexture = loadOptional(pressed);
    m_disabled = loadOptional(disabled);
    // Calls the base version on purpose: the override would set m_customSize, and later images
    // would no longer change the size.
    if (!m_customSize) Node::setContentSize(m_normal ? m_normal->size() : Size{});
}

// --- switches ---------------------------------------------------------------------------------

void WidgetButton::setEnabled(bool on) {
    m_enabled = on;
    // Enabling again during the same touch does not revive it, because m_tracking is already false
    // and later moves and the end are ignored.
    if (!on) dropTouch();
}

void WidgetButton::setTouchEnabled(bool on) {
    m_touchEnabled = on;
    if (m_listener) m_listener->setEnabled(on);
    // A disabled listener hears nothing more of its touch, so end it here.
    if (!on) dropTouch();
}

void WidgetButton::setVisible(bool v) {
    Node::setVisible(v);
    if (!v) dropTouch();
}

void WidgetButton::setContentSize(Size s) {
    m_customSize = true;
    Node::setContentSize(s);
}

bool WidgetButton::hitTest(Vec2 world) const {
    // Also evaluated on every tracked move and at the end, so hiding or disabling an ancestor
    // mid-touch prevents the click too.
    return m_enabled && m_touchEnabled && isShownInTree(this) && areAncestorWidgetsEnabled(this) &&
           isInsideClippingAncestors(this, world) && contentContains(this, world);
}

// --- touches ----------------------------------------------------------------------------------

bool WidgetButton::touchBegan(const Touch& touch) {
    // A second finger is refused while the first is tracked.
    if (m_tracking || !hitTest(touch.location())) return false;
    m_tracking = true;
    m_touchId = touch.id();
    m_pressed = true;
    m_lostToScroll = false;
    m_scrollView = nullptr;
    // The view is remembered only if it accepts the touch; otherwise no moves, end or cancel are
    // forwarded to it.
    if (ScrollView* view = ScrollView::enclosing(this); view && view->childTouchBegan(touch)) {
        m_scrollView = view;
    }
    return true;
}

void WidgetButton::touchMoved(const Touch& touch) {
    if (!m_tracking || touch.id() != m_touchId) return;
    if (ScrollView* view = m_scrollView.get()) {
        // Stays set until the next touchBegan, so a finger returning to the button after a drag
        // cannot press it again.
        if (view->childTouchMoved(touch)) m_lostToScroll = true;
    }
    // Without a drag, sliding off releases the button and sliding back presses it again.
    m_pressed = !m_lostToScroll && hitTest(touch.location());
}

void WidgetButton::touchEnded(const Touch& touch) {
    if (!m_tracking || touch.id() != m_touchId) return;
    // Keep ourselves alive through the callback: it may remove this button or its screen.
    RefPtr<WidgetButton> keep(this);
    if (ScrollView* view = m_scrollView.get()) view->childTouchEnded(touch);
    const bool click = !m_lostToScroll && hitTest(touch.location());
    // State is cleared before the callback runs, so a callback that hides or disables the button
    // finds nothing to drop and the view gets no cancel after its end.
    m_tracking = false;
    m_pressed = false;
    m_touchId = -1;
    m_scrollView = nullptr;
    if (click && m_callback) {
        Callback cb = m_callback;  // the callback may replace itself
        cb(this);
    }
}

void WidgetButton::touchCancelled() { dropTouch(); }

void WidgetButton::dropTouch() {
    // Makes repeated calls harmless, and the view is told of a cancel only for a touch still in
    // progress.
    if (!m_tracking) return;
    if (ScrollView* view = m_scrollView.get()) view->childTouchCancelled();
    m_tracking = false;
    m_pressed = false;
    m_touchId = -1;
    m_scrollView = nullptr;
}

// --- drawing ----------------------------------------------------------------------------------

void WidgetButton::draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) {
    Texture* texture = m_normal.get();
    // Disabled takes precedence over pressed; a missing image for either falls back to the normal
    // one.
    if (!m_enabled && m_disabled)
        texture = m_disabled.get();
    else if (m_pressed && m_pressedTexture)
        texture = m_pressedTexture.get();
    if (!texture || displayedOpacity == 0) return;
    const Size image = texture->size();
    const Size box = contentSize();
    // With the default scale, zoom is 1.1: a 100 by 40 image in a 300 by 200 box has its origin
    // corner at (95, 78) while pressed and at (100, 80) otherwise.
    const float zoom = m_pressed ? 1.f + m_zoomScale : 1.f;
    QuadCommand quad;
    quad.texture = texture;
    quad.source = Rect{0, 0, image.width, image.height};
    quad.size = image;
    // Centred in the hit area, scaled about that centre while pressed.
    quad.transform = world * Affine::translation(box.width / 2, box.height / 2) *
                     Affine::scaling(zoom, zoom) *
                     Affine::translation(-image.width / 2, -image.height / 2);
    quad.color = Color4B{255, 255, 255, displayedOpacity};
    quad.blend = kBlendPremultiplied;
    queue.push(globalZOrder(), quad);
}

}  // namespace eng
