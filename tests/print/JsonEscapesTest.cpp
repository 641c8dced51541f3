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
#include "tests/support/HostileTexts.h"
#include "tests/support/JsonControls.h"
#include "tools/ruroviz-print/SnapshotDiff.h"
#include "tools/ruroviz-print/TreeFind.h"
#include "tools/ruroviz-print/TreeRender.h"

namespace ruroviz {
namespace {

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
    for (const std::string& text : test::HostileTexts()) {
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

TEST(JsonEscapes, EveryDocumentWritesEveryTextAlike) {
    const struct {
        const char* name;
        Render render;
    } documents[] = {
        {"ruroviz-tree", TreeDocument},
        {"ruroviz-find", FindDocument},
        {"ruroviz-snapshot", SnapshotDocument},
        {"ruroviz-diff", DiffDocument},
    };
    for (const auto& document : documents) {
        ExpectEveryTextWrittenAlike(document.name, document.render);
    }
}

}  // namespace
}  // namespace ruroviz
