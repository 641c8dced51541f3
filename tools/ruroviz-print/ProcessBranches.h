#pragma once

// The process branches of a built tree: the children of "Prozesse" (tree/TreeShape.h),
// each with its ProcessID leaf, the first leaf of its first category ("Eigenschaften") in
// the full form and the short form alike. --find names each match's process by it, and
// --pid picks a branch by it.

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "sysinfo/Records.h"
#include "tree/TreeView.h"

namespace ruroviz {

// The index of "Prozesse", or 0 in a tree without it.
std::uint32_t ProcessRootOf(const TreeView& tree);

// The process node `index` belongs to (itself where it is one), or 0 for a node outside
// every process branch (the roots, the drivers).
std::uint32_t ProcessNodeOf(const TreeView& tree, std::uint32_t index);

// The id a process node's ProcessID leaf shows.
std::optional<ProcessId> ProcessIdOf(const TreeView& tree, std::uint32_t processNode);

// The process nodes whose ProcessID is `id`, in tree order.
std::vector<std::uint32_t> ProcessNodesWithId(const TreeView& tree, ProcessId id);

// `branches` and every node below them, in index order: a branch's nodes follow it.
std::vector<std::uint32_t> NodesOfBranches(const TreeView& tree,
                                           const std::vector<std::uint32_t>& branches);

}  // namespace ruroviz
