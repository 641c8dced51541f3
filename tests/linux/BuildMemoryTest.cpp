// The memory of a live build is bounded whatever the processes map: a process that maps
// thousands of distinct executable files, each with its program header table far into the
// file, makes the build keep no more than the files' facts within their budget, beside the
// tree itself. The heap is counted by replacing operator new for this program.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "ElfBuilder.h"
#include "ProcFixture.h"
#include "bench/support/CountedHeap.h"
#include "sysinfo/linux/ExecutableFiles.h"
#include "sysinfo/linux/LinuxServices.h"
#include "tests/support/TreeQueries.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {
namespace {

namespace fs = std::filesystem;

constexpr int kFiles = 3000;
// Where each file's program header table lies: a reader that kept what it read for the
// entry point would keep this much of every file.
constexpr std::uint64_t kTableOffset = 60 * 1024;

// An ELF image whose program header table lies at kTableOffset, written sparsely.
void WriteFarTable(const fs::path& path) {
    const std::string image = testing_elf::MakeElf({});
    std::string header = image.substr(0, 64);
    testing_elf::Put(header, 32, kTableOffset, 8, false);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const bool written =
        fd >= 0 && ::pwrite(fd, header.data(), header.size(), 0) == 64 &&
        ::pwrite(fd, image.data() + 64, image.size() - 64, static_cast<off_t>(kTableOffset)) ==
            static_cast<ssize_t>(image.size() - 64);
    if (fd >= 0) {
        ::close(fd);
    }
    if (!written) {
        ::_exit(3);
    }
}

// A child that maps kFiles distinct files with execute permission and waits until its
// stdin closes.
class ManyFilesChild {
  public:
    explicit ManyFilesChild(const fs::path& folder) {
        int toChild[2], fromChild[2];
        if (::pipe2(toChild, O_CLOEXEC) != 0 || ::pipe2(fromChild, O_CLOEXEC) != 0) {
            return;
        }
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(toChild[1]);  // else its own end keeps the pipe open
            ::close(fromChild[0]);
            for (int i = 0; i < kFiles; ++i) {
                const fs::path file = folder / ("lib" + std::to_string(i) + ".so");
                WriteFarTable(file);
                const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
                if (fd < 0 || ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0) ==
                                  MAP_FAILED) {
                    ::_exit(2);
                }
                ::close(fd);
            }
            const bool told = ::write(fromChild[1], "r", 1) == 1;
            char c;
            while (told && ::read(toChild[0], &c, 1) > 0) {
            }
            ::_exit(0);
        }
        ::close(toChild[0]);
        ::close(fromChild[1]);
        stdin_ = toChild[1];
        char c = 0;
        ready_ = ::read(fromChild[0], &c, 1) == 1;
        ::close(fromChild[0]);
    }
    ~ManyFilesChild() {
        ::close(stdin_);
        if (pid_ > 0) {
            ::waitpid(pid_, nullptr, 0);
        }
    }
    ManyFilesChild(const ManyFilesChild&) = delete;
    ManyFilesChild& operator=(const ManyFilesChild&) = delete;

    bool Ready() const { return ready_; }
    pid_t Pid() const { return pid_; }

  private:
    pid_t pid_ = -1;
    int stdin_ = -1;
    bool ready_ = false;
};

TEST(BuildMemory, StaysWithinTheFilesBudgetBesideTheTreeWhateverAProcessMaps) {
    const testing_proc::ProcTree scratch;
    const ManyFilesChild child(scratch.Root());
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
        const auto key = testing_tree::ProcessKeyOf(tree, static_cast<std::uint64_t>(child.Pid()));
        ASSERT_TRUE(key);
        modules = testing_tree::ChildTexts(tree, *key + "B").size();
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
}  // namespace ruroviz
