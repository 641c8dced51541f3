// The memory of a live build is bounded whatever the processes map: a process that maps
// thousands of distinct executable files, each with its program header table far into the
// file, makes the build keep no more than the files' facts within their budget, beside the
// tree itself. The heap is counted by replacing operator new for this program.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ProcFixture.h"
#include "bench/linux/ManyFilesChild.h"
#include "bench/support/CountedHeap.h"
#include "sysinfo/linux/ExecutableFiles.h"
#include "sysinfo/linux/LinuxServices.h"
#include "tests/support/TreeQueries.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz::linux {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 3000;
using bench::ManyFilesChild;

TEST(BuildMemory, StaysWithinTheFilesBudgetBesideTheTreeWhateverAProcessMaps) {
    const test::ProcTree scratch;
    const ManyFilesChild child(scratch.Root(), kFiles);
    ASSERT_TRUE(child.Ready());

    LinuxServices services;
    const std::size_t before = bench::LiveHeapBytes();
    bench::ResetPeakHeapBytes();
    std::size_t peak = 0, treeBytes = 0, modules = 0;
    {
        TreeView tree;
        RecordedMessages messages;
        ProcessTreeBuilder(tree, services, messages).EnumProcess();
        peak = bench::PeakHeapBytes() - before;
        const auto key = test::ProcessKeyOf(tree, static_cast<std::uint64_t>(child.Pid()));
        ASSERT_TRUE(key);
        modules = test::ChildTexts(tree, *key + "B").size();
        const std::size_t withTree = bench::LiveHeapBytes();
        tree.Nodes().Clear();
        treeBytes = withTree - bench::LiveHeapBytes();
    }
    EXPECT_GE(modules, static_cast<std::size_t>(kFiles));
    // Beside the facts' budget and the tree: what one process's map costs while it is read
    // (its text and its module list, a few hundred bytes a mapping).
    const std::size_t transient = std::size_t{kFiles} * 512 + 2 * 1024 * 1024;
    const std::size_t bound = ExecutableFiles::kBudgetBytes + treeBytes + transient;
    EXPECT_LE(peak, bound) << "peak " << peak << " bytes; the tree took " << treeBytes
                           << ", the budget is " << ExecutableFiles::kBudgetBytes;
}

}  // namespace
}  // namespace ruroviz::linux
