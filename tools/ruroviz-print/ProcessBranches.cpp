#include "tools/ruroviz-print/ProcessBranches.h"

#include <algorithm>

#include "tools/ruroviz-print/PrintOptions.h"
#include "tree/TreeShape.h"

namespace ruroviz {

namespace {

using shape::kProcessRootKey;
constexpr std::string_view kProcessIdLabel = shape::NameOf(shape::label::kProcessId);

void CollectSubtree(const TreeView& tree, std::uint32_t top, std::vector<std::uint32_t>& out) {
    out.push_back(top);
    for (auto at = tree.FirstChildIndex(top); at != 0; at = tree.NextIndex(at)) {
        CollectSubtree(tree, at, out);
    }
}

}  // namespace

std::uint32_t ProcessRootOf(const TreeView& tree) {
    for (auto at = tree.FirstChildIndex(0); at != 0; at = tree.NextIndex(at)) {
        if (tree.KeyOf(at) == kProcessRootKey) {
            return at;
        }
    }
    return 0;
}

std::uint32_t ProcessNodeOf(const TreeView& tree, std::uint32_t index) {
    const std::uint32_t root = ProcessRootOf(tree);
    if (root == 0) {
        return 0;
    }
    for (std::uint32_t at = index; at != 0; at = tree.ParentIndex(at)) {
        if (tree.ParentIndex(at) == root) {
            return at;
        }
    }
    return 0;
}

std::optional<ProcessId> ProcessIdOf(const TreeView& tree, std::uint32_t processNode) {
    const std::uint32_t category = tree.FirstChildIndex(processNode);
    if (category == 0 || tree.FirstChildIndex(category) == 0) {
        return std::nullopt;
    }
    const std::string_view leaf = tree.TextOf(tree.FirstChildIndex(category));
    if (!leaf.starts_with(kProcessIdLabel)) {
        return std::nullopt;
    }
    return ParseProcessId(leaf.substr(kProcessIdLabel.size()));
}

std::vector<std::uint32_t> ProcessNodesWithId(const TreeView& tree, ProcessId id) {
    std::vector<std::uint32_t> nodes;
    const std::uint32_t root = ProcessRootOf(tree);
    if (root == 0) {
        return nodes;
    }
    for (auto at = tree.FirstChildIndex(root); at != 0; at = tree.NextIndex(at)) {
        if (ProcessIdOf(tree, at) == id) {
            nodes.push_back(at);
        }
    }
    return nodes;
}

std::vector<std::uint32_t> NodesOfBranches(const TreeView& tree,
                                           const std::vector<std::uint32_t>& branches) {
    std::vector<std::uint32_t> nodes;
    for (const std::uint32_t branch : branches) {
        CollectSubtree(tree, branch, nodes);
    }
    std::sort(nodes.begin(), nodes.end());
    return nodes;
}

}  // namespace ruroviz
