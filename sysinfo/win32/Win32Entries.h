#pragma once

// The binding table: every operating-system entry the Windows backend calls, by library and
// entry name, with the entry's published signature. An entry is resolved at its first call,
// through the resolver the backend was given (by default LoadLibraryA + GetProcAddress), so
// the program starts and runs where a library or an entry is missing: the call that needs
// it fails. The libraries are named as the process services always named them: "PSAPI.DLL",
// "kernel32" and "NTDLL.DLL".
//
// Only these entries are bound by name. The backend's own plumbing (opening files for the
// executable type check, code-page conversion, the locale's pictures, GetLastError) uses
// kernel32 entries that every Windows program imports anyway.

#include <windows.h>

#include "sysinfo/win32/EntryResolver.h"

namespace ruroviz::win32 {

inline constexpr const char* kPsApi = "PSAPI.DLL";
inline constexpr const char* kKernel32 = "kernel32";
inline constexpr const char* kNtDll = "NTDLL.DLL";

// Signatures as Microsoft Learn publishes them ("<name> function (<header>)"); the records
// are the native layouts of NativeRecords.h, and NtQueryInformationProcess's class (an enum
// of int size) is passed as a ULONG.
struct NativeModuleInfo;
struct NativeProcessMemoryCounters;

using GetVersionExAFunction = BOOL(WINAPI*)(LPOSVERSIONINFOA information);    // sysinfoapi.h
using GetWindowsDirectoryAFunction = UINT(WINAPI*)(LPSTR buffer, UINT size);  // sysinfoapi.h
using CloseHandleFunction = BOOL(WINAPI*)(HANDLE object);                     // handleapi.h
using FileTimeToLocalFileTimeFunction = BOOL(WINAPI*)(const ::FILETIME* fileTime,
                                                      ::LPFILETIME localFileTime);  // fileapi.h
using FileTimeToSystemTimeFunction = BOOL(WINAPI*)(const ::FILETIME* fileTime,
                                                   ::LPSYSTEMTIME systemTime);  // timezoneapi.h
using GetDateFormatAFunction = int(WINAPI*)(LCID locale, DWORD flags, const ::SYSTEMTIME* date,
                                            LPCSTR picture, LPSTR text, int size);  // datetimeapi.h
using GetTimeFormatAFunction = int(WINAPI*)(LCID locale, DWORD flags, const ::SYSTEMTIME* time,
                                            LPCSTR picture, LPSTR text, int size);  // datetimeapi.h
using OpenProcessFunction = HANDLE(WINAPI*)(DWORD desiredAccess, BOOL inheritHandle,
                                            DWORD processId);  // processthreadsapi.h
using GetProcessTimesFunction = BOOL(WINAPI*)(HANDLE process, ::LPFILETIME creationTime,
                                              ::LPFILETIME exitTime, ::LPFILETIME kernelTime,
                                              ::LPFILETIME userTime);  // processthreadsapi.h
using GetProcessWorkingSetSizeFunction = BOOL(WINAPI*)(HANDLE process, PSIZE_T minimum,
                                                       PSIZE_T maximum);  // winbase.h

using EnumProcessesFunction = BOOL(WINAPI*)(DWORD* processIds, DWORD bytes,
                                            LPDWORD bytesReturned);  // psapi.h
using EnumProcessModulesFunction = BOOL(WINAPI*)(HANDLE process, HMODULE* modules, DWORD bytes,
                                                 LPDWORD bytesNeeded);  // psapi.h
using GetModuleFileNameExAFunction = DWORD(WINAPI*)(HANDLE process, HMODULE module, LPSTR name,
                                                    DWORD size);  // psapi.h
using GetProcessImageFileNameAFunction = DWORD(WINAPI*)(HANDLE process, LPSTR imageFileName,
                                                        DWORD size);  // psapi.h
using GetModuleInformationFunction = BOOL(WINAPI*)(HANDLE process, HMODULE module,
                                                   NativeModuleInfo* information,
                                                   DWORD bytes);  // psapi.h
using GetProcessMemoryInfoFunction = BOOL(WINAPI*)(HANDLE process,
                                                   NativeProcessMemoryCounters* counters,
                                                   DWORD bytes);  // psapi.h
using EnumDeviceDriversFunction = BOOL(WINAPI*)(LPVOID* imageBases, DWORD bytes,
                                                LPDWORD bytesNeeded);  // psapi.h
using GetDeviceDriverBaseNameAFunction = DWORD(WINAPI*)(LPVOID imageBase, LPSTR name,
                                                        DWORD size);  // psapi.h
using GetDeviceDriverFileNameAFunction = DWORD(WINAPI*)(LPVOID imageBase, LPSTR name,
                                                        DWORD size);  // psapi.h

using NtQueryInformationProcessFunction = LONG(WINAPI*)(HANDLE process, ULONG infoClass,
                                                        PVOID information, ULONG length,
                                                        PULONG returnedLength);  // winternl.h

// How an entry says that it failed: the Windows calls by a zero, false or null answer and
// the thread's last error (GetLastError); the native calls by the NTSTATUS they return.
enum class FailureReport { LastError, Status };

// One row of the table: where an entry lives, how it reports a failure, and its address
// once the first call asked.
template <typename Function, FailureReport kReport = FailureReport::LastError>
class BoundEntry {
  public:
    static constexpr FailureReport kReports = kReport;

    constexpr BoundEntry(const char* library, const char* name) : library_(library), name_(name) {}

    // The entry's address, or nullptr where its library or the entry itself is missing.
    Function Get(const EntryResolver& resolve) {
        if (!resolved_) {
            // The resolver hands out every entry under one generic function type; this
            // restores the entry's own signature.
            address_ = reinterpret_cast<Function>(resolve(library_, name_));
            resolved_ = true;
        }
        return address_;
    }
    const char* Library() const { return library_; }
    const char* Name() const { return name_; }

  private:
    const char* library_;
    const char* name_;
    Function address_ = nullptr;
    bool resolved_ = false;
};

struct Win32Entries {
    BoundEntry<GetVersionExAFunction> GetVersionExA{kKernel32, "GetVersionExA"};
    BoundEntry<GetWindowsDirectoryAFunction> GetWindowsDirectoryA{kKernel32,
                                                                  "GetWindowsDirectoryA"};
    BoundEntry<CloseHandleFunction> CloseHandle{kKernel32, "CloseHandle"};
    BoundEntry<FileTimeToLocalFileTimeFunction> FileTimeToLocalFileTime{kKernel32,
                                                                        "FileTimeToLocalFileTime"};
    BoundEntry<FileTimeToSystemTimeFunction> FileTimeToSystemTime{kKernel32,
                                                                  "FileTimeToSystemTime"};
    BoundEntry<GetDateFormatAFunction> GetDateFormatA{kKernel32, "GetDateFormatA"};
    BoundEntry<GetTimeFormatAFunction> GetTimeFormatA{kKernel32, "GetTimeFormatA"};
    BoundEntry<OpenProcessFunction> OpenProcess{kKernel32, "OpenProcess"};
    BoundEntry<GetProcessTimesFunction> GetProcessTimes{kKernel32, "GetProcessTimes"};
    BoundEntry<GetProcessWorkingSetSizeFunction> GetProcessWorkingSetSize{
        kKernel32, "GetProcessWorkingSetSize"};

    BoundEntry<EnumProcessesFunction> EnumProcesses{kPsApi, "EnumProcesses"};
    BoundEntry<EnumProcessModulesFunction> EnumProcessModules{kPsApi, "EnumProcessModules"};
    BoundEntry<GetModuleFileNameExAFunction> GetModuleFileNameExA{kPsApi, "GetModuleFileNameExA"};
    BoundEntry<GetProcessImageFileNameAFunction> GetProcessImageFileNameA{
        kPsApi, "GetProcessImageFileNameA"};
    BoundEntry<GetModuleInformationFunction> GetModuleInformation{kPsApi, "GetModuleInformation"};
    BoundEntry<GetProcessMemoryInfoFunction> GetProcessMemoryInfo{kPsApi, "GetProcessMemoryInfo"};
    BoundEntry<EnumDeviceDriversFunction> EnumDeviceDrivers{kPsApi, "EnumDeviceDrivers"};
    BoundEntry<GetDeviceDriverBaseNameAFunction> GetDeviceDriverBaseNameA{
        kPsApi, "GetDeviceDriverBaseNameA"};
    BoundEntry<GetDeviceDriverFileNameAFunction> GetDeviceDriverFileNameA{
        kPsApi, "GetDeviceDriverFileNameA"};

    BoundEntry<NtQueryInformationProcessFunction, FailureReport::Status> NtQueryInformationProcess{
        kNtDll, "NtQueryInformationProcess"};
};

}  // namespace ruroviz::win32
