#include "tools/ruroviz-print/BranchReplay.h"

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/PsApi.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"
#include "tree/TreeShape.h"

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
    process_ = id;
    const auto root = tree_.Nodes().Find(shape::kProcessRootKey);
    return root ? tree_.FirstChildIndex(root->Index()) : 0;
}

std::uint32_t BranchReplay::BuildDrivers() {
    replay_->AskFor(std::nullopt, true);
    Build();
    AskForDrivers();
    const auto root = tree_.Nodes().Find(shape::kDriverRootKey);
    return root ? root->Index() : 0;
}

void BranchReplay::Build() {
    process_.reset();
    facts_.reset();
    drivers_.clear();
    // The builder's message boxes (the platform notice) say nothing about a difference.
    RecordedMessages messages;
    ProcessTreeBuilder(tree_, *replay_, messages).EnumProcess();
}

const ProcessFacts& BranchReplay::Facts() {
    if (facts_) {
        return *facts_;
    }
    ProcessFacts& facts = facts_.emplace();
    if (!process_) {
        return facts;
    }
    // Asked with the builder's access, as the builder asked.
    facts.handle =
        replay_->OpenProcess(kProcessQueryInformation | kProcessVmRead, false, *process_);
    if (facts.handle == 0) {
        return facts;
    }
    replay_->GetProcessMemoryInfo(facts.handle, facts.memory);
    replay_->NtQueryInformationProcess(facts.handle, facts.vm);
    replay_->NtQueryInformationProcess(facts.handle, facts.pool);
    std::vector<Handle> modules;
    replay_->EnumProcessModules(facts.handle, modules);
    facts.modules.reserve(modules.size());
    for (const Handle module : modules) {
        MODULEINFO info;
        replay_->GetModuleInformation(facts.handle, module, info);
        facts.modules.push_back(
            {replay_->GetModuleFileNameExA(facts.handle, module), info.lpBaseOfDll});
    }
    replay_->CloseHandle(facts.handle);
    return facts;
}

std::optional<ModuleFacts> BranchReplay::ModuleOf(std::uint32_t moduleNode) {
    const std::string_view modulesKey = tree_.KeyOf(tree_.ParentIndex(moduleNode));
    const auto position = shape::ModulePositionOf(modulesKey, tree_.KeyOf(moduleNode));
    const auto& modules = Facts().modules;
    if (modulesKey.empty() || !position || *position == 0 || *position > modules.size()) {
        return std::nullopt;
    }
    return modules[*position - 1];
}

std::optional<DriverFacts> BranchReplay::DriverOf(std::uint32_t driverNode) const {
    const auto position = shape::DriverPositionOf(tree_.KeyOf(driverNode));
    if (!position || *position == 0 || *position > drivers_.size()) {
        return std::nullopt;
    }
    return drivers_[*position - 1];
}

void BranchReplay::AskForDrivers() {
    std::vector<std::uint64_t> bases;
    replay_->EnumDeviceDrivers(bases);
    drivers_.reserve(bases.size());
    for (std::size_t position = 0; position < bases.size(); ++position) {
        drivers_.push_back({replay_->GetDeviceDriverBaseNameA(position, bases[position]),
                            replay_->GetDeviceDriverFileNameA(position, bases[position]),
                            bases[position]});
    }
}

}  // namespace ruroviz
