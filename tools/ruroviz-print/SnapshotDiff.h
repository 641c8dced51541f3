#pragma once

// --diff: what changed between two captures of one system. Both are built into trees as
// the printer builds them, and compared node by node:
// - a process is the same process where its id and its creation time are the same (so a
//   reused id is another process), and it is added or removed as a whole;
// - in a process of both captures, a module is the same where its file and its base are
//   the same (a module loaded again at another base was unloaded and loaded), and a leaf
//   is the same where its place and its label are ("WorkingSetSize: "): its value changed
//   or not;
// - a driver is the same where its names and its image base are.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/Records.h"
#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz {

enum class DiffChange { Added, Removed, Changed };  // '+', '-', '~'
enum class DiffNode { Process, Module, Leaf, Driver };

struct DiffEntry {
    DiffChange change = DiffChange::Added;
    DiffNode node = DiffNode::Process;
    std::string path;  // the node's full path; a changed leaf's as the older tree shows it
    std::optional<ProcessId> processId;  // the process it belongs to
    std::optional<std::uint64_t> base;   // a module's BaseOfDll, a driver's image base
    std::string oldValue;                // a changed leaf: its value text after the label,
    std::string newValue;                // before and after
};

// In this order: the processes that ended; then, process by process in the newer tree's
// order, the processes that started, and for one in both its modules unloaded and loaded
// and its leaves changed, added and removed; last the drivers unloaded and loaded. The
// trees use `pathSeparator` as their PathSeparator.
std::vector<DiffEntry> DiffSnapshots(const snapshot::Snapshot& older,
                                     const snapshot::Snapshot& newer,
                                     std::string_view pathSeparator);

// "+ Prozesse@notepad.exe (ProcessID: &H1C8)",
// "~ Prozesse@notepad.exe@Memory@WorkingSetSize: 389120 Byte -> 401408 Byte (ProcessID: &H1C8)".
std::string DiffLine(const DiffEntry& entry);

// One DiffLine a line.
std::string RenderDiffText(const std::vector<DiffEntry>& entries);

// The "ruroviz-diff" document: the two captures' times and the entries in order.
std::string RenderDiffJson(const std::vector<DiffEntry>& entries, const snapshot::Snapshot& older,
                           const snapshot::Snapshot& newer);

}  // namespace ruroviz
