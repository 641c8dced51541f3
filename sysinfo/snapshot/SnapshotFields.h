#pragma once

// The snapshot file's members, one table per record kind: each entry names the member,
// what it must hold, and the field it fills (its member pointer), from which the entry's
// read and write are made (SnapshotMembers.h). The streaming reader and the writer both
// walk these tables, so that a member is said once and the two cannot drift apart. Private
// to the snapshot backend.

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>

#include "sysinfo/Records.h"
#include "sysinfo/snapshot/Base64.h"
#include "sysinfo/snapshot/Snapshot.h"
#include "sysinfo/snapshot/SnapshotMembers.h"

namespace ruroviz::snapshot::fields {

// --- The tables. ---

inline constexpr std::array<Member<OSVERSIONINFOA>, 5> kOsVersion = {{
    UnsignedMember<&OSVERSIONINFOA::dwPlatformId>("platformId"),
    UnsignedMember<&OSVERSIONINFOA::dwMajorVersion>("majorVersion"),
    UnsignedMember<&OSVERSIONINFOA::dwMinorVersion>("minorVersion"),
    UnsignedMember<&OSVERSIONINFOA::dwBuildNumber>("buildNumber"),
    TextMember<&OSVERSIONINFOA::szCSDVersion>("csdVersion"),
}};

inline constexpr std::array<Member<SystemRecord>, 6> kSystem = {{
    RecordMember<&SystemRecord::osVersion, kOsVersion, true>("osVersion"),
    TextOrFalseMember<&SystemRecord::windowsDirectory>("windowsDirectory"),
    TextMember<&SystemRecord::pathSeparator>("pathSeparator"),
    OffsetMember<&SystemRecord::utcOffsetMinutes>("utcOffsetMinutes"),
    TextMember<&SystemRecord::dateFormat>("dateFormat"),
    TextMember<&SystemRecord::timeFormat>("timeFormat"),
}};

inline constexpr std::array<Member<MODULEINFO>, 3> kModuleInfo = {{
    UnsignedMember<&MODULEINFO::lpBaseOfDll>("lpBaseOfDll"),
    UnsignedMember<&MODULEINFO::SizeOfImage>("SizeOfImage"),
    UnsignedMember<&MODULEINFO::EntryPoint>("EntryPoint"),
}};

inline constexpr std::array<Member<ModuleRecord>, 3> kModule = {{
    UnsignedMember<&ModuleRecord::handle>("handle", true),
    TextMember<&ModuleRecord::fileName>("fileName"),
    RecordMember<&ModuleRecord::info, kModuleInfo>("info"),
}};

inline constexpr std::array<Member<PROCESS_MEMORY_COUNTERS>, 9> kMemoryCounters = {{
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::PageFaultCount>("PageFaultCount"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::PeakWorkingSetSize>("PeakWorkingSetSize"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::WorkingSetSize>("WorkingSetSize"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::QuotaPeakPagedPoolUsage>("QuotaPeakPagedPoolUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::QuotaPagedPoolUsage>("QuotaPagedPoolUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::QuotaPeakNonPagedPoolUsage>(
        "QuotaPeakNonPagedPoolUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::QuotaNonPagedPoolUsage>("QuotaNonPagedPoolUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::PagefileUsage>("PagefileUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::PeakPagefileUsage>("PeakPagefileUsage"),
}};

inline constexpr std::array<Member<WorkingSetSize>, 2> kWorkingSetSize = {{
    UnsignedMember<&WorkingSetSize::minimum>("minimum"),
    UnsignedMember<&WorkingSetSize::maximum>("maximum"),
}};

inline constexpr std::array<Member<Times>, 4> kTimes = {{
    UnsignedMember<&Times::creation>("creation"),
    UnsignedMember<&Times::exit>("exit"),
    UnsignedMember<&Times::kernel>("kernel"),
    UnsignedMember<&Times::user>("user"),
}};

inline constexpr std::array<Member<Identity>, 1> kIdentity = {{
    UnsignedMember<&Identity::creation>("creation"),
}};

inline constexpr std::array<Member<PROCESS_BASIC_INFORMATION>, 6> kBasicInformation = {{
    UnsignedMember<&PROCESS_BASIC_INFORMATION::ExitStatus>("ExitStatus"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::PebBaseAddress>("PebBaseAddress"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::AffinityMask>("AffinityMask"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::BasePriority>("BasePriority"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::UniqueProcessId>("UniqueProcessId"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::InheritedFromUniqueProcessId>(
        "InheritedFromUniqueProcessId"),
}};

inline constexpr std::array<Member<VM_COUNTERS>, 11> kVmCounters = {{
    UnsignedMember<&VM_COUNTERS::PeakVirtualSize>("PeakVirtualSize"),
    UnsignedMember<&VM_COUNTERS::VirtualSize>("VirtualSize"),
    UnsignedMember<&VM_COUNTERS::PageFaultCount>("PageFaultCount"),
    UnsignedMember<&VM_COUNTERS::PeakWorkingSetSize>("PeakWorkingSetSize"),
    UnsignedMember<&VM_COUNTERS::WorkingSetSize>("WorkingSetSize"),
    UnsignedMember<&VM_COUNTERS::QuotaPeakPagedPoolUsage>("QuotaPeakPagedPoolUsage"),
    UnsignedMember<&VM_COUNTERS::QuotaPagedPoolUsage>("QuotaPagedPoolUsage"),
    UnsignedMember<&VM_COUNTERS::QuotaPeakNonPagedPoolUsage>("QuotaPeakNonPagedPoolUsage"),
    UnsignedMember<&VM_COUNTERS::QuotaNonPagedPoolUsage>("QuotaNonPagedPoolUsage"),
    UnsignedMember<&VM_COUNTERS::PagefileUsage>("PagefileUsage"),
    UnsignedMember<&VM_COUNTERS::PeakPagefileUsage>("PeakPagefileUsage"),
}};

inline constexpr std::array<Member<POOLED_USAGE_AND_LIMITS>, 9> kPooledUsageAndLimits = {{
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PeakPagedPoolUsage>("PeakPagedPoolUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PagedPoolUsage>("PagedPoolUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PagedPoolLimit>("PagedPoolLimit"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PeakNonPagedPoolUsage>("PeakNonPagedPoolUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::NonPagedPoolUsage>("NonPagedPoolUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::NonPagedPoolLimit>("NonPagedPoolLimit"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PeakPagefileUsage>("PeakPagefileUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PagefileUsage>("PagefileUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PagefileLimit>("PagefileLimit"),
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

// The three record classes, then the single values in the order of their table.
inline constexpr std::array<Member<NativeRecord>, 3> kNativeRecords = {{
    RecordMember<&NativeRecord::basicInformation, kBasicInformation>("basicInformation"),
    RecordMember<&NativeRecord::vmCounters, kVmCounters>("vmCounters"),
    RecordMember<&NativeRecord::pooledUsageAndLimits, kPooledUsageAndLimits>(
        "pooledUsageAndLimits"),
}};

template <std::size_t... I>
constexpr auto NativeMembers(std::index_sequence<I...>) {
    return std::array<Member<NativeRecord>, kNativeRecords.size() + sizeof...(I)>{
        kNativeRecords[0], kNativeRecords[1], kNativeRecords[2],
        UnsignedMember<kSingleValues[I].member>(kSingleValues[I].name)...};
}

inline constexpr auto kNative = NativeMembers(std::make_index_sequence<kSingleValues.size()>());

inline constexpr std::array<Member<ProcessRecord>, 9> kProcess = {{
    UnsignedMember<&ProcessRecord::id>("id", true),
    UnsignedMember<&ProcessRecord::handle, Written::NonZero>("handle"),
    TextMember<&ProcessRecord::imageName>("imageName"),
    RecordMember<&ProcessRecord::identity, kIdentity>("identity"),
    ListMember<&ProcessRecord::modules, kModule>("modules"),
    RecordMember<&ProcessRecord::memoryCounters, kMemoryCounters>("memoryCounters"),
    RecordMember<&ProcessRecord::workingSetSize, kWorkingSetSize>("workingSetSize"),
    RecordMember<&ProcessRecord::times, kTimes>("times"),
    RecordMember<&ProcessRecord::native, kNative>("native"),
}};

inline constexpr std::array<Member<DriverRecord>, 3> kDriver = {{
    UnsignedMember<&DriverRecord::imageBase>("imageBase", true),
    TextMember<&DriverRecord::baseName>("baseName"),
    TextMember<&DriverRecord::fileName>("fileName"),
}};

// A file's "kind" stands only for what is no regular file; a regular file's bytes are
// its "base64".
inline constexpr std::array<std::pair<std::string_view, FileRecord::Kind>, 2> kFileKinds = {{
    {"fifo", FileRecord::Kind::Fifo},
    {"directory", FileRecord::Kind::Directory},
}};

inline constexpr std::array<Member<FileRecord>, 2> kFile = {{
    {"kind", Kind::Text, false,
     [](ValueInput& in, FileRecord& file) {
         const std::string text = in.Text();
         for (const auto& [name, kind] : kFileKinds) {
             if (text == name) {
                 file.kind = kind;
                 return;
             }
         }
         in.Fail("expected \"fifo\" or \"directory\"");
     },
     [](JsonWriter& json, std::string_view key, const FileRecord& file) {
         for (const auto& [name, kind] : kFileKinds) {
             if (file.kind == kind) {
                 json.PlainKey(key);
                 json.String(name);
             }
         }
     }},
    {"base64", Kind::Text, false,
     [](ValueInput& in, FileRecord& file) {
         auto decoded = DecodeBase64(in.Text());
         if (const auto* problem = std::get_if<Base64Problem>(&decoded)) {
             in.Fail("invalid base64: " + problem->message);
         }
         file.bytes = std::move(std::get<std::string>(decoded));
     },
     [](JsonWriter& json, std::string_view key, const FileRecord& file) {
         if (file.kind == FileRecord::Kind::Regular) {
             json.PlainKey(key);
             json.String(EncodeBase64(file.bytes));
         }
     }},
}};

inline constexpr std::array<Member<Snapshot>, 7> kSnapshot = {{
    {"format", Kind::Format, true,
     [](ValueInput& in, Snapshot&) {
         const std::string format = in.Text();
         if (format != kFormat) {
             std::string problem = Expectation(Kind::Format) + ", not ";
             AppendJsonString(problem, format);
             in.Fail(problem);
         }
     },
     [](JsonWriter& json, std::string_view key, const Snapshot&) {
         json.PlainKey(key);
         json.String(kFormat);
     }},
    {"version", Kind::Unsigned, true,
     [](ValueInput& in, Snapshot&) {
         const std::uint64_t version = in.Unsigned();
         if (version != kVersion) {
             in.Fail("version " + std::to_string(version) + " is not supported (expected " +
                     std::to_string(kVersion) + ")");
         }
     },
     [](JsonWriter& json, std::string_view key, const Snapshot&) {
         json.PlainKey(key);
         json.Unsigned(kVersion);
     }},
    TextMember<&Snapshot::capturedAt>("capturedAt"),
    RecordMember<&Snapshot::system, kSystem>("system"),
    ListMember<&Snapshot::processes, kProcess>("processes"),
    ListMember<&Snapshot::drivers, kDriver>("drivers"),
    {"files", Kind::Object, false,
     [](ValueInput& in, Snapshot& snapshot) {
         FilesBody body(kFile, snapshot.files);
         in.Object(body);
     },
     [](JsonWriter& json, std::string_view key, const Snapshot& snapshot) {
         json.PlainKey(key);
         WriteFiles(json, kFile, snapshot.files);
     }},
}};

}  // namespace ruroviz::snapshot::fields
