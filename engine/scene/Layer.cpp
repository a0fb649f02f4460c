/*
 * Supplies screen-sized containers: each init takes the Stage's visible size once, and a colour
 * layer records one solid rectangle when the node visit reaches its draw.
 */
#include "engine/scene/Layer.hpp"

#include "engine/render/RenderQueue.hpp"
#include "engine/scene/Stage.hpp"

namespace eng {

Layer* Layer::create() { return createAutoreleased<Layer>(); }

bool Layer::init() {
    if (!Node::init()) return false;
    // With anchor and position both zero, a child's coordinates in here equal those of the parent
    // until someone moves or scales the container.
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    setContentSize(Stage::instance().visibleSize());
    return true;
}

ColorLayer* ColorLayer::create(Color4B color) { return createAutoreleased<ColorLayer>(color); }

bool ColorLayer::init(Color4B color) {
    if (!Layer::init()) return false;
    m_color = color;
    return true;
}

void ColorLayer::draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) {
    SolidCommand solid;
    solid.size = contentSize();
    solid.transform = world;
    solid.color = m_color;
    // The layer's own alpha is scaled by the displayed opacity: 200 at opacity 128 gives 25600 /
    // 255 = 100.
    solid.color.a =
        static_cast<std::uint8_t>(static_cast<unsigned>(m_color.a) * displayedOpacity / 255u);
    if (solid.color.a == 0) return;
    queue.push(globalZOrder(), solid);
}

Scene* Scene::create() { return createAutoreleased<Scene>(); }

bool Scene::init() {
    if (!Node::init()) return false;
    setAnchorPoint({0, 0});
    setPosition(0, 0);
    setContentSize(Stage::instance().visibleSize());
    return true;
}

}  // namespace eng
