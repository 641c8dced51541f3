#pragma once

// The host window's measures, for the front ends that lay it out. All lengths are twips
// (1/1440 inch); 15 twips make one pixel at 96 dots per inch. Data only.

#include <array>
#include <string_view>

namespace ruroviz::form1 {

inline constexpr int kTwipsPerPixelAt96Dpi = 15;

struct Rect {
    int left;
    int top;
    int width;
    int height;
};

struct ButtonLayout {
    int index;                 // in the btnCommand array
    std::string_view caption;  // '&' marks the access key
    Rect rect;
};

struct WindowLayout {
    std::string_view title;
    int clientWidth;
    int clientHeight;
    bool resizable;  // fixed dialog border
    bool minimizeBox;
    bool maximizeBox;
    bool closeBox;
    bool showInTaskbar;
    bool centreOnScreen;  // centred on its owner, which for the first window is the screen
};

inline constexpr WindowLayout kWindow{"Ruroviz", 11160, 7710,  false, false,
                                      false,     true,  false, true};

// The four command buttons in tab order (tab indexes 0 to 3). None is the default or the
// cancel button.
inline constexpr std::array<ButtonLayout, 4> kButtons{{
    {0, "&Aktualisieren", {9480, 120, 1635, 432}},
    {4, "Ü&ber...", {9480, 1080, 1635, 432}},
    {5, "Be&enden", {9480, 1560, 1635, 432}},
    {2, "&Informationen", {9480, 600, 1632, 432}},
}};

// The control Zevudar1, last in tab order (tab index 4).
inline constexpr Rect kZevudar1{120, 120, 9255, 7455};
inline constexpr int kZevudar1TabIndex = 4;

}  // namespace ruroviz::form1
