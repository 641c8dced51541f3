// --pid on the live system builds the tree of one process: the printed branch is the one
// the whole tree shows, and only that process is opened.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tools/ruroviz-print/OneProcessServices.h"
#include "tools/ruroviz-print/ProcessBranches.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {
namespace {

snapshot::Snapshot Demo() {
    std::ifstream file(RUROVIZ_DEMO_SNAPSHOT, std::ios::binary);
    std::stringstream text;
    text << file.rdbuf();
    return snapshot::ParseSnapshot(text.str(), "demo-snapshot.json");
}

// Counts the processes opened, answering as the system does.
class CountedOpens final : public ForwardingServices {
  public:
    explicit CountedOpens(SystemServices& system) : system_(system) {}
    Handle OpenProcess(std::uint32_t access, bool inherit, ProcessId id) override {
        opened.push_back(id);
        return ForwardingServices::OpenProcess(access, inherit, id);
    }
    std::vector<ProcessId> opened;

  protected:
    SystemServices& Target() const override { return system_; }

  private:
    SystemServices& system_;
};

std::string BranchText(SystemServices& services, ProcessId id) {
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    const std::vector<std::uint32_t> branches = ProcessNodesWithId(tree, id);
    return branches.empty() ? std::string() : RenderBranchesText(tree, branches);
}

TEST(OneProcessServicesTest, BuildsTheBranchTheWholeTreeShowsOpeningThatProcessAlone) {
    snapshot::SnapshotServices system(Demo());
    for (const ProcessId id : {0x2ull, 0x7Eull, 0x83ull}) {
        const std::string whole = BranchText(system, id);
        ASSERT_FALSE(whole.empty()) << id;
        CountedOpens counted(system);
        OneProcessServices one(counted, id);
        EXPECT_EQ(BranchText(one, id), whole) << id;
        EXPECT_EQ(counted.opened, std::vector<ProcessId>{id});
    }
}

TEST(OneProcessServicesTest, AProcessThatCannotBeOpenedHasNoBranch) {
    snapshot::SnapshotServices system(Demo());
    OneProcessServices absent(system, 99999);
    EXPECT_EQ(BranchText(absent, 99999), "");
}

TEST(OneProcessServicesTest, ListsNoDriver) {
    snapshot::SnapshotServices system(Demo());
    OneProcessServices one(system, 0x7E);
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, one, messages).EnumProcess();
    const auto drivers = tree.Nodes().Find("d");
    ASSERT_TRUE(drivers);
    EXPECT_EQ(tree.ChildCount(drivers->Index()), 0u);
    EXPECT_TRUE(tree.Nodes().Find("C0"));  // the process is the list's first
}

}  // namespace
}  // namespace ruroviz
