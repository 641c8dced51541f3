#pragma once

// Qt's input events in the values the tree's events carry (control/InputValues.h):
// Windows virtual-key codes (WinUser.h VK_*), shift bits, mouse-button bits and twips.
//
// A key's virtual-key code is the one Windows gives for the same key on the same layout:
// from the key's place and the character it types unshifted (its first keysym, which the
// KeyboardMap reads from the X server), where those are known; from Qt's key otherwise.
// docs/linux-mapping.md ("Keys") lists the rules.

#include <Qt>
#include <cstdint>
#include <memory>
#include <optional>

#include "control/InputValues.h"

class QKeyEvent;

namespace ruroviz::qt {

using ruroviz::kAltMask;
using ruroviz::kCtrlMask;
using ruroviz::kLeftButton;
using ruroviz::kMiddleButton;
using ruroviz::kRightButton;
using ruroviz::kShiftMask;
using ruroviz::kTwipsPerInch;
using ruroviz::PixelsToTwips;
using ruroviz::TwipsToPixels;

// VK_PACKET (WinUser.h): what Windows gives a typed character it cannot place on a key.
inline constexpr std::int16_t kPacketKey = 0xE7;

// What a key event says about its key. `keycode` is the XKB keycode (X11 and Wayland: the
// evdev code + 8; 0 where the platform gives none); `baseKeysym` the keysym the key types
// without Shift or AltGr, where the keyboard map is known.
struct KeyFacts {
    int qtKey = 0;
    bool keypad = false;
    std::uint32_t keycode = 0;
    std::optional<std::uint32_t> baseKeysym;
    bool typesCharacter = false;
};

// The virtual-key code of a key; 0 only for a key that has none and types no character.
std::int16_t VirtualKeyOf(const KeyFacts& key);
// The virtual-key code of a Qt key alone (no place, no layout); 0 for a key without one.
// `keypad` picks the numeric keypad's codes (VK_NUMPAD0 ... VK_DIVIDE) for digits and
// operators.
std::int16_t VirtualKeyOf(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code (the inverse of VirtualKeyOf off the keypad);
// Qt::Key_unknown for a code without one.
int QtKeyOf(std::int16_t virtualKey);
std::int16_t ShiftBitsOf(Qt::KeyboardModifiers modifiers);
std::int16_t ButtonBitsOf(Qt::MouseButtons buttons);

// The keysyms of the keyboard's keys as the display has them.
class KeyboardMap {
  public:
    virtual ~KeyboardMap() = default;
    // The keysym `keycode` types without Shift or AltGr; `typed` is the keysym the event
    // carries (a map that does not list it for the key is out of date and is read again).
    // None where the map is not known.
    virtual std::optional<std::uint32_t> BaseKeysym(std::uint32_t keycode, std::uint32_t typed) = 0;
};

// The X server's map where the application runs on X11 (xcb), read at the first key and
// again after the layout changed; nullptr elsewhere.
std::unique_ptr<KeyboardMap> MakeDisplayKeyboardMap();

// The facts of a key event, its keysym looked up in `map` (none: not known).
KeyFacts KeyFactsOf(const QKeyEvent& event, KeyboardMap* map);

// The ANSI code of the character a key event types, as KeyPress carries it; none where it
// types none or one the code page lacks. Ctrl with a letter types its control character
// (Ctrl+A 1 ... Ctrl+Z 26), as on Windows.
std::optional<std::int16_t> KeyAsciiOf(const QKeyEvent& event);

}  // namespace ruroviz::qt
