// The live printer's work against its floor, measured in turn within each iteration
// (bench/support/InterleavedRatio.h) so that both see the same processes while the
// machine changes. The floor is a minimal reader that makes the reads the backend makes
// and nothing else: per process the /proc/<pid> directory, maps (opened to check access,
// read whole), stat and status (one read each), the exe link, the two limits (prlimit),
// fd/'s size, and the first 64 bytes and the program header table of each executable file
// mapped, once per device and inode (opened as a path, checked, reopened through its own
// descriptor, the file system asked once per device: the least a reader next to hostile
// processes may do); once per build /proc itself, /proc/stat, /proc/modules, the first piece
// of /proc/kallsyms, modules.dep and modules.builtin (without it /sys/module with each
// entry's initstate, /proc/filesystems and the bus drivers' module links).
//   Json/live  building the tree (ProcessTreeBuilder::EnumProcess on LinuxServices) and
//              writing it as the tree document into /dev/null: at most 1.3 times the floor;
//   Text/live  the same build, written as text: at most 1.15 times the floor.
//   ManyModules  100,000 modules in one process (single:1) against the same modules over
//              1,000 processes (single:0), on a fixture /proc tree: a module costs the
//              same wherever it is, so the one process takes at most 1.5 times as long.
// With --check the run exits 1 when a target is missed.

#include <benchmark/benchmark.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/support/Flags.h"
#include "bench/support/InterleavedRatio.h"
#include "sysinfo/linux/LinuxServices.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {
namespace {

constexpr std::size_t kHeadBytes = 64;

std::size_t Drain(int fd, std::vector<char>& buffer) {
    std::size_t total = 0;
    ssize_t got;
    while ((got = ::read(fd, buffer.data(), buffer.size())) > 0) {
        total += static_cast<std::size_t>(got);
    }
    return total;
}

std::size_t ReadOnce(int dir, const char* name, std::vector<char>& buffer) {
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const ssize_t got = ::read(fd, buffer.data(), buffer.size());
    ::close(fd);
    return got > 0 ? static_cast<std::size_t>(got) : 0;
}

std::size_t ReadWhole(int dir, const char* name, std::vector<char>& buffer) {
    const int fd = ::openat(dir, name, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    const std::size_t total = Drain(fd, buffer);
    ::close(fd);
    return total;
}

// Lists the directory; with `statEntry`, also looks for that file in each entry.
std::size_t ListEntries(int dir, const char* name, const char* statEntry = nullptr) {
    const int fd = ::openat(dir, name, O_DIRECTORY | O_RDONLY | O_CLOEXEC);
    DIR* listing = fd < 0 ? nullptr : ::fdopendir(fd);
    if (listing == nullptr) {
        if (fd >= 0) {
            ::close(fd);
        }
        return 0;
    }
    std::size_t count = 0;
    while (const dirent* entry = ::readdir(listing)) {
        ++count;
        if (statEntry != nullptr) {
            struct stat about {};
            const std::string path = std::string(entry->d_name) + "/" + statEntry;
            count += ::fstatat(::dirfd(listing), path.c_str(), &about, AT_SYMLINK_NOFOLLOW) == 0;
        }
    }
    ::closedir(listing);
    return count;
}

// The module links of every bus driver (/sys/bus/*/drivers/*/module).
std::size_t ListDriverModules() {
    std::size_t count = 0;
    DIR* buses = ::opendir("/sys/bus");
    while (const dirent* bus = buses ? ::readdir(buses) : nullptr) {
        const std::string drivers = std::string("/sys/bus/") + bus->d_name + "/drivers";
        DIR* listing = ::opendir(drivers.c_str());
        while (const dirent* driver = listing ? ::readdir(listing) : nullptr) {
            char link[4096];
            const std::string name = std::string(driver->d_name) + "/module";
            count += ::readlinkat(::dirfd(listing), name.c_str(), link, sizeof link) > 0;
        }
        if (listing) {
            ::closedir(listing);
        }
    }
    if (buses) {
        ::closedir(buses);
    }
    return count;
}

// The first bytes of each executable file of `maps` not read yet in this build.
std::size_t ReadNewHeads(int dir, std::string_view maps,
                         std::set<std::pair<std::string, std::string>>& seen,
                         std::set<dev_t>& devices, std::vector<char>& buffer) {
    std::size_t bytes = 0;
    while (!maps.empty()) {
        const auto end = maps.find('\n');
        const std::string_view line = maps.substr(0, end);
        maps = end == std::string_view::npos ? std::string_view() : maps.substr(end + 1);
        // start-end perms offset dev inode path
        std::size_t at = 0;
        std::string_view fields[5];
        for (auto& field : fields) {
            const auto blank = line.find(' ', at);
            field = line.substr(at, blank - at);
            at = blank == std::string_view::npos ? line.size() : blank + 1;
        }
        if (fields[1].size() < 3 || fields[1][2] != 'x' || fields[4] == "0") {
            continue;
        }
        if (!seen.emplace(std::string(fields[3]), std::string(fields[4])).second) {
            continue;
        }
        // As a reader must that runs next to hostile processes: opened as a path, checked,
        // and reopened for reading through its own descriptor.
        const std::string file = "map_files/" + std::string(fields[0]);
        const int path = ::openat(dir, file.c_str(), O_PATH | O_CLOEXEC);
        struct stat about {};
        if (path < 0 || ::fstat(path, &about) != 0) {
            if (path >= 0) {
                ::close(path);
            }
            continue;
        }
        if (devices.insert(about.st_dev).second) {
            struct statfs where {};
            bytes += ::fstatfs(path, &where) == 0;
        }
        const std::string self = "/proc/self/fd/" + std::to_string(path);
        const int fd = ::open(self.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        ::close(path);
        if (fd >= 0) {
            // The 64 bytes of the header, then as far as the program header table reaches.
            const ssize_t got = ::pread(fd, buffer.data(), kHeadBytes, 0);
            bytes += got > 0 ? static_cast<std::size_t>(got) : 0;
            if (got == static_cast<ssize_t>(kHeadBytes) && buffer[4] == 2) {
                std::uint64_t phoff = 0;
                std::uint16_t phentsize = 0, phnum = 0;
                std::memcpy(&phoff, buffer.data() + 32, sizeof phoff);
                std::memcpy(&phentsize, buffer.data() + 54, sizeof phentsize);
                std::memcpy(&phnum, buffer.data() + 56, sizeof phnum);
                const std::uint64_t end = phoff + std::uint64_t{phentsize} * phnum;
                if (end > kHeadBytes && end <= buffer.size()) {
                    const ssize_t table = ::pread(fd, buffer.data(), end, 0);
                    bytes += table > 0 ? static_cast<std::size_t>(table) : 0;
                }
            }
            ::close(fd);
        }
    }
    return bytes;
}

std::size_t ReadLikeTheBackend() {
    std::vector<char> buffer(64 * 1024);
    std::vector<char> maps(1 << 20);
    std::size_t bytes =
        ReadWhole(AT_FDCWD, "/proc/stat", buffer) + ReadWhole(AT_FDCWD, "/proc/modules", buffer);
    if (const int kallsyms = ::open("/proc/kallsyms", O_RDONLY | O_CLOEXEC); kallsyms >= 0) {
        bytes += static_cast<std::size_t>(
            std::max<ssize_t>(0, ::read(kallsyms, buffer.data(), buffer.size())));
        ::close(kallsyms);
    }
    utsname system{};
    ::uname(&system);
    const std::string modules = std::string("/lib/modules/") + system.release;
    bytes += ReadWhole(AT_FDCWD, (modules + "/modules.dep").c_str(), buffer);
    const std::size_t builtin = ReadWhole(AT_FDCWD, (modules + "/modules.builtin").c_str(), buffer);
    bytes += builtin;
    if (builtin == 0) {  // what drives something: file systems and bus drivers' module links
        bytes += ListEntries(AT_FDCWD, "/sys/module", "initstate");
        bytes += ReadWhole(AT_FDCWD, "/proc/filesystems", buffer);
        bytes += ListDriverModules();
    }
    std::set<std::pair<std::string, std::string>> seen;
    std::set<dev_t> devices;
    DIR* proc = ::opendir("/proc");
    while (const dirent* entry = ::readdir(proc)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') {
            continue;
        }
        const int dir = ::openat(dirfd(proc), entry->d_name, O_DIRECTORY | O_RDONLY | O_CLOEXEC);
        if (dir < 0) {
            continue;
        }
        const int mapsFd = ::openat(dir, "maps", O_RDONLY | O_CLOEXEC);
        if (mapsFd >= 0) {
            bytes += ReadOnce(dir, "stat", buffer);
            std::size_t used = 0;
            ssize_t got;
            while (used < maps.size() &&
                   (got = ::read(mapsFd, maps.data() + used, maps.size() - used)) > 0) {
                used += static_cast<std::size_t>(got);
            }
            bytes += used;
            char link[4096];
            bytes += static_cast<std::size_t>(
                std::max<ssize_t>(0, ::readlinkat(dir, "exe", link, sizeof link)));
            bytes += ReadOnce(dir, "status", buffer);
            const pid_t pid = static_cast<pid_t>(std::stoul(entry->d_name));
            struct rlimit limit {};
            bytes += ::prlimit(pid, RLIMIT_RSS, nullptr, &limit) == 0;
            bytes += ::prlimit(pid, RLIMIT_DATA, nullptr, &limit) == 0;
            struct stat about {};
            bytes +=
                ::fstatat(dir, "fd", &about, 0) == 0 ? static_cast<std::size_t>(about.st_size) : 0;
            bytes += ReadNewHeads(dir, std::string_view(maps.data(), used), seen, devices, buffer);
            ::close(mapsFd);
        }
        ::close(dir);
    }
    ::closedir(proc);
    return bytes;
}

std::ofstream& Discard() {
    static std::ofstream null("/dev/null", std::ios::binary);
    return null;
}

struct LiveBuild {
    linux::LinuxServices services;
    TreeView tree;
    RecordedMessages messages;

    void Build() { ProcessTreeBuilder(tree, services, messages).EnumProcess(); }
};

void Json(benchmark::State& state) {
    LiveBuild live;
    bench::MeasureInterleaved(
        state, [] { benchmark::DoNotOptimize(ReadLikeTheBackend()); },
        [&] {
            live.Build();
            WriteTreeJson(Discard(), live.tree, live.messages.Messages());
        });
    state.counters["nodes"] = static_cast<double>(live.tree.Size());
}

void Text(benchmark::State& state) {
    LiveBuild live;
    bench::MeasureInterleaved(
        state, [] { benchmark::DoNotOptimize(ReadLikeTheBackend()); },
        [&] {
            live.Build();
            const std::string text = RenderTreeText(live.tree);
            Discard().write(text.data(), static_cast<std::streamsize>(text.size()));
        });
    state.counters["nodes"] = static_cast<double>(live.tree.Size());
}

constexpr int kManyModules = 100'000;
constexpr int kSpreadProcesses = 1'000;

// A /proc tree of `processes` processes that map `modules` modules between them, in a
// fresh temporary directory that goes with it.
class ModulesTree {
  public:
    ModulesTree(int processes, int modules) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "ruroviz-bench-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        const auto proc = root_ / "proc";
        std::filesystem::create_directories(proc);
        Write(proc / "stat", "cpu 1 2 3 4\nbtime 1766400000\n");
        Write(proc / "sys/kernel/osrelease", "6.1.0-bench\n");
        const int each = modules / processes;
        for (int p = 0; p < processes; ++p) {
            const std::string pid = std::to_string(100 + p);
            const auto dir = proc / pid;
            std::filesystem::create_directories(dir / "fd");
            Write(dir / "stat", pid +
                                    " (app) S 1 1 1 0 -1 0 10 0 2 0 100 50 0 0 20 0 1 0 500 "
                                    "1000 10 0 0 0 0 0 0 0 0 0 0 0 0 0 17 0 0 0 0 0 0 0 0 0 "
                                    "0 0 0 0 0\n");
            Write(dir / "status", "VmRSS:\t 1024 kB\nVmHWM:\t 2048 kB\n");
            Write(dir / "limits",
                  "Max resident set          unlimited            unlimited            bytes\n");
            std::string maps;
            for (int m = 0; m < each; ++m) {
                const unsigned long long start =
                    0x10000000ull + 0x10000ull * static_cast<unsigned>(m);
                char line[160];
                std::snprintf(line, sizeof line,
                              "%llx-%llx r-xp 00000000 08:01 %d /lib/module%d.so\n", start,
                              start + 0x8000, 1000 + p * each + m, m);
                maps += line;
            }
            Write(dir / "maps", maps);
            std::filesystem::create_symlink("/lib/module0.so", dir / "exe");
        }
    }
    ~ModulesTree() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    ModulesTree(const ModulesTree&) = delete;
    ModulesTree& operator=(const ModulesTree&) = delete;

    linux::LinuxRoots Roots() const {
        linux::LinuxRoots roots;
        roots.proc = (root_ / "proc").string();
        roots.sys = (root_ / "sys").string();
        roots.boot = (root_ / "boot").string();
        roots.modules = (root_ / "modules").string();
        return roots;
    }

  private:
    static void Write(const std::filesystem::path& path, const std::string& text) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << text;
    }

    std::filesystem::path root_;
};

// The tree's node count.
std::uint32_t BuildFrom(const ModulesTree& fixture) {
    linux::LinuxServices services(fixture.Roots());
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    return tree.Size();
}

void ManyModules(benchmark::State& state) {
    static const ModulesTree single(1, kManyModules);
    static const ModulesTree spread(kSpreadProcesses, kManyModules);
    std::uint32_t nodes = 0;
    bench::MeasureInterleaved(
        state, [] { benchmark::DoNotOptimize(BuildFrom(spread)); },
        [&nodes] { nodes = BuildFrom(single); });
    state.counters["nodes"] = nodes;
}

BENCHMARK(ManyModules)->Name("ManyModules/single")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Json)->Name("Json/live")->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(Text)->Name("Text/live")->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace ruroviz

int main(int argc, char** argv) {
    using namespace ruroviz;
    std::vector<char*> args(argv, argv + argc);
    const bool checking = bench::TakeFlag(args, "--check");
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    bench::InterleavedReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    std::printf("\n");
    bool met = bench::PrintTarget("live JSON build and output / the same reads",
                                  reporter.RatioOf("Json/live/manual_time"), 1.3);
    met = bench::PrintTarget("live text build and output / the same reads",
                             reporter.RatioOf("Text/live/manual_time"), 1.15) &&
          met;
    met = bench::PrintTarget("100,000 modules in 1 / in 1,000 processes, fixture /proc",
                             reporter.RatioOf("ManyModules/single/manual_time"), 1.5) &&
          met;
    benchmark::Shutdown();
    if (checking && !met) {
        std::printf("a target was missed\n");
        return 1;
    }
    return 0;
}
