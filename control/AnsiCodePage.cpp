#include "control/AnsiCodePage.h"

#include <algorithm>
#include <iterator>

namespace ruroviz {

namespace {

constexpr char32_t kNone = 0;

// 0x80 to 0x9F (CP1252.TXT); kNone where the code is undefined.
constexpr char32_t kHighControls[32] = {
    0x20AC, kNone,  0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, kNone,  0x017D, kNone,   // 88
    kNone,  0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, kNone,  0x017E, 0x0178,  // 98
};

bool InHighControls(std::uint32_t code) { return code >= 0x80 && code <= 0x9F; }

}  // namespace

std::optional<std::uint8_t> Cp1252CodeOf(char32_t character) {
    if (character < 0x80 || (character >= 0xA0 && character <= 0xFF)) {
        return static_cast<std::uint8_t>(character);
    }
    if (InHighControls(character)) {
        return std::nullopt;  // the C1 controls are no characters of the code page
    }
    const auto* at = std::find(std::begin(kHighControls), std::end(kHighControls), character);
    if (at == std::end(kHighControls)) {
        return std::nullopt;
    }
    return static_cast<std::uint8_t>(0x80 + (at - std::begin(kHighControls)));
}

std::optional<char32_t> CharacterOfCp1252Code(std::uint8_t code) {
    if (!InHighControls(code)) {
        return static_cast<char32_t>(code);
    }
    const char32_t character = kHighControls[code - 0x80];
    return character == kNone ? std::nullopt : std::optional<char32_t>(character);
}

}  // namespace ruroviz
