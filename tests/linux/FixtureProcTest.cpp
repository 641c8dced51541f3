// The Linux backend on fixture /proc trees: every operation against files of known content.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <iterator>
#include <limits>

#include "ElfBuilder.h"
#include "ProcFixture.h"
#include "sysinfo/PsApi.h"
#include "sysinfo/linux/Failure.h"
#include "sysinfo/linux/LinuxServices.h"
#include "tests/support/TreeQueries.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz::linux {
namespace {

using test::ChildTexts;
using test::Contains;
using test::ProcessKeyOf;
using test::ProcTree;
using test::StatFields;
using test::WriteFile;
using testing::ElementsAre;

constexpr std::uint64_t kAppPid = 100;
constexpr std::uint64_t kKernelThreadPid = 2;
constexpr std::uint64_t kNoMapsPid = 300;

constexpr std::uint64_t kAppBase = 0x555555554000;
constexpr std::uint64_t kLibBase = 0x10000000;

const std::string kLongDirectory =
    "/opt/" + std::string(100, 'a') + "/" + std::string(100, 'b') + "/" + std::string(100, 'c');
const std::string kAppPath = kLongDirectory + "/app";  // longer than 255 characters
const std::string kLibPath = "/lib/lib demo.so";       // a blank in the path

// A full process, a kernel thread and a process whose map cannot be opened, with the
// executable files the full process maps under the root it sees.
class FixtureProc : public testing::Test {
  protected:
    void SetUp() override {
        const auto rootfs = tree_.Root() / "rootfs";
        test::ElfSpec app;  // position independent: entry 0x1040 from its base
        WriteFile(rootfs / kAppPath.substr(1), test::MakeElf(app));
        test::ElfSpec lib;
        lib.entry = 0;
        WriteFile(rootfs / kLibPath.substr(1), test::MakeElf(lib));
        const auto appInode = std::to_string(test::InodeOf(rootfs / kAppPath.substr(1)));
        const auto libInode = std::to_string(test::InodeOf(rootfs / kLibPath.substr(1)));
        const std::string device = " " + test::DeviceOf(rootfs) + " ";

        StatFields stat;
        stat.pid = kAppPid;
        stat.comm = "app (worker)";
        stat.ppid = 1;
        stat.minflt = 1000;
        stat.majflt = 24;
        stat.utime = 150;  // 1.5 s
        stat.stime = 250;  // 2.5 s
        stat.starttime = 12345;
        stat.argStart = 0x7ffd00001000;
        // The library lies below the executable: the executable still comes first.
        const std::string maps =
            "10000000-10001000 r--p 00000000" + device + libInode + "   " + kLibPath + "\n" +
            "10001000-10003000 r-xp 00001000" + device + libInode + "   " + kLibPath + "\n" +
            "10003000-10004000 rw-p 00000000 00:00 0 \n" +
            "555555554000-555555555000 r--p 00000000" + device + appInode + " " + kAppPath + "\n" +
            "555555555000-555555556000 r-xp 00001000" + device + appInode + " " + kAppPath + "\n" +
            "7ffc00000000-7ffc00021000 rw-p 00000000 00:00 0  [stack]\n";
        const std::string status =
            "Name:\tapp (worker)\nTracerPid:\t77\nVmPeak:\t 8388608 kB\nVmSize:\t 6291456 kB\n"
            "VmHWM:\t 4194304 kB\nVmRSS:\t 3145728 kB\nVmData:\t 2097152 kB\nVmStk:\t 132 kB\n"
            "VmPTE:\t 6144 kB\nVmSwap:\t 0 kB\nCpus_allowed:\t00000001,00000003\n";
        const std::string limits =
            "Limit                     Soft Limit           Hard Limit           Units     \n"
            "Max data size             unlimited            unlimited            bytes     \n"
            "Max resident set          1073741824           unlimited            bytes     \n";
        tree_.AddProcess(stat, status, maps, kAppPath, limits, 5);
        std::filesystem::create_directory_symlink(rootfs, tree_.Pid(kAppPid) / "root");

        StatFields kthread;
        kthread.pid = kKernelThreadPid;
        kthread.comm = "kthreadd";
        kthread.ppid = 0;
        kthread.stime = 3;
        tree_.AddProcess(kthread, "Name:\tkthreadd\nTracerPid:\t0\nCpus_allowed:\tff\n", "");

        StatFields noMaps;
        noMaps.pid = kNoMapsPid;
        tree_.AddProcess(noMaps, "Name:\tapp\n", std::nullopt, kAppPath);

        WriteFile(tree_.Proc() / "modules",
                  "ext4 1015808 1 - Live 0x0000000000000000\n"
                  "snd_hda_intel 61440 3 - Live 0x0000000000000000 (OE)\n"
                  "mystery 4096 0 - Live 0x0000000000000000\n");
        WriteFile(tree_.Root() / "modules/modules.dep",
                  "kernel/fs/ext4/ext4.ko.zst: kernel/fs/jbd2/jbd2.ko.zst\n"
                  "kernel/sound/pci/hda/snd-hda-intel.ko.xz:\n");
    }

    LinuxRoots Roots() const {
        LinuxRoots roots;
        roots.proc = tree_.Proc().string();
        roots.sys = (tree_.Root() / "sys").string();
        roots.boot = (tree_.Root() / "boot").string();
        roots.modules = (tree_.Root() / "modules").string();
        return roots;
    }

    // The parts that read a module's file by its path need openat2 (the fixture has no
    // map_files); where it is missing they say why and the test skips them.
    bool HasOpenat2() const { return noOpenat2_.empty(); }
    void SkipWithoutOpenat2() const {
        if (!HasOpenat2()) {
            GTEST_SKIP() << "the module files read through the process's root: " << noOpenat2_;
        }
    }

    ProcTree tree_;
    const std::string noOpenat2_ = test::WhyNoOpenat2();
};

TEST_F(FixtureProc, EnumeratesTheNumericEntriesOnly) {
    LinuxServices services(Roots());
    std::vector<ProcessId> ids;
    ASSERT_TRUE(services.EnumProcesses(ids));
    EXPECT_THAT(ids, testing::UnorderedElementsAre(kAppPid, kKernelThreadPid, kNoMapsPid));
}

TEST_F(FixtureProc, AnswersEveryQueryOfAFullProcessFromItsFiles) {
    LinuxServices services(Roots());
    const Handle process =
        services.OpenProcess(kProcessQueryInformation | kProcessVmRead, false, kAppPid);
    ASSERT_NE(process, 0u) << services.LastFailure();

    std::vector<Handle> modules;
    ASSERT_TRUE(services.EnumProcessModules(process, modules));
    EXPECT_THAT(modules, ElementsAre(kAppBase, kLibBase));
    EXPECT_EQ(services.GetModuleFileNameExA(process, kAppBase), kAppPath);
    EXPECT_EQ(services.GetModuleFileNameExA(process, kLibBase), kLibPath);
    EXPECT_EQ(services.GetModuleFileNameExA(process, 0x1234), "");

    MODULEINFO app;
    ASSERT_TRUE(services.GetModuleInformation(process, kAppBase, app));
    EXPECT_EQ(app.lpBaseOfDll, kAppBase);
    EXPECT_EQ(app.SizeOfImage, 0x2000u);
    if (HasOpenat2()) {
        EXPECT_EQ(app.EntryPoint, kAppBase + 0x1040);
    }
    MODULEINFO lib;
    ASSERT_TRUE(services.GetModuleInformation(process, kLibBase, lib));
    EXPECT_EQ(lib.SizeOfImage, 0x3000u);
    EXPECT_EQ(lib.EntryPoint, 0u);  // a library without an entry point

    PROCESS_MEMORY_COUNTERS counters;
    ASSERT_TRUE(services.GetProcessMemoryInfo(process, counters));
    EXPECT_EQ(counters.PageFaultCount, 1024u);
    EXPECT_EQ(counters.WorkingSetSize, 3221225472u);
    EXPECT_EQ(counters.PeakWorkingSetSize, 4294967296u);
    EXPECT_EQ(counters.QuotaNonPagedPoolUsage, 6144u * 1024);
    EXPECT_EQ(counters.PagefileUsage, 2147483648u);

    std::uint64_t minimum = 1, maximum = 1;
    ASSERT_TRUE(services.GetProcessWorkingSetSize(process, minimum, maximum));
    EXPECT_EQ(minimum, 0u);
    EXPECT_EQ(maximum, 1073741824u);

    FILETIME creation, exit, kernel, user;
    ASSERT_TRUE(services.GetProcessTimes(process, creation, exit, kernel, user));
    const std::uint64_t ticksPerClockTick = 10'000'000 / sysconf(_SC_CLK_TCK);
    EXPECT_EQ(creation.Ticks(),
              116'444'736'000'000'000 + 1766400000ull * 10'000'000 + 12345 * ticksPerClockTick);
    EXPECT_EQ(exit.Ticks(), 0u);
    EXPECT_EQ(kernel.Ticks(), 250 * ticksPerClockTick);
    EXPECT_EQ(user.Ticks(), 150 * ticksPerClockTick);

    PROCESS_BASIC_INFORMATION basic;
    ASSERT_EQ(services.NtQueryInformationProcess(process, basic), kStatusSuccess);
    EXPECT_EQ(basic.ExitStatus, 0x103u);
    EXPECT_EQ(basic.UniqueProcessId, kAppPid);
    EXPECT_EQ(basic.InheritedFromUniqueProcessId, 1u);
    EXPECT_EQ(basic.AffinityMask, 0x100000003u);
    EXPECT_EQ(basic.BasePriority, 120u);
    EXPECT_EQ(basic.PebBaseAddress, 0x7ffd00001000u);

    // The native records repeat the counters, every field set (none keeps what was there).
    constexpr std::uint64_t kUnset = 77;
    constexpr std::uint64_t kPte = 6144u * 1024;
    VM_COUNTERS vm{kUnset, kUnset, kUnset, kUnset, kUnset, kUnset,
                   kUnset, kUnset, kUnset, kUnset, kUnset};
    ASSERT_EQ(services.NtQueryInformationProcess(process, vm), kStatusSuccess);
    EXPECT_EQ(vm.PeakVirtualSize, 8ull << 30);
    EXPECT_EQ(vm.VirtualSize, 6ull << 30);
    EXPECT_EQ(vm.PageFaultCount, 1024u);
    EXPECT_EQ(vm.PeakWorkingSetSize, 4ull << 30);
    EXPECT_EQ(vm.WorkingSetSize, 3ull << 30);
    EXPECT_EQ(vm.QuotaPeakPagedPoolUsage, 0u);
    EXPECT_EQ(vm.QuotaPagedPoolUsage, 0u);
    EXPECT_EQ(vm.QuotaPeakNonPagedPoolUsage, kPte);
    EXPECT_EQ(vm.QuotaNonPagedPoolUsage, kPte);
    EXPECT_EQ(vm.PagefileUsage, 2ull << 30);
    EXPECT_EQ(vm.PeakPagefileUsage, 2ull << 30);

    POOLED_USAGE_AND_LIMITS pool{kUnset, kUnset, kUnset, kUnset, kUnset,
                                 kUnset, kUnset, kUnset, kUnset};
    ASSERT_EQ(services.NtQueryInformationProcess(process, pool), kStatusSuccess);
    EXPECT_EQ(pool.PeakPagedPoolUsage, 0u);
    EXPECT_EQ(pool.PagedPoolUsage, 0u);
    EXPECT_EQ(pool.PagedPoolLimit, 0u);
    EXPECT_EQ(pool.PeakNonPagedPoolUsage, kPte);
    EXPECT_EQ(pool.NonPagedPoolUsage, kPte);
    EXPECT_EQ(pool.NonPagedPoolLimit, 0u);
    EXPECT_EQ(pool.PeakPagefileUsage, 2ull << 30);
    EXPECT_EQ(pool.PagefileUsage, 2ull << 30);
    EXPECT_EQ(pool.PagefileLimit, kUnlimited);
    // The native records say the memory counters again, each under its own name (the
    // fixture's values differ where the kernel's facts do).
    const struct {
        const char* field;
        std::uint64_t native;
        std::uint64_t counter;
    } copies[] = {
        {"PageFaultCount", vm.PageFaultCount, counters.PageFaultCount},
        {"PeakWorkingSetSize", vm.PeakWorkingSetSize, counters.PeakWorkingSetSize},
        {"WorkingSetSize", vm.WorkingSetSize, counters.WorkingSetSize},
        {"QuotaPeakPagedPoolUsage", vm.QuotaPeakPagedPoolUsage, counters.QuotaPeakPagedPoolUsage},
        {"QuotaPagedPoolUsage", vm.QuotaPagedPoolUsage, counters.QuotaPagedPoolUsage},
        {"QuotaPeakNonPagedPoolUsage", vm.QuotaPeakNonPagedPoolUsage,
         counters.QuotaPeakNonPagedPoolUsage},
        {"QuotaNonPagedPoolUsage", vm.QuotaNonPagedPoolUsage, counters.QuotaNonPagedPoolUsage},
        {"PagefileUsage", vm.PagefileUsage, counters.PagefileUsage},
        {"PeakPagefileUsage", vm.PeakPagefileUsage, counters.PeakPagefileUsage},
        {"pool PeakPagedPoolUsage", pool.PeakPagedPoolUsage, counters.QuotaPeakPagedPoolUsage},
        {"pool PagedPoolUsage", pool.PagedPoolUsage, counters.QuotaPagedPoolUsage},
        {"pool PeakNonPagedPoolUsage", pool.PeakNonPagedPoolUsage,
         counters.QuotaPeakNonPagedPoolUsage},
        {"pool NonPagedPoolUsage", pool.NonPagedPoolUsage, counters.QuotaNonPagedPoolUsage},
        {"pool PeakPagefileUsage", pool.PeakPagefileUsage, counters.PeakPagefileUsage},
        {"pool PagefileUsage", pool.PagefileUsage, counters.PagefileUsage},
    };
    for (const auto& copy : copies) {
        EXPECT_EQ(copy.native, copy.counter) << copy.field;
    }

    struct Single {
        PROCESSINFOCLASS infoClass;
        NTSTATUS status;
        std::uint64_t value;
    };
    const Single singles[] = {
        {PROCESSINFOCLASS::ProcessDebugPort, kStatusSuccess, 77},
        {PROCESSINFOCLASS::ProcessHandleCount, kStatusSuccess, 5},
        {PROCESSINFOCLASS::ProcessExceptionPort, kStatusInvalidInfoClass, 0xAA},
        {PROCESSINFOCLASS::ProcessDefaultHardErrorMode, kStatusInvalidInfoClass, 0xAA},
        {PROCESSINFOCLASS::ProcessWx86Information, kStatusInvalidInfoClass, 0xAA},
        {PROCESSINFOCLASS::ProcessPriorityBoost, kStatusInvalidInfoClass, 0xAA},
    };
    for (const auto& single : singles) {
        std::uint64_t value = 0xAA;  // a failed query leaves it as it was
        EXPECT_EQ(services.NtQueryInformationProcess(process, single.infoClass, value),
                  single.status)
            << static_cast<int>(single.infoClass);
        EXPECT_EQ(value, single.value) << static_cast<int>(single.infoClass);
    }
    EXPECT_TRUE(services.CloseHandle(process));
    EXPECT_FALSE(services.CloseHandle(process));
    EXPECT_EQ(services.OpenHandleCount(), 0u);
    SkipWithoutOpenat2();
}

TEST_F(FixtureProc, AKernelThreadOpensButHasNoModules) {
    LinuxServices services(Roots());
    const Handle process = services.OpenProcess(0x410, false, kKernelThreadPid);
    ASSERT_NE(process, 0u) << services.LastFailure();
    std::vector<Handle> modules{42};
    EXPECT_FALSE(services.EnumProcessModules(process, modules));
    EXPECT_THAT(modules, ElementsAre(42u));
    PROCESS_BASIC_INFORMATION basic;
    EXPECT_EQ(services.NtQueryInformationProcess(process, basic), kStatusSuccess);
    EXPECT_EQ(basic.InheritedFromUniqueProcessId, 0u);
    services.CloseHandle(process);
}

// The name a process is known by without its module list: status's Name, read through
// the handle; empty once it cannot be read.
TEST_F(FixtureProc, NamesEachProcessAfterItsStatusName) {
    StatFields escaped;
    escaped.pid = 400;
    tree_.AddProcess(escaped, "Name:\tline\\nfeed \\\\ \nUmask:\t0022\n", "");
    LinuxServices services(Roots());
    const struct {
        std::uint64_t pid;
        std::string name;
    } cases[] = {
        {kAppPid, "app (worker)"},
        {kKernelThreadPid, "kthreadd"},
        {400, "line\nfeed \\ "},
    };
    for (const auto& c : cases) {
        const Handle process = services.OpenProcess(0x410, false, c.pid);
        ASSERT_NE(process, 0u) << services.LastFailure();
        EXPECT_EQ(services.GetProcessImageFileNameA(process), c.name) << c.pid;
        services.CloseHandle(process);
    }
    const Handle gone = services.OpenProcess(0x410, false, kAppPid);
    ASSERT_NE(gone, 0u);
    std::filesystem::remove_all(tree_.Pid(kAppPid));
    EXPECT_EQ(services.GetProcessImageFileNameA(gone), "");
    EXPECT_THAT(services.LastFailure(), testing::HasSubstr("/100/status"));
    EXPECT_EQ(services.GetProcessImageFileNameA(0x7777), "");  // no such handle
    services.CloseHandle(gone);
}

TEST_F(FixtureProc, AProcessWhoseMapCannotBeOpenedIsNotOpened) {
    LinuxServices services(Roots());
    EXPECT_EQ(services.OpenProcess(0x410, false, kNoMapsPid), 0u);
    EXPECT_THAT(services.LastFailure(), testing::HasSubstr("/300/maps"));
    EXPECT_EQ(services.OpenProcess(0x410, false, 12345), 0u);  // no such process
    EXPECT_EQ(services.OpenHandleCount(), 0u);
}

TEST_F(FixtureProc, AMapThatMayNotBeReadLeavesTheProcessOut) {
    ::chmod((tree_.Pid(kAppPid) / "maps").c_str(), 0);
    const auto check = [this] {
        LinuxServices services(Roots());
        if (services.OpenProcess(0x410, false, kAppPid) != 0) {
            return std::string("opened a process whose map may not be read");
        }
        if (services.LastFailure().find("/100/maps: Permission denied") == std::string::npos) {
            return "unexpected failure: " + services.LastFailure();
        }
        return std::string();
    };
    // Root reads the file whatever its mode: check as an unprivileged user.
    const auto failure = ::geteuid() == 0 ? test::RunAsNobody(check) : check();
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "");
}

TEST_F(FixtureProc, AProcessThatGoesAwayAfterOpeningFailsItsQueriesQuietlyEvenIfItsPidIsReused) {
    LinuxServices services(Roots());
    const Handle process = services.OpenProcess(0x410, false, kAppPid);
    ASSERT_NE(process, 0u);
    std::filesystem::remove_all(tree_.Pid(kAppPid));
    // Another process gets the pid: the handle must not answer with its values.
    StatFields successor;
    successor.pid = kAppPid;
    successor.minflt = 5;
    tree_.AddProcess(successor, "VmRSS:\t 8 kB\n", "", "/bin/other");

    PROCESS_MEMORY_COUNTERS counters;
    counters.WorkingSetSize = 7;
    EXPECT_FALSE(services.GetProcessMemoryInfo(process, counters));
    EXPECT_EQ(counters.WorkingSetSize, 7u);
    std::vector<Handle> modules;
    EXPECT_FALSE(services.EnumProcessModules(process, modules));
    // What was read while the process was there (its identity, at opening) still answers.
    PROCESS_BASIC_INFORMATION basic;
    EXPECT_EQ(services.NtQueryInformationProcess(process, basic), kStatusSuccess);
    EXPECT_EQ(basic.UniqueProcessId, kAppPid);
    EXPECT_EQ(basic.AffinityMask, 0u);
    std::uint64_t handles = 0;
    EXPECT_NE(
        services.NtQueryInformationProcess(process, PROCESSINFOCLASS::ProcessHandleCount, handles),
        kStatusSuccess);
    EXPECT_THAT(services.LastFailure(), testing::HasSubstr("/100/"));
    EXPECT_TRUE(services.CloseHandle(process));
}

// The kernel writes priorities -100 ... 39 (prio - MAX_RT_PRIO); a stat text may hold any
// number there, and the sum that gives the base priority must not overflow for any of them
// (the fuzzer found 9223372036854775807 in the field).
TEST_F(FixtureProc, TheBasePriorityIsThePrioForEveryNumberTheStatFieldHolds) {
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    const struct {
        std::int64_t priority;
        std::uint64_t basePriority;
    } cases[] = {
        {20, 120},
        {39, 139},
        {0, 100},
        {-100, 0},  // the highest real-time priority
        {-101, 0},
        {kMin, 0},
        {kMax - 99, 0x8000000000000000},
        {kMax, 0x8000000000000063},
    };
    std::uint64_t pid = 700;
    for (const auto& c : cases) {
        StatFields stat;
        stat.pid = ++pid;
        stat.priority = c.priority;
        tree_.AddProcess(stat, "Name:\tprio\n", "");
        LinuxServices services(Roots());
        const Handle process = services.OpenProcess(0x410, false, pid);
        ASSERT_NE(process, 0u) << services.LastFailure();
        PROCESS_BASIC_INFORMATION basic;
        ASSERT_EQ(services.NtQueryInformationProcess(process, basic), kStatusSuccess);
        EXPECT_EQ(basic.BasePriority, c.basePriority) << "priority " << c.priority;
        services.CloseHandle(process);
    }
}

// The kernel's drivers as the fixture's files give them: texts of the driver nodes and of
// their two leaves, in the order of the "Device Driver" branch.
std::vector<std::string> DriverBranch(LinuxServices& services) {
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    std::vector<std::string> lines;
    const std::uint32_t root = test::IndexOf(tree, "d").value();
    for (auto driver = tree.FirstChildIndex(root); driver != 0; driver = tree.NextIndex(driver)) {
        std::string line(tree.TextOf(driver));
        for (auto leaf = tree.FirstChildIndex(driver); leaf != 0; leaf = tree.NextIndex(leaf)) {
            line += " | " + std::string(tree.TextOf(leaf));
        }
        lines.push_back(line);
    }
    return lines;
}

TEST_F(FixtureProc, TheKernelImageAndItsBuiltInDriversComeBeforeTheLoadableModules) {
    WriteFile(tree_.Proc() / "kallsyms",
              "0000000000000000 A fixed_percpu_data\nffffffff81000000 T _stext\n"
              "ffffffff81000000 T _text\nffffffffc0000000 t _text\t[ext4]\n");
    WriteFile(tree_.Root() / "boot/vmlinuz-6.1.0-test", "kernel image");
    // Built in, with parameters; built in, with only a driver (no parameters); loaded; the
    // parameters of the kernel's own code, which modules.builtin does not name; built in
    // without a trace in sysfs.
    WriteFile(tree_.Root() / "sys/module/8250/parameters/nr_uarts", "4\n");
    std::filesystem::create_directories(tree_.Root() / "sys/module/virtio_blk/drivers");
    WriteFile(tree_.Root() / "sys/module/ext4/initstate", "live\n");
    WriteFile(tree_.Root() / "sys/module/kernel/parameters/panic", "0\n");
    WriteFile(tree_.Root() / "sys/module/printk/parameters/time", "Y\n");
    WriteFile(tree_.Root() / "modules/modules.builtin",
              "kernel/drivers/tty/serial/8250/8250.ko\nkernel/drivers/block/virtio_blk.ko\n"
              "kernel/crypto/sha256_generic.ko\n");
    LinuxServices services(Roots());

    const std::string modules = (tree_.Root() / "modules").string();
    EXPECT_THAT(
        DriverBranch(services),
        ElementsAre(
            "vmlinux | ImageBaseAdress: &HFFFFFFFF81000000 | BaseFileName: " +
                (tree_.Root() / "boot/vmlinuz-6.1.0-test").string(),
            "8250 | ImageBaseAdress: &H0 | BaseFileName: kernel/drivers/tty/serial/8250/8250.ko",
            "sha256_generic | ImageBaseAdress: &H0 | BaseFileName: kernel/crypto/sha256_generic.ko",
            "virtio_blk | ImageBaseAdress: &H0 | BaseFileName: kernel/drivers/block/virtio_blk.ko",
            "ext4 | ImageBaseAdress: &H0 | BaseFileName: " + modules +
                "/kernel/fs/ext4/ext4.ko.zst",
            "snd_hda_intel | ImageBaseAdress: &H0 | BaseFileName: " + modules +
                "/kernel/sound/pci/hda/snd-hda-intel.ko.xz",
            "mystery | ImageBaseAdress: &H0 | BaseFileName: "));  // not in modules.dep
}

TEST_F(FixtureProc, FindsTheKernelsAddressWhereverKallsymsListsIt) {
    // kallsyms is read a piece at a time: the line may stand past the first piece, and be
    // cut in two by the end of one.
    std::string symbols;
    for (int i = 0; symbols.size() < 200 * 1024; ++i) {
        symbols += "ffffffff8100" + std::to_string(1000 + i % 9000) + " t filler_" +
                   std::to_string(i) + "\n";
    }
    WriteFile(tree_.Proc() / "kallsyms", symbols + "ffffffff9a000000 T _text\n");
    LinuxServices services(Roots());
    std::vector<std::uint64_t> bases;
    ASSERT_TRUE(services.EnumDeviceDrivers(bases));
    EXPECT_EQ(bases.front(), 0xffffffff9a000000u);
    EXPECT_EQ(services.GetDeviceDriverBaseNameA(0, bases.front()), "vmlinux");
}

TEST_F(FixtureProc, DriversWithHiddenAddressesStayDistinct) {
    // kptr_restrict: zeros for the kernel and every module.
    WriteFile(tree_.Proc() / "kallsyms", "0000000000000000 T _text\n");
    LinuxServices services(Roots());
    std::vector<std::uint64_t> bases;
    ASSERT_TRUE(services.EnumDeviceDrivers(bases));
    EXPECT_THAT(bases, ElementsAre(0u, 0u, 0u, 0u));
    const std::string root = (tree_.Root() / "modules").string();
    struct Expected {
        std::string baseName;
        std::string fileName;
    };
    const Expected expected[] = {
        {"vmlinux", ""},  // no image in /boot or beside the modules: unknown
        {"ext4", root + "/kernel/fs/ext4/ext4.ko.zst"},
        {"snd_hda_intel", root + "/kernel/sound/pci/hda/snd-hda-intel.ko.xz"},
        {"mystery", ""},  // not in modules.dep: unknown
    };
    for (std::size_t i = 0; i < 4; ++i) {
        EXPECT_EQ(services.GetDeviceDriverBaseNameA(i, 0), expected[i].baseName);
        EXPECT_EQ(services.GetDeviceDriverFileNameA(i, 0), expected[i].fileName);
    }
    EXPECT_EQ(services.GetDeviceDriverBaseNameA(4, 0), "");
    EXPECT_EQ(services.GetDeviceDriverBaseNameA(1, 0x1000), "");  // not the base reported
}

// Without modules.builtin, a /sys/module entry is a built-in driver only where it drives
// something the kernel shows: a file system of /proc/filesystems, or a bus driver whose
// module link names it. Parameter groups of the kernel's own code are none.
TEST_F(FixtureProc, WithoutModulesBuiltinOnlyTheEntriesThatDriveSomethingAreBuiltInDrivers) {
    std::filesystem::remove(tree_.Proc() / "modules");
    // No kallsyms either, and the image installed beside the modules.
    WriteFile(tree_.Root() / "modules/vmlinuz", "kernel image");
    WriteFile(tree_.Proc() / "filesystems", "nodev\tsysfs\nnodev\tfuse\n\text4\n\tvfat\n");
    const auto sys = tree_.Root() / "sys";
    const auto driverOf = [&sys](const std::string& bus, const std::string& driver,
                                 const std::string& module) {
        std::filesystem::create_directories(sys / "bus" / bus / "drivers" / driver);
        std::filesystem::create_directory_symlink(
            "../../../../module/" + module, sys / "bus" / bus / "drivers" / driver / "module");
    };
    for (const char* entry : {"fuse", "ext4", "virtio_blk", "8250", "printk", "workqueue",
                              "rcupdate", "keyboard", "kernel", "snd_hda_intel"}) {
        std::filesystem::create_directories(sys / "module" / entry / "parameters");
    }
    WriteFile(sys / "module/ext4/initstate", "live\n");  // loaded: no built-in driver
    WriteFile(sys / "module/snd_hda_intel/initstate", "live\n");
    driverOf("virtio", "virtio_blk", "virtio_blk");
    driverOf("platform", "serial8250", "8250");
    driverOf("pci", "snd_hda_intel", "snd_hda_intel");
    std::filesystem::create_directories(sys / "bus/pci/drivers/pcieport");  // no module link
    std::filesystem::create_directories(sys / "bus/cpu");                   // no drivers at all
    LinuxServices services(Roots());

    EXPECT_THAT(DriverBranch(services),
                ElementsAre("vmlinux | ImageBaseAdress: &H0 | BaseFileName: " +
                                (tree_.Root() / "modules/vmlinuz").string(),
                            // no modules.builtin: no file is known, the leaf ends after the
                            // blank
                            "8250 | ImageBaseAdress: &H0 | BaseFileName: ",
                            "fuse | ImageBaseAdress: &H0 | BaseFileName: ",
                            "virtio_blk | ImageBaseAdress: &H0 | BaseFileName: "));
}

TEST_F(FixtureProc, BuildsTheTreeFromTheFixture) {
    // More processes than the old fixed list of 256 held, all shown.
    for (std::uint64_t pid = 1000; pid < 1300; ++pid) {
        StatFields stat;
        stat.pid = pid;
        stat.comm = "kworker";
        tree_.AddProcess(stat, "Name:\tkworker\n", "");
    }
    LinuxServices services(Roots());
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    EXPECT_TRUE(messages.Messages().empty());
    EXPECT_EQ(services.OpenHandleCount(), 0u);
    EXPECT_EQ(ChildTexts(tree, "r").size(), 302u);  // all but the unopenable one

    const auto app = ProcessKeyOf(tree, kAppPid);
    ASSERT_TRUE(app);
    EXPECT_EQ(tree.Nodes().Find(*app)->Text(), "app");
    const auto properties = ChildTexts(tree, *app + "A");
    ASSERT_EQ(properties.size(), 8u);
    EXPECT_EQ(properties[2], "ModuleID: &H555555554000");
    if (HasOpenat2()) {
        EXPECT_EQ(properties[3], "EntryPoint: &H555555555040");
    }
    EXPECT_EQ(properties[6], "ExeFile: " + kAppPath);
    const auto memory = ChildTexts(tree, *app + "C");
    EXPECT_TRUE(Contains(memory, "WorkingSetSize: 3221225472 Byte"));
    EXPECT_TRUE(Contains(memory, "PageFaultCount: 1024"));
    const auto times = ChildTexts(tree, *app + "D");
    EXPECT_TRUE(Contains(times, "Process_Kernel_Time: 2500 msec"));
    EXPECT_TRUE(Contains(times, "Process_User_Time: 1500 msec"));
    // The library below the executable is listed; the executable itself is not.
    EXPECT_THAT(ChildTexts(tree, *app + "B"), ElementsAre("lib demo.so"));
    EXPECT_TRUE(Contains(ChildTexts(tree, *app + "E|Sonstiges"), "HandleCount: &H5"));

    const auto kthread = ProcessKeyOf(tree, kKernelThreadPid);
    ASSERT_TRUE(kthread);
    // The short form, named after status's Name.
    EXPECT_EQ(tree.Nodes().Find(*kthread)->Text(), "kthreadd");
    EXPECT_EQ(ChildTexts(tree, *kthread + "A").size(), 2u);
    EXPECT_FALSE(ProcessKeyOf(tree, kNoMapsPid));

    EXPECT_THAT(ChildTexts(tree, "d"), ElementsAre("vmlinux", "ext4", "snd_hda_intel", "mystery"));
    EXPECT_THAT(ChildTexts(tree, "X4"), ElementsAre("ImageBaseAdress: &H0", "BaseFileName: "));
    SkipWithoutOpenat2();
}

// A process whose modules are files of every kind, as its own root shows them.
class ModuleFiles {
  public:
    explicit ModuleFiles(const ProcTree& tree) : tree_(tree), rootfs_(tree.Root() / "rootfs2") {
        std::filesystem::create_directories(rootfs_);
    }
    // Adds a module at `path` in the process's view, with the inode (and device: by
    // default that of the process's root) the map names.
    Handle Add(const std::string& path, std::uint64_t inode, std::string device = {}) {
        if (device.empty()) {
            device = test::DeviceOf(rootfs_);
        }
        const Handle base = 0x100000 * (modules_.size() + 1);
        modules_.push_back(path);
        char range[64];
        std::snprintf(range, sizeof range, "%llx-%llx", static_cast<unsigned long long>(base),
                      static_cast<unsigned long long>(base + 0x1000));
        maps_ += std::string(range) + " r-xp 00000000 " + device + " " + std::to_string(inode) +
                 " " + path + "\n";
        return base;
    }
    Handle AddFile(const std::string& path, const std::string& bytes) {
        WriteFile(In(path), bytes);
        return Add(path, test::InodeOf(In(path)));
    }
    // A path of the process's view that leads to `target` (of this namespace).
    Handle AddLink(const std::string& path, const std::string& target) {
        std::filesystem::create_directories(In(path).parent_path());
        std::filesystem::create_symlink(target, In(path));
        return Add(path, test::InodeOf(target), test::DeviceOf(target));
    }
    std::filesystem::path In(const std::string& path) const { return rootfs_ / path.substr(1); }
    // The process, with `exe` naming the module at `exePath`.
    void Create(std::uint64_t pid, const std::string& exePath) const {
        StatFields stat;
        stat.pid = pid;
        tree_.AddProcess(stat, "Name:\tfiles\n", maps_, exePath);
        std::filesystem::create_directory_symlink(rootfs_, tree_.Pid(pid) / "root");
    }

  private:
    const ProcTree& tree_;
    std::filesystem::path rootfs_;
    std::vector<std::string> modules_;
    std::string maps_;
};

// The type check reads a process's module only through the process's own view of it: only
// the mapped inode, only a regular file, never a pseudo file system, never blocking.
TEST_F(FixtureProc, ReadsOnlyTheProcessesOwnRegularFiles) {
    constexpr std::uint64_t kPid = 500;
    ModuleFiles files(tree_);
    test::ElfSpec elf32;
    elf32.is64 = false;
    // Where the exe link leads here: a procfs file, as a process in a namespace of its own
    // can arrange (its own /proc/kmsg); the map names the very file.
    const Handle exe =
        files.Add("/proc/version", test::InodeOf("/proc/version"), test::DeviceOf("/proc/version"));
    const Handle app64 = files.AddFile("/bin/app64", test::MakeElf({}));
    struct Case {
        Handle module;
        std::string path;
        std::string type;
    };
    std::vector<Case> cases = {
        {exe, "/proc/version", "unknown"},
        {app64, "/bin/app64", "64-Bit"},
        // Here /bin/sh is a 64-bit program; in the process's view it is a 32-bit one.
        {files.AddFile("/bin/sh", test::MakeElf(elf32)), "/bin/sh", "32-Bit"},
        {files.AddFile("/bin/short",
                       "\x7f"
                       "EL"),
         "/bin/short", "unknown"},
        {files.Add("/bin/replaced", 1), "/bin/replaced", "unknown"},  // not the mapped inode
        {files.Add("/bin/missing", 999999), "/bin/missing", "unknown"},
        {files.AddLink("/dev/zero", "/dev/zero"), "/dev/zero", "unknown"},
        {files.AddLink("/run/version", "/proc/version"), "/run/version", "unknown"},
        {files.Add("/lib/deleted.so (deleted)", 7), "/lib/deleted.so (deleted)", "unknown"},
        {0x1234, "/bin/app64", "unknown"},  // no module of the process
    };
    // A file of the viewer's outside the process's root, with links to it from inside: an
    // absolute one, one that climbs out with "..", and a file of the same inode number on
    // another device. None is the process's file.
    const auto outside = tree_.Root() / "outside/secret";
    WriteFile(outside, test::MakeElf({}));
    const std::string climb = "../../../../../../../../../../../../.." + outside.string();
    cases.push_back(
        {files.AddLink("/lib/absolute.so", outside.string()), "/lib/absolute.so", "unknown"});
    cases.push_back({files.AddLink("/lib/climbing.so", climb), "/lib/climbing.so", "unknown"});
    WriteFile(files.In("/bin/otherdev"), test::MakeElf({}));
    cases.push_back({files.Add("/bin/otherdev", test::InodeOf(files.In("/bin/otherdev")), "ff:fe"),
                     "/bin/otherdev", "unknown"});  // the inode, but of another device
    WriteFile(files.In("/bin/replaced"), test::MakeElf({}));
    ASSERT_EQ(::mkfifo(files.In("/run/fifo").c_str(), 0600), 0);
    cases.push_back({files.Add("/run/fifo", test::InodeOf(files.In("/run/fifo"))), "/run/fifo",
                     "unknown"});  // opening it for reading would block
    std::filesystem::create_directories(files.In("/srv/dir"));
    cases.push_back(
        {files.Add("/srv/dir", test::InodeOf(files.In("/srv/dir"))), "/srv/dir", "unknown"});
    if (std::filesystem::exists("/sys/kernel/uevent_seqnum")) {
        cases.push_back(
            {files.AddLink("/run/seqnum", "/sys/kernel/uevent_seqnum"), "/run/seqnum", "unknown"});
    }
    files.Create(kPid, "/proc/version");

    LinuxServices services(Roots());
    const Handle process = services.OpenProcess(0x410, false, kPid);
    ASSERT_NE(process, 0u) << services.LastFailure();
    for (const auto& c : cases) {
        if (c.type == "unknown" || HasOpenat2()) {
            EXPECT_EQ(GetExeType(services, {process, c.module}, c.path), c.type) << c.path;
        }
    }
    EXPECT_FALSE(services.ReadFileBytes({process, exe}, "/proc/version", 0, 4));
    EXPECT_THAT(services.LastFailure(), testing::HasSubstr("pseudo file system (proc)"));
    EXPECT_FALSE(services.ReadFileBytes({0, app64}, "/bin/app64", 0, 4)) << "no process";
    if (!HasOpenat2()) {
        services.CloseHandle(process);
        SkipWithoutOpenat2();
        return;
    }

    EXPECT_EQ(services.ReadFileBytes({process, app64}, "/bin/app64", 1, 3), "ELF");
    EXPECT_EQ(services.ReadFileBytes({process, app64}, "/bin/app64", 1u << 20, 4), "");
    // A count far beyond the file allocates nothing beyond it.
    EXPECT_EQ(
        services.ReadFileBytes({process, app64}, "/bin/app64", 60, std::size_t{1} << 50)->size(),
        test::MakeElf({}).size() - 60);
    services.CloseHandle(process);
}

// Makes openat2 fail with ENOSYS for the calling process from now on, as a kernel before
// 5.6 does (a seccomp filter, seccomp(2)); false where the filter cannot be installed.
bool WithoutOpenat2() {
    sock_filter filter[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_openat2, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(filter)), filter};
    return ::prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) == 0 &&
           ::prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &program) == 0;
}

// Where the kernel has no openat2, a module that only its path inside the process's root
// reaches is not opened at all: no resolution that could lead out of the root is tried.
TEST_F(FixtureProc, WithoutOpenat2AFileReachedOnlyByItsPathIsNotOpened) {
    constexpr std::uint64_t kPid = 550;
    ModuleFiles files(tree_);
    const Handle app = files.AddFile("/bin/app64", test::MakeElf({}));
    files.Create(kPid, "/bin/app64");
    const auto typeOf = [this, app] {
        LinuxServices services(Roots());
        const Handle process = services.OpenProcess(0x410, false, kPid);
        const std::string type = GetExeType(services, {process, app}, "/bin/app64");
        return type + (type == "unknown" ? ": " + services.LastFailure() : "");
    };
    if (HasOpenat2()) {
        EXPECT_EQ(typeOf(), "64-Bit");  // the fixture has no map_files: the path is the way in
    }
    int pipeFds[2];
    ASSERT_EQ(::pipe2(pipeFds, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        const std::string type = WithoutOpenat2() ? typeOf() : "skip";
        const bool written =
            ::write(pipeFds[1], type.data(), type.size()) == static_cast<ssize_t>(type.size());
        ::_exit(written ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string type;
    char buffer[256];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;) {
        type.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    ::waitpid(child, nullptr, 0);
    if (type == "skip") {
        GTEST_SKIP() << "no seccomp filter can be installed here";
    }
    EXPECT_EQ(type, "unknown: open /bin/app64: Function not implemented");
    SkipWithoutOpenat2();
}

TEST_F(FixtureProc, ReportsTheKernelReleaseAsTheVersion) {
    LinuxServices services(Roots());
    OSVERSIONINFOA info;
    ASSERT_TRUE(services.GetVersionExA(info));
    EXPECT_EQ(info.dwPlatformId, kVerPlatformWin32Nt);
    EXPECT_EQ(info.dwMajorVersion, 6u);
    EXPECT_EQ(info.dwMinorVersion, 1u);
    EXPECT_EQ(info.dwBuildNumber, 0u);
    EXPECT_EQ(info.szCSDVersion, "6.1.0-test");
    EXPECT_EQ(services.FileNameSeparator(), "/");
    EXPECT_EQ(services.GetWindowsDirectoryA(), "");
}

// Every read keeps its own failure: a query reports the file it needed, whatever failed
// last. Here fd/ is no directory (ENOTDIR) and status has gone (ENOENT).
TEST_F(FixtureProc, EachQueryReportsTheFailureOfTheFileItNeeded) {
    constexpr NTSTATUS kUnsuccessful = 0xC0000001;
    constexpr NTSTATUS kTerminating = 0xC000010A;
    std::filesystem::remove_all(tree_.Pid(kAppPid) / "fd");
    WriteFile(tree_.Pid(kAppPid) / "fd", "not a directory");
    LinuxServices services(Roots());
    const Handle process = services.OpenProcess(0x410, false, kAppPid);
    ASSERT_NE(process, 0u) << services.LastFailure();
    std::filesystem::remove(tree_.Pid(kAppPid) / "status");

    std::uint64_t value = 0;
    EXPECT_EQ(
        services.NtQueryInformationProcess(process, PROCESSINFOCLASS::ProcessHandleCount, value),
        kUnsuccessful);
    EXPECT_EQ(
        services.NtQueryInformationProcess(process, PROCESSINFOCLASS::ProcessDebugPort, value),
        kTerminating);
    EXPECT_THAT(services.LastFailure(), testing::HasSubstr("/100/status"));
    EXPECT_EQ(
        services.NtQueryInformationProcess(process, PROCESSINFOCLASS::ProcessHandleCount, value),
        kUnsuccessful);
    VM_COUNTERS vm;
    EXPECT_EQ(services.NtQueryInformationProcess(process, vm), kTerminating);
    PROCESS_BASIC_INFORMATION basic;
    EXPECT_EQ(services.NtQueryInformationProcess(process, basic), kStatusSuccess);
    EXPECT_TRUE(services.CloseHandle(process));
}

// ntstatus.h's values for each errno a read of /proc can end with.
TEST(NtStatusOfErrno, TranslatesAsTheTableSays) {
    const struct {
        int error;
        NTSTATUS status;
    } cases[] = {
        {EACCES, 0xC0000022},                         // STATUS_ACCESS_DENIED
        {EPERM, 0xC0000022},  {ENOENT, 0xC000010A},   // STATUS_PROCESS_IS_TERMINATING
        {ESRCH, 0xC000010A},  {ENOTDIR, 0xC0000001},  // STATUS_UNSUCCESSFUL
        {EIO, 0xC0000001},    {EINVAL, 0xC0000001},  {ENODATA, 0xC0000001}, {0, 0xC0000001},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NtStatusOfErrno(c.error), c.status) << "errno " << c.error;
    }
}

// A failure is kept as numbers; its words are made when asked for.
TEST(FailureText, NamesTheOperationTheFileAndTheSystemsReason) {
    const struct {
        CallFailure failure;
        std::string text;
        int error;
    } cases[] = {
        {CallFailure{}, "", 0},
        {MakeFailure("read", "/proc/42/status", ENOENT),
         "read /proc/42/status: No such file or directory", ENOENT},
        {MakeFailure("open", "/proc/42/maps", EACCES), "open /proc/42/maps: Permission denied",
         EACCES},
        {MakeFailure("open", "/proc/kmsg on a pseudo file system (proc)", EPERM),
         "open /proc/kmsg on a pseudo file system (proc): Operation not permitted", EPERM},
        {CallFailure{CallFailure::Kind::WindowsError, "OpenProcess", "4", 87},
         "OpenProcess 4: error 87", 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(FailureText(c.failure), c.text);
        EXPECT_EQ(ErrnoOf(c.failure), c.error) << c.text;
    }
}

TEST(LinuxServicesRoot, AMissingProcRootFailsEveryCall) {
    LinuxRoots roots;
    roots.proc = "/nonexistent/proc";
    LinuxServices services(roots);
    std::vector<ProcessId> ids;
    EXPECT_FALSE(services.EnumProcesses(ids));
    EXPECT_EQ(services.OpenProcess(0x410, false, 1), 0u);
    std::vector<std::uint64_t> bases;
    EXPECT_FALSE(services.EnumDeviceDrivers(bases));
    EXPECT_THAT(services.LastFailure(), testing::HasSubstr("/nonexistent/proc"));
}

}  // namespace
}  // namespace ruroviz::linux

namespace ruroviz::linux {
namespace {

// Sets an environment variable for one scope.
class ScopedEnv {
  public:
    ScopedEnv(const char* name, const char* value) : name_(name) {
        if (const char* old = std::getenv(name)) {
            old_ = old;
        }
        ::setenv(name, value, 1);
        ::tzset();
    }
    ~ScopedEnv() {
        if (old_) {
            ::setenv(name_, old_->c_str(), 1);
        } else {
            ::unsetenv(name_);
        }
        ::tzset();
    }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

  private:
    const char* name_;
    std::optional<std::string> old_;
};

TEST(LinuxLocalTime, AddsTheCurrentOffsetAndFormatsWithTheLocalePictures) {
    const ScopedEnv zone("TZ", "IST-5:30");  // POSIX TZ: 5 h 30 min east of UTC, no DST
    const ScopedEnv locale("LC_ALL", "C");
    LinuxServices services;
    EXPECT_EQ(services.UtcOffsetMinutes(), 330);
    EXPECT_EQ(services.DefaultDatePicture(), "MM/dd/yy");
    EXPECT_EQ(services.DefaultTimePicture(), "HH:mm:ss");

    // 2026-12-22 08:35:09.250 UTC is 14:05:09.250 at +05:30.
    const std::uint64_t utc = 116'444'736'000'000'000 + 1'797'928'509ull * 10'000'000 + 2'500'000;
    const FormattedFileTime local = FormatFileTime(services, FILETIME::FromTicks(utc));
    EXPECT_EQ(local.date, "12/22/26");
    EXPECT_EQ(local.time, "14:05:09");
    EXPECT_EQ(local.milliseconds, 250);

    FILETIME out = FILETIME::FromTicks(7);
    EXPECT_FALSE(services.FileTimeToLocalFileTime(FILETIME::FromTicks(~std::uint64_t{0}), out));
    EXPECT_EQ(out.Ticks(), 7u);
}

TEST(LinuxLocalTime, AnUnknownLocaleFallsBackToTheCLocale) {
    const ScopedEnv locale("LC_ALL", "xx_NOWHERE.UTF-8");
    LinuxServices services;
    EXPECT_EQ(services.DefaultDatePicture(), "MM/dd/yy");
    EXPECT_EQ(services.DefaultTimePicture(), "HH:mm:ss");
}

}  // namespace
}  // namespace ruroviz::linux
