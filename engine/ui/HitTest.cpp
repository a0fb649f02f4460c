// Ancestor walks for the widget hit rules. Widgets ask these at a touch's begin and end only,
// so a walk up the tree per touch costs nothing worth caching.
#include "engine/ui/HitTest.hpp"

#include "engine/scene/Node.hpp"
#include "engine/ui/ScrollView.hpp"
#include "engine/ui/WidgetButton.hpp"

namespace eng {

bool isShownInTree(const Node* node) {
    if (!node || !node->isRunning()) return false;
    for (const Node* n = node; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

bool areAncestorWidgetsEnabled(const Node* node) {
    for (const Node* n = node ? node->parent() : nullptr; n; n = n->parent()) {
        if (const auto* view = dynamic_cast<const ScrollView*>(n); view && !view->isEnabled()) {
            return false;
        }
        if (const auto* button = dynamic_cast<const WidgetButton*>(n);
            button && !button->isEnabled()) {
            return false;
        }
    }
    return true;
}

bool isInsideClippingAncestors(const Node* node, Vec2 world) {
    for (const Node* n = node ? node->parent() : nullptr; n; n = n->parent()) {
        const auto* view = dynamic_cast<const ScrollView*>(n);
        if (view && view->isClippingEnabled() && !contentContains(view, world)) return false;
    }
    return true;
}

bool contentContains(const Node* node, Vec2 world) {
    if (!node) return false;
    const Size size = node->contentSize();
    return Rect{0, 0, size.width, size.height}.contains(node->convertToNodeSpace(world));
}

}  // namespace eng
