#include "sysinfo/win32/Win32Errors.h"

#include <windows.h>

#include <cstdio>

#include "sysinfo/win32/AnsiText.h"

namespace ruroviz::win32 {

namespace {

// The system's own message for a code: winerror.h's from the system's message table, an
// NTSTATUS's from NTDLL's ("FormatMessage function", Microsoft Learn).
std::string SystemMessage(const CallFailure& failure) {
    // No arguments are passed, so placeholders such as %1 must stay unexpanded.
    DWORD flags = FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
    HMODULE source = nullptr;
    if (failure.kind == CallFailure::Kind::NtStatus) {
        source = ::GetModuleHandleA("NTDLL.DLL");
        flags = FORMAT_MESSAGE_FROM_HMODULE | FORMAT_MESSAGE_IGNORE_INSERTS;
    }
    char text[512];
    DWORD length = ::FormatMessageA(flags, source, failure.code, 0, text, sizeof text, nullptr);
    // System messages end in a line break: "Access is denied.\r\n" shrinks from 19 characters to
    // 17, so the closing parenthesis follows directly.
    while (length > 0 &&
           (text[length - 1] == '\r' || text[length - 1] == '\n' || text[length - 1] == ' ')) {
        --length;
    }
    // Where no message is found, length is 0 and DescribeFailure drops the parentheses, keeping
    // the code.
    return AnsiToUtf8(std::string_view(text, length));
}

struct ErrorCause {
    std::uint32_t error;
    FailureCause cause;
};

constexpr ErrorCause kErrorCauses[] = {
    {ERROR_ACCESS_DENIED, FailureCause::NoAccess},
    {ERROR_INVALID_PARAMETER, FailureCause::Gone},
};

}  // namespace

FailureCause CauseOf(const CallFailure& failure) {
    if (failure.kind == CallFailure::Kind::None) {
        return FailureCause::None;
    }
    if (failure.kind == CallFailure::Kind::NtStatus) {
        return CauseOfStatus(failure.code);
    }
    for (const ErrorCause& entry : kErrorCauses) {
        if (entry.error == failure.code) {
            return entry.cause;
        }
    }
    return FailureCause::Other;
}

std::string DescribeFailure(const CallFailure& failure) {
    if (failure.kind == CallFailure::Kind::None) {
        return {};
    }
    std::string text = failure.operation;
    if (!failure.subject.empty()) {
        text += ' ';
        text += failure.subject;
    }
    char code[32];
    if (failure.kind == CallFailure::Kind::NtStatus) {
        // Eight padded hex digits, the usual NTSTATUS notation; Windows errors are decimal.
        std::snprintf(code, sizeof code, ": status 0x%08lX",
                      static_cast<unsigned long>(failure.code));
    } else {
        std::snprintf(code, sizeof code, ": error %lu", static_cast<unsigned long>(failure.code));
    }
    text += code;
    const std::string message = SystemMessage(failure);
    if (!message.empty()) {
        text += " (" + message + ")";
    }
    return text;
}

}  // namespace ruroviz::win32
