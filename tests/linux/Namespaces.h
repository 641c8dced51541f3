#pragma once

// A process of a user and mount namespace of its own, for the tests of what the viewer reads
// of such a process.

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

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

}  // namespace ruroviz::test
