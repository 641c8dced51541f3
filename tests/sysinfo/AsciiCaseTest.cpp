#include <gtest/gtest.h>

#include <string_view>

#include "sysinfo/AsciiCase.h"

namespace ruroviz {
namespace {

struct Comparison {
    std::string_view a;
    std::string_view b;
    bool equal;
    bool less;
};

// Only A to Z fold; every other byte, those of UTF-8 sequences included, compares as the
// unsigned byte it is, so "Ä" (C3 84) and "ä" (C3 A4) stay apart and follow every ASCII
// letter.
TEST(AsciiCase, FoldsTheAsciiLettersAlone) {
    for (const Comparison& c : {
             Comparison{"Explorer.EXE", "explorer.exe", true, false},
             Comparison{"", "", true, false},
             Comparison{"a", "B", false, true},
             Comparison{"B", "a", false, false},
             Comparison{"abc", "ABCD", false, true},
             Comparison{"[", "a", false, true},  // '[' (5B) lies between 'Z' and 'a', folded down
             Comparison{"\xC3\x84", "\xC3\xA4", false, true},
             Comparison{"z", "\xC3\xA4", false, true},
         }) {
        EXPECT_EQ(EqualIgnoringAsciiCase(c.a, c.b), c.equal) << c.a << " = " << c.b;
        EXPECT_EQ(LessIgnoringAsciiCase(c.a, c.b), c.less) << c.a << " < " << c.b;
    }
}

}  // namespace
}  // namespace ruroviz
