#pragma once

// The records of the process-status and native services in the layout of the running
// build: pointer-sized fields are ULONG_PTR / SIZE_T / PVOID, so the 64-bit build asks for
// the wider records the 64-bit system fills (72 bytes of PROCESS_MEMORY_COUNTERS instead of
// 40) and the 32-bit build for the published 32-bit ones. Declared here rather than taken
// from <psapi.h> and <winternl.h>, whose macros and partial declarations would clash with
// the services' own names.

#include <windows.h>

namespace ruroviz::win32 {

// MODULEINFO, "MODULEINFO structure (psapi.h)", Microsoft Learn.
struct NativeModuleInfo {
    LPVOID lpBaseOfDll;
    DWORD SizeOfImage;
    LPVOID EntryPoint;
};

// PROCESS_MEMORY_COUNTERS, "PROCESS_MEMORY_COUNTERS structure (psapi.h)", Microsoft Learn.
struct NativeProcessMemoryCounters {
    DWORD cb;
    DWORD PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
};

// PROCESS_BASIC_INFORMATION of NtQueryInformationProcess class 0 ("NtQueryInformationProcess
// function (winternl.h)", Microsoft Learn; the field names of ntddk.h).
struct NativeProcessBasicInformation {
    LONG ExitStatus;  // NTSTATUS
    PVOID PebBaseAddress;
    ULONG_PTR AffinityMask;
    LONG BasePriority;  // KPRIORITY
    ULONG_PTR UniqueProcessId;
    ULONG_PTR InheritedFromUniqueProcessId;
};

// VM_COUNTERS of class 3 (ntddk.h; "VM_COUNTERS", Windows Driver Kit).
struct NativeVmCounters {
    SIZE_T PeakVirtualSize;
    SIZE_T VirtualSize;
    ULONG PageFaultCount;
    SIZE_T PeakWorkingSetSize;
    SIZE_T WorkingSetSize;
    SIZE_T QuotaPeakPagedPoolUsage;
    SIZE_T QuotaPagedPoolUsage;
    SIZE_T QuotaPeakNonPagedPoolUsage;
    SIZE_T QuotaNonPagedPoolUsage;
    SIZE_T PagefileUsage;
    SIZE_T PeakPagefileUsage;
};

// POOLED_USAGE_AND_LIMITS of class 14 (ntddk.h).
struct NativePooledUsageAndLimits {
    SIZE_T PeakPagedPoolUsage;
    SIZE_T PagedPoolUsage;
    SIZE_T PagedPoolLimit;
    SIZE_T PeakNonPagedPoolUsage;
    SIZE_T NonPagedPoolUsage;
    SIZE_T NonPagedPoolLimit;
    SIZE_T PeakPagefileUsage;
    SIZE_T PagefileUsage;
    SIZE_T PagefileLimit;
};

// The sizes the system checks, as measured on Windows and Wine: the 64-bit build's records
// are wider than the published 32-bit sizes (40, 24, 44, 36 bytes).
static_assert(sizeof(NativeProcessMemoryCounters) == (sizeof(void*) == 8 ? 72 : 40));
static_assert(sizeof(NativeProcessBasicInformation) == (sizeof(void*) == 8 ? 48 : 24));
static_assert(sizeof(NativeVmCounters) == (sizeof(void*) == 8 ? 88 : 44));
static_assert(sizeof(NativePooledUsageAndLimits) == (sizeof(void*) == 8 ? 72 : 36));
static_assert(sizeof(NativeModuleInfo) == (sizeof(void*) == 8 ? 24 : 12));

}  // namespace ruroviz::win32
