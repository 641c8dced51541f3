#pragma once

// The tree as text a person reads, and as the "ruroviz-tree" JSON document.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tree/MessageBox.h"
#include "tree/TreeView.h"

namespace ruroviz {

// One line per node, depth-first in the tree's order, two spaces of indentation a level.
std::string RenderTreeText(const TreeView& tree);

// The "ruroviz-tree" document, written to `out` as it is produced: the node collection in
// index order and the message boxes the build showed; with `only`, just the nodes of those
// indexes (still in index order, with their own index and parent).
void WriteTreeJson(std::ostream& out, const TreeView& tree,
                   const std::vector<MessageBoxRequest>& messages,
                   const std::vector<std::uint32_t>* only = nullptr);

// The same document as one text.
std::string RenderTreeJson(const TreeView& tree, const std::vector<MessageBoxRequest>& messages,
                           const std::vector<std::uint32_t>* only = nullptr);

}  // namespace ruroviz
