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
    // Letters match regardless of case as the window's "Suchen" matches them
    // (sysinfo/LetterCase.h: the letters of code page 1252, 'Ä' and 'ä' among them).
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
