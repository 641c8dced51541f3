#pragma once

// Registers a window class of this module once: a second registration of the same name
// is no failure, so every window that needs the class may ask for it.

#include <windows.h>

namespace ruroviz::win32 {

struct WindowClassOptions {
    int background = COLOR_WINDOW;  // a system colour (COLOR_*)
    HICON icon = nullptr;
};

// False where the system refused the class.
bool RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         WindowClassOptions options = {});

// The object a window stands for: CreateWindowExW's last argument, kept in GWLP_USERDATA from
// WM_NCCREATE until WM_NCDESTROY, which still names it and then lets it go. nullptr for the
// messages a window gets before WM_NCCREATE.
void* WindowOwner(HWND window, UINT message, LPARAM lParam);

template <typename Owner>
Owner* WindowOwnerOf(HWND window, UINT message, LPARAM lParam) {
    return static_cast<Owner*>(WindowOwner(window, message, lParam));
}

}  // namespace ruroviz::win32
