#pragma once

// Which file systems are no stored bytes: the one table of them, asked by the Linux backend
// before it reads a file a process maps, and by every reader of an input file before its
// first byte.

#include <cstdint>
#include <optional>

namespace ruroviz::posix {

// statfs(2)'s f_type of the file system `fd` lies on, or nullopt where fstatfs fails.
std::optional<std::uint64_t> FileSystemTypeOf(int fd);

// The name of the pseudo file system `fd` lies on (procfs, sysfs, FUSE, ...), "an unknown
// file system" where that cannot be told, or nullptr for one that stores bytes.
const char* PseudoFileSystemOf(int fd);

}  // namespace ruroviz::posix
