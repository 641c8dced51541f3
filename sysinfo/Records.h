#pragma once

// The records of the process-status, kernel and native services, with their published
// field names. Every field is held as an unsigned 64-bit integer so that nothing is cut on
// a 64-bit system; a backend copies a platform's 32-bit field zero-extended.

#include <cstdint>
#include <span>
#include <string>

namespace ruroviz {

using ProcessId = std::uint64_t;
using Handle = std::uint64_t;  // 0 is "no handle"
using NTSTATUS = std::uint32_t;

// The constants below carry the project's names, not the SDK's: <windows.h> and
// <ntstatus.h> define the SDK's names as macros, which would rewrite these declarations.
inline constexpr NTSTATUS kStatusSuccess = 0;
// ntstatus.h: returned by a query the process or the class does not answer.
inline constexpr NTSTATUS kStatusInvalidInfoClass = 0xC0000003;
inline constexpr NTSTATUS kStatusAccessDenied = 0xC0000022;
// ntstatus.h: a query on a process that has exited.
inline constexpr NTSTATUS kStatusProcessIsTerminating = 0xC000010A;
inline constexpr NTSTATUS kStatusInvalidHandle = 0xC0000008;

// OpenProcess access rights (winnt.h).
inline constexpr std::uint32_t kProcessVmRead = 0x0010;
inline constexpr std::uint32_t kProcessQueryInformation = 0x0400;

// OSVERSIONINFOA.dwPlatformId values (winnt.h).
inline constexpr std::uint64_t kVerPlatformWin32s = 0;
inline constexpr std::uint64_t kVerPlatformWin32Windows = 1;
inline constexpr std::uint64_t kVerPlatformWin32Nt = 2;

struct OSVERSIONINFOA {
    std::uint64_t dwOSVersionInfoSize = 0;
    std::uint64_t dwMajorVersion = 0;
    std::uint64_t dwMinorVersion = 0;
    std::uint64_t dwBuildNumber = 0;
    std::uint64_t dwPlatformId = 0;
    std::string szCSDVersion;
};

struct MODULEINFO {
    std::uint64_t lpBaseOfDll = 0;
    std::uint64_t SizeOfImage = 0;
    std::uint64_t EntryPoint = 0;
};

struct PROCESS_MEMORY_COUNTERS {
    std::uint64_t cb = 0;
    std::uint64_t PageFaultCount = 0;
    std::uint64_t PeakWorkingSetSize = 0;
    std::uint64_t WorkingSetSize = 0;
    std::uint64_t QuotaPeakPagedPoolUsage = 0;
    std::uint64_t QuotaPagedPoolUsage = 0;
    std::uint64_t QuotaPeakNonPagedPoolUsage = 0;
    std::uint64_t QuotaNonPagedPoolUsage = 0;
    std::uint64_t PagefileUsage = 0;
    std::uint64_t PeakPagefileUsage = 0;
};

// A count of 100-nanosecond units; for points in time since 1601-01-01 00:00 UTC.
struct FILETIME {
    std::uint32_t dwLowDateTime = 0;
    std::uint32_t dwHighDateTime = 0;

    static constexpr FILETIME FromTicks(std::uint64_t ticks) {
        return {static_cast<std::uint32_t>(ticks), static_cast<std::uint32_t>(ticks >> 32)};
    }
    constexpr std::uint64_t Ticks() const {
        return (static_cast<std::uint64_t>(dwHighDateTime) << 32) | dwLowDateTime;
    }
};

struct SYSTEMTIME {
    std::uint16_t wYear = 0;
    std::uint16_t wMonth = 0;
    std::uint16_t wDayOfWeek = 0;
    std::uint16_t wDay = 0;
    std::uint16_t wHour = 0;
    std::uint16_t wMinute = 0;
    std::uint16_t wSecond = 0;
    std::uint16_t wMilliseconds = 0;
};

struct PROCESS_BASIC_INFORMATION {
    std::uint64_t ExitStatus = 0;
    std::uint64_t PebBaseAddress = 0;
    std::uint64_t AffinityMask = 0;
    std::uint64_t BasePriority = 0;
    std::uint64_t UniqueProcessId = 0;
    std::uint64_t InheritedFromUniqueProcessId = 0;
};

struct VM_COUNTERS {
    std::uint64_t PeakVirtualSize = 0;
    std::uint64_t VirtualSize = 0;
    std::uint64_t PageFaultCount = 0;
    std::uint64_t PeakWorkingSetSize = 0;
    std::uint64_t WorkingSetSize = 0;
    std::uint64_t QuotaPeakPagedPoolUsage = 0;
    std::uint64_t QuotaPagedPoolUsage = 0;
    std::uint64_t QuotaPeakNonPagedPoolUsage = 0;
    std::uint64_t QuotaNonPagedPoolUsage = 0;
    std::uint64_t PagefileUsage = 0;
    std::uint64_t PeakPagefileUsage = 0;
};

struct POOLED_USAGE_AND_LIMITS {
    std::uint64_t PeakPagedPoolUsage = 0;
    std::uint64_t PagedPoolUsage = 0;
    std::uint64_t PagedPoolLimit = 0;
    std::uint64_t PeakNonPagedPoolUsage = 0;
    std::uint64_t NonPagedPoolUsage = 0;
    std::uint64_t NonPagedPoolLimit = 0;
    std::uint64_t PeakPagefileUsage = 0;
    std::uint64_t PagefileUsage = 0;
    std::uint64_t PagefileLimit = 0;
};

// PROCESSINFOCLASS numbers of NtQueryInformationProcess (winternl.h / ntddk.h).
enum class PROCESSINFOCLASS : std::uint32_t {
    ProcessBasicInformation = 0,
    ProcessVmCounters = 3,
    ProcessDebugPort = 7,
    ProcessExceptionPort = 8,
    ProcessDefaultHardErrorMode = 12,
    ProcessPooledUsageAndLimits = 14,
    ProcessWx86Information = 19,
    ProcessHandleCount = 20,
    ProcessPriorityBoost = 22,
};

// The native memory records hold the process memory counters again under their own names
// (ntddk.h's VM_COUNTERS and POOLED_USAGE_AND_LIMITS, psapi.h's PROCESS_MEMORY_COUNTERS):
// each pair below is one number both say, listed beside the records so that a new counter
// and its copies are said together. A backend that knows only the counters fills the
// native records from them; whoever compares two captures knows a copy by them.
// A field of a native record that says what `counter` says.
template <typename Native>
struct CounterCopy {
    std::uint64_t Native::*copy;
    std::uint64_t PROCESS_MEMORY_COUNTERS::*counter;
};

inline constexpr CounterCopy<VM_COUNTERS> kVmCounterCopies[] = {
    {&VM_COUNTERS::PageFaultCount, &PROCESS_MEMORY_COUNTERS::PageFaultCount},
    {&VM_COUNTERS::PeakWorkingSetSize, &PROCESS_MEMORY_COUNTERS::PeakWorkingSetSize},
    {&VM_COUNTERS::WorkingSetSize, &PROCESS_MEMORY_COUNTERS::WorkingSetSize},
    {&VM_COUNTERS::QuotaPeakPagedPoolUsage, &PROCESS_MEMORY_COUNTERS::QuotaPeakPagedPoolUsage},
    {&VM_COUNTERS::QuotaPagedPoolUsage, &PROCESS_MEMORY_COUNTERS::QuotaPagedPoolUsage},
    {&VM_COUNTERS::QuotaPeakNonPagedPoolUsage,
     &PROCESS_MEMORY_COUNTERS::QuotaPeakNonPagedPoolUsage},
    {&VM_COUNTERS::QuotaNonPagedPoolUsage, &PROCESS_MEMORY_COUNTERS::QuotaNonPagedPoolUsage},
    {&VM_COUNTERS::PagefileUsage, &PROCESS_MEMORY_COUNTERS::PagefileUsage},
    {&VM_COUNTERS::PeakPagefileUsage, &PROCESS_MEMORY_COUNTERS::PeakPagefileUsage},
};

// The pool usage is the quota usage; the limits are no counters.
inline constexpr CounterCopy<POOLED_USAGE_AND_LIMITS> kPoolCounterCopies[] = {
    {&POOLED_USAGE_AND_LIMITS::PeakPagedPoolUsage,
     &PROCESS_MEMORY_COUNTERS::QuotaPeakPagedPoolUsage},
    {&POOLED_USAGE_AND_LIMITS::PagedPoolUsage, &PROCESS_MEMORY_COUNTERS::QuotaPagedPoolUsage},
    {&POOLED_USAGE_AND_LIMITS::PeakNonPagedPoolUsage,
     &PROCESS_MEMORY_COUNTERS::QuotaPeakNonPagedPoolUsage},
    {&POOLED_USAGE_AND_LIMITS::NonPagedPoolUsage, &PROCESS_MEMORY_COUNTERS::QuotaNonPagedPoolUsage},
    {&POOLED_USAGE_AND_LIMITS::PeakPagefileUsage, &PROCESS_MEMORY_COUNTERS::PeakPagefileUsage},
    {&POOLED_USAGE_AND_LIMITS::PagefileUsage, &PROCESS_MEMORY_COUNTERS::PagefileUsage},
};

// Sets every copy in `native` from `counters`; its other fields stay.
template <typename Native>
void CopyCounters(const PROCESS_MEMORY_COUNTERS& counters, Native& native,
                  std::span<const CounterCopy<Native>> copies) {
    for (const CounterCopy<Native>& pair : copies) {
        native.*pair.copy = counters.*pair.counter;
    }
}

inline void CopyCounters(const PROCESS_MEMORY_COUNTERS& counters, VM_COUNTERS& native) {
    CopyCounters<VM_COUNTERS>(counters, native, kVmCounterCopies);
}

inline void CopyCounters(const PROCESS_MEMORY_COUNTERS& counters, POOLED_USAGE_AND_LIMITS& native) {
    CopyCounters<POOLED_USAGE_AND_LIMITS>(counters, native, kPoolCounterCopies);
}

}  // namespace ruroviz
