#include <gtest/gtest.h>

#include <string>

#include "sysinfo/SafeText.h"

namespace ruroviz {
namespace {

const std::string r = "\xEF\xBF\xBD";  // U+FFFD

struct Case {
    std::string in, out;
};

TEST(SafeText, ReplacesOnlyInvalidBytesOneReplacementEach) {
    const Case cases[] = {
        {"plain ASCII", "plain ASCII"},
        {"\xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xA9", "\xF0\x9F\x98\x80 \xE2\x82\xAC \xC3\xA9"},
        {"\x80", r},
        {"\xC3", r},                          // cut short at the end
        {"\xE2\x82", r + r},                  // a truncated sequence: one per byte
        {"\xE7\x8D-x", r + r + "-x"},         // truncated in the middle
        {"\xC0\x80", r + r},                  // overlong
        {"\xED\xA0\x80", r + r + r},          // a surrogate
        {"\xF4\x90\x80\x80", r + r + r + r},  // above U+10FFFF
        {std::string("a\0b", 3), std::string("a\0b", 3)},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReplaceInvalidUtf8(c.in), c.out) << c.in;
    }
}

TEST(SafeText, TerminalTextShowsEveryControlCharacterVisibly) {
    const Case cases[] = {
        {"esc\x1B[31mRED\x1B[0m", "esc\\x1B[31mRED\\x1B[0m"},
        {"a\nDevice Driver", "a\\x0ADevice Driver"},
        {std::string("nul\0", 4), "nul\\x00"},
        {"tab\tdel\x7F", "tab\\x09del\\x7F"},
        {"csi\xC2\x9B"
         "31m",
         "csi\\u009B31m"},                 // C1 in UTF-8
        {"nbsp\xC2\xA0", "nbsp\xC2\xA0"},  // the first character after C1
        {"\x9B", r},                       // a lone C1 byte is no UTF-8
        {"\\SystemRoot\\System32\\smss.exe", "\\SystemRoot\\System32\\smss.exe"},
        // A backslash that could start an escape is doubled, so no text can forge one.
        {"\\x1B", "\\\\x1B"},
        {"\\u009B", "\\\\u009B"},
        {"\\\\", "\\\\\\"},
        {"\\\x1B", "\\\\\\x1B"},
        {"end\\", "end\\"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeForTerminal(c.in), c.out) << c.in;
    }
}

TEST(SafeText, JsonKeepsNoDelOrC1Raw) {
    EXPECT_EQ(EscapeJsonControls("{\"a\": \"x\x7Fy\xC2\x85z\xC2\xA0\"}"),
              "{\"a\": \"x\\u007Fy\\u0085z\xC2\xA0\"}");
}

}  // namespace
}  // namespace ruroviz
