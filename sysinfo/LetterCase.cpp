#include "sysinfo/LetterCase.h"

namespace ruroviz {

namespace {

// The capitals beyond ASCII and their small letters, as UTF-8 (two bytes each): Latin-1's
// U+00C0 to U+00DE (0xC3 0x80 to 0xC3 0x9E, small 0x20 above) come first, by rule; these
// are the rest of code page 1252's (CP1252.TXT: 0x8A, 0x8C, 0x8E, 0x9F).
constexpr struct {
    unsigned char capital[2];
    unsigned char small[2];
} kOtherCapitals[] = {
    {{0xC5, 0xA0}, {0xC5, 0xA1}},  // Š š  U+0160 U+0161
    {{0xC5, 0x92}, {0xC5, 0x93}},  // Œ œ  U+0152 U+0153
    {{0xC5, 0xBD}, {0xC5, 0xBE}},  // Ž ž  U+017D U+017E
    {{0xC5, 0xB8}, {0xC3, 0xBF}},  // Ÿ ÿ  U+0178 U+00FF
};

constexpr unsigned char kLatin1Lead = 0xC3;
constexpr unsigned char kLatinExtendedLead = 0xC5;  // U+0140 to U+017F
constexpr unsigned char kLatin1CapitalFirst = 0x80;
constexpr unsigned char kLatin1CapitalLast = 0x9E;
constexpr unsigned char kMultiplicationSign = 0x97;  // × (U+00D7) has no small letter

// Folds a two-byte character where it is one of those capitals.
void FoldPair(unsigned char& lead, unsigned char& trail) {
    if (lead == kLatin1Lead && trail >= kLatin1CapitalFirst && trail <= kLatin1CapitalLast &&
        trail != kMultiplicationSign) {
        trail = static_cast<unsigned char>(trail + 0x20);
        return;
    }
    for (const auto& letter : kOtherCapitals) {
        if (lead == letter.capital[0] && trail == letter.capital[1]) {
            lead = letter.small[0];
            trail = letter.small[1];
            return;
        }
    }
}

bool IsContinuation(unsigned char c) { return (c & 0xC0) == 0x80; }

}  // namespace

std::string FoldLetterCase(std::string_view text) {
    std::string folded(text);
    for (std::size_t at = 0; at < folded.size(); ++at) {
        auto& c = reinterpret_cast<unsigned char&>(folded[at]);
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<unsigned char>(c + ('a' - 'A'));
        } else if ((c == kLatin1Lead || c == kLatinExtendedLead) && at + 1 < folded.size() &&
                   IsContinuation(static_cast<unsigned char>(folded[at + 1]))) {
            FoldPair(c, reinterpret_cast<unsigned char&>(folded[at + 1]));
            ++at;
        }
    }
    return folded;
}

bool ContainsIgnoringLetterCase(std::string_view text, std::string_view part) {
    return !part.empty() && FoldLetterCase(text).find(FoldLetterCase(part)) != std::string::npos;
}

}  // namespace ruroviz
