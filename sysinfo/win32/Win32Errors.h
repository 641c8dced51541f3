#pragma once

// The one place the Windows backend turns a failure into words: a Windows error code
// (GetLastError) or an NTSTATUS, with the operation and what it was asked about.

#include <cstdint>
#include <string>

#include "sysinfo/CallFailure.h"

namespace ruroviz::win32 {

// "OpenProcess 1234: error 87 (The parameter is incorrect.)", "NtQueryInformationProcess
// 1234: status 0xC0000004 (...)"; empty where nothing failed.
std::string DescribeFailure(const CallFailure& failure);

// What a failure means: winerror.h ERROR_ACCESS_DENIED and ntstatus.h STATUS_ACCESS_DENIED
// are no access; ERROR_INVALID_PARAMETER, which OpenProcess gives for a process id no process
// has (any more), and STATUS_PROCESS_IS_TERMINATING are gone; anything else is other.
FailureCause CauseOf(const CallFailure& failure);

// The failure of a call whose library or entry could not be bound: winerror.h
// ERROR_PROC_NOT_FOUND, and for a native call ntstatus.h STATUS_PROCEDURE_NOT_FOUND.
inline constexpr std::uint32_t kMissingEntryError = 127;
inline constexpr std::uint32_t kStatusProcedureNotFound = 0xC000007A;

}  // namespace ruroviz::win32
