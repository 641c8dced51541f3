// The tree document written as it is produced is the very document the earlier renderer
// built in memory and dumped: the same bytes, for the demo snapshot and hostile texts.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sysinfo/SafeText.h"
#include "tests/support/HostileTexts.h"
#include "tests/support/JsonControls.h"
#include "tests/support/SnapshotFixture.h"
#include "tools/ruroviz-print/TreeRender.h"

namespace ruroviz {
namespace {

// The reference: the document as a whole in memory, dumped by the JSON library.
std::string ReferenceTreeJson(const TreeView& tree, const std::vector<MessageBoxRequest>& messages,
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
    return test::EscapeJsonControls(document.dump(2)) + "\n";
}

void ExpectSameDocument(const TreeView& tree, const std::vector<MessageBoxRequest>& messages,
                        const std::vector<std::uint32_t>* only = nullptr) {
    EXPECT_EQ(RenderTreeJson(tree, messages, only), ReferenceTreeJson(tree, messages, only));
}

TEST(TreeJson, TheDemoSnapshotWholeAndFilteredIsTheDumpedDocument) {
    std::ifstream file(RUROVIZ_DEMO_SNAPSHOT, std::ios::binary);
    const std::string json((std::istreambuf_iterator<char>(file)), {});
    ASSERT_FALSE(json.empty());
    const auto built = test::BuildTree(json);
    ExpectSameDocument(built->tree, built->messages.Messages());
    const std::vector<std::uint32_t> some = {1, 3, built->tree.Size()};
    ExpectSameDocument(built->tree, built->messages.Messages(), &some);
    const std::vector<std::uint32_t> none;
    ExpectSameDocument(built->tree, built->messages.Messages(), &none);
}

// The hostile texts in keys, texts and message boxes.
TEST(TreeJson, HostileTextsAreRepairedAndEscapedAsTheDumpedDocument) {
    const std::vector<std::string> texts = test::HostileTexts();
    TreeView tree;
    auto& nodes = tree.Nodes();
    nodes.Add(std::nullopt, std::nullopt, "root", "Prozesse", 1, 1);
    int n = 0;
    for (const std::string& text : texts) {
        // Appended, not "k" + ...: GCC 12's -Wrestrict misfires on that (GCC bug 105651).
        std::string key = "k";
        key += std::to_string(n++);
        key += text.substr(0, 40);
        nodes.Add("root", Relationship::tvwChild, key, text, -1, 7);
        nodes.Add(key, Relationship::tvwChild, std::nullopt, text);
    }
    std::vector<MessageBoxRequest> messages;
    for (const std::string& text : texts) {
        messages.push_back({text, text, MessageIcon::Critical, MessageButtons::YesNoCancel});
    }
    ExpectSameDocument(tree, messages);
    ExpectSameDocument(tree, {});
    const std::vector<std::uint32_t> odd = {1, 3, 5, 7};
    ExpectSameDocument(tree, messages, &odd);
}

// Far larger than the writer's chunk: the pieces join up to the same document.
TEST(TreeJson, ADocumentOfManyChunksIsTheDumpedDocument) {
    TreeView tree;
    auto& nodes = tree.Nodes();
    nodes.Add(std::nullopt, std::nullopt, "r", "Prozesse", 1, 1);
    for (int i = 0; i < 5000; ++i) {
        nodes.Add("r", Relationship::tvwChild, std::nullopt,
                  "node " + std::to_string(i) + " \xC2\x85\x7F\xFF", 3, 3);
    }
    ExpectSameDocument(tree, {});
}

}  // namespace
}  // namespace ruroviz
