// Finding nodes: the matches in tree order with their lines, case aside, and Form1's
// going to a match (a click on it) and to the next one (F3).

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/Form1.h"
#include "host/NodeFinder.h"
#include "host/WindowSource.h"
#include "sysinfo/LetterCase.h"
#include "tests/support/LetterCasePairs.h"
#include "tests/support/Recorders.h"

namespace ruroviz {
namespace {

using test::RecordingSink;
using test::RecordingToolkit;
using Strings = std::vector<std::string>;

struct DemoWindow {
    DemoWindow()
        : form(toolkit, MakeSnapshotFileSource(RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json")) {
        form.Load();
        form.Zevudar1.SetEventSink(&sink);
    }
    Strings Lines(std::string_view text) {
        Strings lines;
        for (const auto& match : form.Find(text)) {
            lines.push_back(match.line);
        }
        return lines;
    }
    RecordingToolkit toolkit;
    RecordingSink sink;
    Form1 form;
};

// The one folding rule of both finders (tests/print/TreeFindTest.cpp runs the same pairs).
TEST(FindNodesWithLines, IgnoresLetterCaseAsThePrintersFindDoes) {
    for (const auto& pair : test::kLetterCasePairs) {
        TreeView tree;
        tree.Nodes().Add(std::nullopt, std::nullopt, "r", "root", 1, 1);
        tree.Nodes().Add("r", Relationship::tvwChild, std::nullopt, pair.text, 3, 3);
        const auto found = FindNodesWithLines(tree, pair.query);
        EXPECT_EQ(found.size() == 1 && found[0].index == 2, pair.matches)
            << pair.text << " / " << pair.query;
    }
}

TEST(FindNodesWithLines, ListsEveryMatchInTreeOrderWithItsProcess) {
    DemoWindow window;
    // Each line names the node, its process and the process's id; a driver its root.
    const Strings notepad = window.Lines("NOTEPAD.exe");
    ASSERT_FALSE(notepad.empty());
    EXPECT_EQ(notepad.front().rfind("notepad.exe \xE2\x80\x94 notepad.exe, ProcessID: &H", 0), 0u)
        << notepad.front();

    const Strings ntdll = window.Lines("ntdll");
    ASSERT_GE(ntdll.size(), 3u);
    EXPECT_EQ(ntdll[0], "ntdll.dll \xE2\x80\x94 smss.exe, ProcessID: &H14");
    EXPECT_EQ(ntdll[1],
              "ExePath: C:\\WINNT\\system32\\ntdll.dll \xE2\x80\x94 smss.exe, ProcessID: &H14");

    const Strings roots = window.Lines("device driver");
    ASSERT_EQ(roots.size(), 1u);
    EXPECT_EQ(roots[0], "Device Driver");  // a root names nothing more
    EXPECT_TRUE(window.Lines("no such text anywhere").empty());
    EXPECT_TRUE(window.Lines("").empty());
}

// The tree's nodes in tree order, walked through the nodes' own links.
void WalkInTreeOrder(const std::optional<Node>& first, std::vector<std::uint32_t>& order) {
    for (auto node = first; node; node = node->Next()) {
        order.push_back(node->Index());
        WalkInTreeOrder(node->Child(), order);
    }
}

TEST(FindNodesWithLines, OrderIsTheTreesEvenWhereBranchesAreClosed) {
    DemoWindow window;
    const auto& tree = window.form.Zevudar1.Tree();
    const auto matches = window.form.Find("E");
    ASSERT_GE(matches.size(), 3u);
    EXPECT_EQ(tree.TextOf(matches[0].index), "Prozesse");
    EXPECT_EQ(tree.TextOf(matches[1].index), "System");
    EXPECT_EQ(tree.TextOf(matches[2].index), "Eigenschaften");  // closed, found all the same

    // The builder adds a process's categories before their leaves: tree order is not the
    // order of the indexes.
    std::vector<std::uint32_t> all;
    WalkInTreeOrder(window.form.Zevudar1.Nodes().Item(1), all);
    std::vector<std::uint32_t> expected;
    for (const auto index : all) {
        if (ContainsIgnoringLetterCase(tree.TextOf(index), "E")) {
            expected.push_back(index);
        }
    }
    std::vector<std::uint32_t> found;
    for (const auto& match : matches) {
        found.push_back(match.index);
    }
    EXPECT_EQ(found, expected);
}

TEST(Form1Find, GoingToAMatchRevealsAndClicksIt) {
    DemoWindow window;
    const auto& matches = window.form.Find("ntdll.dll");
    ASSERT_GE(matches.size(), 2u);
    const auto index = window.form.GoToMatch(1);
    ASSERT_TRUE(index.has_value());
    EXPECT_EQ(*index, matches[1].index);
    const auto& tree = window.form.Zevudar1.Tree();
    for (auto parent = tree.ParentIndex(*index); parent != 0; parent = tree.ParentIndex(parent)) {
        EXPECT_TRUE(tree.ExpandedOf(parent)) << tree.TextOf(parent);
    }
    // A click: the selected-node texts and the NodeClick event.
    EXPECT_EQ(window.form.Zevudar1.NodeText(), tree.TextOf(*index));
    EXPECT_EQ(window.form.Zevudar1.FullPath(), tree.FullPathOf(*index));
    ASSERT_FALSE(window.sink.events.empty());
    EXPECT_EQ(window.sink.events.back(), "NodeClick " + tree.FullPathOf(*index));
    EXPECT_FALSE(window.form.GoToMatch(matches.size()).has_value());
}

TEST(Form1Find, NextGoesRoundTheMatchesAndLooksAgainAfterARefresh) {
    DemoWindow window;
    EXPECT_FALSE(window.form.FindNext().has_value());  // nothing looked for yet
    const auto matches = window.form.Find("notepad.exe");
    ASSERT_GE(matches.size(), 2u);
    std::vector<std::uint32_t> visited;
    for (std::size_t step = 0; step <= matches.size(); ++step) {
        visited.push_back(window.form.FindNext().value());
    }
    EXPECT_EQ(visited.front(), matches[0].index);
    EXPECT_EQ(visited[matches.size() - 1], matches.back().index);
    EXPECT_EQ(visited.back(), matches[0].index);  // after the last: the first

    // The tree is built anew: F3 finds the text in the new tree.
    window.form.btnCommand_Click(0);
    const auto again = window.form.FindNext();
    ASSERT_TRUE(again.has_value());
    EXPECT_EQ(*again, matches[0].index);
    EXPECT_EQ(window.form.Zevudar1.NodeText(), matches[0].line.substr(0, 11));

    window.form.Find("no such text anywhere");
    EXPECT_FALSE(window.form.FindNext().has_value());
}

}  // namespace
}  // namespace ruroviz
