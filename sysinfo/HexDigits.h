#pragma once

// The hexadecimal digits every escape writes a byte with (the printed text's \xHH, the
// property bag's strings, JSON's \u00hh).

#include <string>
#include <string_view>

namespace ruroviz {

inline constexpr std::string_view kUpperHexDigits = "0123456789ABCDEF";
inline constexpr std::string_view kLowerHexDigits = "0123456789abcdef";

// Appends the two digits of `byte`, upper case unless `digits` says otherwise.
inline void AppendHexByte(std::string& out, unsigned char byte,
                          std::string_view digits = kUpperHexDigits) {
    out += digits[byte >> 4];
    out += digits[byte & 0x0F];
}

}  // namespace ruroviz
