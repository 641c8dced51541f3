#include "sysinfo/linux/MappedFileOpener.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <algorithm>
#include <cerrno>
#include <string>

#include "sysinfo/PsApi.h"
#include "sysinfo/linux/Failure.h"
#include "sysinfo/posix/PseudoFileSystem.h"

namespace ruroviz::linux {

namespace {

constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

constexpr FileWay kWays[] = {FileWay::kExecutableLink, FileWay::kMappedFileLink,
                             FileWay::kPathInRoot};

// The file systems whose stat reports another device than maps (include/uapi/linux/magic.h):
// btrfs gives each subvolume a device of its own (fs/btrfs/inode.c, btrfs_getattr), overlayfs
// its own device for a file of its layers (fs/overlayfs/inode.c, ovl_getattr), while maps
// names the device of the file's superblock (fs/proc/task_mmu.c), for overlayfs the layer's.
constexpr std::uint64_t kOtherDeviceFileSystems[] = {BTRFS_SUPER_MAGIC, OVERLAYFS_SUPER_MAGIC};

bool ReportsAnotherDevice(std::uint64_t fileSystemType) {
    return std::find(std::begin(kOtherDeviceFileSystems), std::end(kOtherDeviceFileSystems),
                     fileSystemType) != std::end(kOtherDeviceFileSystems);
}

// What `fd` says of its file; false with errno where fstat fails.
bool FactsOfDescriptor(int fd, const MappedModule& module, DescriptorFacts& facts) {
    struct stat about {};
    if (::fstat(fd, &about) != 0) {
        return false;
    }
    facts.device = DeviceNumber(major(about.st_dev), minor(about.st_dev));
    facts.inode = static_cast<std::uint64_t>(about.st_ino);
    facts.regular = S_ISREG(about.st_mode);
    if (facts.regular && facts.inode == module.inode && facts.device != module.device) {
        facts.fileSystemType = posix::FileSystemTypeOf(fd);
    }
    return true;
}

}  // namespace

bool IsTheMappedFile(const DescriptorFacts& facts, FileWay way, const MappedModule& module) {
    if (!facts.regular || facts.inode != module.inode) {
        return false;
    }
    if (facts.device == module.device) {
        return true;
    }
    return way != FileWay::kPathInRoot && facts.fileSystemType &&
           ReportsAnotherDevice(*facts.fileSystemType);
}

int MappedFileOpener::RootOf(int dir) {
    if (!root_ && rootError_ == 0) {
        root_ = posix::UniqueFd(::openat(dir, "root", O_PATH | O_DIRECTORY | O_CLOEXEC));
        rootError_ = root_ ? 0 : errno;
    }
    errno = rootError_;
    return root_.Get();
}

posix::UniqueFd MappedFileOpener::OpenWay(int dir, FileWay way, const MappedModule& module) {
    switch (way) {
        case FileWay::kExecutableLink:
            return posix::UniqueFd(::openat(dir, "exe", O_PATH | O_CLOEXEC));
        case FileWay::kMappedFileLink: {
            const std::string range = "map_files/" + posix::HexName(module.base) + "-" +
                                      posix::HexName(module.lowestMapEnd);
            return posix::UniqueFd(::openat(dir, range.c_str(), O_PATH | O_CLOEXEC));
        }
        case FileWay::kPathInRoot: {
            const int root = RootOf(dir);
            return posix::UniqueFd(
                root < 0 ? -1 : posix::OpenInRoot(root, module.path, O_PATH | O_CLOEXEC));
        }
    }
    errno = EINVAL;
    return posix::UniqueFd();
}

OpenedFile MappedFileOpener::Open(int dir, const MappedModule& module, bool isExecutable,
                                  ExecutableFiles& files) {
    int error = ENOENT;
    for (const FileWay way : kWays) {
        if ((way == FileWay::kExecutableLink && !isExecutable) ||
            (way == FileWay::kPathInRoot && module.path.ends_with(kDeletedSuffix))) {
            continue;  // no such way to this file
        }
        const posix::UniqueFd path = OpenWay(dir, way, module);
        DescriptorFacts facts;
        if (!path || !FactsOfDescriptor(path.Get(), module, facts)) {
            error = errno;
            continue;
        }
        if (!IsTheMappedFile(facts, way, module)) {
            error = facts.regular ? ESTALE : EINVAL;
            continue;
        }
        if (const char* pseudo = files.PseudoFileSystemOf(path.Get(), facts.device)) {
            // Refused here, not by the system: EPERM, the reason in the subject. Any other way
            // would lead to the same file.
            return MakeFailure("open", module.path + " on a pseudo file system (" + pseudo + ")",
                               EPERM);
        }
        // Reopened for reading through this process's own descriptor: the very inode checked.
        const std::string self =
            "/proc/self/fd/" + DecimalText(static_cast<std::uint64_t>(path.Get()));
        posix::UniqueFd file(::open(self.c_str(), kFileFlags));
        if (file) {
            return file;
        }
        error = errno;
    }
    return MakeFailure("open", module.path, error);
}

}  // namespace ruroviz::linux
