#include "sysinfo/SafeText.h"

#include <algorithm>
#include <cstddef>

namespace ruroviz {

namespace {

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr char kHexDigits[] = "0123456789ABCDEF";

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

// C0 and DEL are one byte; C1 (U+0080 to U+009F) is C2 80 to C2 9F in UTF-8.
bool IsC0OrDel(unsigned char byte) { return byte < 0x20 || byte == 0x7F; }

bool IsC1At(std::string_view text, std::size_t i) {
    return ByteAt(text, i) == 0xC2 && i + 1 < text.size() && ByteAt(text, i + 1) >= 0x80 &&
           ByteAt(text, i + 1) <= 0x9F;
}

bool IsControlAt(std::string_view text, std::size_t i) {
    return i < text.size() && (IsC0OrDel(ByteAt(text, i)) || IsC1At(text, i));
}

void AppendHex(std::string& out, std::string_view prefix, unsigned char value) {
    out += prefix;
    out += kHexDigits[value >> 4];
    out += kHexDigits[value & 0x0F];
}

// A backslash that would otherwise read as the start of an escape.
bool BackslashNeedsDoubling(std::string_view text, std::size_t next) {
    return next < text.size() && (text[next] == '\\' || text[next] == 'x' || text[next] == 'u' ||
                                  IsControlAt(text, next));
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

std::string EscapeForTerminal(std::string_view raw) {
    std::string out;
    AppendForTerminal(out, raw);
    return out;
}

void AppendForTerminal(std::string& out, std::string_view raw) {
    // Most texts are printable ASCII without a backslash: nothing to repair or escape.
    if (std::none_of(raw.begin(), raw.end(), [](char c) {
            const auto byte = static_cast<unsigned char>(c);
            return IsC0OrDel(byte) || byte >= 0x80 || c == '\\';
        })) {
        out += raw;
        return;
    }
    const std::string text = ReplaceInvalidUtf8(raw);
    out.reserve(out.size() + text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        const unsigned char byte = ByteAt(text, i);
        if (IsC0OrDel(byte)) {
            AppendHex(out, "\\x", byte);
        } else if (IsC1At(text, i)) {
            AppendHex(out, "\\u00", ByteAt(text, ++i));
        } else if (byte == '\\' && BackslashNeedsDoubling(text, i + 1)) {
            out += "\\\\";
        } else {
            out += text[i];
        }
    }
}

std::string EscapeJsonControls(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    for (std::size_t i = 0; i < json.size(); ++i) {
        // Outside strings a JSON document is ASCII without DEL, so every such byte or
        // sequence stands inside a string, where the escape means the same character.
        if (ByteAt(json, i) == 0x7F) {
            out += "\\u007F";
        } else if (IsC1At(json, i)) {
            AppendHex(out, "\\u00", ByteAt(json, ++i));
        } else {
            out += json[i];
        }
    }
    return out;
}

}  // namespace ruroviz
