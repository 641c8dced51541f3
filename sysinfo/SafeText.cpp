#include "sysinfo/SafeText.h"

#include <algorithm>
#include <cstddef>

#include "sysinfo/HexDigits.h"

namespace ruroviz {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";

unsigned char ByteAt(std::string_view text, std::size_t i) {
    return static_cast<unsigned char>(text[i]);
}

// The length of the valid UTF-8 sequence at the start of `text`, or 0 (Unicode 15,
// table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t ValidSequenceLength(std::string_view text) {
    const unsigned char lead = ByteAt(text, 0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || ByteAt(text, 1) < low || ByteAt(text, 1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (ByteAt(text, i) < 0x80 || ByteAt(text, i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

// C0 and DEL are one byte.
bool IsC0OrDel(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

// The ranges EscapedCharacterAt finds, first to last code point.
struct CodePointRange {
    char32_t first;
    char32_t last;
};

constexpr CodePointRange kEscapedRanges[] = {
    {0x0080, 0x009F},  // C1 control characters
    {0x061C, 0x061C},  // ARABIC LETTER MARK
    {0x200E, 0x200F},  // LEFT-TO-RIGHT MARK, RIGHT-TO-LEFT MARK
    {0x202A, 0x202E},  // the embeddings and overrides, POP DIRECTIONAL FORMATTING
    {0x2066, 0x2069},  // the isolates, POP DIRECTIONAL ISOLATE
};

// The code point of the two- or three-byte sequence at the start of the valid UTF-8 text
// `text` (Unicode 15, table 3-6).
char32_t TwoOrThreeByteCodePoint(std::string_view text, std::size_t length) {
    const auto continuation = [&](std::size_t i) { return char32_t{ByteAt(text, i)} & 0x3F; };
    if (length == 2) {
        return (char32_t{ByteAt(text, 0)} & 0x1F) << 6 | continuation(1);
    }
    return (char32_t{ByteAt(text, 0)} & 0x0F) << 12 | continuation(1) << 6 | continuation(2);
}

void AppendHex(std::string& out, std::string_view prefix, char32_t value, int digits) {
    out += prefix;
    for (int shift = 4 * (digits - 1); shift >= 0; shift -= 4) {
        out += kUpperHexDigits[(value >> shift) & 0x0F];
    }
}

}  // namespace

std::string ReplaceInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = ValidSequenceLength(text.substr(i));
        if (length == 0) {
            out += kReplacementCharacter;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

std::optional<EscapedCharacter> EscapedCharacterAt(std::string_view text, std::size_t i) {
    // Every such character starts with C2 (C1), D8 (U+061C) or E2 (U+2xxx).
    const unsigned char lead = ByteAt(text, i);
    const std::size_t length = lead == 0xC2 || lead == 0xD8 ? 2 : lead == 0xE2 ? 3 : 0;
    if (length == 0 || i + length > text.size()) {
        return std::nullopt;
    }
    const char32_t codePoint = TwoOrThreeByteCodePoint(text.substr(i, length), length);
    for (const CodePointRange& range : kEscapedRanges) {
        if (codePoint >= range.first && codePoint <= range.last) {
            return EscapedCharacter{length, codePoint};
        }
    }
    return std::nullopt;
}

std::string EscapeForTerminal(std::string_view raw) {
    std::string out;
    AppendForTerminal(out, raw);
    return out;
}

void AppendForTerminal(std::string& out, std::string_view raw) {
    // Most texts are printable ASCII: nothing to repair or escape.
    if (std::none_of(raw.begin(), raw.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return IsC0OrDel(byte) || byte >= 0x80;
        })) {
        out += raw;
        return;
    }
    const std::string text = ReplaceInvalidUtf8(raw);
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = ByteAt(text, i);
        if (IsC0OrDel(byte)) {
            AppendHex(out, "\\x", byte, 2);
        } else if (const auto escaped = EscapedCharacterAt(text, i)) {
            AppendHex(out, "\\u", escaped->codePoint, 4);
            i += escaped->length - 1;
        } else {
            out += text[i];
        }
    }
}

}  // namespace ruroviz
