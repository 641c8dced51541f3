#include "control/win32/WindowFailure.h"

#include <stdexcept>

#include "sysinfo/CallFailure.h"
#include "sysinfo/win32/AnsiText.h"
#include "sysinfo/win32/Win32Errors.h"

namespace ruroviz::win32 {

std::string WindowFailureText(const char* operation, std::wstring_view subject) {
    CallFailure failure;
    failure.kind = CallFailure::Kind::WindowsError;
    failure.code = GetLastError();
    failure.operation = operation;
    failure.subject = TextOf(subject);
    return DescribeFailure(failure);
}

void FailWindowCall(const char* operation, std::wstring_view subject) {
    throw std::runtime_error(WindowFailureText(operation, subject));
}

HWND CreatedWindow(HWND window, std::wstring_view windowClass) {
    if (window == nullptr) {
        FailWindowCall("CreateWindowExW", windowClass);
    }
    return window;
}

}  // namespace ruroviz::win32
