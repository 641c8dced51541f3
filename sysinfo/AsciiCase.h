#pragma once

// Texts compared without regard to letter case, the ASCII letters alone: the same answer
// in every locale (std::tolower follows the C library's locale, which a Qt program sets
// from the environment), and no byte of a UTF-8 sequence is changed.

#include <algorithm>
#include <string_view>

namespace ruroviz {

constexpr char FoldAsciiCase(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

constexpr bool EqualIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](char x, char y) { return FoldAsciiCase(x) == FoldAsciiCase(y); });
}

constexpr bool LessIgnoringAsciiCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return static_cast<unsigned char>(FoldAsciiCase(x)) <
               static_cast<unsigned char>(FoldAsciiCase(y));
    });
}

}  // namespace ruroviz
