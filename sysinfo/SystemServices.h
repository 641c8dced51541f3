#pragma once

// The operating-system operations the process tree is built from, one member per
// operation and under the operation's own name. A backend answers them from the real
// services (Windows), from /proc (Linux) or from a recorded snapshot.
//
// Conventions shared by every backend:
// - Nothing here throws for an operating-system result: a failed call returns false, 0,
//   an empty text or a non-zero status, and leaves its out-arguments as they were.
// - Lists come back whole (no caps); texts come back whole (no 255-character buffers).
// - A process that exits while it is examined is normal: the calls that can no longer be
//   answered simply fail.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/CallFailure.h"
#include "sysinfo/Records.h"

namespace ruroviz {

// The process a file is read for (an OpenProcess handle) and its module that maps the file
// (a module handle of EnumProcessModules); 0 for none.
struct FileOwner {
    Handle process = 0;
    Handle module = 0;
};

class SystemServices {
  public:
    virtual ~SystemServices() = default;

    // kernel32
    virtual bool GetVersionExA(OSVERSIONINFOA& info) = 0;
    virtual std::string GetWindowsDirectoryA() = 0;  // empty: failed
    virtual bool CloseHandle(Handle handle) = 0;
    virtual bool FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) = 0;
    virtual bool FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) = 0;
    // The user's default date and time format (locale 0, flags 0, no picture).
    // nullopt: the fields are no valid date or time and nothing was written.
    virtual std::optional<std::string> GetDateFormatA(const SYSTEMTIME& date) = 0;
    virtual std::optional<std::string> GetTimeFormatA(const SYSTEMTIME& time) = 0;
    virtual Handle OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                               ProcessId processId) = 0;  // 0: failed
    virtual bool GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                                 FILETIME& kernelTime, FILETIME& userTime) = 0;
    virtual bool GetProcessWorkingSetSize(Handle process, std::uint64_t& minimumWorkingSetSize,
                                          std::uint64_t& maximumWorkingSetSize) = 0;

    // PSAPI
    virtual bool EnumProcesses(std::vector<ProcessId>& processIds) = 0;
    // The executable's module comes first.
    virtual bool EnumProcessModules(Handle process, std::vector<Handle>& modules) = 0;
    virtual std::string GetModuleFileNameExA(Handle process, Handle module) = 0;  // empty: failed
    // What the system names the process by without its module list: on Windows the image's
    // device path (\Device\HarddiskVolume1\Windows\notepad.exe), on Linux the name in
    // /proc/<pid>/status. Empty: failed.
    virtual std::string GetProcessImageFileNameA(Handle process) = 0;
    virtual bool GetModuleInformation(Handle process, Handle module, MODULEINFO& info) = 0;
    virtual bool GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) = 0;
    virtual bool EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) = 0;
    // `position` is the driver's 0-based place in the last EnumDeviceDrivers answer, so that
    // drivers whose image bases are equal or hidden stay distinct; `imageBase` is its base.
    virtual std::string GetDeviceDriverBaseNameA(std::size_t position,
                                                 std::uint64_t imageBase) = 0;  // empty: failed
    virtual std::string GetDeviceDriverFileNameA(std::size_t position,
                                                 std::uint64_t imageBase) = 0;  // empty: failed

    // NTDLL: one overload per record; the single-value classes (7, 8, 12, 19, 20, 22) share
    // the last one. A status other than kStatusSuccess leaves the record untouched.
    virtual NTSTATUS NtQueryInformationProcess(Handle process,
                                               PROCESS_BASIC_INFORMATION& information) = 0;
    virtual NTSTATUS NtQueryInformationProcess(Handle process, VM_COUNTERS& information) = 0;
    virtual NTSTATUS NtQueryInformationProcess(Handle process,
                                               POOLED_USAGE_AND_LIMITS& information) = 0;
    virtual NTSTATUS NtQueryInformationProcess(Handle process, PROCESSINFOCLASS singleValueClass,
                                               std::uint64_t& value) = 0;

    // File access for the executable type check: opens the file read-only, only where it is
    // a regular file (never a FIFO or a device), without blocking, and reads at most `count`
    // bytes from `offset`. nullopt: the file cannot be opened or is not a regular file.
    // `owner` says on whose behalf: a backend whose processes may each see files of their own
    // (Linux: mount namespaces, chroots) reads the file only through that process's view of
    // it, never by `path` in the viewer's; one where all see the same files opens `path`.
    virtual std::optional<std::string> ReadFileBytes(const FileOwner& owner,
                                                     const std::string& path, std::uint64_t offset,
                                                     std::size_t count) = 0;

    // The character at which file names are cut from paths: "\" on Windows, "/" on Linux.
    virtual std::string FileNameSeparator() const = 0;

    // What a snapshot records of the clock and the locale: the offset that
    // FileTimeToLocalFileTime adds (the current one, as Windows applies it), and the default
    // pictures that GetDateFormatA / GetTimeFormatA apply, in the Windows picture language
    // ("dd.MM.yyyy", "HH:mm:ss").
    virtual std::int32_t UtcOffsetMinutes() const = 0;
    virtual std::string DefaultDatePicture() const = 0;
    virtual std::string DefaultTimePicture() const = 0;

    // The words for the last failed call, naming the operation and what it was asked about
    // ("read /proc/42/status: No such file or directory", "OpenProcess 1234: error 87 (The
    // parameter is incorrect.)"); empty where nothing failed or the backend keeps no record.
    // Failures are normal on a live system (processes exit, others' processes are closed).
    virtual std::string LastFailure() const = 0;
    // What the last failed call's failure means (FailureCause::None where nothing failed or
    // the backend keeps no record), so that a caller can say how many processes it could not
    // open for want of access, apart from those that exited meanwhile.
    virtual FailureCause LastFailureCause() const = 0;
};

}  // namespace ruroviz
