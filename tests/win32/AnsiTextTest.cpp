// Texts between UTF-8, the ANSI code pages and UTF-16: a typed character's code and back,
// in a single-byte code page of the West, one of Cyrillic, and a double-byte one; the
// tree's texts, UTF-8 or an NT system's ANSI bytes.

#include <gtest/gtest.h>
#include <windows.h>

#include "sysinfo/win32/AnsiText.h"

namespace ruroviz {
namespace {

using win32::AnsiCodeOf;
using win32::CharacterOfAnsiCode;

TEST(AnsiCodes, ACharacterHasItsCodePagesCodeBothWaysOrNone) {
    const struct {
        unsigned codePage;
        wchar_t character;
        std::optional<std::uint16_t> code;
    } cases[] = {
        {1252, L'd', 100},
        {1252, L'\u20AC', 0x80},  // the euro sign
        {1252, L'\u02DC', 0x98},  // the small tilde
        {1252, L'\u00E4', 0xE4},
        {1252, L'\u0080', std::nullopt},  // a C1 control: no character of 1252
        {1252, L'\u0416', std::nullopt},  // Cyrillic Zhe, no best fit taken
        {1251, L'\u0416', 0xC6},
        {1251, L'\u20AC', 0x88},
        {1251, L'\u00E4', std::nullopt},
        {932, L'\u3042', 0x82A0},  // Hiragana A: lead and trail byte
        {932, L'd', 100},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.codePage) + " U+" + std::to_string(c.character));
        EXPECT_EQ(AnsiCodeOf(c.character, c.codePage), c.code);
        if (c.code) {
            EXPECT_EQ(CharacterOfAnsiCode(*c.code, c.codePage), c.character);
        }
    }
    EXPECT_EQ(CharacterOfAnsiCode(0x82, 932), std::nullopt) << "a lead byte alone";
}

TEST(AnsiTexts, TheTreesTextsAreUtf8OrWhereNotTheAnsiCodePages) {
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the ANSI code page is " << ::GetACP() << ", not 1252";
    }
    EXPECT_EQ(win32::WideOf("Gr\xC3\xB6\xC3\x9F"
                            "e"),
              L"Gr\u00F6\u00DFe");
    EXPECT_EQ(win32::WideOf("caf\xE9.exe"), L"caf\u00E9.exe");  // ANSI, not UTF-8
    EXPECT_EQ(win32::WideOf(""), L"");
    EXPECT_EQ(win32::TextOf(L"\u20AC"), "\xE2\x82\xAC");
    EXPECT_EQ(win32::AnsiToUtf8("M\xFCller"), "M\xC3\xBCller");
}

}  // namespace
}  // namespace ruroviz
