// Layers and scenes: containers the size of the visible area, anchored at (0, 0) at (0, 0).
// Screens derive from Layer; a Scene is the root of a running tree.
#pragma once

#include "engine/scene/Node.hpp"

namespace eng {

class Layer : public Node {
public:
    [[nodiscard]] static Layer* create();
    bool init() override;
    [[nodiscard]] std::string className() const override { return "Layer"; }
};

// A layer filled with one colour (straight RGBA).
class ColorLayer : public Layer {
public:
    [[nodiscard]] static ColorLayer* create(Color4B color);
    using Layer::init;
    bool init(Color4B color);
    [[nodiscard]] std::string className() const override { return "ColorLayer"; }
    void draw(RenderQueue& queue, const Affine& world, std::uint8_t displayedOpacity) override;
    void setColor(Color4B c) { m_color = c; }

private:
    Color4B m_color{0, 0, 0, 255};
};

class Scene : public Node {
public:
    [[nodiscard]] static Scene* create();
    bool init() override;
    [[nodiscard]] std::string className() const override { return "Scene"; }
    // The scene the player sees as "current" (a transition answers with its incoming scene).
    [[nodiscard]] virtual Scene* effectiveScene() { return this; }
};

}  // namespace eng
