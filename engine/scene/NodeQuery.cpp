/*
 * Searches a tree by name with one recursive walk that gathers each match; findNode then picks the
 * first one isShown accepts, so it pays for the whole walk even when an early match is visible.
 */
#include "engine/scene/NodeQuery.hpp"

#include "engine/scene/Node.hpp"

namespace eng {
namespace {

void collect(Node* node, std::string_view name, std::vector<Node*>& out) {
    const auto& children = node->children();  // sorted into drawing order
    std::size_t i = 0;
    // Children with negative local z precede their parent: -1, 0 and 2 give -1, parent, 0, 2.
    for (; i < children.size() && children[i]->localZOrder() < 0; ++i) {
        collect(children[i].get(), name, out);
    }
    if (node->name() == name) out.push_back(node);
    for (; i < children.size(); ++i) collect(children[i].get(), name, out);
}

}  // namespace

std::vector<Node*> findNodes(Node* root, std::string_view name) {
    std::vector<Node*> out;
    if (root) collect(root, name, out);
    return out;
}

bool isShown(const Node* node) {
    for (const Node* n = node; n; n = n->parent()) {
        if (!n->isVisible()) return false;
    }
    return true;
}

Node* findNode(Node* root, std::string_view name) {
    const std::vector<Node*> all = findNodes(root, name);
    for (Node* n : all) {
        if (isShown(n)) return n;
    }
    return all.empty() ? nullptr : all.front();
}

}  // namespace eng
