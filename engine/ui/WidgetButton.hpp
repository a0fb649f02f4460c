// A clickable image widget: a normal image (pressed and disabled images optional), a tag, and
// separate visible, enabled and touch-enabled switches. A click is reported when a touch that
// began on the button ends on it. While pressed the image is drawn at (1 + zoom scale) of its
// size. With touch disabled the button claims nothing, so taps reach whatever lies below.
//
// Size: the content size starts as the normal image's size. setContentSize changes the hit
// area only; the image stays at its own size, centred in it (item rows of a list get the row's
// width and height as their hit area without stretching the thumbnail).
//
// Inside a scroll view the button reports its touch to the view; once the finger has moved
// more than ScrollView::kDragThreshold the view scrolls and the button lets go (no click). A
// button outside the view's visible rect cannot be hit.
// Depends on the scene graph, the touch dispatcher, the texture cache and HitTest.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "engine/base/Ref.hpp"
#include "engine/render/Texture.hpp"
#include "engine/scene/Node.hpp"

namespace eng {

class OneByOneTouchListener;
class ScrollView;
class Touch;

class WidgetButton : public Node {
public:
    // Called with the button as sender; handlers taking Ref* fit as well.
    using Callback = std::function<void(Node* sender)>;

    static constexpr float kDefaultZoomScale = 0.1f;

    // Autoreleased button. Images are found through the texture cache; empty names mean "none".
    // A normal image that cannot be loaded leaves an empty button of size 0 (logged by the
    // cache), so a missing asset never takes a screen down.
    [[nodiscard]] static WidgetButton* create(std::string_view normal,
                                              std::string_view pressed = {},
                                              std::string_view disabled = {});
    using Node::init;
    bool init(std::string_view normal, std::string_view pressed, std::string_view disabled);
    [[nodiscard]] std::string className() const override { return "WidgetButton"; }

    // Replaces the images; the content size follows the new normal image unless it was set.
    void loadTextures(std::string_view normal, std::string_view pressed = {},
                      std::string_view disabled = {});
    [[nodiscard]] Texture* normalTexture() const { return m_normal.get(); }

    void setClickCallback(Callback cb) { m_callback = std::move(cb); }

    // Disabled: no clicks, the disabled image (if any) is drawn; an ongoing press is dropped.
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);
    // Off: the button takes no touches at all; they pass to what lies below.
    [[nodiscard]] bool isTouchEnabled() const { return m_touchEnabled; }
    void setTouchEnabled(bool on);
    // Hiding drops an ongoing press.
    void setVisible(bool v) override;
    // Sets the hit area; the image keeps its size, centred.
    void setContentSize(Size s) override;
    // z: drawn at (1 + z) of its size while pressed. Default kDefaultZoomScale.
    [[nodiscard]] float zoomScale() const { return m_zoomScale; }
    void setZoomScale(float z) { m_zoomScale = z; }

    // A touch is on the button and inside it right now.
    [[nodiscard]] bool isPressed() const { return m_pressed; }
    // Whether a touch at `world` (scene coordinates) would hit the button now.
    [[nodiscard]] bool hitTest(Vec2 world) const;

    void draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) override;

    WidgetButton();
    ~WidgetButton() override;

private:
    bool touchBegan(const Touch& touch);
    void touchMoved(const Touch& touch);
    void touchEnded(const Touch& touch);
    void touchCancelled();
    // Ends the current touch without a click (state changes mid-touch).
    void dropTouch();

    RefPtr<Texture> m_normal;
    RefPtr<Texture> m_pressedTexture;
    RefPtr<Texture> m_disabled;
    RefPtr<OneByOneTouchListener> m_listener;
    Callback m_callback;
    WeakRef<ScrollView> m_scrollView;  // the view told about the current touch
    float m_zoomScale = kDefaultZoomScale;
    int m_touchId = -1;
    bool m_enabled = true;
    bool m_touchEnabled = true;
    bool m_customSize = false;
    bool m_pressed = false;
    bool m_tracking = false;
    bool m_lostToScroll = false;
};

}  // namespace eng
