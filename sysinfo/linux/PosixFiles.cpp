#include "sysinfo/linux/PosixFiles.h"

#include <dirent.h>
#include <linux/magic.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>

namespace ruroviz::posix {

namespace {

constexpr std::size_t kInitialCapacity = 64 * 1024;

// openat2(2)'s argument and resolve flags, as include/uapi/linux/openat2.h defines them (not
// every libc's headers do); its number is the same in every architecture's table.
struct OpenHow {
    std::uint64_t flags;
    std::uint64_t mode;
    std::uint64_t resolve;
};
constexpr std::uint64_t kResolveNoMagicLinks = 0x02;  // RESOLVE_NO_MAGICLINKS
constexpr std::uint64_t kResolveInRoot = 0x10;        // RESOLVE_IN_ROOT
#ifdef SYS_openat2
constexpr long kSysOpenat2 = SYS_openat2;
#else
constexpr long kSysOpenat2 = 437;  // arch/x86/entry/syscalls/syscall_64.tbl and the rest
#endif

// One read into buffer[used...] (at the file offset `used` where `positioned`); the count
// read, 0 at the end, or -1 with errno set.
ssize_t ReadSome(int fd, std::string& buffer, std::size_t used, bool positioned) {
    for (;;) {
        const ssize_t got = positioned ? ::pread(fd, buffer.data() + used, buffer.size() - used,
                                                 static_cast<off_t>(used))
                                       : ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got >= 0 || errno != EINTR) {
            return got;
        }
    }
}

// Reads on until `done` says the text is whole.
template <typename Done>
std::optional<std::string_view> ReadUntil(int fd, std::string& buffer, Done done,
                                          bool positioned = false) {
    if (buffer.size() < kInitialCapacity) {
        buffer.resize(kInitialCapacity);
    }
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t got = ReadSome(fd, buffer, used, positioned);
        if (got < 0) {
            return std::nullopt;
        }
        used += static_cast<std::size_t>(got);
        if (got == 0 || done(used)) {
            return std::string_view(buffer.data(), used);
        }
    }
}

}  // namespace

std::optional<std::string_view> ReadAll(int fd, std::string& buffer) {
    return ReadUntil(fd, buffer, [](std::size_t) { return false; });
}

std::optional<std::string_view> ReadAllUntil(int fd, std::string& buffer,
                                             bool (*whole)(std::string_view text)) {
    return ReadUntil(fd, buffer, [&buffer, whole](std::size_t used) {
        return whole(std::string_view(buffer.data(), used));
    });
}

std::optional<std::string_view> ReadWholeRecord(int fd, std::string& buffer) {
    return ReadUntil(fd, buffer, [&buffer](std::size_t used) { return used < buffer.size(); });
}

std::optional<std::string_view> ReadWholeRecordAgain(int fd, std::string& buffer) {
    return ReadUntil(
        fd, buffer, [&buffer](std::size_t used) { return used < buffer.size(); }, true);
}

std::optional<std::string> ReadAt(int fd, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t used = 0;
    while (used < count) {
        const ssize_t got =
            ::pread(fd, bytes.data() + used, count - used, static_cast<off_t>(offset + used));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

std::optional<std::string> ReadLinkAt(int dir, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(dir, name, target.data(), target.size());
        if (got < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(got) < target.size()) {
            target.resize(static_cast<std::size_t>(got));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::string HexName(std::uint64_t value) {
    char buffer[24];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value, 16).ptr;
    return std::string(buffer, end);
}

int ListDirectory(int dir, const char* name, void (*onEntry)(void*, std::string_view),
                  void* context) {
    const int listing = ::openat(dir, name, O_DIRECTORY | kReadFlags);
    if (listing < 0) {
        return errno;
    }
    DIR* directory = ::fdopendir(listing);
    if (directory == nullptr) {
        const int error = errno;
        ::close(listing);
        return error;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        onEntry(context, std::string_view(entry->d_name));
    }
    const int error = errno;
    ::closedir(directory);
    return error;
}

int OpenInRoot(int root, const std::string& path, int flags) {
    const OpenHow how{static_cast<std::uint64_t>(flags), 0, kResolveInRoot | kResolveNoMagicLinks};
    for (;;) {
        const long fd = ::syscall(kSysOpenat2, root, path.c_str(), &how, sizeof how);
        if (fd >= 0 || errno != EINTR) {
            return static_cast<int>(fd);
        }
    }
}

int NonZeroDescriptor(int fd) {
    if (fd != 0) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    return moved;
}

bool IsProcFileSystem(int fd) { return FileSystemTypeOf(fd) == PROC_SUPER_MAGIC; }

}  // namespace ruroviz::posix
