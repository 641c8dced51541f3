#pragma once

// The tree view's appearance as it is created: what a new TreeView holds, what a view
// draws for a code it does not know, and what the control saves nothing for (a value equal
// to its default) and restores where nothing was saved. The numbers are 16-bit, as the
// saved form has always had them; the property bag compares them by value with the tree's
// 32-bit and float properties.

#include <cstdint>
#include <string_view>

namespace ruroviz::tree_default {

inline constexpr bool kEnabled = true;
inline constexpr std::int16_t kBorderStyle = 0;  // no frame
inline constexpr std::int16_t kAppearance = 1;   // 3-D
inline constexpr bool kHideSelection = false;
inline constexpr std::int16_t kIndentation = 600;  // twips
inline constexpr std::int16_t kLineStyle = 0;      // tvwTreeLines
inline constexpr std::string_view kPathSeparator = "|";
inline constexpr bool kSorted = false;
inline constexpr std::int16_t kStyle = 7;  // tvwTreelinesPlusMinusPictureText
inline constexpr std::string_view kToolTipText = "";

}  // namespace ruroviz::tree_default
