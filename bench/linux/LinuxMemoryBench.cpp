// The heap a live build holds at its peak, with a process that maps 3000 distinct executable
// files whose program header tables lie 60 KiB into them, against what it may hold: the
// tree, the budget of the files' facts (ExecutableFiles::kBudgetBytes) and what the one
// process's map costs while it is read (a few hundred bytes a mapping). Target: at most 1.
// A build that kept what it read of each file would hold 60 KiB a file, 180 MB here.
// With --check the run exits 1 when the target is missed.

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/linux/ManyFilesChild.h"
#include "bench/support/CountedHeap.h"
#include "bench/support/Flags.h"
#include "bench/support/InterleavedRatio.h"
#include "sysinfo/linux/ExecutableFiles.h"
#include "sysinfo/linux/LinuxServices.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {
namespace {

constexpr int kFiles = 3000;

struct Measure {
    std::size_t peak = 0;  // beyond what was live before the build
    std::size_t tree = 0;
};

Measure MeasureBuild() {
    linux::LinuxServices services;
    const std::size_t before = bench::LiveHeapBytes();
    bench::ResetPeakHeapBytes();
    Measure measure;
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    measure.peak = bench::PeakHeapBytes() - before;
    const std::size_t withTree = bench::LiveHeapBytes();
    tree.Nodes().Clear();
    measure.tree = withTree - bench::LiveHeapBytes();
    return measure;
}

}  // namespace
}  // namespace ruroviz

int main(int argc, char** argv) {
    using namespace ruroviz;
    std::vector<char*> args(argv, argv + argc);
    const bool checking = bench::TakeFlag(args, "--check");
    std::string pattern =
        (std::filesystem::temp_directory_path() / "ruroviz-memory-XXXXXX").string();
    const std::filesystem::path folder = ::mkdtemp(pattern.data());
    Measure measure;
    {
        const bench::ManyFilesChild child(folder, kFiles);
        if (!child.Ready()) {
            std::printf("the child that maps the files did not start\n");
            std::filesystem::remove_all(folder);
            return 1;
        }
        measure = MeasureBuild();
    }
    std::filesystem::remove_all(folder);
    const std::size_t transient = std::size_t{kFiles} * 512 + 2 * 1024 * 1024;
    const std::size_t bound = linux::ExecutableFiles::kBudgetBytes + measure.tree + transient;
    std::printf("peak %.1f MB, tree %.1f MB, beside the tree %.0f bytes a mapped file\n",
                static_cast<double>(measure.peak) / 1e6, static_cast<double>(measure.tree) / 1e6,
                static_cast<double>(measure.peak - std::min(measure.peak, measure.tree)) / kFiles);
    const bool met =
        bench::PrintTarget("live build's peak heap / tree + files' budget + one map",
                           static_cast<double>(measure.peak) / static_cast<double>(bound), 1.0);
    if (checking && !met) {
        std::printf("a target was missed\n");
        return 1;
    }
    return 0;
}
