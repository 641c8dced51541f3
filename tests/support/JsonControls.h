#pragma once

// The tests' reference for the escapes the JSON writer adds to nlohmann::json's: a document
// dumped by the library, with DEL and the characters EscapedCharacterAt finds escaped too,
// is the same bytes the writer streams.

#include <cstddef>
#include <string>
#include <string_view>

#include "sysinfo/HexDigits.h"
#include "sysinfo/SafeText.h"

namespace ruroviz::test {

// A JSON document (UTF-8, control characters already escaped where JSON requires it) with
// DEL and the characters EscapedCharacterAt finds inside its strings escaped as \u007F,
// \u0085, \u202E. The escapes read back as the same characters.
inline std::string EscapeJsonControls(std::string_view json) {
    std::string out;
    out.reserve(json.size());
    const auto appendEscape = [&out](char32_t codePoint) {
        out += "\\u";
        for (int shift = 12; shift >= 0; shift -= 4) {
            out += kUpperHexDigits[(codePoint >> shift) & 0x0F];
        }
    };
    for (std::size_t i = 0; i < json.size(); ++i) {
        // Outside strings a JSON document is ASCII without DEL, so every such byte or
        // sequence stands inside a string, where the escape means the same character.
        if (static_cast<unsigned char>(json[i]) == 0x7F) {
            appendEscape(0x7F);
        } else if (const auto escaped = EscapedCharacterAt(json, i)) {
            appendEscape(escaped->codePoint);
            i += escaped->length - 1;
        } else {
            out += json[i];
        }
    }
    return out;
}

}  // namespace ruroviz::test
