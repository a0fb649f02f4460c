// Finding nodes by name in a tree, as scripts and tests do: depth-first in drawing order, the
// first visible match preferred to a hidden one.
#pragma once

#include <string_view>
#include <vector>

namespace eng {

class Node;

// The first node named `name` under `root` (root included), depth-first in drawing order; a
// node that is visible (with all its ancestors up to root) wins over an earlier hidden one.
[[nodiscard]] Node* findNode(Node* root, std::string_view name);
// Every node named `name`, depth-first in drawing order.
[[nodiscard]] std::vector<Node*> findNodes(Node* root, std::string_view name);
// The node and all its ancestors are visible.
[[nodiscard]] bool isShown(const Node* node);

}  // namespace eng
