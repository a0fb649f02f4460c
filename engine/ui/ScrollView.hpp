// A horizontal or vertical scroll view. Its content size is the view size; children added to
// it go into an inner container (their positions are in the container's coordinates), which
// the finger drags along the scroll axis, which keeps moving with inertia after release and,
// with bounce on, springs back inside its bounds. Drawing is clipped to the view rect.
//
// Touches: the view claims (and swallows) touches that begin inside its rect. Widget buttons
// inside it claim their own touches first and report them to the view: once the finger has
// moved more than kDragThreshold the view scrolls and the button loses the touch (no click).
//
// The add/remove/find-child calls below hide Node's on purpose: through a ScrollView pointer
// they work on the inner container. Through a Node pointer they see the real tree (the inner
// container is the view's only child); a child added that way is moved into the inner
// container before the view's next update or draw.
// Depends on the scene graph, the touch dispatcher and the render queue.
#pragma once

#include <string_view>
#include <vector>

#include "engine/base/Ref.hpp"
#include "engine/scene/Node.hpp"

namespace eng {

class OneByOneTouchListener;
class Touch;

class ScrollView : public Node {
public:
    enum class Direction { Vertical, Horizontal };

    // Finger travel (scene pixels) after which a touch is a drag rather than a tap.
    static constexpr float kDragThreshold = 8.f;

    // Autoreleased empty view of the given direction (view size 0 until set).
    [[nodiscard]] static ScrollView* create(Direction direction = Direction::Vertical);
    using Node::init;
    bool init(Direction direction);
    [[nodiscard]] std::string className() const override { return "ScrollView"; }

    [[nodiscard]] Direction direction() const { return m_direction; }
    void setDirection(Direction d);

    // The view size. The inner container grows to at least this size; a vertical view then
    // shows the top of its container.
    void setContentSize(Size s) override;
    // The scrolled area, at least the view size. A vertical view shows its top afterwards;
    // a horizontal one keeps its offset, brought inside the new bounds.
    void setInnerContainerSize(Size s);
    [[nodiscard]] Size innerContainerSize() const;
    [[nodiscard]] Node* innerContainer() const { return m_inner.get(); }
    // Position of the inner container in the view (bottom-left origin); the top of a vertical
    // view is at y = viewHeight − innerHeight.
    [[nodiscard]] Vec2 innerPosition() const;
    // Moves the container at once, brought inside the bounds; stops any scrolling.
    void setInnerPosition(Vec2 p);

    // --- children live in the inner container ---------------------------------------------
    void addChild(Node* child);
    void addChild(Node* child, int localZ);
    void addChild(Node* child, int localZ, int tag);
    void addChild(Node* child, int localZ, std::string_view name);
    void removeChild(Node* child, bool cleanup = true);
    void removeChildByTag(int tag, bool cleanup = true);
    void removeAllChildren(bool cleanup = true);
    [[nodiscard]] Node* childByTag(int tag) const;
    [[nodiscard]] Node* childByName(std::string_view name) const;
    [[nodiscard]] const std::vector<RefPtr<Node>>& children() const;

    // --- switches -------------------------------------------------------------------------
    [[nodiscard]] bool isClippingEnabled() const { return m_clipping; }
    void setClippingEnabled(bool on) { m_clipping = on; }
    // Dragging past an end stretches (at half the finger's travel) and springs back.
    [[nodiscard]] bool isBounceEnabled() const { return m_bounce; }
    void setBounceEnabled(bool on) { m_bounce = on; }
    [[nodiscard]] bool isInertiaEnabled() const { return m_inertia; }
    void setInertiaEnabled(bool on) { m_inertia = on; }
    [[nodiscard]] bool isScrollBarEnabled() const { return m_scrollBar; }
    void setScrollBarEnabled(bool on) { m_scrollBar = on; }
    // Off: the view cannot be dragged; buttons inside still take taps.
    [[nodiscard]] bool isTouchEnabled() const { return m_touchEnabled; }
    void setTouchEnabled(bool on);
    // Off: nothing in the view responds to touches (the view nor any widget inside).
    [[nodiscard]] bool isEnabled() const { return m_enabled; }
    void setEnabled(bool on);

    // --- scrolling ------------------------------------------------------------------------
    // Moves to the top over `seconds`: linearly, or easing out when `attenuated`. Reaches the
    // top in the update where the time is used up; 0 seconds jumps. A touch stops it.
    void scrollToTop(float seconds, bool attenuated = false);
    void scrollToBottom(float seconds, bool attenuated = false);
    void jumpToTop();
    // The finger is dragging the content.
    [[nodiscard]] bool isDragging() const { return m_dragging; }
    // Moving on its own: scrolling to a target, coasting, or springing back.
    [[nodiscard]] bool isAutoScrolling() const;

    // --- called by widget buttons inside the view -----------------------------------------
    // A touch a child claimed; returns false when the view takes no part in it.
    bool childTouchBegan(const Touch& touch);
    // Returns true once the touch has become a drag: the child must let go of it.
    bool childTouchMoved(const Touch& touch);
    void childTouchEnded(const Touch& touch);
    void childTouchCancelled();
    // The nearest scroll view holding `node`, or nullptr.
    [[nodiscard]] static ScrollView* enclosing(const Node* node);

    void update(float dt) override;
    void visit(RenderQueue& queue, const Affine& parentWorld, std::uint8_t parentOpacity) override;

    ScrollView();
    ~ScrollView() override;

private:
    struct Sample {
        double time;
        float position;
    };

    [[nodiscard]] bool vertical() const { return m_direction == Direction::Vertical; }
    [[nodiscard]] float axisPosition() const;
    void setAxisPosition(float v);
    // Allowed range of the container's position along the scroll axis.
    [[nodiscard]] float minPosition() const;
    [[nodiscard]] float maxPosition() const;
    [[nodiscard]] float clampToBounds(float v) const;
    [[nodiscard]] float crossPosition() const;
    [[nodiscard]] float localAxis(const Touch& touch) const;
    void layoutInner(bool showTop);
    void adoptStrayChildren();
    bool beginTracking(const Touch& touch);
    void moveTracking(const Touch& touch);
    void endTracking(const Touch* touch);
    void startAutoScroll(float target, float seconds, bool attenuated);
    void stopMotion();
    void drawScrollBar(RenderQueue& queue, const Affine& world, std::uint8_t opacity) const;

    Direction m_direction = Direction::Vertical;
    RefPtr<Node> m_inner;
    RefPtr<OneByOneTouchListener> m_listener;
    bool m_clipping = true;
    bool m_bounce = false;
    bool m_inertia = true;
    bool m_scrollBar = true;
    bool m_touchEnabled = true;
    bool m_enabled = true;

    // The touch being followed (own or a child's).
    bool m_tracking = false;
    bool m_dragging = false;
    int m_touchId = -1;
    Vec2 m_touchStart;       // scene coordinates
    float m_lastAxis = 0.f;  // finger along the axis, view coordinates
    std::vector<Sample> m_samples;

    float m_velocity = 0.f;  // view units per second along the axis
    bool m_autoScroll = false;
    bool m_autoAttenuated = false;
    float m_autoFrom = 0.f;
    float m_autoTo = 0.f;
    double m_autoDuration = 0.0;
    double m_autoElapsed = 0.0;
};

}  // namespace eng
