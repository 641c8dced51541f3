#pragma once

// The order of sorted siblings (the tree's Sorted), for every view: texts compared
// without regard to letter case (the ASCII letters), as the common controls' tree view
// sorts (lstrcmpi); equal texts keep their order of insertion (a stable sort).

#include <string_view>

#include "sysinfo/AsciiCase.h"

namespace ruroviz {

inline bool LessIgnoringCase(std::string_view a, std::string_view b) {
    return LessIgnoringAsciiCase(a, b);
}

}  // namespace ruroviz
