#include "tools/ruroviz-print/TreeRender.h"

#include <nlohmann/json.hpp>

#include "sysinfo/SafeText.h"

namespace ruroviz {

namespace {

void AppendSubtree(const TreeView& tree, std::uint32_t parent, std::size_t depth,
                   std::string& out) {
    for (auto at = tree.FirstChildIndex(parent); at != 0; at = tree.NextIndex(at)) {
        out.append(2 * depth, ' ');
        out += EscapeForTerminal(tree.TextOf(at));
        out += '\n';
        AppendSubtree(tree, at, depth + 1, out);
    }
}

}  // namespace

std::string RenderTreeText(const TreeView& tree) {
    std::string out;
    AppendSubtree(tree, 0, 0, out);
    return out;
}

std::string RenderTreeJson(const TreeView& tree, const std::vector<MessageBoxRequest>& messages,
                           const std::vector<std::uint32_t>* only) {
    using nlohmann::ordered_json;
    std::vector<bool> wanted(only ? tree.Size() + 1 : 0);
    if (only) {
        for (const std::uint32_t index : *only) {
            wanted[index] = true;
        }
    }
    ordered_json nodes = ordered_json::array();
    for (std::uint32_t index = 1; index <= tree.Size(); ++index) {
        if (only && !wanted[index]) {
            continue;
        }
        ordered_json node;
        node["index"] = index;
        node["parent"] = tree.ParentIndex(index);
        const std::string_view key = tree.KeyOf(index);
        node["key"] = key.empty() ? ordered_json(nullptr) : ordered_json(ReplaceInvalidUtf8(key));
        node["text"] = ReplaceInvalidUtf8(tree.TextOf(index));
        node["image"] = tree.ImageOf(index);
        node["selectedImage"] = tree.SelectedImageOf(index);
        nodes.push_back(std::move(node));
    }
    ordered_json boxes = ordered_json::array();
    for (const auto& message : messages) {
        boxes.push_back({{"title", ReplaceInvalidUtf8(message.title)},
                         {"text", ReplaceInvalidUtf8(message.text)},
                         {"icon", IconName(message.icon)},
                         {"buttons", ButtonsName(message.buttons)}});
    }
    ordered_json document;
    document["format"] = "ruroviz-tree";
    document["version"] = 1;
    document["nodes"] = std::move(nodes);
    document["messages"] = std::move(boxes);
    // Every text was repaired as the snapshot writer repairs it, so that a live tree and
    // the replay of its capture give the same document; strict serialisation guards that.
    return EscapeJsonControls(document.dump(2)) + "\n";
}

}  // namespace ruroviz
