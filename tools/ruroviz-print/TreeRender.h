#pragma once

// The tree as text a person reads, and as the "ruroviz-tree" JSON document.

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "sysinfo/JsonWriter.h"
#include "tree/MessageBox.h"
#include "tree/TreeView.h"

namespace ruroviz {

// One line per node, depth-first in the tree's order, two spaces of indentation a level.
std::string RenderTreeText(const TreeView& tree);

// The same lines for the given branches only (sisters of one parent, in tree order), each
// under the lines of the nodes above it ("Prozesse" above a process), said once.
std::string RenderBranchesText(const TreeView& tree, const std::vector<std::uint32_t>& branches);

enum class NodeMembers { WithParent, WithoutParent };

// Nodes as the tree document writes them: {"index", "parent", "key", "text", "image",
// "selectedImage"}; without "parent" where the document holds no tree to point into. The
// objects' layout is kept from one node to the next.
class NodeObjectWriter {
  public:
    explicit NodeObjectWriter(NodeMembers members);
    void Write(JsonWriter& json, const TreeView& tree, std::uint32_t index);

  private:
    NodeMembers members_;
    JsonObjectLayout layout_;
};

// The message boxes a build showed, as the documents list them.
void WriteMessages(JsonWriter& json, const std::vector<MessageBoxRequest>& messages);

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
