#pragma once

// The leaves of a process branch that repeat a number another leaf of the same branch
// shows: the DDK's VMCounters and PoolUsageAndLimits copy the memory counters (in
// hexadecimal, where Memory says them in decimal; the pairs: sysinfo/Records.h), and
// every module shows the process handle again. A diff says a change once: a copy's change
// is left out where its original changed from the same number to the same number; a copy
// that disagrees is a fact of its own and stays. The numbers are the services' answers the
// branches were built from, never read back out of the leaves' texts.

#include <string>
#include <string_view>
#include <vector>

#include "tools/ruroviz-print/BranchReplay.h"
#include "tree/TreeShape.h"

namespace ruroviz {

// A leaf's place is the path of the categories and groups above it within its process,
// joined by kPlaceSeparator ("Memory", "DDK/VMCounters"); a module's leaves stand at
// kModulePlace whichever module they belong to.
inline constexpr std::string_view kPlaceSeparator = "/";
inline constexpr std::string_view kModulePlace = shape::TextOf(shape::Category::Modules);

// A leaf whose value changed: its place and its label's name ("WorkingSetSize: ").
struct ChangedLeaf {
    std::string place;
    std::string_view label;
};

// Whether `change` is a copy whose original is among `originals` and which says the same
// numbers as that original in both captures (`older` and `newer`: the process's answers).
bool RepeatsAChange(const ChangedLeaf& change, const std::vector<ChangedLeaf>& originals,
                    const ProcessFacts& older, const ProcessFacts& newer);

// Whether some copy repeats the leaf of `change`: its change is to be kept for them.
bool IsOriginal(const ChangedLeaf& change);

// Whether the leaf is the executable's path under Eigenschaften, which a process's name
// (its file name) says again.
bool IsExecutablePath(std::string_view place, std::string_view label);

}  // namespace ruroviz
