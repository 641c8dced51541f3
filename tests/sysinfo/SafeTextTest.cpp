#include <gtest/gtest.h>

#include <string>

#include "sysinfo/SafeText.h"
#include "tests/support/JsonControls.h"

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
        // A backslash is printed as it is, whatever follows: Windows paths read unchanged,
        // and an escape is told from a typed "\x1B" by the control character it stands for.
        {"\\SystemRoot\\System32\\smss.exe", "\\SystemRoot\\System32\\smss.exe"},
        {"C:\\windows\\syswow64\\ucrtbase.dll", "C:\\windows\\syswow64\\ucrtbase.dll"},
        {"C:\\x86\\\\u", "C:\\x86\\\\u"},
        {"\\x1B", "\\x1B"},
        {"\\\x1B", "\\\\x1B"},
        {"end\\", "end\\"},
        // Bidirectional formatting characters would show the name around them reordered.
        {"evil\xE2\x80\xAEgpj.exe", "evil\\u202Egpj.exe"},
        {"\xE2\x80\xAA\xE2\x80\xAB\xE2\x80\xAC\xE2\x80\xAD", "\\u202A\\u202B\\u202C\\u202D"},
        {"\xE2\x81\xA6x\xE2\x81\xA9", "\\u2066x\\u2069"},
        {"\xE2\x80\x8E\xE2\x80\x8F\xD8\x9C", "\\u200E\\u200F\\u061C"},
        // Their neighbours are printable and stay.
        {"\xE2\x80\xAF\xE2\x80\x8D\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B",
         "\xE2\x80\xAF\xE2\x80\x8D\xE2\x81\xA5\xE2\x81\xAA\xD8\x9B"},
        {"\xE2\x80", r + r},  // a cut bidirectional character is broken UTF-8
    };
    for (const Case& c : cases) {
        EXPECT_EQ(EscapeForTerminal(c.in), c.out) << c.in;
    }
}

TEST(SafeText, JsonKeepsNoDelC1OrBidirectionalCharacterRaw) {
    EXPECT_EQ(test::EscapeJsonControls("{\"a\": \"x\x7Fy\xC2\x85z\xC2\xA0\xE2\x80\xAE\xD8\x9C\"}"),
              "{\"a\": \"x\\u007Fy\\u0085z\xC2\xA0\\u202E\\u061C\"}");
}

}  // namespace
}  // namespace ruroviz
