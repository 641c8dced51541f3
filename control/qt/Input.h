#pragma once

// Qt's input events in the values the tree's events carry: Windows virtual-key codes
// (WinUser.h VK_*), shift bits (1 Shift, 2 Ctrl, 4 Alt), mouse-button bits (1 left,
// 2 right, 4 middle) and lengths in twips (1440 a logical inch).

#include <Qt>
#include <cstdint>

namespace ruroviz::qt {

inline constexpr std::int16_t kShiftMask = 1;
inline constexpr std::int16_t kCtrlMask = 2;
inline constexpr std::int16_t kAltMask = 4;
inline constexpr std::int16_t kLeftButton = 1;
inline constexpr std::int16_t kRightButton = 2;
inline constexpr std::int16_t kMiddleButton = 4;
inline constexpr double kTwipsPerInch = 1440.0;

// The virtual-key code of a Qt key; 0 for a key without one. `keypad` picks the numeric
// keypad's codes (VK_NUMPAD0 ... VK_DIVIDE) for digits and operators.
std::int16_t VirtualKeyOf(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code (the inverse of VirtualKeyOf off the keypad);
// Qt::Key_unknown for a code without one.
int QtKeyOf(std::int16_t virtualKey);
std::int16_t ShiftBitsOf(Qt::KeyboardModifiers modifiers);
std::int16_t ButtonBitsOf(Qt::MouseButtons buttons);

inline float PixelsToTwips(double pixels, double dotsPerInch) {
    return static_cast<float>(pixels * kTwipsPerInch / dotsPerInch);
}
inline int TwipsToPixels(double twips, double dotsPerInch) {
    return static_cast<int>(twips * dotsPerInch / kTwipsPerInch + 0.5);
}

}  // namespace ruroviz::qt
