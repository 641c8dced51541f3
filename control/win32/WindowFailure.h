#pragma once

// The failure of a window system call (CreateWindowExW, RegisterClassExW, ImageList_Create,
// ...) in the words of the one Win32 error translator, from GetLastError read at once after
// the call: "CreateWindowExW SysTreeView32: error 1400 (Invalid window handle.)".

#include <windows.h>

#include <string>
#include <string_view>

namespace ruroviz::win32 {

std::string WindowFailureText(const char* operation, std::wstring_view subject);

// Throws std::runtime_error with WindowFailureText.
[[noreturn]] void FailWindowCall(const char* operation, std::wstring_view subject);

// `window` where CreateWindowExW made it; otherwise the failure, naming `windowClass`.
HWND CreatedWindow(HWND window, std::wstring_view windowClass);

}  // namespace ruroviz::win32
