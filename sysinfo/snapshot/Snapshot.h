#pragma once

// The data of a snapshot: what a system's services answered, one struct per member group
// of the snapshot file. An optional that is empty means "the call fails"; where the file
// leaves a member out and the call has a default answer, the member holds that default.
// A process's answers are Boxed (out of line), so that a process that answers little costs
// little; its list is a deque, which grows without moving or doubling what it holds.

#include <cstdint>
#include <deque>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/Records.h"
#include "sysinfo/snapshot/Boxed.h"

namespace ruroviz::snapshot {

struct ModuleRecord {
    Handle handle = 0;
    std::optional<std::string> fileName;  // GetModuleFileNameExA
    std::optional<MODULEINFO> info;       // GetModuleInformation
};

struct WorkingSetSize {
    std::uint64_t minimum = 0;
    std::uint64_t maximum = 0;
};

// GetProcessTimes, as FILETIME tick counts (100 ns): creation and exit count from
// 1601-01-01 UTC, kernel and user are durations.
struct Times {
    std::uint64_t creation = 0;
    std::uint64_t exit = 0;
    std::uint64_t kernel = 0;
    std::uint64_t user = 0;
};

// The answers of NtQueryInformationProcess, one per information class.
struct NativeRecord {
    std::optional<PROCESS_BASIC_INFORMATION> basicInformation;    // class 0
    std::optional<VM_COUNTERS> vmCounters;                        // class 3
    std::optional<POOLED_USAGE_AND_LIMITS> pooledUsageAndLimits;  // class 14
    std::optional<std::uint64_t> debugPort;                       // class 7
    std::optional<std::uint64_t> exceptionPort;                   // class 8
    std::optional<std::uint64_t> defaultHardErrorMode;            // class 12
    std::optional<std::uint64_t> wx86Information;                 // class 19
    std::optional<std::uint64_t> handleCount;                     // class 20
    std::optional<std::uint64_t> priorityBoost;                   // class 22
};

// What tells a process from an earlier one with the same id; recorded for every process,
// whether or not the tree shows it. Read by the comparison of two captures only.
struct Identity {
    std::uint64_t creation = 0;  // FILETIME ticks, as Times::creation
};

struct ProcessRecord {
    ProcessId id = 0;
    Handle handle = 0;                         // what OpenProcess returns; 0: it fails
    Boxed<std::string> imageName;              // GetProcessImageFileNameA
    Boxed<Identity> identity;                  // absent: the id and the name tell
    Boxed<std::vector<ModuleRecord>> modules;  // EnumProcessModules, in order
    Boxed<PROCESS_MEMORY_COUNTERS> memoryCounters;
    Boxed<WorkingSetSize> workingSetSize;
    Boxed<Times> times;
    Boxed<NativeRecord> native;  // absent: every class fails, as a record of none
};

using ProcessList = std::deque<ProcessRecord>;

struct DriverRecord {
    std::uint64_t imageBase = 0;
    std::optional<std::string> baseName;  // GetDeviceDriverBaseNameA
    std::optional<std::string> fileName;  // GetDeviceDriverFileNameA
};

struct FileRecord {
    enum class Kind { Regular, Fifo, Directory };
    Kind kind = Kind::Regular;
    std::string bytes;  // a regular file's content
};

// What GetVersionExA reports where a snapshot does not say: Windows 2000 (NT 5.0.2195).
inline OSVERSIONINFOA DefaultOsVersion() {
    OSVERSIONINFOA info;
    info.dwMajorVersion = 5;
    info.dwMinorVersion = 0;
    info.dwBuildNumber = 2195;
    info.dwPlatformId = kVerPlatformWin32Nt;
    return info;
}

struct SystemRecord {
    std::optional<OSVERSIONINFOA> osVersion = DefaultOsVersion();  // nullopt: the call fails
    std::optional<std::string> windowsDirectory = "C:\\WINNT";     // nullopt: the call fails
    std::string pathSeparator = "\\";
    std::int32_t utcOffsetMinutes = 0;
    std::string dateFormat = "dd.MM.yyyy";
    std::string timeFormat = "HH:mm:ss";
};

struct Snapshot {
    std::string capturedAt;  // ISO 8601 UTC, e.g. "2026-12-22T11:00:00Z"; free text to readers
    SystemRecord system;
    std::optional<ProcessList> processes;              // EnumProcesses; nullopt: it fails
    std::optional<std::vector<DriverRecord>> drivers;  // EnumDeviceDrivers; nullopt: it fails
    std::map<std::string, FileRecord> files;           // by the exact path opened
};

}  // namespace ruroviz::snapshot
