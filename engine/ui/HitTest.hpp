// The hit rules shared by the touchable widgets (menu items, widget buttons, scroll views):
// a node can be touched only when it and every ancestor are visible, every widget above it
// is enabled, and the touch lies inside the view rect of every clipping scroll view above it.
// Depends on the scene graph only.
#pragma once

#include "engine/base/Math.hpp"

namespace eng {

class Node;

// The node and all its ancestors are visible, and it is part of a running tree.
[[nodiscard]] bool isShownInTree(const Node* node);
// No ancestor widget (widget button, scroll view) is disabled.
[[nodiscard]] bool areAncestorWidgetsEnabled(const Node* node);
// `world` (scene coordinates) lies inside the view rect of every clipping scroll view that
// holds `node`, so a child scrolled out of view cannot be hit.
[[nodiscard]] bool isInsideClippingAncestors(const Node* node, Vec2 world);
// `world` lies inside the node's own content rect (0, 0, width, height).
[[nodiscard]] bool contentContains(const Node* node, Vec2 world);

}  // namespace eng
