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

}  // namespace ruroviz::win32
