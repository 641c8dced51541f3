#include "tools/ruroviz-print/TreeRender.h"

#include <sstream>
#include <utility>

#include "sysinfo/JsonWriter.h"
#include "sysinfo/SafeText.h"

namespace ruroviz {

namespace {

void AppendSubtree(const TreeView& tree, std::uint32_t parent, std::size_t depth,
                   std::string& out) {
    for (auto at = tree.FirstChildIndex(parent); at != 0; at = tree.NextIndex(at)) {
        out.append(2 * depth, ' ');
        AppendForTerminal(out, tree.TextOf(at));
        out += '\n';
        AppendSubtree(tree, at, depth + 1, out);
    }
}

constexpr int kIndent = 2;

void WriteMessage(JsonWriter& json, const MessageBoxRequest& message) {
    json.BeginObject();
    json.PlainKey("title");
    json.String(message.title);
    json.PlainKey("text");
    json.String(message.text);
    json.PlainKey("icon");
    json.String(IconName(message.icon));
    json.PlainKey("buttons");
    json.String(ButtonsName(message.buttons));
    json.EndObject();
}

}  // namespace

namespace {

JsonObjectLayout NodeLayout(NodeMembers members) {
    if (members == NodeMembers::WithParent) {
        return JsonObjectLayout{"index", "parent", "key", "text", "image", "selectedImage"};
    }
    return JsonObjectLayout{"index", "key", "text", "image", "selectedImage"};
}

}  // namespace

NodeObjectWriter::NodeObjectWriter(NodeMembers members)
    : members_(members), layout_(NodeLayout(members)) {}

void NodeObjectWriter::Write(JsonWriter& json, const TreeView& tree, std::uint32_t index) {
    const std::string_view key = tree.KeyOf(index);
    const JsonValue keyValue = key.empty() ? JsonValue::Null() : JsonValue::Text(key);
    const JsonValue text = JsonValue::Text(tree.TextOf(index));
    const JsonValue image = JsonValue::Signed(tree.ImageOf(index));
    const JsonValue selectedImage = JsonValue::Signed(tree.SelectedImageOf(index));
    if (members_ == NodeMembers::WithParent) {
        const JsonValue values[] = {JsonValue::Unsigned(index),
                                    JsonValue::Unsigned(tree.ParentIndex(index)),
                                    keyValue,
                                    text,
                                    image,
                                    selectedImage};
        json.Object(layout_, values);
    } else {
        const JsonValue values[] = {JsonValue::Unsigned(index), keyValue, text, image,
                                    selectedImage};
        json.Object(layout_, values);
    }
}

void WriteMessages(JsonWriter& json, const std::vector<MessageBoxRequest>& messages) {
    json.BeginArray();
    for (const auto& message : messages) {
        WriteMessage(json, message);
    }
    json.EndArray();
}

std::string RenderTreeText(const TreeView& tree) {
    std::string out;
    AppendSubtree(tree, 0, 0, out);
    return out;
}

std::string RenderBranchesText(const TreeView& tree, const std::vector<std::uint32_t>& branches) {
    std::string out;
    std::vector<std::uint32_t> above;
    for (const std::uint32_t branch : branches) {
        above.clear();
        for (auto at = tree.ParentIndex(branch); at != 0; at = tree.ParentIndex(at)) {
            above.push_back(at);
        }
        if (branch == branches.front()) {
            for (std::size_t depth = 0; depth < above.size(); ++depth) {
                out.append(2 * depth, ' ');
                AppendForTerminal(out, tree.TextOf(above[above.size() - 1 - depth]));
                out += '\n';
            }
        }
        out.append(2 * above.size(), ' ');
        AppendForTerminal(out, tree.TextOf(branch));
        out += '\n';
        AppendSubtree(tree, branch, above.size() + 1, out);
    }
    return out;
}

void WriteTreeJson(std::ostream& out, const TreeView& tree,
                   const std::vector<MessageBoxRequest>& messages,
                   const std::vector<std::uint32_t>* only) {
    std::vector<bool> wanted(only ? tree.Size() + 1 : 0);
    if (only) {
        for (const std::uint32_t index : *only) {
            wanted[index] = true;
        }
    }
    // Every text is repaired as the snapshot writer repairs it, so that a live tree and
    // the replay of its capture give the same document.
    JsonWriter json(out, kIndent);
    json.BeginObject();
    json.PlainKey("format");
    json.String("ruroviz-tree");
    json.PlainKey("version");
    json.Unsigned(1);
    json.PlainKey("nodes");
    json.BeginArray();
    NodeObjectWriter nodes(NodeMembers::WithParent);
    for (std::uint32_t index = 1; index <= tree.Size(); ++index) {
        if (!only || wanted[index]) {
            nodes.Write(json, tree, index);
        }
    }
    json.EndArray();
    json.PlainKey("messages");
    WriteMessages(json, messages);
    json.EndObject();
}

std::string RenderTreeJson(const TreeView& tree, const std::vector<MessageBoxRequest>& messages,
                           const std::vector<std::uint32_t>* only) {
    std::ostringstream out;
    WriteTreeJson(out, tree, messages, only);
    return std::move(out).str();
}

}  // namespace ruroviz
