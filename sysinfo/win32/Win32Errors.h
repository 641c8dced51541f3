#pragma once

// The one place the Windows backend turns a failure into words: a Windows error code
// (GetLastError) or an NTSTATUS, with the operation and what it was asked about.

#include <cstdint>
#include <string>

namespace ruroviz::win32 {

// A failed call, kept as numbers; the text is made only when someone asks for it.
struct Win32Failure {
    enum class Kind { None, WindowsError, NtStatus };
    Kind kind = Kind::None;
    const char* operation = "";
    std::string subject;  // a process id, a handle, a path; may be empty
    std::uint32_t code = 0;
};

// "OpenProcess 1234: error 87 (The parameter is incorrect.)"; empty where nothing failed.
std::string DescribeFailure(const Win32Failure& failure);

// The failure of a call whose library or entry could not be bound: winerror.h
// ERROR_PROC_NOT_FOUND, and for a native call ntstatus.h STATUS_PROCEDURE_NOT_FOUND.
inline constexpr std::uint32_t kMissingEntryError = 127;
inline constexpr std::uint32_t kStatusProcedureNotFound = 0xC000007A;

}  // namespace ruroviz::win32
