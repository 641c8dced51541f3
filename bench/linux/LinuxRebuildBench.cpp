// A full live rebuild (ProcessTreeBuilder::EnumProcess on LinuxServices into a TreeView)
// against its floor, measured side by side in the same run: a minimal reader that opens and
// reads exactly the /proc files the backend reads, and nothing else. The goal is a rebuild
// of at most 1.3 times the floor.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/support/SilentMessages.h"
#include "sysinfo/linux/LinuxServices.h"
#include "tree/Builder.h"

namespace ruroviz {
namespace {

using bench::SilentMessages;

std::size_t Drain(int fd, std::vector<char>& buffer) {
    std::size_t total = 0;
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::size_t ReadFileAt(int dir, const char* name, std::vector<char>& buffer) {
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const std::size_t total = Drain(fd, buffer);
    ::close(fd);
    return total;
}

std::size_t CountEntries(int dir, const char* name) {
    const int fd = ::openat(dir, name, O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return 0;
    }
    std::size_t count = 0;
    while (::readdir(listing) != nullptr) {
        ++count;
    }
    ::closedir(listing);
    return count;
}

// What the backend reads per process: the /proc/<pid> directory, maps (opened to check
// access), stat, status, limits, the exe link and the fd listing; once per build /proc
// itself, /proc/stat, /proc/modules, the first piece of /proc/kallsyms (where `_text`
// stands) and the listing of /sys/module.
std::size_t ReadLikeTheBackend() {
    std::vector<char> buffer(64 * 1024);
    std::size_t bytes =
        ReadFileAt(AT_FDCWD, "/proc/stat", buffer) + ReadFileAt(AT_FDCWD, "/proc/modules", buffer);
    if (const int kallsyms = ::open("/proc/kallsyms", O_RDONLY | O_CLOEXEC); kallsyms >= 0) {
        bytes += static_cast<std::size_t>(
            std::max<ssize_t>(0, ::read(kallsyms, buffer.data(), buffer.size())));
        ::close(kallsyms);
    }
    bytes += CountEntries(AT_FDCWD, "/sys/module");
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        const int dir = ::openat(dirfd(proc), entry->d_name, O_DIRECTORY | O_RDONLY | O_CLOEXEC);
        if (dir < 0) {
            continue;
        }
        const int maps = ::openat(dir, "maps", O_RDONLY | O_CLOEXEC);
        if (maps >= 0) {
            bytes += ReadFileAt(dir, "stat", buffer);
            bytes += Drain(maps, buffer);
            char link[4096];
            bytes += static_cast<std::size_t>(
                std::max<ssize_t>(0, ::readlinkat(dir, "exe", link, sizeof link)));
            bytes += ReadFileAt(dir, "status", buffer);
            bytes += ReadFileAt(dir, "limits", buffer);
            bytes += CountEntries(dir, "fd");
            ::close(maps);
        }
        ::close(dir);
    }
    ::closedir(proc);
    return bytes;
}

void BM_ProcFloor(benchmark::State& state) {
    for (auto _ : state) {
        benchmark::DoNotOptimize(ReadLikeTheBackend());
    }
}

void BM_FullRebuild(benchmark::State& state) {
    LinuxServices services;
    TreeView tree;
    SilentMessages messages;
    ProcessTreeBuilder builder(tree, services, messages);
    for (auto _ : state) {
        builder.EnumProcess();
        benchmark::DoNotOptimize(tree.Size());
    }
    // What one build held: processes shown and module nodes under them.
    std::size_t processes = 0;
    std::size_t modules = 0;
    const auto root = tree.Nodes().Find("r");
    for (auto process = root->Child(); process; process = process->Next()) {
        ++processes;
        if (const auto category = tree.Nodes().Find(std::string(process->Key()) + "B")) {
            modules += category->Children();
        }
    }
    state.counters["processes"] = static_cast<double>(processes);
    state.counters["modules"] = static_cast<double>(modules);
    state.counters["nodes"] = static_cast<double>(tree.Size());
}

// Both in turn in every iteration, so that they see the same processes while the machine
// changes: the ratio of their summed times.
void BM_RebuildOverFloor(benchmark::State& state) {
    LinuxServices services;
    TreeView tree;
    SilentMessages messages;
    ProcessTreeBuilder builder(tree, services, messages);
    using Clock = std::chrono::steady_clock;
    Clock::duration floor{}, rebuild{};
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(ReadLikeTheBackend());
        const auto middle = Clock::now();
        builder.EnumProcess();
        const auto end = Clock::now();
        floor += middle - start;
        rebuild += end - middle;
        state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    }
    state.counters["ratio"] = std::chrono::duration<double>(rebuild).count() /
                              std::chrono::duration<double>(floor).count();
}

BENCHMARK(BM_ProcFloor)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FullRebuild)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RebuildOverFloor)->Unit(benchmark::kMillisecond)->UseManualTime();

// Prints the interleaved ratio after the usual table (the median where the run has
// repetitions).
class RatioReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            const auto ratio = run.counters.find("ratio");
            const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
            if (ratio != run.counters.end() && (median || run.run_type == Run::RT_Iteration)) {
                ratio_ = ratio->second.value;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        if (ratio_ > 0) {
            std::printf("rebuild / floor = %.2f (goal: at most 1.30)\n", ratio_);
        }
    }

  private:
    double ratio_ = 0;
};

}  // namespace
}  // namespace ruroviz

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    ruroviz::RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}
