#pragma once

// What the tree's Style and LineStyle codes show, for every view. The Style codes are the
// common controls' tvw* styles: 0 text only, 1 picture and text, 2 plus/minus and text,
// 3 plus/minus, picture and text, 4 lines and text, 5 lines, picture and text, 6 lines,
// plus/minus and text, 7 lines, plus/minus, picture and text. A code outside 0 to 7 shows
// as 7, the default.

#include <cstdint>

namespace ruroviz {

struct StyleParts {
    bool lines = true;
    bool plusMinus = true;
    bool pictures = true;
    bool operator==(const StyleParts&) const = default;
};

inline StyleParts StylePartsOf(std::int32_t style) {
    if (style < 0 || style > 7) {
        style = 7;
    }
    return {.lines = (style & 4) != 0, .plusMinus = (style & 2) != 0, .pictures = (style & 1) != 0};
}

// LineStyle 1 (tvwRootLines) draws lines and plus/minus boxes at the top level too;
// 0 (tvwTreeLines) only from the second level down.
inline bool RootLinesOf(std::int32_t lineStyle) { return lineStyle == 1; }

}  // namespace ruroviz
