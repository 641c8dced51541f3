#pragma once

// Qt's input events in the values the tree's events carry (control/InputValues.h):
// Windows virtual-key codes (WinUser.h VK_*), shift bits, mouse-button bits and twips.

#include <Qt>
#include <cstdint>

#include "control/InputValues.h"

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

// The virtual-key code of a Qt key; 0 for a key without one. `keypad` picks the numeric
// keypad's codes (VK_NUMPAD0 ... VK_DIVIDE) for digits and operators.
std::int16_t VirtualKeyOf(int qtKey, bool keypad = false);
// The Qt key of a virtual-key code (the inverse of VirtualKeyOf off the keypad);
// Qt::Key_unknown for a code without one.
int QtKeyOf(std::int16_t virtualKey);
std::int16_t ShiftBitsOf(Qt::KeyboardModifiers modifiers);
std::int16_t ButtonBitsOf(Qt::MouseButtons buttons);

}  // namespace ruroviz::qt
