// The bar formula and its quad: the shown unit range selects both the source rect of the
// image and the part of the node's content rect it is drawn into, so nothing is stretched.
#include "engine/ui/ProgressBar.hpp"

#include <algorithm>
#include <cmath>

#include "engine/render/RenderQueue.hpp"
#include "engine/render/Texture.hpp"

namespace eng {
namespace {

float clampUnit(float v) { return std::isnan(v) ? 0.f : std::clamp(v, 0.f, 1.f); }

// One axis of the formula: [m − o, m + o], moved back inside [0, 1]. o never exceeds 1/2, so
// the shifted range always fits.
void axisRange(float alpha, float m, float r, float& lo, float& hi) {
    const float o = (1.f - r + alpha * r) / 2.f;
    lo = m - o;
    hi = m + o;
    if (lo < 0.f) {
        hi -= lo;
        lo = 0.f;
    }
    if (hi > 1.f) {
        lo -= hi - 1.f;
        hi = 1.f;
    }
    lo = std::max(lo, 0.f);
}

}  // namespace

ProgressBar::ProgressBar() { setAnchorPoint({0.5f, 0.5f}); }

ProgressBar* ProgressBar::create(Sprite* sprite) { return createAutoreleased<ProgressBar>(sprite); }

ProgressBar* ProgressBar::create(std::string_view name) {
    Sprite* sprite = Sprite::create(name);
    return sprite ? create(sprite) : nullptr;
}

bool ProgressBar::init(Sprite* sprite) {
    if (!Node::init() || !sprite) return false;
    m_sprite = sprite;
    setContentSize(sprite->contentSize());
    return true;
}

void ProgressBar::setPercentage(float p) {
    m_percentage = std::isnan(p) ? 0.f : std::clamp(p, 0.f, 100.f);
}

void ProgressBar::setMidpoint(Vec2 m) { m_midpoint = {clampUnit(m.x), clampUnit(m.y)}; }

void ProgressBar::setBarChangeRate(Vec2 r) { m_rate = {clampUnit(r.x), clampUnit(r.y)}; }

Rect ProgressBar::barRange(float percentage, Vec2 midpoint, Vec2 rate) {
    const float alpha = (std::isnan(percentage) ? 0.f : std::clamp(percentage, 0.f, 100.f)) / 100.f;
    float x0 = 0, x1 = 0, y0 = 0, y1 = 0;
    axisRange(alpha, clampUnit(midpoint.x), clampUnit(rate.x), x0, x1);
    axisRange(alpha, clampUnit(midpoint.y), clampUnit(rate.y), y0, y1);
    return {x0, y0, x1 - x0, y1 - y0};
}

void ProgressBar::draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) {
    Texture* texture = m_sprite ? m_sprite->texture() : nullptr;
    if (!texture || displayedOpacity == 0) return;
    const Rect range = shownRange();
    const Size size = contentSize();
    const Rect image = m_sprite->textureRect();  // image pixels, origin top-left
    if (range.size.width <= 0.f || range.size.height <= 0.f) return;
    QuadCommand quad;
    quad.texture = texture;
    // Unit y runs up, image rows run down: the top of the range is the first row shown.
    quad.source = Rect{image.origin.x + range.minX() * image.size.width,
                       image.origin.y + (1.f - range.maxY()) * image.size.height,
                       range.size.width * image.size.width, range.size.height * image.size.height};
    quad.size = {range.size.width * size.width, range.size.height * size.height};
    quad.transform =
        world * Affine::translation(range.minX() * size.width, range.minY() * size.height);
    const Color4B c = m_sprite->color();
    quad.color = c;
    quad.color.a = static_cast<std::uint8_t>(static_cast<unsigned>(c.a) * displayedOpacity / 255u);
    quad.blend = m_sprite->blendFunc();
    queue.push(globalZOrder(), quad);
}

}  // namespace eng
