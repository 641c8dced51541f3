// One text, every document: the tree, the snapshot, --find's matches and the diff write a
// text with the same bytes. The reference is the JSON library's own escaping of the repaired
// text, with DEL, C1 and the bidirectional formatting characters escaped after it.

#include <gtest/gtest.h>

#include <functional>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <vector>

#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tests/support/JsonControls.h"
#include "tools/ruroviz-print/SnapshotDiff.h"
#include "tools/ruroviz-print/TreeFind.h"
#include "tools/ruroviz-print/TreeRender.h"

namespace ruroviz {
namespace {

// Every byte value, broken and truncated UTF-8, DEL, C1, the bidirectional formatting
// characters and their neighbours, quotes and backslashes.
std::vector<std::string> HostileTexts() {
    std::string everyByte;
    for (int byte = 1; byte < 256; ++byte) {
        everyByte += static_cast<char>(byte);
    }
    return {
        everyByte,
        std::string("nul\0inside", 10),
        "\xC2\x80\xC2\x85\xC2\x9B\xC2\x9F \xC2\xA0 \x7F del",
        "trunc\xE2\x82",
        "\xE2\x80\xAE\xE2\x80\xAA\xE2\x81\xA6\xE2\x81\xA9\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C"
        " \xE2\x80\xAF\xE2\x81\xAA\xD8\x9B",
        "\xF0\x9F\x98\x80 \xED\xA0\x80 surrogate \xC0\xAF overlong \xF5\x80\x80\x80 \xE2\x80",
        "quote \" backslash \\ C:\\x86\\u \b\f\n\r\t \x1F \x01",
    };
}

// The JSON string (quotes included) every document must write for `text`.
std::string ExpectedJsonString(const std::string& text) {
    return test::EscapeJsonControls(nlohmann::json(ReplaceInvalidUtf8(text)).dump());
}

using Render = std::function<std::string(const std::string& text)>;

std::string TreeDocument(const std::string& text) {
    TreeView tree;
    tree.Nodes().Add(std::nullopt, std::nullopt, "r", "Prozesse", 1, 1);
    tree.Nodes().Add("r", Relationship::tvwChild, std::nullopt, text, 3, 3);
    return RenderTreeJson(tree, {});
}

std::string FindDocument(const std::string& text) {
    TreeView tree;
    tree.Nodes().Add(std::nullopt, std::nullopt, "r", "Prozesse", 1, 1);
    tree.Nodes().Add("r", Relationship::tvwChild, std::nullopt, text, 3, 3);
    std::ostringstream out;
    WriteFoundJson(out, tree, {}, {2});
    return out.str();
}

std::string SnapshotDocument(const std::string& text) {
    snapshot::Snapshot captured;
    captured.system.windowsDirectory = text;
    return snapshot::WriteSnapshot(captured);
}

std::string DiffDocument(const std::string& text) {
    DiffEntry entry;
    entry.node = DiffNode::Module;
    entry.path = text;
    DiffResult result;
    result.entries.push_back(entry);
    result.differ = true;
    return RenderDiffJson(result);
}

void ExpectEveryTextWrittenAlike(const char* name, const Render& render) {
    for (const std::string& text : HostileTexts()) {
        const std::string document = render(text);
        EXPECT_NE(document.find(ExpectedJsonString(text)), std::string::npos)
            << name << ": " << ExpectedJsonString(text) << "\nin\n"
            << document;
        for (const std::string raw : {"\x7F", "\xC2\x85", "\xC2\x9B", "\xE2\x80\xAE", "\xD8\x9C"}) {
            EXPECT_EQ(document.find(raw), std::string::npos) << name << ": raw " << raw;
        }
        // And it reads back as the repaired text.
        EXPECT_NE(nlohmann::json::parse(document).dump().find(
                      nlohmann::json(ReplaceInvalidUtf8(text)).dump()),
                  std::string::npos)
            << name;
    }
}

TEST(JsonEscapes, TheTreeSnapshotAndFindDocumentsWriteEveryTextAlike) {
    const struct {
        const char* name;
        Render render;
    } documents[] = {
        {"ruroviz-tree", TreeDocument},
        {"ruroviz-find", FindDocument},
        {"ruroviz-snapshot", SnapshotDocument},
    };
    for (const auto& document : documents) {
        ExpectEveryTextWrittenAlike(document.name, document.render);
    }
}

TEST(JsonEscapes, TheDiffDocumentWritesEveryTextAsTheOthers) {
    ExpectEveryTextWrittenAlike("ruroviz-diff", DiffDocument);
}

}  // namespace
}  // namespace ruroviz
