#include "tools/ruroviz-print/LeafCopies.h"

namespace ruroviz {

namespace {

struct LeafCopy {
    std::string_view place;
    std::string_view label;
    std::string_view originalPlace;
    std::string_view originalLabel;
};

constexpr std::string_view kVm = "DDK/VMCounters";
constexpr std::string_view kPool = "DDK/PoolUsageAndLimits";
constexpr std::string_view kMemory = "Memory";

// VM_COUNTERS and POOLED_USAGE_AND_LIMITS hold the fields of PROCESS_MEMORY_COUNTERS again
// (ntddk.h, psapi.h); the memory leaves keep their own spelling ("Qouta").
constexpr LeafCopy kLeafCopies[] = {
    {kVm, "PageFaultCount: ", kMemory, "PageFaultCount: "},
    {kVm, "PagefileUsage: ", kMemory, "PagefileUsage: "},
    {kVm, "PeakPagefileUsage: ", kMemory, "PeakPagefileUsage: "},
    {kVm, "PeakWorkingSetSize: ", kMemory, "PeakWorkingSetSize: "},
    {kVm, "QuotaNonPagedPoolUsage: ", kMemory, "QuotaNonPagedPoolUsage: "},
    {kVm, "QuotaPagedPoolUsage: ", kMemory, "QuotaPagedPoolUsage: "},
    {kVm, "QuotaPeakNonPagedPoolUsage: ", kMemory, "QuotaPeakNonPagedPoolUsage: "},
    {kVm, "QuotaPeakPagedPoolUsage: ", kMemory, "QoutaPeakPagedPoolUsage: "},
    {kVm, "WorkingSetSize: ", kMemory, "WorkingSetSize: "},
    {kPool, "NonPagedPoolUsage: ", kMemory, "QuotaNonPagedPoolUsage: "},
    {kPool, "PagedPoolUsage: ", kMemory, "QuotaPagedPoolUsage: "},
    {kPool, "PeakNonPagedPoolUsage: ", kMemory, "QuotaPeakNonPagedPoolUsage: "},
    {kPool, "PeakPagedPoolUsage: ", kMemory, "QoutaPeakPagedPoolUsage: "},
    {kPool, "PagefileUsage: ", kMemory, "PagefileUsage: "},
    {kPool, "PeakPagefileUsage: ", kMemory, "PeakPagefileUsage: "},
    {kModulePlace, "OwnerHandleOpenProcess: ", "Eigenschaften", "HandleOpenProcess: "},
};

}  // namespace

bool RepeatsAChange(const ChangedNumber& change, const std::vector<ChangedNumber>& originals) {
    if (!change.older || !change.newer) {
        return false;
    }
    for (const LeafCopy& copy : kLeafCopies) {
        if (copy.place != change.place || copy.label != change.label) {
            continue;
        }
        for (const ChangedNumber& original : originals) {
            if (original.place == copy.originalPlace && original.label == copy.originalLabel &&
                original.older == change.older && original.newer == change.newer) {
                return true;
            }
        }
    }
    return false;
}

bool IsOriginal(const ChangedNumber& change) {
    for (const LeafCopy& copy : kLeafCopies) {
        if (copy.originalPlace == change.place && copy.originalLabel == change.label) {
            return true;
        }
    }
    return false;
}

bool IsExecutablePath(std::string_view place, std::string_view label) {
    return place == "Eigenschaften" && label == "ExeFile: ";
}

}  // namespace ruroviz
