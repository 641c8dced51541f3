#pragma once

// The native memory records hold the process memory counters again under their own names
// (ntddk.h's VM_COUNTERS and POOLED_USAGE_AND_LIMITS, psapi.h's PROCESS_MEMORY_COUNTERS):
// each pair below is one number both say. A backend that knows only the counters fills the
// native records from them; whoever compares two captures knows a copy by them.

#include <cstdint>
#include <span>

#include "sysinfo/Records.h"

namespace ruroviz {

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
