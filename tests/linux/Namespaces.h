#pragma once

// A process of namespaces of its own (user, mount, pid), for the tests of what the viewer
// reads of such a process, and the pieces those tests share: a page of ELF image to map, a
// file of a chosen inode number, a line over a pipe, a viewer without some capabilities.

#include <fcntl.h>
#include <linux/capability.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <initializer_list>
#include <string>
#include <utility>

#include "ElfBuilder.h"
#include "ProcFixture.h"

namespace ruroviz::test {

namespace fs = std::filesystem;

// Makes the calling process the only one of a user and mount namespace of its own, with a
// fresh tmpfs at `folder`. Returns 0 or the errno of the step that failed.
inline int EnterNamespaceOfItsOwn(const fs::path& folder) {
    const std::string uid = "0 " + std::to_string(::getuid()) + " 1\n";
    const std::string gid = "0 " + std::to_string(::getgid()) + " 1\n";
    if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) {
        return errno;
    }
    const auto write = [](const char* file, const std::string& text) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const int error = written ? 0 : errno;
        if (fd >= 0) {
            ::close(fd);
        }
        return error;
    };
    int error = write("/proc/self/uid_map", uid);
    if (error == 0) {
        error = write("/proc/self/setgroups", "deny");
    }
    if (error == 0) {
        error = write("/proc/self/gid_map", gid);
    }
    if (error == 0 && (::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
                       ::mount("ruroviz", folder.c_str(), "tmpfs", 0, "mode=0755") != 0)) {
        error = errno;
    }
    return error;
}

// Whether this kernel lets a process make namespaces of its own: "" if so, else why not.
inline std::string WhyNoNamespaces(const fs::path& folder) {
    const pid_t probe = ::fork();
    if (probe == 0) {
        ::_exit(EnterNamespaceOfItsOwn(folder));
    }
    int status = 0;
    ::waitpid(probe, &status, 0);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 0) {
        return "";
    }
    return std::string("no user and mount namespace of its own: ") +
           std::strerror(WIFEXITED(status) ? WEXITSTATUS(status) : EINVAL);
}

// One whole page of a 32-bit or 64-bit ELF image, to map.
inline std::string PageOfElf(bool is64) {
    ElfSpec spec;
    spec.is64 = is64;
    std::string bytes = MakeElf(spec);
    bytes.resize(4096, '\0');
    return bytes;
}

// Creates files in `folder` until one has the inode number `inode` (a fresh tmpfs numbers its
// inodes 1, 2, 3, ... in the order they are made) and names it `name`, with `bytes`.
inline bool FileWithInode(const fs::path& folder, const std::string& name, std::uint64_t inode,
                          const std::string& bytes) {
    for (int i = 0; i < 1000; ++i) {
        const fs::path candidate = folder / ("filler" + std::to_string(i));
        WriteFile(candidate, bytes);
        const std::uint64_t got = InodeOf(candidate);
        if (got == inode) {
            fs::rename(candidate, folder / name);
            return true;
        }
        if (got > inode) {
            return false;
        }
    }
    return false;
}

// One line over a pipe, in either direction.
inline bool SendLine(int fd, const std::string& line) {
    const std::string text = line + "\n";
    return ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
}

inline std::string ReadLine(int fd) {
    std::string line;
    char c;
    while (::read(fd, &c, 1) == 1 && c != '\n') {
        line += c;
    }
    return line;
}

// A forked process that takes commands a line at a time and answers each (an attacker the
// viewer examines while it changes what it shows). `run` gets the two pipe ends, its own, and
// never returns; pid -1 where the pipes could not be made.
struct CommandedChild {
    int commands = -1;  // the parent's end: lines to the child
    int replies = -1;   // the parent's end: the child's answers
    pid_t pid = -1;

    // Closes both ends (the child sees its commands end) and waits for the child.
    void Finish() const {
        ::close(commands);
        ::close(replies);
        ::waitpid(pid, nullptr, 0);
    }
};

template <typename Run>
CommandedChild StartCommandedChild(Run run) {
    int commands[2], replies[2];
    if (::pipe2(commands, O_CLOEXEC) != 0) {
        return {};
    }
    if (::pipe2(replies, O_CLOEXEC) != 0) {
        ::close(commands[0]);
        ::close(commands[1]);
        return {};
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(commands[1]);
        ::close(replies[0]);
        run(commands[0], replies[1]);
        ::_exit(1);  // `run` should not come back
    }
    ::close(commands[0]);
    ::close(replies[1]);
    return {commands[1], replies[0], pid};
}

// Takes `capabilities` out of the calling thread's effective and permitted sets (capset(2),
// the version 3 layout of linux/capability.h: two 32-bit words). Returns 0 or the errno.
inline int DropCapabilities(std::initializer_list<int> capabilities) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2]{};
    if (::syscall(SYS_capget, &header, data) != 0) {
        return errno;
    }
    for (const int capability : capabilities) {
        const auto bit = 1u << (capability % 32);
        data[capability / 32].effective &= ~bit;
        data[capability / 32].permitted &= ~bit;
    }
    return ::syscall(SYS_capset, &header, data) == 0 ? 0 : errno;
}

// Makes the calling process's next child the first process (pid 1) of a pid namespace of
// its own, in a mount namespace of its own (and, for a user other than root, a user
// namespace in which it is root). Returns 0 or the errno of the step that failed.
inline int PidNamespaceForTheNextChild() {
    const bool root = ::geteuid() == 0;
    const std::string uid = "0 " + std::to_string(::getuid()) + " 1\n";
    const std::string gid = "0 " + std::to_string(::getgid()) + " 1\n";
    if (::unshare(CLONE_NEWPID | CLONE_NEWNS | (root ? 0 : CLONE_NEWUSER)) != 0) {
        return errno;
    }
    if (root) {
        return 0;
    }
    for (const auto& [file, text] : {std::pair{"/proc/self/uid_map", uid},
                                     std::pair{"/proc/self/setgroups", std::string("deny")},
                                     std::pair{"/proc/self/gid_map", gid}}) {
        const int fd = ::open(file, O_WRONLY | O_CLOEXEC);
        const bool written =
            fd >= 0 && ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
        const int error = written ? 0 : errno;
        if (fd >= 0) {
            ::close(fd);
        }
        if (error != 0) {
            return error;
        }
    }
    return 0;
}

// In the first process of a pid namespace: a procfs of that namespace on /proc, so that the
// viewer reads the namespace's pids there. Returns 0 or the errno.
inline int MountProcOfThisPidNamespace() {
    if (::mount("none", "/", "none", MS_REC | MS_PRIVATE, nullptr) != 0 ||
        ::mount("proc", "/proc", "proc", MS_NOSUID | MS_NODEV | MS_NOEXEC, nullptr) != 0) {
        return errno;
    }
    return 0;
}

}  // namespace ruroviz::test
