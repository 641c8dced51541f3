#pragma once

// The leaves of a process branch that repeat a number another leaf of the same branch
// shows: the DDK's VMCounters and PoolUsageAndLimits copy the memory counters (in
// hexadecimal, where Memory says them in decimal), and every module shows the process
// handle again. A diff says a change once: a copy's change is left out where its original
// changed from the same number to the same number; a copy that disagrees is a fact of its
// own and stays.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruroviz {

// A leaf's place is the path of the categories and groups above it within its process,
// joined by kPlaceSeparator ("Memory", "DDK/VMCounters"); a module's leaves stand at
// kModulePlace whichever module they belong to.
inline constexpr std::string_view kPlaceSeparator = "/";
inline constexpr std::string_view kModulePlace = "Module";

// A leaf whose value changed, with the numbers it said before and after (nullopt: the
// value is no number).
struct ChangedNumber {
    std::string place;
    std::string_view label;  // "WorkingSetSize: "
    std::optional<std::uint64_t> older;
    std::optional<std::uint64_t> newer;
};

// Whether `change` is a copy whose original is among `originals` with the same numbers.
bool RepeatsAChange(const ChangedNumber& change, const std::vector<ChangedNumber>& originals);

// Whether some copy repeats the leaf of `change`: its change is to be kept for them.
bool IsOriginal(const ChangedNumber& change);

// Whether the leaf is the executable's path under Eigenschaften, which a process's name
// (its file name) says again.
bool IsExecutablePath(std::string_view place, std::string_view label);

}  // namespace ruroviz
