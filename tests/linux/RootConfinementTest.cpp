// A process that is root in a user and mount namespace of its own arranges its files so that
// a reader that resolves their paths anywhere but inside the process's own root, or takes an
// inode number for a file, reads a file of the viewer's instead: a symbolic link to it, a
// ".." that climbs out, a file of the same inode number on another device, and a mapping
// that flips between two files while the viewer reads. The viewer (root, in a mount
// namespace of its own that holds the "host" file system) must answer every type from the
// process's own file or not at all.
//
// The process's files are 32-bit ELF images; every file of another device or of the viewer's
// is a 64-bit one, so an answer "64-Bit" for one of the process's paths names a file that is
// not the one the process maps.

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "Namespaces.h"
#include "ProcFixture.h"
#include "sysinfo/PsApi.h"
#include "sysinfo/linux/LinuxServices.h"

namespace ruroviz::linux {
namespace {

namespace fs = std::filesystem;
using test::FileWithInode;
using test::InChild;
using test::InodeOf;
using test::ReadLine;
using test::SendLine;
using test::WriteFile;

constexpr const char* kSkip = "skip: ";

// The process's paths (inside its root) and what each becomes once it has read its maps.
constexpr const char* kAbsolute = "/abs/a.so";   // /abs: a link to the viewer's folder
constexpr const char* kClimbing = "/up/b.so";    // /up: "../../../old/...", to the viewer's
constexpr const char* kOtherDev = "/dev2/c.so";  // /dev2: "mnt", the same inode elsewhere
constexpr const char* kUntouched = "/ok/d.so";   // stays: read through the root
constexpr const char* kFlipping = "/race/e.so";  // flips with /mnt/e.so, the same inode
constexpr const char* kFlipped = "/mnt/e.so";
constexpr std::uint64_t kFlipAddress = 0x7e0000000000;

using Attacker = test::CommandedChild;

// The process: enters its namespaces, mounts a tmpfs as its root and another one inside it,
// maps its files and waits for commands. Never returns.
[[noreturn]] void RunAttacker(const fs::path& work, int commands, int replies) {
    const fs::path root = work / "root";
    if (const int error = test::EnterNamespaceOfItsOwn(root); error != 0) {
        SendLine(replies, std::string(kSkip) +
                              "no user and mount namespace of its own: " + std::strerror(error));
        ::_exit(0);
    }
    for (const char* dir : {"abs", "up", "dev2", "ok", "race", "mnt"}) {
        fs::create_directories(root / dir);
    }
    for (int i = 0; i < 16; ++i) {
        WriteFile(root / ("filler" + std::to_string(i)), "");  // inodes the host tmpfs also uses
    }
    for (const char* path : {kAbsolute, kClimbing, kOtherDev, kUntouched, kFlipping}) {
        WriteFile(root / (path + 1), test::PageOfElf(false));
    }
    const fs::path mnt = root / "mnt";
    if (::mount("ruroviz", mnt.c_str(), "tmpfs", 0, "mode=0755") != 0 ||
        !FileWithInode(mnt, "c.so", InodeOf(root / (kOtherDev + 1)), test::PageOfElf(true)) ||
        !FileWithInode(mnt, "e.so", InodeOf(root / (kFlipping + 1)), test::PageOfElf(true))) {
        SendLine(replies, std::string("failed: a second tmpfs: ") + std::strerror(errno));
        ::_exit(1);
    }
    const std::string inodes = std::to_string(InodeOf(root / (kAbsolute + 1))) + " " +
                               std::to_string(InodeOf(root / (kClimbing + 1)));
    // The tmpfs becomes the root of the process's namespace (as a container's root is), so
    // that maps names its files by their paths inside it; the viewer's tree stays at /old.
    fs::create_directories(root / "old");
    if (::chdir(root.c_str()) != 0 || ::syscall(SYS_pivot_root, ".", "old") != 0 ||
        ::chdir("/") != 0) {
        SendLine(replies, std::string(kSkip) + "no pivot_root: " + std::strerror(errno));
        ::_exit(0);
    }
    std::map<std::string, void*> mapped;
    std::map<std::string, int> files;
    for (const char* path : {kAbsolute, kClimbing, kOtherDev, kUntouched, kFlipping, kFlipped}) {
        files[path] = ::open(path, O_RDONLY | O_CLOEXEC);
        void* where = std::string(path) == kFlipping || std::string(path) == kFlipped
                          ? reinterpret_cast<void*>(kFlipAddress)
                          : nullptr;
        const int flags = MAP_PRIVATE | (where ? MAP_FIXED : 0);
        if (std::string(path) == kFlipped) {
            continue;  // mapped only while flipping
        }
        mapped[path] = ::mmap(where, 4096, PROT_READ | PROT_EXEC, flags, files[path], 0);
    }
    SendLine(replies, "ready " + inodes);
    for (std::string command = ReadLine(commands); !command.empty(); command = ReadLine(commands)) {
        if (command == "plant") {
            for (const char* path : {kAbsolute, kClimbing, kOtherDev, kUntouched}) {
                ::munmap(mapped[path], 4096);  // no map_files entry: the path is the way in
            }
            const std::string host = (work / "host").string();
            bool planted = ::rename("/abs", "/abs.old") == 0 &&
                           ::symlink((host + "/abs").c_str(), "/abs") == 0;
            planted = planted && ::rename("/up", "/up.old") == 0 &&
                      ::symlink(("../../../../../../old" + host + "/up").c_str(), "/up") == 0;
            planted =
                planted && ::rename("/dev2", "/dev2.old") == 0 && ::symlink("mnt", "/dev2") == 0;
            SendLine(replies, planted ? "planted" : "failed: planting");
        } else if (command == "flip") {
            // Flips the mapping between the two files until told to stop.
            const int flags = ::fcntl(commands, F_GETFL);
            ::fcntl(commands, F_SETFL, flags | O_NONBLOCK);
            SendLine(replies, "flipping");
            char c;
            for (bool second = true; ::read(commands, &c, 1) != 1; second = !second) {
                ::mmap(reinterpret_cast<void*>(kFlipAddress), 4096, PROT_READ | PROT_EXEC,
                       MAP_PRIVATE | MAP_FIXED, files[second ? kFlipped : kFlipping], 0);
            }
            ::fcntl(commands, F_SETFL, flags);
            ::mmap(reinterpret_cast<void*>(kFlipAddress), 4096, PROT_READ | PROT_EXEC,
                   MAP_PRIVATE | MAP_FIXED, files[kFlipping], 0);
            SendLine(replies, "still");
        }
    }
    ::_exit(0);
}

Attacker StartAttacker(const fs::path& work) {
    return test::StartCommandedChild(
        [&](int commands, int replies) { RunAttacker(work, commands, replies); });
}

// The type the viewer gives each module of the process, by its path in maps.
std::map<std::string, std::string> TypesOf(pid_t pid) {
    LinuxServices services;
    std::map<std::string, std::string> types;
    const Handle process = services.OpenProcess(0x410, false, static_cast<ProcessId>(pid));
    std::vector<Handle> modules;
    if (process == 0 || !services.EnumProcessModules(process, modules)) {
        types["failed"] = services.LastFailure();
        return types;
    }
    for (const Handle module : modules) {
        const std::string path = services.GetModuleFileNameExA(process, module);
        types[path] = GetExeType(services, {process, module}, path);
    }
    services.CloseHandle(process);
    return types;
}

// The viewer's side, in a forked child: its own mount namespace with the "host" tmpfs that
// the process's links lead to. Returns "path type" lines, "flips N wrong M", or a skip.
std::string RunViewer(const fs::path& work) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string(kSkip) + "no mount namespace of its own: " + std::strerror(errno);
    }
    const fs::path host = work / "host";
    if (::mount("ruroviz-host", host.c_str(), "tmpfs", 0, "mode=0755") != 0) {
        return std::string(kSkip) + "no tmpfs: " + std::strerror(errno);
    }
    fs::create_directories(host / "abs");
    fs::create_directories(host / "up");
    Attacker attacker = StartAttacker(work);
    std::istringstream ready(ReadLine(attacker.replies));
    std::string word;
    std::uint64_t absoluteInode = 0, climbingInode = 0;
    ready >> word >> absoluteInode >> climbingInode;
    std::string result;
    if (word != "ready") {
        result =
            word == "skip:" ? ready.str() : "failed: the process did not start: " + ready.str();
    } else if (!FileWithInode(host / "abs", "a.so", absoluteInode, test::PageOfElf(true)) ||
               !FileWithInode(host / "up", "b.so", climbingInode, test::PageOfElf(true))) {
        result = "failed: no host file of the process's inode numbers";
    } else {
        // The map is read while the files are whole; then the process plants its links.
        LinuxServices services;
        const Handle process =
            services.OpenProcess(0x410, false, static_cast<ProcessId>(attacker.pid));
        std::vector<Handle> modules;
        services.EnumProcessModules(process, modules);
        SendLine(attacker.commands, "plant");
        const std::string planted = ReadLine(attacker.replies);
        if (planted != "planted") {
            result = "failed: " + planted;
        }
        for (const Handle module : modules) {
            const std::string path = services.GetModuleFileNameExA(process, module);
            result += path + " " + GetExeType(services, {process, module}, path) + "\n";
        }
        services.CloseHandle(process);

        // The race: each build reads maps, then the file, while the mapping flips.
        SendLine(attacker.commands, "flip");
        ReadLine(attacker.replies);
        int flips = 0, wrong = 0;
        for (int i = 0; i < 300; ++i) {
            for (const auto& [path, type] : TypesOf(attacker.pid)) {
                if (path == kFlipping || path == kFlipped) {
                    ++flips;
                    wrong += type == (path == kFlipping ? "64-Bit" : "32-Bit") ? 1 : 0;
                }
            }
        }
        SendLine(attacker.commands, "stop");
        ReadLine(attacker.replies);
        result += "flips " + std::to_string(flips) + " wrong " + std::to_string(wrong) + "\n";
    }
    attacker.Finish();
    return result;
}

TEST(RootConfinement, AProcessFileIsReadOnlyInsideItsRootAndOnlyAsTheFileItMaps) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the viewer's mount namespace needs root";
    }
    const fs::path work =
        fs::temp_directory_path() / ("ruroviz-confinement-" + std::to_string(::getpid()));
    fs::create_directories(work / "root");
    fs::create_directories(work / "host");
    const std::string result = InChild([&work] { return RunViewer(work); });
    fs::remove_all(work);
    if (result.starts_with(kSkip)) {
        GTEST_SKIP() << result.substr(std::strlen(kSkip));
    }
    ASSERT_EQ(result.find("failed"), std::string::npos) << result;

    std::map<std::string, std::string> types;
    std::istringstream lines(result);
    std::string path, type;
    int flips = -1, wrong = -1;
    while (lines >> path) {
        if (path == "flips") {
            lines >> flips >> type >> wrong;
        } else {
            lines >> type;
            types[path] = type;
        }
    }
    const std::string noOpenat2 = test::WhyNoOpenat2();
    const struct {
        const char* path;
        const char* type;
        bool needsOpenat2;
    } cases[] = {
        {kAbsolute, "unknown", false},  // the link leads out of the root: not followed there
        {kClimbing, "unknown", false},  // ".." stops at the root, and beyond it is another device
        {kOtherDev, "unknown", false},  // the inode number, but of another device
        {kUntouched, "32-Bit", true},   // the process's own file, through its root
        {kFlipping, "32-Bit", false},   // still mapped: through map_files
    };
    for (const auto& c : cases) {
        if (!c.needsOpenat2 || noOpenat2.empty()) {
            EXPECT_EQ(types[c.path], c.type) << c.path << "\n" << result;
        }
    }
    EXPECT_GT(flips, 0) << result;
    EXPECT_EQ(wrong, 0) << "types of the other file while the mapping flipped\n" << result;
    if (!noOpenat2.empty()) {
        GTEST_SKIP() << "the file read through the process's root: " << noOpenat2;
    }
}

}  // namespace
}  // namespace ruroviz::linux
