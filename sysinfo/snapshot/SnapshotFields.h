#pragma once

// The member names of the snapshot file's records, shared by the reader and the writer so
// that the two cannot drift apart. Private to the snapshot backend.

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "sysinfo/Records.h"
#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::snapshot::fields {

template <typename Record>
struct Field {
    std::string_view name;
    std::uint64_t Record::*member;
};

inline constexpr std::string_view kFormat = "ruroviz-snapshot";
inline constexpr std::uint64_t kVersion = 1;

// psapi.h: the size of PROCESS_MEMORY_COUNTERS on Win32, which GetProcessMemoryInfo
// reports in `cb`.
inline constexpr std::uint64_t kMemoryCountersSize = 40;

inline constexpr std::array<Field<OSVERSIONINFOA>, 4> kOsVersion = {{
    {"platformId", &OSVERSIONINFOA::dwPlatformId},
    {"majorVersion", &OSVERSIONINFOA::dwMajorVersion},
    {"minorVersion", &OSVERSIONINFOA::dwMinorVersion},
    {"buildNumber", &OSVERSIONINFOA::dwBuildNumber},
}};
inline constexpr std::string_view kCsdVersion = "csdVersion";

inline constexpr std::array<Field<MODULEINFO>, 3> kModuleInfo = {{
    {"lpBaseOfDll", &MODULEINFO::lpBaseOfDll},
    {"SizeOfImage", &MODULEINFO::SizeOfImage},
    {"EntryPoint", &MODULEINFO::EntryPoint},
}};

inline constexpr std::array<Field<PROCESS_MEMORY_COUNTERS>, 9> kMemoryCounters = {{
    {"PageFaultCount", &PROCESS_MEMORY_COUNTERS::PageFaultCount},
    {"PeakWorkingSetSize", &PROCESS_MEMORY_COUNTERS::PeakWorkingSetSize},
    {"WorkingSetSize", &PROCESS_MEMORY_COUNTERS::WorkingSetSize},
    {"QuotaPeakPagedPoolUsage", &PROCESS_MEMORY_COUNTERS::QuotaPeakPagedPoolUsage},
    {"QuotaPagedPoolUsage", &PROCESS_MEMORY_COUNTERS::QuotaPagedPoolUsage},
    {"QuotaPeakNonPagedPoolUsage", &PROCESS_MEMORY_COUNTERS::QuotaPeakNonPagedPoolUsage},
    {"QuotaNonPagedPoolUsage", &PROCESS_MEMORY_COUNTERS::QuotaNonPagedPoolUsage},
    {"PagefileUsage", &PROCESS_MEMORY_COUNTERS::PagefileUsage},
    {"PeakPagefileUsage", &PROCESS_MEMORY_COUNTERS::PeakPagefileUsage},
}};

inline constexpr std::array<Field<WorkingSetSize>, 2> kWorkingSetSize = {{
    {"minimum", &WorkingSetSize::minimum},
    {"maximum", &WorkingSetSize::maximum},
}};

inline constexpr std::array<Field<Times>, 4> kTimes = {{
    {"creation", &Times::creation},
    {"exit", &Times::exit},
    {"kernel", &Times::kernel},
    {"user", &Times::user},
}};

inline constexpr std::array<Field<PROCESS_BASIC_INFORMATION>, 6> kBasicInformation = {{
    {"ExitStatus", &PROCESS_BASIC_INFORMATION::ExitStatus},
    {"PebBaseAddress", &PROCESS_BASIC_INFORMATION::PebBaseAddress},
    {"AffinityMask", &PROCESS_BASIC_INFORMATION::AffinityMask},
    {"BasePriority", &PROCESS_BASIC_INFORMATION::BasePriority},
    {"UniqueProcessId", &PROCESS_BASIC_INFORMATION::UniqueProcessId},
    {"InheritedFromUniqueProcessId", &PROCESS_BASIC_INFORMATION::InheritedFromUniqueProcessId},
}};

inline constexpr std::array<Field<VM_COUNTERS>, 11> kVmCounters = {{
    {"PeakVirtualSize", &VM_COUNTERS::PeakVirtualSize},
    {"VirtualSize", &VM_COUNTERS::VirtualSize},
    {"PageFaultCount", &VM_COUNTERS::PageFaultCount},
    {"PeakWorkingSetSize", &VM_COUNTERS::PeakWorkingSetSize},
    {"WorkingSetSize", &VM_COUNTERS::WorkingSetSize},
    {"QuotaPeakPagedPoolUsage", &VM_COUNTERS::QuotaPeakPagedPoolUsage},
    {"QuotaPagedPoolUsage", &VM_COUNTERS::QuotaPagedPoolUsage},
    {"QuotaPeakNonPagedPoolUsage", &VM_COUNTERS::QuotaPeakNonPagedPoolUsage},
    {"QuotaNonPagedPoolUsage", &VM_COUNTERS::QuotaNonPagedPoolUsage},
    {"PagefileUsage", &VM_COUNTERS::PagefileUsage},
    {"PeakPagefileUsage", &VM_COUNTERS::PeakPagefileUsage},
}};

inline constexpr std::array<Field<POOLED_USAGE_AND_LIMITS>, 9> kPooledUsageAndLimits = {{
    {"PeakPagedPoolUsage", &POOLED_USAGE_AND_LIMITS::PeakPagedPoolUsage},
    {"PagedPoolUsage", &POOLED_USAGE_AND_LIMITS::PagedPoolUsage},
    {"PagedPoolLimit", &POOLED_USAGE_AND_LIMITS::PagedPoolLimit},
    {"PeakNonPagedPoolUsage", &POOLED_USAGE_AND_LIMITS::PeakNonPagedPoolUsage},
    {"NonPagedPoolUsage", &POOLED_USAGE_AND_LIMITS::NonPagedPoolUsage},
    {"NonPagedPoolLimit", &POOLED_USAGE_AND_LIMITS::NonPagedPoolLimit},
    {"PeakPagefileUsage", &POOLED_USAGE_AND_LIMITS::PeakPagefileUsage},
    {"PagefileUsage", &POOLED_USAGE_AND_LIMITS::PagefileUsage},
    {"PagefileLimit", &POOLED_USAGE_AND_LIMITS::PagefileLimit},
}};

// The single-value classes of NtQueryInformationProcess and their snapshot members.
struct SingleValueField {
    std::string_view name;
    PROCESSINFOCLASS infoClass;
    std::optional<std::uint64_t> NativeRecord::*member;
};

inline constexpr std::array<SingleValueField, 6> kSingleValues = {{
    {"debugPort", PROCESSINFOCLASS::ProcessDebugPort, &NativeRecord::debugPort},
    {"exceptionPort", PROCESSINFOCLASS::ProcessExceptionPort, &NativeRecord::exceptionPort},
    {"defaultHardErrorMode", PROCESSINFOCLASS::ProcessDefaultHardErrorMode,
     &NativeRecord::defaultHardErrorMode},
    {"wx86Information", PROCESSINFOCLASS::ProcessWx86Information, &NativeRecord::wx86Information},
    {"handleCount", PROCESSINFOCLASS::ProcessHandleCount, &NativeRecord::handleCount},
    {"priorityBoost", PROCESSINFOCLASS::ProcessPriorityBoost, &NativeRecord::priorityBoost},
}};

// The member of a single-value class, or nullptr for a class that is none of them.
inline std::optional<std::uint64_t> NativeRecord::*SingleValueMember(PROCESSINFOCLASS infoClass) {
    for (const auto& field : kSingleValues) {
        if (field.infoClass == infoClass) {
            return field.member;
        }
    }
    return nullptr;
}

}  // namespace ruroviz::snapshot::fields
