// Which texts --find matches, with and without -i.

#include <gtest/gtest.h>

#include <string>

#include "tests/support/LetterCasePairs.h"
#include "tools/ruroviz-print/TreeFind.h"

namespace ruroviz {
namespace {

TEST(TreeFind, MatchesTheExactTextUnlessCaseIsIgnored) {
    const struct {
        const char* text;
        const char* query;
        bool ignoreCase;
        bool matches;
    } cases[] = {
        {"LibSSL.so.3", "libssl", false, false},
        {"LibSSL.so.3", "libssl", true, true},
        {"LibSSL.so.3", "LIBSSL.SO.3", true, true},
        {"LibSSL.so.3", "libssl.so.4", true, false},
        {"C:\\WINNT\\System32", "c:\\winnt\\", true, true},
        {"/opt/\xC3\x84rger", "\xC3\xA4rger", false, false},
        {"x", "X", false, false},
    };
    for (const auto& c : cases) {
        TreeView tree;
        tree.Nodes().Add(std::nullopt, std::nullopt, "r", "root", 1, 1);
        tree.Nodes().Add("r", Relationship::tvwChild, std::nullopt, c.text, 3, 3);
        const auto found = FindNodes(tree, FindQuery{c.query, c.ignoreCase});
        EXPECT_EQ(found == std::vector<std::uint32_t>{2}, c.matches)
            << c.text << " / " << c.query << " / " << c.ignoreCase;
    }
}

// The one folding rule of both finders (tests/host/FindTest.cpp runs the same pairs).
TEST(TreeFind, IgnoringCaseFoldsLettersAsTheWindowsSuchenDoes) {
    for (const auto& pair : test::kLetterCasePairs) {
        TreeView tree;
        tree.Nodes().Add(std::nullopt, std::nullopt, "r", "root", 1, 1);
        tree.Nodes().Add("r", Relationship::tvwChild, std::nullopt, pair.text, 3, 3);
        const auto found = FindNodes(tree, FindQuery{pair.query, true});
        EXPECT_EQ(found == std::vector<std::uint32_t>{2}, pair.matches)
            << pair.text << " / " << pair.query;
    }
}

}  // namespace
}  // namespace ruroviz
