#pragma once

// Test fixtures for the Linux backend: a /proc tree written into a temporary directory,
// and a way to run a check as an unprivileged user.

#include <fcntl.h>
#include <grp.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace ruroviz::test {

namespace fs = std::filesystem;

inline void WriteFile(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary);
    out << text;
}

inline std::uint64_t InodeOf(const fs::path& path) {
    struct stat about {};
    return ::stat(path.c_str(), &about) == 0 ? about.st_ino : 0;
}

// The device of `path` as maps writes it ("fe:00": major and minor in hexadecimal).
inline std::string DeviceOf(const fs::path& path) {
    struct stat about {};
    if (::stat(path.c_str(), &about) != 0) {
        return "00:00";
    }
    char text[32];
    std::snprintf(text, sizeof text, "%02x:%02x", major(about.st_dev), minor(about.st_dev));
    return text;
}

// The fields of a /proc/<pid>/stat line that the backend reads.
struct StatFields {
    std::uint64_t pid = 0;
    std::string comm = "app";
    char state = 'S';
    std::uint64_t ppid = 1;
    std::uint64_t minflt = 0, majflt = 0, utime = 0, stime = 0;
    std::int64_t priority = 20, nice = 0;
    std::uint64_t starttime = 0, argStart = 0, exitCode = 0;
};

inline std::string StatLine(const StatFields& f) {
    auto n = [](auto v) { return std::to_string(v); };
    return n(f.pid) + " (" + f.comm + ") " + f.state + " " + n(f.ppid) + " 1 1 0 -1 4194560 " +
           n(f.minflt) + " 0 " + n(f.majflt) + " 0 " + n(f.utime) + " " + n(f.stime) + " 0 0 " +
           n(f.priority) + " " + n(f.nice) + " 1 0 " + n(f.starttime) +
           " 10485760 512 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0 "
           "0 0 0 " +
           n(f.argStart) + " 0 0 0 " + n(f.exitCode) + "\n";
}

// A /proc tree under a fresh temporary directory, removed again at the end.
class ProcTree {
  public:
    ProcTree() {
        std::string pattern = (fs::temp_directory_path() / "ruroviz-proc-XXXXXX").string();
        root_ = ::mkdtemp(pattern.data());
        // Readable by all, so that a check run as another user reaches the files.
        fs::permissions(root_, fs::perms::owner_all | fs::perms::group_read |
                                   fs::perms::group_exec | fs::perms::others_read |
                                   fs::perms::others_exec);
        fs::create_directories(Proc());
        WriteFile(Proc() / "stat", "cpu  1 2 3 4\nbtime 1766400000\nprocesses 99\n");
        WriteFile(Proc() / "sys/kernel/osrelease", "6.1.0-test\n");
        fs::create_directory_symlink("100", Proc() / "self");
    }
    ~ProcTree() {
        std::error_code ignored;
        fs::permissions(root_, fs::perms::owner_all, fs::perm_options::add, ignored);
        fs::remove_all(root_, ignored);
    }
    ProcTree(const ProcTree&) = delete;
    ProcTree& operator=(const ProcTree&) = delete;

    fs::path Root() const { return root_; }
    fs::path Proc() const { return root_ / "proc"; }
    fs::path Pid(std::uint64_t pid) const { return Proc() / std::to_string(pid); }

    // A process directory; an absent `maps` makes the process unopenable.
    void AddProcess(const StatFields& stat, const std::string& status,
                    std::optional<std::string> maps, std::optional<std::string> exe = {},
                    std::string limits = {}, int descriptors = 0) const {
        const fs::path dir = Pid(stat.pid);
        fs::create_directories(dir / "fd");
        WriteFile(dir / "stat", StatLine(stat));
        WriteFile(dir / "status", status);
        if (maps) {
            WriteFile(dir / "maps", *maps);
        }
        if (exe) {
            fs::create_symlink(*exe, dir / "exe");
        }
        if (!limits.empty()) {
            WriteFile(dir / "limits", limits);
        }
        for (int fd = 0; fd < descriptors; ++fd) {
            fs::create_symlink("/dev/null", dir / "fd" / std::to_string(fd));
        }
    }

  private:
    fs::path root_;
};

// Runs `run` in a forked child process and returns the text it returned, with a note where
// the child did not end cleanly: what a child changes (its user, its namespaces) stays there.
inline std::string InChild(const std::function<std::string()>& run) {
    int pipeFds[2];
    if (::pipe2(pipeFds, O_CLOEXEC) != 0) {
        return "pipe failed";
    }
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFds[0]);
        const std::string result = run();
        const ssize_t written = ::write(pipeFds[1], result.data(), result.size());
        ::_exit(written == static_cast<ssize_t>(result.size()) ? 0 : 1);
    }
    ::close(pipeFds[1]);
    std::string result;
    char buffer[512];
    ssize_t got;
    while ((got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0) {
        result.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        result += " (the child did not end cleanly)";
    }
    return result;
}

// Runs `check` in a child process as the user and group 65534 (nobody) and returns what it
// returned: empty for success, else the failure. Needs root; nullopt where not root.
inline std::optional<std::string> RunAsNobody(const std::function<std::string()>& check) {
    if (::geteuid() != 0) {
        return std::nullopt;
    }
    return InChild([&check]() -> std::string {
        if (::setgroups(0, nullptr) != 0 || ::setresgid(65534, 65534, 65534) != 0 ||
            ::setresuid(65534, 65534, 65534) != 0) {
            return "could not become nobody";
        }
        return check();
    });
}

// Why this environment has no openat2(2) (a kernel before 5.6, or a tool that runs the test
// and does not know the call, as valgrind 3.19 does not), or "" where it has.
inline std::string WhyNoOpenat2() {
    const struct {
        std::uint64_t flags, mode, resolve;
    } how{O_PATH | O_CLOEXEC, 0, 0};  // include/uapi/linux/openat2.h, struct open_how
    const long fd = ::syscall(SYS_openat2, AT_FDCWD, "/", &how, sizeof how);
    if (fd >= 0) {
        ::close(static_cast<int>(fd));
        return "";
    }
    return errno == ENOSYS ? "no openat2 here (ENOSYS)" : "";
}

}  // namespace ruroviz::test
