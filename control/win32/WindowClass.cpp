/*
 * Registers window classes on demand and keeps each window's owner in its user data, where
 * WindowOwner stores, reads and finally clears it as the messages pass through.
 */
#include "control/win32/WindowClass.h"

namespace ruroviz::win32 {

bool RegisterWindowClass(HINSTANCE instance, const wchar_t* name, WNDPROC procedure,
                         WindowClassOptions options) {
    WNDCLASSEXW known{};
    known.cbSize = sizeof(known);
    // A name already registered keeps its first procedure and options; those of this call are
    // ignored.
    if (GetClassInfoExW(instance, name, &known)) {
        return true;
    }
    WNDCLASSEXW windowClass{};
    windowClass.cbSize = sizeof(windowClass);
    windowClass.lpfnWndProc = procedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = options.icon;
    windowClass.hCursor = LoadCursorW(nullptr, IDC_ARROW);
    // A system colour is passed as its index plus one, since 0 means no brush: COLOR_WINDOW, 5,
    // becomes 6.
    windowClass.hbrBackground =
        reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(options.background + 1));
    windowClass.lpszClassName = name;
    return RegisterClassExW(&windowClass) != 0;
}

void* WindowOwner(HWND window, UINT message, LPARAM lParam) {
    if (message == WM_NCCREATE) {
        const auto& create = *reinterpret_cast<const CREATESTRUCTW*>(lParam);
        SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create.lpCreateParams));
    }
    // Read before the clearing below, so WM_NCDESTROY still gets its owner.
    void* owner = reinterpret_cast<void*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) {
        SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    }
    return owner;
}

}  // namespace ruroviz::win32
