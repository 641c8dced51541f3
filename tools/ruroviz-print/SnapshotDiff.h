#pragma once

// --diff: what changed between two captures of one system, one line per changed fact.
// The two are compared process by process, each process's branch built as the printer
// builds it (one branch at a time, so two large captures cost little more than their
// records):
// - a process is the same process where its id and its creation time are the same (the
//   creation time a capture records for every process, else the one its Time leaves show;
//   where a capture has neither, as older captures of the short form, the id and the
//   name tell), so a reused id is another process, added or removed as a whole, and an
//   exec (same id and time, another executable) is the same process under a new name;
// - a process that can be read in one capture and only in the short form in the other
//   stays the same process: one line says its details can no longer (or can now) be read,
//   and what only one form shows is not listed;
// - in a process of both captures, a module is the same where its file and its base are
//   the same (a module loaded again at another base was unloaded and loaded), and a leaf
//   is the same where its place and its label are ("WorkingSetSize: "): its value changed
//   or not. A leaf that repeats another one's number (the DDK's copies of the memory
//   counters, each module's copy of the process handle) is left out where that one
//   changed in the same way, and the executable's path where the name says the change;
// - a driver is the same where its names and its image base are.

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/Records.h"
#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz {

enum class DiffChange { Added, Removed, Changed };  // '+', '-', '~'
enum class DiffNode { Process, Module, Leaf, Driver };

// A process of both captures whose module list could be read in one of them only.
enum class DiffDetails { NoLongerReadable, ReadableNow };

struct DiffEntry {
    DiffChange change = DiffChange::Added;
    DiffNode node = DiffNode::Process;
    // The node's full path in the capture that has it; for a change, as the older shows it.
    std::string path;
    std::optional<ProcessId> processId;  // the process it belongs to
    std::optional<std::uint64_t> base;   // a module's BaseOfDll, a driver's image base
    // A changed leaf: its value text after the label, before and after; a renamed process
    // (an exec): its names.
    std::string oldValue;
    std::string newValue;
    std::optional<DiffDetails> details;  // a changed process whose details came or went
};

struct DiffOptions {
    std::string_view pathSeparator = "@";  // joins the parts of the full paths
    bool structureOnly = false;            // only processes, modules and drivers; no leaves
    std::optional<ProcessId> onlyProcess;  // only this process's branch; no drivers
    // The process left out of each capture: the printer itself on a side it captures live.
    std::optional<ProcessId> olderLeftOut;
    std::optional<ProcessId> newerLeftOut;
};

struct DiffResult {
    std::string olderCapturedAt;
    std::string newerCapturedAt;
    // In this order: the processes that ended; then, process by process in the newer
    // capture's order, the processes that started, and for one in both its name, its
    // details, its modules unloaded and loaded, and its leaves changed, added and removed;
    // last the drivers unloaded and loaded.
    std::vector<DiffEntry> entries;
    bool differ = false;  // any entry at all: the printer's exit status 1
};

DiffResult DiffSnapshots(snapshot::Snapshot older, snapshot::Snapshot newer,
                         const DiffOptions& options = {});

// "+ Prozesse@notepad.exe (ProcessID: &H1C8)",
// "~ Prozesse@notepad.exe@Memory@WorkingSetSize: 389120 Byte -> 401408 Byte (ProcessID: &H1C8)",
// "~ Prozesse@bash -> python3 (ProcessID: &H1C8)",
// "~ Prozesse@c.exe: its modules, memory and times can no longer be read (ProcessID: &H1C8)".
// Raw: the printer escapes it for a terminal (AppendTextLine).
std::string DiffLine(const DiffEntry& entry);

// One DiffLine a line, escaped for a terminal.
std::string RenderDiffText(const DiffResult& result);

// The "ruroviz-diff" document: the two captures' times and the entries in order, written
// through the project's JSON writer as it is produced.
void WriteDiffJson(std::ostream& out, const DiffResult& result);
std::string RenderDiffJson(const DiffResult& result);

}  // namespace ruroviz
