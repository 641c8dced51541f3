#include "host/NodeFinder.h"

#include <optional>

#include "sysinfo/LetterCase.h"
#include "tree/TreeShape.h"

namespace ruroviz {

namespace {

// The processes' root, and the label of the leaf that holds a process's id.
using shape::kProcessRootKey;
constexpr std::string_view kProcessIdLabel = shape::NameOf(shape::label::kProcessId);
constexpr std::string_view kLineSeparator = " \xE2\x80\x94 ";  // an em dash between spaces

// The tree's nodes in tree order, by index: the first child, else the next sibling, else
// the next sibling of the nearest parent that has one.
std::uint32_t NextInTreeOrder(const TreeView& tree, std::uint32_t index) {
    if (const auto child = tree.FirstChildIndex(index); child != 0) {
        return child;
    }
    for (auto at = index; at != 0; at = tree.ParentIndex(at)) {
        if (const auto next = tree.NextIndex(at); next != 0) {
            return next;
        }
    }
    return 0;
}

// The process node a node belongs to (the child of "Prozesse" above it, or itself).
std::optional<std::uint32_t> ProcessOf(const TreeView& tree, std::uint32_t index) {
    for (auto at = index; at != 0; at = tree.ParentIndex(at)) {
        const auto parent = tree.ParentIndex(at);
        if (parent != 0 && tree.KeyOf(parent) == kProcessRootKey) {
            return at;
        }
    }
    return std::nullopt;
}

// The process's id as its branch shows it: the "ProcessID: " leaf among its children or
// their children (the full form has it under "Eigenschaften", the short form directly).
std::string ProcessIdOf(const TreeView& tree, std::uint32_t process) {
    for (auto child = tree.FirstChildIndex(process); child != 0; child = tree.NextIndex(child)) {
        if (tree.TextOf(child).starts_with(kProcessIdLabel)) {
            return std::string(tree.TextOf(child));
        }
        for (auto leaf = tree.FirstChildIndex(child); leaf != 0; leaf = tree.NextIndex(leaf)) {
            if (tree.TextOf(leaf).starts_with(kProcessIdLabel)) {
                return std::string(tree.TextOf(leaf));
            }
        }
    }
    return {};
}

std::uint32_t RootOf(const TreeView& tree, std::uint32_t index) {
    while (tree.ParentIndex(index) != 0) {
        index = tree.ParentIndex(index);
    }
    return index;
}

std::string LineOf(const TreeView& tree, std::uint32_t index) {
    std::string line(tree.TextOf(index));
    if (const auto process = ProcessOf(tree, index)) {
        line += kLineSeparator;
        line += tree.TextOf(*process);
        if (const auto id = ProcessIdOf(tree, *process); !id.empty()) {
            line += ", " + id;
        }
    } else if (const auto root = RootOf(tree, index); root != index) {
        line += kLineSeparator;
        line += tree.TextOf(root);
    }
    return line;
}

}  // namespace

std::vector<FoundNode> FindNodesWithLines(const TreeView& tree, std::string_view part) {
    std::vector<FoundNode> found;
    if (part.empty()) {
        return found;
    }
    const std::string folded = FoldLetterCase(part);
    for (auto at = tree.FirstChildIndex(0); at != 0; at = NextInTreeOrder(tree, at)) {
        if (FoldLetterCase(tree.TextOf(at)).find(folded) != std::string::npos) {
            found.push_back({at, LineOf(tree, at)});
        }
    }
    return found;
}

}  // namespace ruroviz
