#include "tools/ruroviz-print/BranchReplay.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/snapshot/SnapshotServices.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {

// The snapshot's answers, except that EnumProcesses reports only the process asked for
// and EnumDeviceDrivers answers only where the drivers are asked for.
class BranchReplay::Replay final : public snapshot::SnapshotServices {
  public:
    using SnapshotServices::SnapshotServices;

    void AskFor(std::optional<ProcessId> process, bool drivers) {
        process_ = process;
        drivers_ = drivers;
    }

    bool EnumProcesses(std::vector<ProcessId>& processIds) override {
        processIds.clear();
        if (process_) {
            processIds.push_back(*process_);
        }
        return true;
    }

    bool EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) override {
        return drivers_ && SnapshotServices::EnumDeviceDrivers(imageBases);
    }

  private:
    std::optional<ProcessId> process_;
    bool drivers_ = false;
};

BranchReplay::BranchReplay(snapshot::Snapshot data, std::string_view pathSeparator)
    : replay_(std::make_unique<Replay>(std::move(data))) {
    tree_.SetPathSeparator(std::string(pathSeparator));
}

BranchReplay::~BranchReplay() = default;

const snapshot::Snapshot& BranchReplay::Data() const { return replay_->Data(); }

std::uint32_t BranchReplay::BuildProcess(ProcessId id) {
    replay_->AskFor(id, false);
    Build();
    const auto root = tree_.Nodes().Find("r");
    return root ? tree_.FirstChildIndex(root->Index()) : 0;
}

std::uint32_t BranchReplay::BuildDrivers() {
    replay_->AskFor(std::nullopt, true);
    Build();
    const auto root = tree_.Nodes().Find("d");
    return root ? root->Index() : 0;
}

void BranchReplay::Build() {
    // The builder's message boxes (the platform notice) say nothing about a difference.
    RecordedMessages messages;
    ProcessTreeBuilder(tree_, *replay_, messages).EnumProcess();
}

}  // namespace ruroviz
