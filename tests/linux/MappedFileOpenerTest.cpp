// Whether an opened file is the one a process maps, from what its descriptor says: the
// device and inode maps names, or, on the file systems whose stat reports another device
// than maps (btrfs, overlayfs), the inode of a file the kernel handed as the process's own.

#include <gtest/gtest.h>
#include <linux/magic.h>

#include <optional>

#include "sysinfo/linux/MappedFileOpener.h"

namespace ruroviz::linux {
namespace {

TEST(IsTheMappedFile, TakesTheDeviceAndInodeOrAnOtherDeviceFileSystemsOwnLinks) {
    MappedModule module;
    module.path = "/usr/lib/libc.so.6";
    module.device = DeviceNumber(0, 99);
    module.inode = 4242;
    const std::uint64_t other = DeviceNumber(0, 100);
    const auto exe = FileWay::kExecutableLink;
    const auto mapped = FileWay::kMappedFileLink;
    const auto path = FileWay::kPathInRoot;
    const struct {
        DescriptorFacts facts;
        FileWay way;
        bool isTheFile;
        const char* why;
    } cases[] = {
        {{module.device, 4242, true, std::nullopt}, path, true, "the device and inode"},
        {{module.device, 4242, false, std::nullopt}, mapped, false, "no regular file"},
        {{module.device, 4243, true, std::nullopt}, mapped, false, "another inode"},
        {{other, 4242, true, EXT4_SUPER_MAGIC}, mapped, false, "another device"},
        {{other, 4242, true, TMPFS_MAGIC}, exe, false, "another tmpfs, the inode alike"},
        {{other, 4242, true, std::nullopt}, exe, false, "no file system type"},
        {{other, 4242, true, BTRFS_SUPER_MAGIC}, exe, true, "a btrfs subvolume's executable"},
        {{other, 4242, true, BTRFS_SUPER_MAGIC}, mapped, true, "a btrfs subvolume's mapping"},
        {{other, 4242, true, OVERLAYFS_SUPER_MAGIC}, exe, true, "an overlayfs executable"},
        {{other, 4242, true, OVERLAYFS_SUPER_MAGIC}, mapped, true, "an overlayfs mapping"},
        {{other, 4243, true, BTRFS_SUPER_MAGIC}, mapped, false, "btrfs, another inode"},
        {{other, 4242, false, OVERLAYFS_SUPER_MAGIC}, exe, false, "overlayfs, no regular file"},
        // A path leads wherever the process can name: on btrfs one device and inode number
        // stand for a file of each subvolume, and overlayfs hides the layer's device.
        {{other, 4242, true, BTRFS_SUPER_MAGIC}, path, false, "a btrfs file by its path"},
        {{other, 4242, true, OVERLAYFS_SUPER_MAGIC}, path, false, "an overlayfs file by path"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(IsTheMappedFile(c.facts, c.way, module), c.isTheFile) << c.why;
    }
}

}  // namespace
}  // namespace ruroviz::linux
