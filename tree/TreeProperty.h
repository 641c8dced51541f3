#pragma once

// The tree view's properties, as its observers learn of a change and as the control
// publishes the ones it passes straight through. One name each, said here: the views
// switch over the enum (a property added here is a compile error in every view until it
// says what the property changes there), and the control's property table gives each its
// type, default and saved entry.

#include <array>
#include <cstddef>
#include <string_view>

namespace ruroviz {

enum class TreeProperty {
    Enabled,
    Font,
    BorderStyle,
    Appearance,
    HideSelection,
    Indentation,
    LineStyle,
    Nodes,
    PathSeparator,
    Sorted,
    Style,
    ToolTipText,
    Width,
    Height,
};

// The names, in the order of TreeProperty.
inline constexpr std::array<std::string_view, 14> kTreePropertyNames = {
    "Enabled",     "Font",        "BorderStyle", "Appearance",    "HideSelection",
    "Indentation", "LineStyle",   "Nodes",       "PathSeparator", "Sorted",
    "Style",       "ToolTipText", "Width",       "Height",
};

constexpr std::string_view NameOf(TreeProperty property) {
    return kTreePropertyNames[static_cast<std::size_t>(property)];
}

}  // namespace ruroviz
