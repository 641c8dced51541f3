#pragma once

// The shape of the process tree, said once: the keys the builder gives its nodes, the
// texts of the roots, categories and groups, and the labels of the leaves, each leaf table
// with the record field it shows. The builder builds from these; whoever reads a built tree
// (the printer's diff and find, the window's finder, the tests) finds its way by them.
//
// Keys: "r" and "d" for the roots; "C<i>" for the process at position i of the
// enumeration, "C<i>A" ... "C<i>E" for its categories; "C<i>B<m>" for its module at
// position m (from 1); "X<d>" for the driver at position d (from 1); "<parent>|<text>" for
// the native information groups. Info leaves have no key.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sysinfo/PsApi.h"
#include "sysinfo/Records.h"

namespace ruroviz {

// The pictures of the image list, 1-based.
namespace picture {
inline constexpr int kRoot = 1;        // camera
inline constexpr int kProcess = 2;     // hierarchy diagram: processes and drivers
inline constexpr int kInfo = 3;        // card with a tag: info leaves
inline constexpr int kLookInto = 5;    // folder with a magnifying glass
inline constexpr int kOpenFolder = 6;  // open empty folder: every selected folder
inline constexpr int kToolFolder = 7;  // folder with hammer and screwdriver
}  // namespace picture

namespace shape {

inline constexpr std::string_view kProcessRootKey = "r";
inline constexpr std::string_view kDriverRootKey = "d";
inline constexpr std::string_view kProcessRootText = "Prozesse";
inline constexpr std::string_view kDriverRootText = "Device Driver";
inline constexpr std::string_view kProcessKeyPrefix = "C";
inline constexpr std::string_view kDriverKeyPrefix = "X";
inline constexpr char kGroupKeySeparator = '|';

// A process's categories, in the order shown; the short form shows Properties and Ddk.
enum class Category { Properties, Modules, Memory, Time, Ddk };

struct CategoryShape {
    char keySuffix;
    std::string_view text;
    int image;
};

// In the order of Category.
inline constexpr CategoryShape kCategories[] = {
    {'A', "Eigenschaften", picture::kLookInto}, {'B', "Module", picture::kToolFolder},
    {'C', "Memory", picture::kToolFolder},      {'D', "Time", picture::kToolFolder},
    {'E', "DDK", picture::kToolFolder},
};

constexpr const CategoryShape& ShapeOf(Category category) {
    return kCategories[static_cast<int>(category)];
}
constexpr std::string_view TextOf(Category category) { return ShapeOf(category).text; }

// A prefix and a position. Appended, not prefix + ...: GCC 12's -Wrestrict misfires on
// that in optimised builds (GCC bug 105651).
inline std::string NumberedKey(std::string_view prefix, std::size_t position) {
    std::string key(prefix);
    key += DecimalText(position);
    return key;
}

// "C<position>".
inline std::string ProcessKey(std::size_t position) {
    return NumberedKey(kProcessKeyPrefix, position);
}
// "C<i>A" ... "C<i>E".
inline std::string CategoryKey(std::string_view processKey, Category category) {
    std::string key(processKey);
    key += ShapeOf(category).keySuffix;
    return key;
}
// "C<i>B<position>", under the Modules category's key.
inline std::string ModuleKey(std::string_view modulesKey, std::size_t position) {
    return NumberedKey(modulesKey, position);
}
// "X<position>".
inline std::string DriverKey(std::size_t position) {
    return NumberedKey(kDriverKeyPrefix, position);
}
// "<parent>|<text>".
inline std::string GroupKey(std::string_view parentKey, std::string_view text) {
    std::string key(parentKey);
    key += kGroupKeySeparator;
    key += text;
    return key;
}

// The position a module key (under `modulesKey`) or a driver key holds; nullopt for a key
// of another shape.
std::optional<std::size_t> ModulePositionOf(std::string_view modulesKey, std::string_view key);
std::optional<std::size_t> DriverPositionOf(std::string_view key);

// A leaf's text is its label, its value and, for some, a unit. A label ends in ": ", and
// "&H" after it says that the value is hexadecimal.
inline constexpr std::string_view kLabelEnd = ": ";
inline constexpr std::string_view kHexMark = "&H";
inline constexpr std::string_view kByte = " Byte";
inline constexpr std::string_view kMilliseconds = " msec";

// The label up to and with its ": ", without the "&H" of a hexadecimal value.
constexpr std::string_view NameOf(std::string_view label) {
    return label.ends_with(kHexMark) ? label.substr(0, label.size() - kHexMark.size()) : label;
}

namespace label {
// Eigenschaften (the short form: the first two alone)
inline constexpr std::string_view kProcessId = "ProcessID: &H";
inline constexpr std::string_view kHandleOpenProcess = "HandleOpenProcess: &H";
inline constexpr std::string_view kModuleId = "ModuleID: &H";
inline constexpr std::string_view kExeFile = "ExeFile: ";
inline constexpr std::string_view kType = "Type: ";
// each module
inline constexpr std::string_view kOwnerProcessId = "OwnerProcessID: &H";
inline constexpr std::string_view kOwnerHandleOpenProcess = "OwnerHandleOpenProcess: &H";
inline constexpr std::string_view kExePath = "ExePath: ";
// Memory, after the counters
inline constexpr std::string_view kMinimumWorkingSetSize = "MinimumWorkingSetSize: ";
inline constexpr std::string_view kMaximumWorkingSetSize = "MaximumWorkingSetSize: ";
// Time
inline constexpr std::string_view kCreateDate = "Process_Create_Date: ";
inline constexpr std::string_view kCreateTime = "Process_Create_Time: ";
inline constexpr std::string_view kKernelTime = "Process_Kernel_Time: ";
inline constexpr std::string_view kUserTime = "Process_User_Time: ";
// each driver ("Adress" is the label's own spelling)
inline constexpr std::string_view kImageBase = "ImageBaseAdress: &H";
inline constexpr std::string_view kBaseFileName = "BaseFileName: ";
}  // namespace label

// The native information groups under DDK, in the order shown.
inline constexpr std::string_view kBasicGroup = "ProcessBasicInformationen";
inline constexpr std::string_view kVmGroup = "VMCounters";
inline constexpr std::string_view kPoolGroup = "PoolUsageAndLimits";
inline constexpr std::string_view kSingleValueGroup = "Sonstiges";

// A leaf that shows one field of a record: its label, the field, and the unit after the
// value (none for most).
template <typename Record>
struct RecordLeaf {
    std::string_view label;
    std::uint64_t Record::*field;
    std::string_view unit = {};
};

// The executable's and every module's layout, in the order shown (hexadecimal).
inline constexpr RecordLeaf<MODULEINFO> kModuleLeaves[] = {
    {"EntryPoint: &H", &MODULEINFO::EntryPoint},
    {"BaseOfDll: &H", &MODULEINFO::lpBaseOfDll},
    {"SizeOfImage: &H", &MODULEINFO::SizeOfImage},
};

// "Memory": the memory counters (decimal). "Qouta" is the label's own spelling.
inline constexpr RecordLeaf<PROCESS_MEMORY_COUNTERS> kMemoryLeaves[] = {
    {"PageFaultCount: ", &PROCESS_MEMORY_COUNTERS::PageFaultCount},
    {"PeakWorkingSetSize: ", &PROCESS_MEMORY_COUNTERS::PeakWorkingSetSize, kByte},
    {"WorkingSetSize: ", &PROCESS_MEMORY_COUNTERS::WorkingSetSize, kByte},
    {"QoutaPeakPagedPoolUsage: ", &PROCESS_MEMORY_COUNTERS::QuotaPeakPagedPoolUsage},
    {"QuotaPagedPoolUsage: ", &PROCESS_MEMORY_COUNTERS::QuotaPagedPoolUsage},
    {"QuotaPeakNonPagedPoolUsage: ", &PROCESS_MEMORY_COUNTERS::QuotaPeakNonPagedPoolUsage},
    {"QuotaNonPagedPoolUsage: ", &PROCESS_MEMORY_COUNTERS::QuotaNonPagedPoolUsage},
    {"PagefileUsage: ", &PROCESS_MEMORY_COUNTERS::PagefileUsage},
    {"PeakPagefileUsage: ", &PROCESS_MEMORY_COUNTERS::PeakPagefileUsage},
};

// The native information groups (hexadecimal), in the order shown: alphabetical, not the
// records' order. "PebBaseAdress" and "NonPagePoolLimit" are the labels' own spellings.
inline constexpr RecordLeaf<PROCESS_BASIC_INFORMATION> kBasicLeaves[] = {
    {"AffinityMask: &H", &PROCESS_BASIC_INFORMATION::AffinityMask},
    {"BasePriority: &H", &PROCESS_BASIC_INFORMATION::BasePriority},
    {"ExitStatus: &H", &PROCESS_BASIC_INFORMATION::ExitStatus},
    {"InheritedFromUniqueProcessId: &H", &PROCESS_BASIC_INFORMATION::InheritedFromUniqueProcessId},
    {"PebBaseAdress: &H", &PROCESS_BASIC_INFORMATION::PebBaseAddress},
    {"UniqueProcessId: &H", &PROCESS_BASIC_INFORMATION::UniqueProcessId},
};

inline constexpr RecordLeaf<VM_COUNTERS> kVmLeaves[] = {
    {"PageFaultCount: &H", &VM_COUNTERS::PageFaultCount},
    {"PagefileUsage: &H", &VM_COUNTERS::PagefileUsage},
    {"PeakPagefileUsage: &H", &VM_COUNTERS::PeakPagefileUsage},
    {"PeakVirtualSize: &H", &VM_COUNTERS::PeakVirtualSize},
    {"PeakWorkingSetSize: &H", &VM_COUNTERS::PeakWorkingSetSize},
    {"QuotaNonPagedPoolUsage: &H", &VM_COUNTERS::QuotaNonPagedPoolUsage},
    {"QuotaPagedPoolUsage: &H", &VM_COUNTERS::QuotaPagedPoolUsage},
    {"QuotaPeakNonPagedPoolUsage: &H", &VM_COUNTERS::QuotaPeakNonPagedPoolUsage},
    {"QuotaPeakPagedPoolUsage: &H", &VM_COUNTERS::QuotaPeakPagedPoolUsage},
    {"VirtualSize: &H", &VM_COUNTERS::VirtualSize},
    {"WorkingSetSize: &H", &VM_COUNTERS::WorkingSetSize},
};

inline constexpr RecordLeaf<POOLED_USAGE_AND_LIMITS> kPoolLeaves[] = {
    {"NonPagedPoolUsage: &H", &POOLED_USAGE_AND_LIMITS::NonPagedPoolUsage},
    {"NonPagePoolLimit: &H", &POOLED_USAGE_AND_LIMITS::NonPagedPoolLimit},
    {"PagedPoolLimit: &H", &POOLED_USAGE_AND_LIMITS::PagedPoolLimit},
    {"PagedPoolUsage: &H", &POOLED_USAGE_AND_LIMITS::PagedPoolUsage},
    {"PagefileLimit: &H", &POOLED_USAGE_AND_LIMITS::PagefileLimit},
    {"PagefileUsage: &H", &POOLED_USAGE_AND_LIMITS::PagefileUsage},
    {"PeakNonPagedPoolUsage: &H", &POOLED_USAGE_AND_LIMITS::PeakNonPagedPoolUsage},
    {"PeakPagedPoolUsage: &H", &POOLED_USAGE_AND_LIMITS::PeakPagedPoolUsage},
    {"PeakPagefileUsage: &H", &POOLED_USAGE_AND_LIMITS::PeakPagefileUsage},
};

// "Sonstiges": the single-value classes, each with its label.
struct SingleValueLeaf {
    PROCESSINFOCLASS infoClass;
    std::string_view label;
};

inline constexpr SingleValueLeaf kSingleValueLeaves[] = {
    {PROCESSINFOCLASS::ProcessDebugPort, "DebugPort: &H"},
    {PROCESSINFOCLASS::ProcessDefaultHardErrorMode, "DefaultHardErrorMode: &H"},
    {PROCESSINFOCLASS::ProcessExceptionPort, "ExceptionPort: &H"},
    {PROCESSINFOCLASS::ProcessWx86Information, "Wx86Information: &H"},
    {PROCESSINFOCLASS::ProcessHandleCount, "HandleCount: &H"},
    {PROCESSINFOCLASS::ProcessPriorityBoost, "PriorityBoost: &H"},
};

// The label of the leaf of `leaves` that shows `field`; empty where none does.
template <typename Record, std::size_t N>
constexpr std::string_view LabelOf(const RecordLeaf<Record> (&leaves)[N],
                                   std::uint64_t Record::*field) {
    for (const RecordLeaf<Record>& leaf : leaves) {
        if (leaf.field == field) {
            return leaf.label;
        }
    }
    return {};
}

}  // namespace shape

}  // namespace ruroviz
