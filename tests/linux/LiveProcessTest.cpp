// The Linux backend on this machine's own /proc: a child of known properties checked
// against what the kernel says, processes that exit while they are examined, and a run as
// an unprivileged user.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sched.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "LiveChildProcess.h"
#include "Namespaces.h"
#include "ProcFixture.h"
#include "sysinfo/LiveServices.h"
#include "sysinfo/PsApi.h"
#include "sysinfo/linux/LinuxServices.h"
#include "tests/support/TreeQueries.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz::linux {
namespace {

namespace fs = std::filesystem;
using test::ChildTexts;
using test::Contains;
using test::ProcessKeyOf;

using test::EnterNamespaceOfItsOwn;
using test::InChild;
using test::kChildDescriptors;
using test::kChildMebibytes;
using test::LiveChild;
using test::WhyNoNamespaces;
constexpr std::uint32_t kAccess = kProcessQueryInformation | kProcessVmRead;

// Collects failures as text, so that a check also runs in a child process.
class Failures {
  public:
    template <typename A, typename B>
    void Equal(const A& actual, const B& expected, const std::string& what) {
        if (!(actual == expected)) {
            text_ += what + ": got " + ToText(actual) + ", expected " + ToText(expected) + "\n";
        }
    }
    void True(bool condition, const std::string& what) {
        if (!condition) {
            text_ += what + "\n";
        }
    }
    const std::string& Text() const { return text_; }

  private:
    template <typename T>
    static std::string ToText(const T& value) {
        // std::to_string takes arithmetic values only; whatever else is compared must convert to
        // std::string.
        if constexpr (std::is_arithmetic_v<T>) {
            return std::to_string(value);
        } else {
            return std::string(value);
        }
    }
    std::string text_;
};

// The auxiliary vector the kernel gave the process (getauxval(3) in its own terms).
std::map<std::uint64_t, std::uint64_t> AuxvOf(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/auxv", std::ios::binary);
    std::map<std::uint64_t, std::uint64_t> auxv;
    std::uint64_t pair[2];
    // Each entry is a type followed by its value, both read as 64-bit words. Type 0 (AT_NULL) ends
    // the vector. A file that cannot be opened gives an empty map, which is why CheckLiveChild
    // asks count() before at().
    while (in.read(reinterpret_cast<char*>(pair), sizeof pair) && pair[0] != 0) {
        auxv[pair[0]] = pair[1];
    }
    return auxv;
}

// The iterator leaves out "." and "..", so each entry counted is one open descriptor. It throws if
// the folder cannot be opened.
std::uint64_t DescriptorCountOf(pid_t pid) {
    std::uint64_t count = 0;
    for ([[maybe_unused]] const auto& entry :
         fs::directory_iterator("/proc/" + std::to_string(pid) + "/fd")) {
        ++count;
    }
    return count;
}

std::string Hex(std::uint64_t value) { return HexText(value); }

// The child opened and its modules listed; no modules where either failed.
struct OpenedProcess {
    Handle process = 0;
    std::vector<Handle> modules;
};
OpenedProcess OpenWithModules(LinuxServices& services, const LiveChild& child) {
    OpenedProcess opened;
    opened.process = services.OpenProcess(kAccess, false, static_cast<ProcessId>(child.Pid()));
    if (opened.process != 0 && !services.EnumProcessModules(opened.process, opened.modules)) {
        opened.modules.clear();
    }
    return opened;
}

// Everything the backend says about the live child, against the kernel's own account.
std::string CheckLiveChild(const std::string& program = RUROVIZ_LIVE_CHILD,
                           const std::string& library = RUROVIZ_LIVE_LIBRARY) {
    // The steps go from single queries on one handle to a whole tree built by ProcessTreeBuilder.
    // A child that did not start or cannot be opened ends the check at once, since nothing after
    // it would mean anything; later failures are collected.
    Failures check;
    LiveChild child(program.c_str(), library.c_str());
    if (!child.Ready()) {
        return "the live child did not start";
    }
    // The kernel's maps show resolved paths, so a build path with links or ".." in it would not
    // equal the module names without canonical().
    const std::string childPath = fs::canonical(program).string();
    const std::string libraryPath = fs::canonical(library).string();
    LinuxServices services;
    const Handle process = services.OpenProcess(kAccess, false, child.Pid());
    if (process == 0) {
        return "cannot open the live child: " + services.LastFailure();
    }

    std::vector<Handle> modules;
    check.True(services.EnumProcessModules(process, modules), "module list");
    std::vector<std::string> names;
    for (Handle module : modules) {
        names.push_back(services.GetModuleFileNameExA(process, module));
    }
    // Later steps take modules[0] as the executable, so its place in the list is part of what is
    // promised, not just its presence.
    check.True(!names.empty() && names.front() == childPath, "the executable comes first");
    check.True(Contains(names, libraryPath), "the loaded library is listed");

    const auto auxv = AuxvOf(child.Pid());
    MODULEINFO exe;
    check.True(!modules.empty() && services.GetModuleInformation(process, modules[0], exe),
               "executable information");
    // Both addresses are compared as hexadecimal text to make a failure readable. A missing
    // AT_ENTRY counts as 0 and so fails against a real entry point.
    check.Equal(Hex(exe.EntryPoint), Hex(auxv.count(9) ? auxv.at(9) : 0), "entry (AT_ENTRY)");
    // A module handle is compared directly with an address here: AT_BASE is where the kernel
    // loaded the dynamic linker, and one of the listed handles must be that number.
    check.True(
        auxv.count(7) && std::find(modules.begin(), modules.end(), auxv.at(7)) != modules.end(),
        "the program interpreter is at AT_BASE");

    std::uint64_t handles = 0;
    check.Equal(
        services.NtQueryInformationProcess(process, PROCESSINFOCLASS::ProcessHandleCount, handles),
        kStatusSuccess, "handle count status");
    // The two counts are taken at different moments. They can be compared because the child has
    // already reported ready and now waits for its stdin to end.
    check.Equal(handles, DescriptorCountOf(child.Pid()), "handle count");
    // Three standard streams and the 7 descriptors asked for on the command line make at least 10.
    check.True(handles >= 3 + kChildDescriptors, "the opened descriptors are counted");

    // The child inherited this process's limits.
    struct rlimit rss {};
    // Limits pass through fork and exec unchanged, so getrlimit here gives the child's values too.
    // An unlimited one is RLIM_INFINITY, and the backend has to report that same number for it,
    // not 0.
    struct rlimit data {};
    ::getrlimit(RLIMIT_RSS, &rss);
    ::getrlimit(RLIMIT_DATA, &data);
    std::uint64_t minimum = 1;
    std::uint64_t maximum = 0;
    check.True(services.GetProcessWorkingSetSize(process, minimum, maximum), "working set");
    check.Equal(maximum, static_cast<std::uint64_t>(rss.rlim_cur), "RLIMIT_RSS");
    POOLED_USAGE_AND_LIMITS pool;
    check.Equal(services.NtQueryInformationProcess(process, pool), kStatusSuccess, "pool");
    check.Equal(pool.PagefileLimit, static_cast<std::uint64_t>(data.rlim_cur), "RLIMIT_DATA");

    PROCESS_MEMORY_COUNTERS counters;
    check.True(services.GetProcessMemoryInfo(process, counters), "memory counters");
    // 32 shifted left by 20 is 33,554,432 bytes. The working set may be larger, since the
    // program's own code and libraries count as well.
    check.True(counters.WorkingSetSize >= std::uint64_t{kChildMebibytes} << 20,
               "working set holds the touched memory: " + std::to_string(counters.WorkingSetSize));
    check.True(counters.PeakWorkingSetSize >= counters.WorkingSetSize, "peak working set");

    FILETIME creation, exit, kernel, user;
    check.True(services.GetProcessTimes(process, creation, exit, kernel, user), "times");
    check.True(user.Ticks() > 0, "user time counted");
    // FILETIME counts steps of 100 nanoseconds from the start of 1601. Unix seconds are therefore
    // multiplied by 10,000,000 and moved by the distance between 1601 and 1970.
    const std::uint64_t now =
        116'444'736'000'000'000 + static_cast<std::uint64_t>(std::time(nullptr)) * 10'000'000;
    const std::uint64_t slack = 60ull * 10'000'000;  // btime is whole seconds, and drifts
    // The slack is added on either side instead of subtracted, because the ticks are unsigned and
    // a difference below zero would wrap to a huge number. Sixty seconds are 600,000,000 ticks.
    check.True(creation.Ticks() + slack > now && creation.Ticks() < now + slack,
               "created just now");

    PROCESS_BASIC_INFORMATION basic;
    check.Equal(services.NtQueryInformationProcess(process, basic), kStatusSuccess, "basic");
    check.Equal(basic.UniqueProcessId, static_cast<std::uint64_t>(child.Pid()), "pid");
    check.Equal(basic.InheritedFromUniqueProcessId, static_cast<std::uint64_t>(::getpid()),
                "parent pid");
    // 0x103 (259) is the Windows exit status of a process that has not ended yet; the backend
    // reports it for a running Linux process too.
    check.Equal(basic.ExitStatus, 0x103u, "still active");
    // This handle has to be closed before the tree is built, or the count of open handles checked
    // below would be 1 even if the builder closed all of its own.
    services.CloseHandle(process);

    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    check.True(messages.Messages().empty(), "no message");
    check.Equal(services.OpenHandleCount(), 0u, "every handle closed");
    const auto key = ProcessKeyOf(tree, static_cast<std::uint64_t>(child.Pid()));
    check.True(key.has_value(), "the child has a branch");
    // A branch's key is the prefix of the keys below it: the process key with "A" leads to the
    // executable's details and with "B" to the modules.
    if (key) {
        check.Equal(std::string(tree.Nodes().Find(*key)->Text()),
                    fs::path(childPath).filename().string(), "branch text");
        check.True(
            Contains(ChildTexts(tree, *key + "B"), fs::path(libraryPath).filename().string()),
            "library module node");
        // Either width is accepted, since the child may be built for both; what matters is that
        // the type could be told at all.
        check.True(Contains(ChildTexts(tree, *key + "A"), "Type: 64-Bit") ||
                       Contains(ChildTexts(tree, *key + "A"), "Type: 32-Bit"),
                   "executable type");
    }
    // This process itself is the user's own: it is shown in full.
    const auto self = ProcessKeyOf(tree, static_cast<std::uint64_t>(::getpid()));
    // In the run as nobody this is the forked child, not the test program, so getpid() still names
    // a process of the same user as the viewer.
    check.True(self && ChildTexts(tree, *self + "B").size() > 0, "this process in full form");
    return check.Text();
}

TEST(LiveProcess, TheChildIsShownAsTheKernelKnowsIt) { EXPECT_EQ(CheckLiveChild(), ""); }

// The name a process is known by without its module list is the kernel's task name: the
// program's file name cut to 15 bytes (TASK_COMM_LEN), a kernel thread's own name.
TEST(LiveProcess, EachProcessIsNamedAsTheKernelNamesIt) {
    const LiveChild child;
    ASSERT_TRUE(child.Ready());
    LinuxServices services;
    const std::string program = fs::path(RUROVIZ_LIVE_CHILD).filename().string();
    const Handle process =
        services.OpenProcess(kAccess, false, static_cast<ProcessId>(child.Pid()));
    ASSERT_NE(process, 0u) << services.LastFailure();
    // substr(0, 15) leaves a shorter file name whole, so the comparison holds for a program name
    // of any length.
    EXPECT_EQ(services.GetProcessImageFileNameA(process), program.substr(0, 15));
    services.CloseHandle(process);
    // pid 2 is kthreadd where this process sees the kernel's threads (not in a container).
    std::ifstream comm("/proc/2/comm");
    std::string kthread;
    // The name is checked as well as the file: in a container pid 2 may be missing or be some
    // ordinary process.
    if (std::getline(comm, kthread) && kthread == "kthreadd") {
        const Handle thread = services.OpenProcess(kAccess, false, 2);
        ASSERT_NE(thread, 0u) << services.LastFailure();
        EXPECT_EQ(services.GetProcessImageFileNameA(thread), "kthreadd");
        std::vector<Handle> modules;
        // A kernel thread can be opened and named, but it has no user address space, so there are
        // no modules to list and the call reports failure instead of an empty success.
        EXPECT_FALSE(services.EnumProcessModules(thread, modules)) << "a kernel thread";
        services.CloseHandle(thread);
    }
}

TEST(LiveProcess, AsAnUnprivilegedUserOtherUsersProcessesAreLeftOut) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to change to another user";
    }
    // The build tree may lie where the other user cannot enter (under /root, say): the
    // child and its library run from a folder of their own.
    const fs::path folder =
        fs::temp_directory_path() / ("ruroviz-live-child-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    // This is mode 0755: root keeps the right to write, and nobody may enter the folder and read
    // what is in it.
    fs::permissions(folder, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    const fs::path program = folder / fs::path(RUROVIZ_LIVE_CHILD).filename();
    const fs::path library = folder / fs::path(RUROVIZ_LIVE_LIBRARY).filename();
    fs::copy_file(RUROVIZ_LIVE_CHILD, program, fs::copy_options::overwrite_existing);
    fs::copy_file(RUROVIZ_LIVE_LIBRARY, library, fs::copy_options::overwrite_existing);
    // The lambda runs in a forked child after it has given up root. It hands its findings back as
    // text, and the references it captures stay good because fork copies the memory they point to.
    const auto failure = test::RunAsNobody([&] {
        std::string failures = CheckLiveChild(program.string(), library.string());
        LinuxServices services;
        // The parent runs as root: its map may not be read, so it cannot be opened.
        if (services.OpenProcess(kAccess, false, static_cast<ProcessId>(::getppid())) != 0) {
            failures += "opened a process of another user\n";
        }
        TreeView tree;
        RecordedMessages messages;
        ProcessTreeBuilder(tree, services, messages).EnumProcess();
        // Opening and showing are checked separately: a process that cannot be opened must have no
        // branch at all, not an empty one.
        if (ProcessKeyOf(tree, static_cast<std::uint64_t>(::getppid()))) {
            failures += "another user's process is shown\n";
        }
        // Leaving out other users' processes is the normal case for such a user, so it must not
        // raise a message for each of them.
        if (!messages.Messages().empty()) {
            failures += "a message was shown\n";
        }
        return failures;
    });
    // The folder goes before the assertions, because a failed ASSERT returns from the test at once
    // and would leave it behind.
    fs::remove_all(folder);
    // RunAsNobody gives nullopt only where the user is not root, and the skip above has already
    // ruled that out.
    ASSERT_TRUE(failure);
    EXPECT_EQ(*failure, "");
}

TEST(LiveProcess, AZombieOpensInTheShortFormWithItsExitCode) {
    const pid_t child = ::fork();
    if (child == 0) {
        ::_exit(3);
    }
    siginfo_t info{};
    // WNOWAIT waits for the exit but leaves the child unreaped. An ordinary wait would remove its
    // /proc entry, and there would be no zombie to open.
    ASSERT_EQ(::waitid(P_PID, static_cast<id_t>(child), &info, WEXITED | WNOWAIT), 0);
    LinuxServices services;
    const Handle process = services.OpenProcess(kAccess, false, static_cast<ProcessId>(child));
    ASSERT_NE(process, 0u) << services.LastFailure();
    std::vector<Handle> modules;
    // The kernel has already released the memory of an exited process, so no module can be found.
    EXPECT_FALSE(services.EnumProcessModules(process, modules));
    PROCESS_BASIC_INFORMATION basic;
    EXPECT_EQ(services.NtQueryInformationProcess(process, basic), kStatusSuccess);
    // The kernel's stat line keeps the status in the form waitpid reports, 3 << 8 = 768. The
    // backend has to turn that into the plain exit code 3.
    EXPECT_EQ(basic.ExitStatus, 3u);
    services.CloseHandle(process);
    ::waitpid(child, nullptr, 0);
}

TEST(LiveProcess, AProcessThatExitsAfterOpeningFailsItsQueriesQuietly) {
    int gate[2];
    ASSERT_EQ(::pipe2(gate, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    if (child == 0) {
        char byte;
        // Nothing is ever written to the pipe, so the child blocks here and is certain to be alive
        // when it is opened. SIGKILL ends it later.
        [[maybe_unused]] auto ignored = ::read(gate[0], &byte, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    LinuxServices services;
    const Handle process = services.OpenProcess(kAccess, false, static_cast<ProcessId>(child));
    ASSERT_NE(process, 0u) << services.LastFailure();
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    ::close(gate[1]);

    std::vector<Handle> modules;
    // By now waitpid has reaped the child and its /proc folder is gone, while the handle is still
    // open. Each query must report failure instead of throwing or returning old values.
    EXPECT_FALSE(services.EnumProcessModules(process, modules));
    PROCESS_MEMORY_COUNTERS counters;
    EXPECT_FALSE(services.GetProcessMemoryInfo(process, counters));
    std::uint64_t handles = 0;
    EXPECT_NE(
        services.NtQueryInformationProcess(process, PROCESSINFOCLASS::ProcessHandleCount, handles),
        kStatusSuccess);
    // A quiet failure still leaves its reason in LastFailure(), which the other tests print.
    EXPECT_FALSE(services.LastFailure().empty());
    // The handle belongs to the service, not to the process, so closing it succeeds after the
    // process has gone. Opening the same pid again gives 0.
    EXPECT_TRUE(services.CloseHandle(process));
    EXPECT_EQ(services.OpenProcess(kAccess, false, static_cast<ProcessId>(child)), 0u);
}

// A child of the soft RLIMIT_RSS `residentSet` (set before the fork, so that it holds from
// the child's first instant), which waits until it is killed.
pid_t ChildWithResidentSetLimit(rlim_t residentSet) {
    const rlimit limit{residentSet, RLIM_INFINITY};
    ::setrlimit(RLIMIT_RSS, &limit);
    const pid_t child = ::fork();
    if (child == 0) {
        for (;;) {
            ::pause();
        }
    }
    return child;
}

// In the first process of a pid namespace of its own, with its procfs on /proc: opens a
// child, lets it die, makes the next child take its pid again (ns_last_pid), and asks the
// old handle for the limits. Empty where the old handle fails as it should, else why not;
// "skip: ..." where the namespace cannot hand the pid out again.
std::string LimitsThroughAHandleWhosePidIsReused(bool countReadFirst) {
    if (const int error = test::MountProcOfThisPidNamespace(); error != 0) {
        return std::string("skip: no procfs of the pid namespace: ") + std::strerror(error);
    }
    constexpr rlim_t kFirst = 11 << 20;
    constexpr rlim_t kSecond = 22 << 20;
    const pid_t first = ChildWithResidentSetLimit(kFirst);
    LinuxServices services;
    const Handle process = services.OpenProcess(kAccess, false, static_cast<ProcessId>(first));
    if (process == 0) {
        return "the first child does not open: " + services.LastFailure();
    }
    std::uint64_t handles = 0;
    if (countReadFirst && services.NtQueryInformationProcess(
                              process, PROCESSINFOCLASS::ProcessHandleCount, handles) != 0) {
        return "no descriptor count: " + services.LastFailure();
    }
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    std::ofstream lastPid("/proc/sys/kernel/ns_last_pid");
    lastPid << first - 1 << std::flush;
    if (!lastPid) {
        return std::string("skip: ns_last_pid cannot be written: ") + std::strerror(errno);
    }
    lastPid.close();
    const pid_t second = ChildWithResidentSetLimit(kSecond);
    std::string result;
    std::uint64_t minimum = 0, maximum = 0;
    if (second != first) {
        result = "skip: the pid was not handed out again";
    } else if (services.GetProcessWorkingSetSize(process, minimum, maximum)) {
        result = "the old handle gives limits: " + std::to_string(maximum) +
                 (maximum == kSecond ? " (the new process's)" : "");
    }
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
    services.CloseHandle(process);
    return result;
}

TEST(LiveProcess, AHandleWhosePidIsHandedOutAgainGivesNoLimits) {
    for (const bool countReadFirst : {false, true}) {
        SCOPED_TRACE(countReadFirst ? "the descriptor count read before" : "the limits first");
        const std::string result = InChild([countReadFirst] {
            if (const int error = test::PidNamespaceForTheNextChild(); error != 0) {
                return std::string("skip: no pid namespace of its own: ") + std::strerror(error);
            }
            return InChild(
                [countReadFirst] { return LimitsThroughAHandleWhosePidIsReused(countReadFirst); });
        });
        if (result.starts_with("skip: ")) {
            GTEST_SKIP() << result.substr(6);
        }
        EXPECT_EQ(result, "");
    }
}

// One build's look at `pid` on `services`: its name (status), its pid (stat) and its
// resident-set limit, or why not.
struct Look {
    std::string name;
    std::uint64_t pid = 0;
    std::uint64_t residentSetLimit = 0;
};
std::optional<Look> LookAt(LinuxServices& services, pid_t pid, std::string& why) {
    std::vector<ProcessId> ids;
    services.EnumProcesses(ids);
    const Handle process = services.OpenProcess(kAccess, false, static_cast<ProcessId>(pid));
    if (process == 0) {
        why = "does not open: " + services.LastFailure();
        return std::nullopt;
    }
    Look look;
    PROCESS_BASIC_INFORMATION basic;
    std::uint64_t minimum = 0;
    look.name = services.GetProcessImageFileNameA(process);
    if (services.NtQueryInformationProcess(process, basic) != kStatusSuccess ||
        !services.GetProcessWorkingSetSize(process, minimum, look.residentSetLimit)) {
        why = "no facts: " + services.LastFailure();
    }
    look.pid = basic.UniqueProcessId;
    services.CloseHandle(process);
    return why.empty() ? std::optional<Look>(look) : std::nullopt;
}

// A child named `name` (its comm, inherited from this process) of the soft RLIMIT_RSS
// `residentSet`, which waits until it is killed.
pid_t NamedChild(const char* name, rlim_t residentSet) {
    ::prctl(PR_SET_NAME, name, 0, 0, 0);
    return ChildWithResidentSetLimit(residentSet);
}

// As LimitsThroughAHandleWhosePidIsReused, across two builds on one services object that
// keeps its process files: the second build must see the second process. Empty where it
// does, else what it saw.
std::string KeptFilesOfAPidHandedOutAgain() {
    if (const int error = test::MountProcOfThisPidNamespace(); error != 0) {
        return std::string("skip: no procfs of the pid namespace: ") + std::strerror(error);
    }
    constexpr rlim_t kFirst = 11 << 20;
    constexpr rlim_t kSecond = 22 << 20;
    LinuxServices services;
    services.KeepProcessFiles();
    std::string why;
    const pid_t first = NamedChild("first", kFirst);
    const auto before = LookAt(services, first, why);
    ::kill(first, SIGKILL);
    ::waitpid(first, nullptr, 0);
    if (!before || before->name != "first" || services.KeptDescriptorCount() != 3) {
        return "the first build: " + why + " kept " +
               std::to_string(services.KeptDescriptorCount());
    }
    std::ofstream lastPid("/proc/sys/kernel/ns_last_pid");
    lastPid << first - 1 << std::flush;
    if (!lastPid) {
        return std::string("skip: ns_last_pid cannot be written: ") + std::strerror(errno);
    }
    lastPid.close();
    const pid_t second = NamedChild("second", kSecond);
    std::string result;
    if (second != first) {
        result = "skip: the pid was not handed out again";
    } else if (const auto after = LookAt(services, second, why); !after) {
        result = "the second build: " + why;
    } else if (after->name != "second" || after->pid != static_cast<std::uint64_t>(second) ||
               after->residentSetLimit != kSecond) {
        result = "the second build sees " + after->name + " with the limit " +
                 std::to_string(after->residentSetLimit);
    }
    ::kill(second, SIGKILL);
    ::waitpid(second, nullptr, 0);
    return result;
}

TEST(LiveProcess, FilesKeptAcrossBuildsNeverAnswerForAProcessThatTookTheirPid) {
    const std::string result = InChild([] {
        if (const int error = test::PidNamespaceForTheNextChild(); error != 0) {
            return std::string("skip: no pid namespace of its own: ") + std::strerror(error);
        }
        return InChild(KeptFilesOfAPidHandedOutAgain);
    });
    if (result.starts_with("skip: ")) {
        GTEST_SKIP() << result.substr(6);
    }
    EXPECT_EQ(result, "");
}

// The kept files of a process that has gone are closed at the next enumeration; a services
// object told nothing keeps none.
TEST(LiveProcess, FilesKeptAcrossBuildsAreClosedOnceTheirProcessHasGone) {
    for (const bool keep : {true, false}) {
        SCOPED_TRACE(keep ? "kept" : "a one-shot build");
        LinuxServices services;
        if (keep) {
            services.KeepProcessFiles();
        }
        const std::uint64_t open = DescriptorCountOf(::getpid());
        const pid_t child = ChildWithResidentSetLimit(RLIM_INFINITY);
        std::string why;
        ASSERT_TRUE(LookAt(services, child, why)) << why;
        EXPECT_EQ(services.KeptDescriptorCount(), keep ? 3u : 0u);
        EXPECT_EQ(DescriptorCountOf(::getpid()), open + services.KeptDescriptorCount());
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
        std::vector<ProcessId> ids;
        ASSERT_TRUE(services.EnumProcesses(ids));
        EXPECT_EQ(services.KeptDescriptorCount(), 0u);
        EXPECT_EQ(DescriptorCountOf(::getpid()), open);
    }
}

// Kept files stay bounded by the cap asked for: the processes beyond it are opened afresh.
TEST(LiveProcess, FilesKeptAcrossBuildsStayWithinTheirCap) {
    LinuxServices services;
    services.KeepProcessFiles(4);
    const pid_t children[] = {ChildWithResidentSetLimit(RLIM_INFINITY),
                              ChildWithResidentSetLimit(RLIM_INFINITY)};
    for (int build = 0; build < 2; ++build) {
        for (const pid_t child : children) {
            std::string why;
            const auto look = LookAt(services, child, why);
            ASSERT_TRUE(look) << why;
            EXPECT_EQ(look->pid, static_cast<std::uint64_t>(child));
        }
        EXPECT_EQ(services.KeptDescriptorCount(), 3u);
    }
    for (const pid_t child : children) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

// The factory of a server's services keeps a process's files within the cap it is given
// (here room for one process, not two); the one-shot factory keeps none.
TEST(LiveProcess, OnlyTheLongLivedFactoryKeepsFilesAcrossBuilds) {
    const pid_t children[] = {ChildWithResidentSetLimit(RLIM_INFINITY),
                              ChildWithResidentSetLimit(RLIM_INFINITY)};
    const struct {
        const char* what;
        std::unique_ptr<SystemServices> services;
        std::size_t kept;
    } cases[] = {{"long-lived", MakeLongLivedLiveServices(5), 3},
                 {"one-shot", MakeLiveServices(), 0}};
    for (const auto& each : cases) {
        SCOPED_TRACE(each.what);
        auto* services = dynamic_cast<LinuxServices*>(each.services.get());
        ASSERT_NE(services, nullptr);
        for (const pid_t child : children) {
            std::string why;
            ASSERT_TRUE(LookAt(*services, child, why)) << why;
        }
        EXPECT_EQ(services->KeptDescriptorCount(), each.kept);
    }
    for (const pid_t child : children) {
        ::kill(child, SIGKILL);
        ::waitpid(child, nullptr, 0);
    }
}

TEST(LiveProcess, AnExecutableDeletedWhileItRunsStaysItsFirstModule) {
    // Next to the original, which is on a file system that allows executing it.
    const fs::path copy = fs::path(RUROVIZ_LIVE_CHILD).parent_path() /
                          ("deleted-live-child-" + std::to_string(::getpid()));
    fs::copy_file(RUROVIZ_LIVE_CHILD, copy, fs::copy_options::overwrite_existing);
    const LiveChild child(copy.c_str());
    // The LiveChild constructor has already waited for "ready\n", so the exec is over and the file
    // can go. It is removed before the assertion so that a failed start leaves no copy behind.
    fs::remove(copy);
    ASSERT_TRUE(child.Ready());

    LinuxServices services;
    const auto [process, modules] = OpenWithModules(services, child);
    ASSERT_FALSE(modules.empty()) << services.LastFailure();
    // The kernel marks the path (fs/d_path.c); the module is the one exe names.
    EXPECT_EQ(services.GetModuleFileNameExA(process, modules.front()),
              copy.string() + " (deleted)");
    MODULEINFO info;
    ASSERT_TRUE(services.GetModuleInformation(process, modules.front(), info));
    if (::geteuid() == 0) {  // map_files, the deleted file's only way in, needs privilege
        const auto auxv = AuxvOf(child.Pid());
        EXPECT_EQ(Hex(info.EntryPoint), Hex(auxv.at(9)));
    }
    // Its type is told all the same: the file is read through exe, not by its path.
    EXPECT_EQ(GetExeType(services, {process, modules.front()},
                         services.GetModuleFileNameExA(process, modules.front())),
              sizeof(void*) == 8 ? "64-Bit" : "32-Bit");
    services.CloseHandle(process);
}

// A process in namespaces of its own runs a program at a path that, in the viewer's
// namespace, names quite another file: the viewer reads the process's own executable.
TEST(LiveProcess, AProgramOfAMountNamespaceOfItsOwnIsReadThroughItsOwnView) {
    const fs::path folder =
        fs::temp_directory_path() / ("ruroviz-namespace-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    const fs::path program = folder / "program";
    // What the path names here: a 32-bit PE image ("MZ", e_lfanew 64, "PE").
    std::string image(66, '\0');
    image.replace(0, 2, "MZ");
    image[60] = 64;
    image.replace(64, 2, "PE");
    test::WriteFile(program, image);
    // The probe enters the namespaces in a forked process of its own, so this process keeps its
    // view of the folder whatever the outcome.
    const std::string why = WhyNoNamespaces(folder);
    if (!why.empty()) {
        fs::remove_all(folder);
        GTEST_SKIP() << why;
    }
    // This runs between fork and exec, so the new namespaces belong to the child alone. The empty
    // tmpfs hides the PE image from it, and the real program is then copied to the same path.
    const auto inItsOwnNamespace = [&folder, &program] {
        // Exiting here closes the output pipe without "ready\n", so the constructor returns and
        // Ready() is false. A failed copy ends the same way, through the exec that cannot find or
        // run the program.
        if (EnterNamespaceOfItsOwn(folder) != 0) {
            ::_exit(126);
        }
        std::error_code failed;
        fs::copy_file(RUROVIZ_LIVE_CHILD, program, failed);
        fs::permissions(program, fs::perms::owner_all, failed);
    };
    {
        // The inner scope ends the child, and with it the namespace and its tmpfs, before the
        // folder is removed.
        const LiveChild child(program.c_str(), RUROVIZ_LIVE_LIBRARY, inItsOwnNamespace);
        ASSERT_TRUE(child.Ready());
        LinuxServices services;
        const auto [process, modules] = OpenWithModules(services, child);
        ASSERT_FALSE(modules.empty()) << services.LastFailure();
        EXPECT_EQ(services.GetModuleFileNameExA(process, modules.front()), program.string());
        // On a 64-bit build the two files give different answers: the viewer's own file at this
        // path would be told as 32-bit, the child's as 64-bit.
        EXPECT_EQ(GetExeType(services, {process, modules.front()}, program.string()),
                  sizeof(void*) == 8 ? "64-Bit" : "32-Bit")
            << "read the viewer's " << program << ": " << services.LastFailure();
        MODULEINFO info;
        ASSERT_TRUE(services.GetModuleInformation(process, modules.front(), info));
        EXPECT_EQ(Hex(info.EntryPoint), Hex(AuxvOf(child.Pid()).at(9))) << "from its own head";
        services.CloseHandle(process);

        TreeView tree;
        RecordedMessages messages;
        ProcessTreeBuilder(tree, services, messages).EnumProcess();
        const auto key = ProcessKeyOf(tree, static_cast<std::uint64_t>(child.Pid()));
        ASSERT_TRUE(key);
        EXPECT_TRUE(Contains(ChildTexts(tree, *key + "A"), "Type: 64-Bit") ||
                    Contains(ChildTexts(tree, *key + "A"), "Type: 32-Bit"));
    }
    fs::remove_all(folder);
}

// A folder of an overlayfs whose two layers lie on one tmpfs, in `work`; "" or why not.
std::string OverlayFolder(const fs::path& work, fs::path& folder) {
    if (::mount("ruroviz-layers", work.c_str(), "tmpfs", 0, "mode=0755") != 0) {
        return std::string("skip: no tmpfs: ") + std::strerror(errno);
    }
    for (const char* name : {"lower", "upper", "work", "merged"}) {
        fs::create_directories(work / name);
    }
    const std::string layers = "lowerdir=" + (work / "lower").string() +
                               ",upperdir=" + (work / "upper").string() +
                               ",workdir=" + (work / "work").string();
    folder = work / "merged";
    if (::mount("overlay", folder.c_str(), "overlay", 0, layers.c_str()) != 0) {
        return std::string("skip: no overlayfs: ") + std::strerror(errno);
    }
    return "";
}

// A btrfs subvolume of a file system in a loop-mounted image in `work`; "" or why not.
std::string BtrfsFolder(const fs::path& work, fs::path& folder) {
    const fs::path image = work / "btrfs.img";
    const fs::path mounted = work / "btrfs";
    fs::create_directories(mounted);
    folder = mounted / "subvolume";
    const std::string commands = "truncate -s 128M " + image.string() + " && mkfs.btrfs -q -f " +
                                 image.string() + " && mount -o loop " + image.string() + " " +
                                 mounted.string() + " && btrfs -q subvolume create " +
                                 folder.string();
    if (std::system(("(" + commands + ") >/dev/null 2>&1").c_str()) != 0) {
        return "skip: no btrfs in a loop-mounted image (btrfs-progs, a loop device)";
    }
    return "";
}

// The live child and its library started from `folder` (made by `prepare`, in a mount
// namespace of the caller's own) and looked at by a viewer with or without CAP_SYS_ADMIN.
// "program TYPE" and "library.so TYPE" lines, then whether maps names the device stat
// reports ("same device", "other device"); or "skip: ...".
std::string TypesOfAProgramIn(const fs::path& work,
                              std::string (*prepare)(const fs::path&, fs::path&),
                              bool withSysAdmin) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string("skip: no mount namespace of its own: ") + std::strerror(errno);
    }
    fs::path folder;
    if (std::string why = prepare(work, folder); !why.empty()) {
        return why;
    }
    const fs::path program = folder / "program";
    fs::copy_file(RUROVIZ_LIVE_CHILD, program);
    fs::copy_file(RUROVIZ_LIVE_LIBRARY, folder / "library.so");
    if (!withSysAdmin) {
        if (const int error = test::DropCapabilities({CAP_SYS_ADMIN, CAP_CHECKPOINT_RESTORE});
            error != 0) {
            return std::string("skip: capset: ") + std::strerror(error);
        }
    }
    const LiveChild child(program.c_str(), (folder / "library.so").c_str());
    if (!child.Ready()) {
        return "the child did not start from " + folder.string();
    }
    std::ifstream maps("/proc/" + std::to_string(child.Pid()) + "/maps");
    bool otherDevice = false;
    for (std::string line; std::getline(maps, line);) {
        otherDevice =
            otherDevice || (line.ends_with("/library.so") &&
                            line.find(" " + test::DeviceOf(program) + " ") == std::string::npos);
    }
    LinuxServices services;
    const auto [process, modules] = OpenWithModules(services, child);
    std::string result;
    for (const Handle module : modules) {
        const std::string path = services.GetModuleFileNameExA(process, module);
        const std::string name = fs::path(path).filename();
        if (name == "program" || name == "library.so") {
            result += name + " " + GetExeType(services, {process, module}, path) + "\n";
        }
    }
    services.CloseHandle(process);
    return result + (otherDevice ? "other device" : "same device");
}

// btrfs reports a device of each subvolume in stat, and overlayfs its own device (maps, before
// Linux 6.8, the layer's), while maps names the file system's: the executable (through exe)
// and, with CAP_SYS_ADMIN, a library (through map_files) are typed all the same, as files
// the kernel hands as the process's own; without it a library is reached only by its path,
// which can lead anywhere the process names, and is typed only where maps names the device
// stat reports.
TEST(LiveProcess, AProgramOnBtrfsOrOverlayfsIsTypedThroughTheKernelsOwnLinks) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "mounting a btrfs or an overlayfs here needs root";
    }
    const std::string type = sizeof(void*) == 8 ? "64-Bit" : "32-Bit";
    const struct {
        const char* name;
        std::string (*prepare)(const fs::path&, fs::path&);
    } fileSystems[] = {{"overlayfs", OverlayFolder}, {"btrfs", BtrfsFolder}};
    const std::string noOpenat2 = test::WhyNoOpenat2();
    std::string skipped;
    for (const auto& fileSystem : fileSystems) {
        for (const bool withSysAdmin : {true, false}) {
            SCOPED_TRACE(std::string(fileSystem.name) +
                         (withSysAdmin ? ", full root" : ", root without CAP_SYS_ADMIN"));
            const fs::path work =
                fs::temp_directory_path() /
                ("ruroviz-" + std::string(fileSystem.name) + "-" + std::to_string(::getpid()));
            fs::create_directories(work);
            const std::string result =
                InChild([&] { return TypesOfAProgramIn(work, fileSystem.prepare, withSysAdmin); });
            fs::remove_all(work);
            if (result.starts_with("skip: ")) {
                skipped += fileSystem.name + (": " + result.substr(6)) + "\n";
                break;
            }
            const bool otherDevice = result.ends_with("other device");
            const bool byPath = !withSysAdmin && !otherDevice;
            if (byPath && !noOpenat2.empty()) {
                skipped +=
                    fileSystem.name + (": the library read by its path: " + noOpenat2) + "\n";
                continue;
            }
            EXPECT_EQ(result.substr(0, result.rfind('\n') + 1),
                      "program " + type + "\nlibrary.so " +
                          (withSysAdmin || !otherDevice ? type : "unknown") + "\n")
                << result;
        }
    }
    if (!skipped.empty()) {
        GTEST_SKIP() << skipped;
    }
}

// A process that starts short-lived processes until it is killed.
class Churn {
  public:
    Churn() {
        pid_ = ::fork();
        if (pid_ == 0) {
            for (unsigned round = 0;; ++round) {
                const pid_t brief = ::fork();
                if (brief == 0) {
                    if (round % 2 == 0) {
                        ::execl("/bin/true", "true", static_cast<char*>(nullptr));
                    }
                    ::_exit(0);
                }
                ::waitpid(brief, nullptr, 0);
            }
        }
    }
    ~Churn() {
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
    }
    Churn(const Churn&) = delete;
    Churn& operator=(const Churn&) = delete;

  private:
    pid_t pid_;
};

// Gives the rest of the first leaf that starts with `label`: "ProcessID: &H1F" with the label
// "ProcessID: &H" gives "1F". Two branches that both lack their leaf give "(none)" and so compare
// equal.
std::string LeafValue(const std::vector<std::string>& leaves, std::string_view label) {
    for (const auto& leaf : leaves) {
        if (leaf.starts_with(label)) {
            return leaf.substr(label.size());
        }
    }
    return "(none)";
}

TEST(LiveProcess, RebuildsWhileProcessesStartAndExit) {
    const Churn churn;
    LinuxServices services;
    TreeView tree;
    RecordedMessages messages;
    // One builder and one tree serve all 20 rounds, so a build must also cope with what the
    // previous one left in the tree.
    ProcessTreeBuilder builder(tree, services, messages);
    for (int build = 0; build < 20; ++build) {
        SCOPED_TRACE(build);
        ASSERT_NO_THROW(builder.EnumProcess());  // a repeated key would throw
        // A process that ends halfway through being examined must not leave its handle open.
        EXPECT_EQ(services.OpenHandleCount(), 0u);
        for (const auto& key : test::ChildKeys(tree, "r")) {
            const auto basic = ChildTexts(tree, key + "E|ProcessBasicInformationen");
            // The two ids come from different parts of the branch: one from the basic information
            // query, one from the executable's details. They must agree, or the branch would mix
            // two processes.
            EXPECT_EQ(LeafValue(basic, "UniqueProcessId: &H"),
                      LeafValue(ChildTexts(tree, key + "A"), "ProcessID: &H"))
                << key;
        }
    }
    // Processes that vanish during a build are expected, so none of the 20 rounds may tell the
    // user about one.
    EXPECT_TRUE(messages.Messages().empty());
}

}  // namespace
}  // namespace ruroviz::linux
