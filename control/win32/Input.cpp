/*
 * Translates Win32 mouse messages, wParam key flags and live key state into the button and shift
 * bits used for events, and puts a changed button back into a wParam. One table drives both
 * directions of the button mapping, so a button added there is converted both ways. The DPI
 * lookups go from the window to the screen and then to 96, so callers get a positive value.
 */
#include "control/win32/Input.h"

namespace ruroviz::win32 {

namespace {

// The high bit means held down; the mask drops the low bit, which is only the toggle state.
bool Down(int virtualKey) { return (GetKeyState(virtualKey) & 0x8000) != 0; }

// The mouse-key flag of each event button bit (WinUser.h MK_*).
constexpr struct {
    std::int16_t button;
    WPARAM flag;
} kButtonFlags[] = {
    {kLeftButton, MK_LBUTTON},
    {kRightButton, MK_RBUTTON},
    {kMiddleButton, MK_MBUTTON},
};

WPARAM FlagOf(std::int16_t button) {
    WPARAM flags = 0;
    for (const auto& entry : kButtonFlags) {
        if ((button & entry.button) != 0) {
            flags |= entry.flag;
        }
    }
    return flags;
}

}  // namespace

std::int16_t ShiftBitsNow() {
    std::int16_t bits = 0;
    bits |= Down(VK_SHIFT) ? kShiftMask : 0;
    bits |= Down(VK_CONTROL) ? kCtrlMask : 0;
    bits |= Down(VK_MENU) ? kAltMask : 0;
    return bits;
}

std::int16_t ShiftBitsOf(WPARAM mouseKeys) {
    std::int16_t bits = 0;
    bits |= (mouseKeys & MK_SHIFT) != 0 ? kShiftMask : 0;
    bits |= (mouseKeys & MK_CONTROL) != 0 ? kCtrlMask : 0;
    // Mouse wParam flags have no bit for Alt, so it is read from the key state.
    bits |= Down(VK_MENU) ? kAltMask : 0;
    return bits;
}

std::int16_t ButtonBitsOf(WPARAM mouseKeys) {
    std::int16_t bits = 0;
    for (const auto& entry : kButtonFlags) {
        bits |= (mouseKeys & entry.flag) != 0 ? entry.button : 0;
    }
    return bits;
}

std::int16_t ButtonOf(UINT message) {
    switch (message) {
        case WM_LBUTTONDOWN:
        case WM_LBUTTONUP:
        case WM_LBUTTONDBLCLK:
            return kLeftButton;
        case WM_RBUTTONDOWN:
        case WM_RBUTTONUP:
        case WM_RBUTTONDBLCLK:
            return kRightButton;
        case WM_MBUTTONDOWN:
        case WM_MBUTTONUP:
        case WM_MBUTTONDBLCLK:
            return kMiddleButton;
        default:
            return 0;
    }
}

// Clears only `original`'s flags, so Shift, Ctrl and other held buttons survive: MK_LBUTTON |
// MK_SHIFT (5) changed from left to right gives 6.
WPARAM WithButton(WPARAM mouseKeys, std::int16_t original, std::int16_t button) {
    return (mouseKeys & ~FlagOf(original)) | FlagOf(button);
}

int DpiOf(HWND window) {
    // GetDpiForWindow (user32, Windows 10 1607 and later): looked up, as Windows 7 lacks it.
    using GetDpiForWindowFunction = UINT(WINAPI*)(HWND);
    static const auto getDpiForWindow =
        reinterpret_cast<GetDpiForWindowFunction>(reinterpret_cast<void*>(
            GetProcAddress(GetModuleHandleW(L"user32.dll"), "GetDpiForWindow")));
    if (getDpiForWindow != nullptr && window != nullptr) {
        // Zero means an invalid window handle, which falls through to the screen's DPI.
        if (const UINT dpi = getDpiForWindow(window); dpi != 0) {
            return static_cast<int>(dpi);
        }
    }
    return ScreenDpi();
}

int ScreenDpi() {
    HDC screen = GetDC(nullptr);
    const int dpi = screen != nullptr ? GetDeviceCaps(screen, LOGPIXELSX) : 96;
    if (screen != nullptr) {
        ReleaseDC(nullptr, screen);
    }
    return dpi > 0 ? dpi : 96;
}

}  // namespace ruroviz::win32
