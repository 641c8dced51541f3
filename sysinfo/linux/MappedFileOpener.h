#pragma once

// Opening the file a process maps as the process itself sees it, never by its path in the
// viewer's mount namespace (a process of a namespace of its own may name any file there, such
// as /proc/kmsg, or plant links to one):
//   1. the executable through /proc/<pid>/exe;
//   2. any module through /proc/<pid>/map_files/<start>-<end> (the file mapped there, also
//      when deleted; needs CAP_SYS_ADMIN or CAP_CHECKPOINT_RESTORE);
//   3. else its path resolved inside the process's root and nowhere else (openat2(2)
//      RESOLVE_IN_ROOT from /proc/<pid>/root: neither symbolic links nor ".." lead out of
//      it; where the kernel has no openat2 the file is not opened at all).
// Each way is opened as a path only (O_PATH: no device acts, no FIFO blocks), and the file is
// read only where the opened descriptor itself shows that it is the file maps names, a
// regular file on no pseudo file system. Nothing read before the open (a table of mounts, a
// path) decides that: the process can change all of it between that read and the open.

#include <cstdint>
#include <optional>

#include "sysinfo/linux/ExecutableFiles.h"
#include "sysinfo/linux/OpenedFile.h"
#include "sysinfo/linux/PosixFiles.h"
#include "sysinfo/linux/ProcParsers.h"

namespace ruroviz::linux {

// How a module's file was reached.
enum class FileWay {
    kExecutableLink,  // /proc/<pid>/exe: the file the process runs
    kMappedFileLink,  // /proc/<pid>/map_files/<range>: the file mapped there now
    kPathInRoot,      // the path maps names, resolved inside the process's root
};

// What an opened descriptor says of its file (fstat(2), fstatfs(2)).
struct DescriptorFacts {
    std::uint64_t device = 0;  // st_dev, as maps writes a device (DeviceNumber)
    std::uint64_t inode = 0;
    bool regular = false;
    // statfs f_type; asked only of a regular file of the mapped inode on another device.
    std::optional<std::uint64_t> fileSystemType;
};

// Whether the file of `facts`, reached `way`, is the regular file maps names for `module`.
// The identity is the device and the inode (a file system of a namespace of its own numbers
// its inodes 1, 2, 3, ... as every other one of its kind does, so the inode alone is none).
// Only btrfs (a device of each subvolume) and overlayfs (its own device for a layer's file)
// report another device in stat than maps does; a file of theirs is taken for the mapped one
// only where the kernel itself handed it as the process's own (its executable, the file
// mapped at the module's range): those ways lead to no file but one the process holds, so
// the inode is the check against a mapping replaced since maps was read. A file reached by
// its path must be the very device: a path can lead anywhere the process can name, and on
// btrfs one device and inode number stand for a file of each subvolume.
bool IsTheMappedFile(const DescriptorFacts& facts, FileWay way, const MappedModule& module);

// The files of one process's modules, opened through its /proc/<pid> directory.
class MappedFileOpener {
  public:
    // `dir` is the process's /proc/<pid> directory; `isExecutable`: the module is the file
    // exe names. `files` tells the pseudo file systems (asked once a device and build).
    OpenedFile Open(int dir, const MappedModule& module, bool isExecutable, ExecutableFiles& files);

  private:
    posix::UniqueFd OpenWay(int dir, FileWay way, const MappedModule& module);
    // The process's root directory (O_PATH), opened at the first need; -1 with errno.
    int RootOf(int dir);

    posix::UniqueFd root_;
    int rootError_ = 0;  // why the root could not be opened
};

}  // namespace ruroviz::linux
