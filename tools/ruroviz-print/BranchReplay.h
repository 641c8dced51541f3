#pragma once

// The replay of one capture for --diff, one branch at a time: the tree of a large system
// is never held whole, only the branch being compared. Each branch is built by the same
// builder the printer uses, so it is exactly the branch the printed tree shows; what the
// comparison knows a node by (a module's file and base, a driver's names and base, the
// numbers a leaf copies) it asks the capture's services again, as the builder asked them.

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/Records.h"
#include "sysinfo/snapshot/Snapshot.h"
#include "tree/TreeView.h"

namespace ruroviz {

// What the services answered for one module of a process.
struct ModuleFacts {
    std::string fileName;
    std::uint64_t base = 0;  // BaseOfDll
};

// What the services answered for one driver.
struct DriverFacts {
    std::string baseName;
    std::string fileName;
    std::uint64_t base = 0;  // the image base
};

// The answers a process's branch shows numbers of; zeros where a call failed, as the
// branch shows them.
struct ProcessFacts {
    Handle handle = 0;  // what OpenProcess returned
    PROCESS_MEMORY_COUNTERS memory;
    VM_COUNTERS vm;
    POOLED_USAGE_AND_LIMITS pool;
    std::vector<ModuleFacts> modules;  // by position, from 1 at [0]
};

class BranchReplay {
  public:
    // The tree's PathSeparator is `pathSeparator`.
    BranchReplay(snapshot::Snapshot data, std::string_view pathSeparator);
    ~BranchReplay();
    BranchReplay(const BranchReplay&) = delete;
    BranchReplay& operator=(const BranchReplay&) = delete;

    const snapshot::Snapshot& Data() const;

    // Builds the tree anew with the branch of process `id` alone under "Prozesse" and
    // returns the process's node; 0 where the process has no branch (it cannot be opened).
    std::uint32_t BuildProcess(ProcessId id);
    // Builds the tree anew with the drivers alone and returns the "Device Driver" node.
    std::uint32_t BuildDrivers();

    const TreeView& Tree() const { return tree_; }

    // The answers of the process built last, asked once per build.
    const ProcessFacts& Facts();
    // Those of one of its module nodes, and of one driver node of the drivers built last;
    // nullopt for another node.
    std::optional<ModuleFacts> ModuleOf(std::uint32_t moduleNode);
    std::optional<DriverFacts> DriverOf(std::uint32_t driverNode) const;

  private:
    class Replay;

    void Build();
    void AskForDrivers();

    std::unique_ptr<Replay> replay_;
    TreeView tree_;
    std::optional<ProcessId> process_;   // the process built last
    std::optional<ProcessFacts> facts_;  // its answers, once asked
    std::vector<DriverFacts> drivers_;   // by position, from 1 at [0]
};

}  // namespace ruroviz
