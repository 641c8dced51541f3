#pragma once

// Whether Qt can open a display for the window, asked before QApplication is made: a Qt
// platform plugin that finds no display aborts the program. Qt's own choice is followed:
// the platform named by "-platform NAME" or else QT_QPA_PLATFORM (a list, "wayland;xcb",
// tries each in turn); without one, xcb or wayland, whichever has its display.

#include <string>
#include <vector>

namespace ruroviz::qt {

struct DisplayEnvironment {
    std::string display;         // DISPLAY
    std::string waylandDisplay;  // WAYLAND_DISPLAY
    std::string platform;        // QT_QPA_PLATFORM
};

// `arguments` are the program's, without its name (Qt's "-platform" and "-display" among
// them).
bool CanOpenDisplay(const std::vector<std::string>& arguments, const DisplayEnvironment& env);

// What the program says, on one line, where it cannot.
inline constexpr char kNoDisplayMessage[] =
    "ruroviz: cannot open the display; ruroviz-print prints the same tree\n";

}  // namespace ruroviz::qt
