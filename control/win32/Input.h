#pragma once

// Windows' input in the values the tree's events carry (control/InputValues.h): the
// virtual-key codes are Windows' own, the shift bits come from the keyboard state, the
// buttons from the mouse message, positions in twips at the window's resolution.

#include <windows.h>

#include <cstdint>

#include "control/InputValues.h"

namespace ruroviz::win32 {

// Shift, Ctrl and Alt as the thread's keyboard state has them now (GetKeyState).
std::int16_t ShiftBitsNow();
// The shift bits of a mouse message's key flags (MK_SHIFT, MK_CONTROL); Alt from the
// keyboard state, as mouse messages do not carry it.
std::int16_t ShiftBitsOf(WPARAM mouseKeys);
// The buttons held, from a mouse message's key flags (MK_LBUTTON, MK_RBUTTON, MK_MBUTTON).
std::int16_t ButtonBitsOf(WPARAM mouseKeys);
// The button a button message is about (WM_LBUTTONDOWN ... WM_MBUTTONDBLCLK); 0 for any
// other message.
std::int16_t ButtonOf(UINT message);
// The message's key flags with `button`'s own flag (MK_LBUTTON ...) put in place of the
// flag of `original`.
WPARAM WithButton(WPARAM mouseKeys, std::int16_t original, std::int16_t button);

// The window's resolution in dots per inch: its monitor's where the system knows
// per-monitor resolutions (GetDpiForWindow, Windows 10), the screen's otherwise.
int DpiOf(HWND window);
// The screen's resolution, for what is measured before a window exists.
int ScreenDpi();

}  // namespace ruroviz::win32
