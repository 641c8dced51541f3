#pragma once

// The POSIX file helpers of the Linux backend (their descriptors held by UniqueFd): the read
// loops, links, directory listings and the file-system check of a descriptor.

#include <fcntl.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "sysinfo/posix/PseudoFileSystem.h"
#include "sysinfo/posix/UniqueFd.h"

namespace ruroviz::posix {

inline constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;

// Reads until end of file into `buffer`, which keeps its capacity for the next file: /proc
// files report size 0, so the length is not known ahead. The view lives until the next read
// into the same buffer. On failure errno tells why.
std::optional<std::string_view> ReadAll(int fd, std::string& buffer);

// ReadAll that also stops where `whole` says the text read so far is all there is (a
// seq_file gives at most a page a read, and a last read only to say it has ended).
std::optional<std::string_view> ReadAllUntil(int fd, std::string& buffer,
                                             bool (*whole)(std::string_view text));

// A file the kernel produces whole at its first read (/proc/<pid>/stat and status,
// fs/proc/array.c through single_open): one read with a buffer larger than the text gives
// all of it, so a read that leaves the buffer unfilled is the end; only a full buffer is
// read on (after it has grown).
std::optional<std::string_view> ReadWholeRecord(int fd, std::string& buffer);

// ReadWholeRecord from the start of the file, whatever was read of it before (pread(2) at
// offset 0: a seq_file makes its text anew, one call in place of open, read and close).
std::optional<std::string_view> ReadWholeRecordAgain(int fd, std::string& buffer);

// Up to `count` bytes from `offset` (fewer at the end of the file).
std::optional<std::string> ReadAt(int fd, std::uint64_t offset, std::size_t count);

// The target of a symbolic link, whole (no PATH_MAX cut).
std::optional<std::string> ReadLinkAt(int dir, const char* name);

// Lower-case hexadecimal, as procfs names map_files entries (DecimalText says decimal).
std::string HexName(std::uint64_t value);

// Calls `onEntry` with the name of every entry of the directory `name` under `dir`, in
// directory order. Returns the errno of a failure, or 0.
int ListDirectory(int dir, const char* name, void (*onEntry)(void*, std::string_view),
                  void* context);

template <typename OnEntry>
int ListDirectory(int dir, const char* name, OnEntry onEntry) {
    return ListDirectory(
        dir, name,
        [](void* context, std::string_view entry) { (*static_cast<OnEntry*>(context))(entry); },
        &onEntry);
}

// Opens `path` with `flags` as if the directory `root` were "/" and nothing outside it
// existed (openat2(2) with RESOLVE_IN_ROOT: absolute symbolic links and ".." stay inside
// it; RESOLVE_NO_MAGICLINKS: no /proc/<pid>/fd-like link leads out of it). -1 with errno
// on failure; ENOSYS where the kernel has no openat2 (before Linux 5.6), which has no
// fallback: a file that cannot be opened inside its root is not opened at all.
int OpenInRoot(int root, const std::string& path, int flags);

// A descriptor is a handle, but descriptor 0 is no handle ("0: failed"): moved up. -1 on
// failure.
int NonZeroDescriptor(int fd);

// Whether `fd` is a directory of procfs itself.
bool IsProcFileSystem(int fd);

}  // namespace ruroviz::posix
