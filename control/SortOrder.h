#pragma once

// The order of sorted siblings (the tree's Sorted), for every view: texts compared
// without regard to letter case, as the common controls' tree view sorts (lstrcmpi);
// equal texts keep their order of insertion (a stable sort).

#include <algorithm>
#include <cctype>
#include <string_view>

namespace ruroviz {

inline bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
        return std::tolower(static_cast<unsigned char>(x)) <
               std::tolower(static_cast<unsigned char>(y));
    });
}

}  // namespace ruroviz
