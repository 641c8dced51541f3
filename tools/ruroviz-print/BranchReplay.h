#pragma once

// The replay of one capture for --diff, one branch at a time: the tree of a large system
// is never held whole, only the branch being compared. Each branch is built by the same
// builder the printer uses, so it is exactly the branch the printed tree shows.

#include <cstdint>
#include <memory>
#include <string_view>

#include "sysinfo/Records.h"
#include "sysinfo/snapshot/Snapshot.h"
#include "tree/TreeView.h"

namespace ruroviz {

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

  private:
    class Replay;

    void Build();

    std::unique_ptr<Replay> replay_;
    TreeView tree_;
};

}  // namespace ruroviz
