#pragma once

// Form1 as designed, for the tests of every toolkit's window: its client area, the control's
// place, and the four command buttons in tab order. Said here once, and apart from the
// layout table the windows read (host/Form1Layout.h), so that a wrong number there shows.
// Each toolkit's test measures its own window; ExpectButtonsAsDesigned judges the buttons.

#include <gtest/gtest.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "control/InputValues.h"
#include "host/Form1Layout.h"

namespace ruroviz::test {

inline constexpr int kDesignedClientWidth = 11160;  // twips
inline constexpr int kDesignedClientHeight = 7710;
inline constexpr form1::Rect kDesignedZevudar1{120, 120, 9255, 7455};

struct DesignedButton {
    int index;  // in the btnCommand array
    std::string_view caption;
    form1::Rect twips;
};

// In tab order; the control Zevudar1 comes after them.
inline constexpr DesignedButton kDesignedButtons[] = {
    {0, "&Aktualisieren", {9480, 120, 1635, 432}},
    {4, "Ü&ber...", {9480, 1080, 1635, 432}},
    {5, "Be&enden", {9480, 1560, 1635, 432}},
    {2, "&Informationen", {9480, 600, 1632, 432}},
};

// The btnCommand indexes the design leaves empty.
inline constexpr int kButtonsNotOnTheForm[] = {1, 3};

// A rectangle in twips as pixels at `dpi`, each measure rounded on its own.
inline form1::Rect PixelsOf(const form1::Rect& twips, double dpi) {
    return {TwipsToPixels(twips.left, dpi), TwipsToPixels(twips.top, dpi),
            TwipsToPixels(twips.width, dpi), TwipsToPixels(twips.height, dpi)};
}

inline std::string RectText(const form1::Rect& rect) {
    return std::to_string(rect.left) + "," + std::to_string(rect.top) + " " +
           std::to_string(rect.width) + "x" + std::to_string(rect.height);
}

// A command button as a toolkit's window shows it.
struct ShownButton {
    std::string caption;                  // UTF-8
    form1::Rect pixels;                   // in the window's client area
    bool isDefault;                       // the default button, or one that becomes it
    std::optional<std::size_t> tabPlace;  // where the window's tab order holds it
};

// What the window shows of btnCommand(index); nullopt where it has no such button.
using ShowButton = std::function<std::optional<ShownButton>(int index)>;

// Every designed button is there with its caption and place, none is a default button,
// they stand first in the tab order in the design's order, and the empty indexes hold none.
inline void ExpectButtonsAsDesigned(double dpi, const ShowButton& shown) {
    for (std::size_t tab = 0; tab < std::size(kDesignedButtons); ++tab) {
        const DesignedButton& designed = kDesignedButtons[tab];
        const auto button = shown(designed.index);
        ASSERT_TRUE(button) << designed.caption;
        EXPECT_EQ(button->caption, designed.caption);
        EXPECT_EQ(RectText(button->pixels), RectText(PixelsOf(designed.twips, dpi)))
            << designed.caption;
        EXPECT_FALSE(button->isDefault) << designed.caption;
        EXPECT_EQ(button->tabPlace, tab) << designed.caption;
    }
    for (const int index : kButtonsNotOnTheForm) {
        EXPECT_FALSE(shown(index)) << "btnCommand(" << index << ")";
    }
}

}  // namespace ruroviz::test
