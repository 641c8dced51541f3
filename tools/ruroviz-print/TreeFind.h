#pragma once

// --find: the nodes whose text holds a piece of text, by their full paths and the process
// each belongs to.

#include <cstdint>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "tree/MessageBox.h"
#include "tree/TreeView.h"

namespace ruroviz {

struct FindQuery {
    std::string_view text;
    // ASCII letters match regardless of case ('A' and 'a'); every other byte, UTF-8 letters
    // included ('Ä' and 'ä'), matches only itself: names on both systems are mostly ASCII,
    // and a folding of all of Unicode needs tables this tool does not carry.
    bool ignoreCase = false;
};

// The indexes of the nodes whose text contains the query's text, in tree order:
// depth-first, each node before its children, as the text form prints them. With
// `branches`, only those nodes and the nodes below them are searched.
std::vector<std::uint32_t> FindNodes(const TreeView& tree, const FindQuery& query,
                                     const std::vector<std::uint32_t>* branches = nullptr);

// The full path of each node (the tree's PathSeparator between the texts), one a line,
// with " (ProcessID: &H1C8)" after it for a node inside a process branch, as --diff's lines
// name their process.
std::string RenderFoundText(const TreeView& tree, const std::vector<std::uint32_t>& found);

// The "ruroviz-find" document (docs/ruroviz-find.schema.json): for each match, in order,
// its full path, its process's id and name (null outside a process branch) and the node;
// then the message boxes the build showed.
void WriteFoundJson(std::ostream& out, const TreeView& tree,
                    const std::vector<MessageBoxRequest>& messages,
                    const std::vector<std::uint32_t>& found);

}  // namespace ruroviz
