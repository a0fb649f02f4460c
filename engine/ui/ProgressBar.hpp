// A bar progress indicator: shows the part of a sprite's image that the percentage, the
// midpoint and the change rate select. With α = percentage / 100, on each axis the shown range
// of the image (0 = left / bottom, 1 = right / top) is [m − o, m + o] with
// o = (1 − r + α·r) / 2, shifted back inside [0, 1] where it pokes out. Midpoint (0, 1) with
// rate (1, 0) fills from the left. The content size is the image's size; default anchor
// (0.5, 0.5). The sprite is held, not shown itself: its image, colour and blend are used.
// Depends on Sprite and the render queue.
#pragma once

#include <string>
#include <string_view>

#include "engine/base/Ref.hpp"
#include "engine/scene/Node.hpp"
#include "engine/scene/Sprite.hpp"

namespace eng {

class ProgressBar : public Node {
public:
    // Autoreleased bar showing `sprite`'s image (retained); nullptr for a null sprite.
    [[nodiscard]] static ProgressBar* create(Sprite* sprite);
    // The same with a sprite made from the image file `name`. A missing image gives an empty
    // bar (size 0, draws nothing; the texture cache logs the name).
    [[nodiscard]] static ProgressBar* create(std::string_view name);
    using Node::init;
    bool init(Sprite* sprite);
    [[nodiscard]] std::string className() const override { return "ProgressBar"; }

    // 0..100, clamped; anything not a number reads as 0.
    [[nodiscard]] float percentage() const { return m_percentage; }
    void setPercentage(float p);
    // Each component 0..1, clamped.
    [[nodiscard]] Vec2 midpoint() const { return m_midpoint; }
    void setMidpoint(Vec2 m);
    [[nodiscard]] Vec2 barChangeRate() const { return m_rate; }
    void setBarChangeRate(Vec2 r);
    [[nodiscard]] Sprite* sprite() const { return m_sprite.get(); }

    // The shown part of the image in unit coordinates (origin bottom-left, y up).
    [[nodiscard]] Rect shownRange() const { return barRange(m_percentage, m_midpoint, m_rate); }
    // The formula itself.
    [[nodiscard]] static Rect barRange(float percentage, Vec2 midpoint, Vec2 rate);

    void draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) override;

    ProgressBar();

private:
    RefPtr<Sprite> m_sprite;
    float m_percentage = 0.f;
    Vec2 m_midpoint{0.5f, 0.5f};
    Vec2 m_rate{1.f, 1.f};
};

}  // namespace eng
