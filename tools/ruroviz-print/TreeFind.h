#pragma once

// --find: the nodes whose text holds a piece of text, by their full paths.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/TreeView.h"

namespace ruroviz {

// The indexes of the nodes whose text contains `text` (bytes, case-sensitive), in tree
// order: depth-first, each node before its children, as the text form prints them.
std::vector<std::uint32_t> FindNodes(const TreeView& tree, std::string_view text);

// The full path of each node (the tree's PathSeparator between the texts), one a line.
std::string RenderFoundText(const TreeView& tree, const std::vector<std::uint32_t>& found);

}  // namespace ruroviz
