#pragma once

// Finding nodes in the window's tree by a part of their text, for the "Suchen" box of
// both windows: every match in tree order, each with the line the box lists for it.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "tree/TreeView.h"

namespace ruroviz {

struct FoundNode {
    std::uint32_t index;  // the tree's node index
    // The node's text, then the process it belongs to and its id
    // ("ntdll.dll — notepad.exe, ProcessID: &H1A4"), or the root it is under for a node
    // outside the processes ("ntfs.sys — Device Driver").
    std::string line;
};

// Every node whose text contains `part`, letter case aside (sysinfo/LetterCase.h, as
// ruroviz-print --find -i), in tree order (a node before its children, they before its
// next sibling), whether its parents are open or not.
std::vector<FoundNode> FindNodesWithLines(const TreeView& tree, std::string_view part);

}  // namespace ruroviz
