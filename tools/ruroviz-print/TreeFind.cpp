#include "tools/ruroviz-print/TreeFind.h"

#include "tools/ruroviz-print/TextLine.h"

namespace ruroviz {

namespace {

void FindInSubtree(const TreeView& tree, std::uint32_t parent, std::string_view text,
                   std::vector<std::uint32_t>& found) {
    for (auto at = tree.FirstChildIndex(parent); at != 0; at = tree.NextIndex(at)) {
        if (tree.TextOf(at).find(text) != std::string_view::npos) {
            found.push_back(at);
        }
        FindInSubtree(tree, at, text, found);
    }
}

}  // namespace

std::vector<std::uint32_t> FindNodes(const TreeView& tree, std::string_view text) {
    std::vector<std::uint32_t> found;
    FindInSubtree(tree, 0, text, found);
    return found;
}

std::string RenderFoundText(const TreeView& tree, const std::vector<std::uint32_t>& found) {
    std::string out;
    for (const std::uint32_t index : found) {
        AppendTextLine(out, tree.FullPathOf(index));
    }
    return out;
}

}  // namespace ruroviz
