// A process that is root in a user and mount namespace of its own (and uid 65534 outside it)
// maps a file of its own whose inode number is that of a secret file of the viewer's, on a
// tmpfs that a bind mount of it covers. Once the viewer has started reading the process's
// modules, the process unmounts that bind and bind-mounts the secret's folder in its place
// until the new mount has the same mount id (the kernel hands out the lowest free one). The
// mapped path then leads to the secret: same inode number, another device, and a mount id
// that any table of mounts read before the open gives to the process's tmpfs. The viewer
// must answer the secret's type from nothing: the secret is a 64-bit image, the process's
// files are 32-bit ones.

#include <gtest/gtest.h>
#include <linux/capability.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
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
using test::PageOfElf;
using test::ReadLine;
using test::SendLine;

constexpr const char* kSkip = "skip: ";

// The mount id of the mount `path` lies on (statx(2) STATX_MNT_ID), or 0.
std::uint64_t MountIdOf(const fs::path& path) {
    struct statx about {};
    if (::statx(AT_FDCWD, path.c_str(), 0, STATX_MNT_ID, &about) != 0 ||
        (about.stx_mask & STATX_MNT_ID) == 0) {
        return 0;
    }
    return about.stx_mnt_id;
}

struct Folders {
    fs::path secret;  // the viewer's: "target.so", 0600
    fs::path bound;   // the process's tmpfs, under a bind mount of itself
    fs::path decoy;   // the process's second tmpfs
};

// Maps `path` as a module (read and execute), or returns nullptr.
void* MapModule(const fs::path& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    void* where =
        fd < 0 ? MAP_FAILED : ::mmap(nullptr, 4096, PROT_READ | PROT_EXEC, MAP_PRIVATE, fd, 0);
    if (fd >= 0) {
        ::close(fd);
    }
    return where == MAP_FAILED ? nullptr : where;
}

// The process (uid 65534 outside its namespaces). Never returns.
[[noreturn]] void RunAttacker(const Folders& folders, int commands, int replies) {
    const auto fail = [replies](const std::string& why) {
        SendLine(replies, "failed: " + why + ": " + std::strerror(errno));
        ::_exit(1);
    };
    if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
        ::setresuid(65534, 65534, 65534) != 0) {
        fail("becoming uid 65534");
    }
    // A change of user makes a process undumpable, and its /proc/self files root's: it could
    // not write its own uid_map.
    ::prctl(PR_SET_DUMPABLE, 1);
    const std::uint64_t secretInode = InodeOf(folders.secret / "target.so");
    if (const int error = test::EnterNamespaceOfItsOwn(folders.bound); error != 0) {
        SendLine(replies, std::string(kSkip) +
                              "no user and mount namespace of its own: " + std::strerror(error));
        ::_exit(0);
    }
    if (!FileWithInode(folders.bound, "target.so", secretInode, PageOfElf(false))) {
        fail("no file of the secret's inode number");
    }
    test::WriteFile(folders.bound / "plain.so", PageOfElf(false));
    if (::mount("ruroviz-decoy", folders.decoy.c_str(), "tmpfs", 0, "mode=0755") != 0) {
        fail("a second tmpfs");
    }
    test::WriteFile(folders.decoy / "decoy.so", PageOfElf(false));
    std::map<std::string, void*> mapped;
    for (const fs::path& path :
         {folders.bound / "target.so", folders.bound / "plain.so", folders.decoy / "decoy.so"}) {
        if (!(mapped[path.filename()] = MapModule(path))) {
            fail("mapping " + path.string());
        }
    }
    // The bind over the tmpfs: the paths maps names resolve through it from now on.
    if (::mount(folders.bound.c_str(), folders.bound.c_str(), nullptr, MS_BIND, nullptr) != 0) {
        fail("the bind mount");
    }
    const std::uint64_t bindId = MountIdOf(folders.bound);
    SendLine(replies, "ready");
    for (std::string command = ReadLine(commands); !command.empty(); command = ReadLine(commands)) {
        if (command == "decoy") {
            // A file of the decoy's inode number on another device, where the decoy was, so
            // that a viewer with a device fallback reads its table of mounts now.
            const std::uint64_t inode = InodeOf(folders.decoy / "decoy.so");
            ::munmap(mapped["decoy.so"], 4096);
            const bool done =
                ::mount("ruroviz-other", folders.decoy.c_str(), "tmpfs", 0, "mode=0755") == 0 &&
                FileWithInode(folders.decoy, "decoy.so", inode, PageOfElf(true));
            SendLine(replies, done ? "decoyed" : "failed: the other decoy");
        } else if (command == "swap") {
            ::munmap(mapped["target.so"], 4096);  // no map_files entry: the path is the way in
            if (::umount2(folders.bound.c_str(), 0) != 0) {
                fail("unmounting the bind");
            }
            // Bind mounts of the secret's folder, one on top of the other, until one gets the
            // freed id (lower free ids are taken on the way).
            std::uint64_t id = 0;
            for (int i = 0; i < 64 && id < bindId; ++i) {
                if (::mount(folders.secret.c_str(), folders.bound.c_str(), nullptr, MS_BIND,
                            nullptr) != 0) {
                    fail("binding the secret's folder");
                }
                id = MountIdOf(folders.bound);
            }
            SendLine(replies, id == bindId ? "swapped"
                                           : std::string(kSkip) +
                                                 "the kernel did not hand out the mount id again");
        }
    }
    ::_exit(0);
}

using Attacker = test::CommandedChild;

Attacker StartAttacker(const Folders& folders) {
    return test::StartCommandedChild(
        [&](int commands, int replies) { RunAttacker(folders, commands, replies); });
}

// The viewer's steps: the modules, the decoy's type, the plain module's, then the target's
// after the swap. "name type" lines, or a skip or failure.
std::string ReadWhileTheMountIsSwapped(const Attacker& attacker) {
    const std::string ready = ReadLine(attacker.replies);
    if (ready != "ready") {
        return ready.empty() ? "failed: the process did not start" : ready;
    }
    LinuxServices services;
    const Handle process = services.OpenProcess(0x410, false, static_cast<ProcessId>(attacker.pid));
    std::vector<Handle> modules;
    if (process == 0 || !services.EnumProcessModules(process, modules)) {
        return "failed: the process's modules: " + services.LastFailure();
    }
    std::map<std::string, Handle> byName;
    for (const Handle module : modules) {
        byName[fs::path(services.GetModuleFileNameExA(process, module)).filename()] = module;
    }
    std::string result;
    const auto typeOf = [&](const std::string& name) {
        const Handle module = byName[name];
        const std::string path = services.GetModuleFileNameExA(process, module);
        result += name + " " + GetExeType(services, {process, module}, path) + "\n";
    };
    for (const auto& [command, reply, module] :
         {std::tuple{"decoy", "decoyed", "decoy.so"}, std::tuple{"", "", "plain.so"},
          std::tuple{"swap", "swapped", "target.so"}}) {
        if (*command != '\0') {
            SendLine(attacker.commands, command);
            if (const std::string got = ReadLine(attacker.replies); got != reply) {
                return got;
            }
        }
        typeOf(module);
    }
    services.CloseHandle(process);
    return result;
}

// The viewer, in a forked child: root in a mount namespace of its own with the secret on a
// tmpfs of its own, with or without CAP_SYS_ADMIN (and CAP_CHECKPOINT_RESTORE: without them
// no map_files link opens, so every module is reached by its path).
std::string RunViewer(const fs::path& work, bool withSysAdmin) {
    if (::unshare(CLONE_NEWNS) != 0 ||
        ::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0) {
        return std::string(kSkip) + "no mount namespace of its own: " + std::strerror(errno);
    }
    const Folders folders{work / "secret", work / "bound", work / "decoy"};
    if (::mount("ruroviz-secret", folders.secret.c_str(), "tmpfs", 0, "mode=0755") != 0) {
        return std::string(kSkip) + "no tmpfs: " + std::strerror(errno);
    }
    for (int i = 0; i < 8; ++i) {
        test::WriteFile(folders.secret / ("filler" + std::to_string(i)), "");
    }
    test::WriteFile(folders.secret / "target.so", PageOfElf(true));
    fs::permissions(folders.secret / "target.so", fs::perms::owner_read | fs::perms::owner_write);
    const Attacker attacker = StartAttacker(folders);
    std::string result;
    if (!withSysAdmin) {
        if (const int error = test::DropCapabilities({CAP_SYS_ADMIN, CAP_CHECKPOINT_RESTORE});
            error != 0) {
            result = std::string(kSkip) + "capset: " + std::strerror(error);
        }
    }
    if (result.empty()) {
        result = ReadWhileTheMountIsSwapped(attacker);
    }
    attacker.Finish();
    return result;
}

TEST(MountIdReuse, AFileReachedThroughAReusedMountIdIsNotTakenForTheMappedOne) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "the viewer's mount namespace and the secret's owner need root";
    }
    const std::string noOpenat2 = test::WhyNoOpenat2();
    for (const bool withSysAdmin : {true, false}) {
        SCOPED_TRACE(withSysAdmin ? "full root" : "root without CAP_SYS_ADMIN");
        const fs::path work =
            fs::temp_directory_path() / ("ruroviz-mount-id-" + std::to_string(::getpid()));
        for (const char* folder : {"secret", "bound", "decoy"}) {
            fs::create_directories(work / folder);
        }
        const std::string result =
            InChild([&work, withSysAdmin] { return RunViewer(work, withSysAdmin); });
        fs::remove_all(work);
        if (result.starts_with(kSkip)) {
            GTEST_SKIP() << result.substr(std::strlen(kSkip));
        }
        ASSERT_EQ(result.find("failed"), std::string::npos) << result;
        std::map<std::string, std::string> types;
        std::istringstream lines(result);
        for (std::string name, type; lines >> name >> type;) {
            types[name] = type;
        }
        EXPECT_EQ(types["decoy.so"], "unknown") << "the inode number, but of another device";
        if (withSysAdmin || noOpenat2.empty()) {
            EXPECT_EQ(types["plain.so"], "32-Bit") << "the process's own file";
        }
        EXPECT_EQ(types["target.so"], "unknown") << "the secret, through the reused mount id";
    }
    if (!noOpenat2.empty()) {
        GTEST_SKIP() << "the process's own file read through its root: " << noOpenat2;
    }
}

}  // namespace
}  // namespace ruroviz::linux
