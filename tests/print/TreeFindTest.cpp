// Which texts --find matches, with and without -i.

#include <gtest/gtest.h>

#include <string>

#include "tools/ruroviz-print/TreeFind.h"

namespace ruroviz {
namespace {

TEST(TreeFind, IgnoringCaseFoldsAsciiLettersOnly) {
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
        {"[Z]", "[z]", true, true},  // '[' and '{' are no letters
        {"[Z]", "{z}", true, false},
        {"@", "`", true, false},
        // UTF-8 letters match only themselves: 'ä' is not 'Ä'.
        {"/opt/\xC3\x84rger", "\xC3\xA4rger", true, false},
        {"/opt/\xC3\x84rger", "\xC3\x84RGER", true, true},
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

}  // namespace
}  // namespace ruroviz
