#pragma once

// Keys as Windows codes them, for every view: the virtual-key code Windows gives the key on
// its layout (KBDUS, KBDGR, KBDFR), the shift bits, and the code KeyPress carries for the
// character it types in code page 1252. Each view is fed the key as its platform delivers
// it (Qt: Qt's key, the XKB keycode and the key's unshifted keysym; Win32: the virtual key
// and the character) and must raise the same KeyDown, KeyPress and KeyUp.

#include <cstdint>
#include <string_view>

namespace ruroviz::test {

struct KeyCase {
    std::string_view name;
    // As X11 and Qt have the key.
    std::uint32_t keycode;     // XKB keycode: evdev's KEY_* + 8
    std::uint32_t baseKeysym;  // what the key types without Shift or AltGr (keysymdef.h)
    int qtKey;                 // Qt::Key
    // As both have it.
    std::int16_t shift;  // kShiftMask 1, kCtrlMask 2
    char32_t typed;      // the character typed; 0: none
    // What the views raise.
    std::int16_t keyCode;
    std::int16_t keyAscii;  // -1: no KeyPress
};

// Qt::Key values, spelled out so that the table needs no Qt header.
inline constexpr int kQtKeyReturn = 0x01000004;
inline constexpr int kQtKeyDown = 0x01000015;
inline constexpr int kQtKeyF3 = 0x01000032;

inline constexpr KeyCase kKeyCases[] = {
    {"a", 38, 'a', 'A', 0, U'a', 0x41, 97},
    {"Shift+a", 38, 'a', 'A', 1, U'A', 0x41, 65},
    {"1", 10, '1', '1', 0, U'1', 0x31, 49},
    {"German z (the US layout's y)", 29, 'z', 'Z', 0, U'z', 0x5A, 122},
    {"German a-umlaut", 48, 0xE4, 0xC4, 0, U'\u00E4', 0xDE, 228},
    {"German Shift+a-umlaut", 48, 0xE4, 0xC4, 1, U'\u00C4', 0xDE, 196},
    {"German o-umlaut", 47, 0xF6, 0xD6, 0, U'\u00F6', 0xC0, 246},
    {"German u-umlaut", 34, 0xFC, 0xDC, 0, U'\u00FC', 0xBA, 252},
    {"German sharp s", 20, 0xDF, 0xDF, 0, U'\u00DF', 0xDB, 223},
    {"German Shift+sharp s (?)", 20, 0xDF, '?', 1, U'?', 0xDB, 63},
    {"German #", 51, '#', '#', 0, U'#', 0xBF, 35},
    {"German <", 94, '<', '<', 0, U'<', 0xE2, 60},
    {"German AltGr+e (euro sign)", 26, 'e', 0x20AC, 0, U'\u20AC', 0x45, 128},
    {"US ;", 47, ';', ';', 0, U';', 0xBA, 59},
    {"US Shift+, (<)", 59, ',', '<', 1, U'<', 0xBC, 60},
    {"French e-acute (the 2 key)", 11, 0xE9, 0xC9, 0, U'\u00E9', 0x32, 233},
    {"Ctrl+f", 41, 'f', 'F', 2, U'\x06', 0x46, 6},
    {"Enter", 36, 0xFF0D, kQtKeyReturn, 0, U'\r', 0x0D, 13},
    {"F3", 69, 0xFFC0, kQtKeyF3, 0, 0, 0x72, -1},
    {"Down", 116, 0xFF54, kQtKeyDown, 0, 0, 0x28, -1},
};

}  // namespace ruroviz::test
