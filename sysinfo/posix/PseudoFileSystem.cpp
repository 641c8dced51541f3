#include "sysinfo/posix/PseudoFileSystem.h"

#include <linux/magic.h>
#include <sys/vfs.h>

#include <cstdint>

namespace ruroviz::posix {

namespace {

// File systems whose files are no stored bytes but the kernel acting on a read (reading
// /proc/kmsg consumes the kernel log, a sysfs resource file reads device memory), or whose
// reads a process may hold up for ever (FUSE is served by a process): a file a process has
// mapped or runs from is never read there. The magic numbers are statfs(2)'s f_type, from
// include/uapi/linux/magic.h, except where a file system defines its own (named there).
// devtmpfs reports tmpfs's number; it holds only device nodes, which are no regular files.
struct PseudoFileSystem {
    std::uint64_t magic;
    const char* name;
};
constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {AAFS_MAGIC, "apparmorfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {RDTGROUP_SUPER_MAGIC, "resctrl"},
    {0x62656570, "configfs"},  // fs/configfs/mount.c CONFIGFS_MAGIC
    {0x19800202, "mqueue"},    // ipc/mqueue.c MQUEUE_MAGIC
    {DEVPTS_SUPER_MAGIC, "devpts"},
    {BPF_FS_MAGIC, "bpf"},
    {PSTOREFS_MAGIC, "pstore"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {BINDERFS_SUPER_MAGIC, "binder"},
    {USBDEVICE_SUPER_MAGIC, "usbdevfs"},
    {OPENPROM_SUPER_MAGIC, "openpromfs"},
    {XENFS_SUPER_MAGIC, "xenfs"},
    {NSFS_MAGIC, "nsfs"},
    {PIPEFS_MAGIC, "pipefs"},
    {SOCKFS_MAGIC, "sockfs"},
    {ANON_INODE_FS_MAGIC, "anon_inodefs"},
    {BDEVFS_MAGIC, "bdev"},
    {DAXFS_MAGIC, "dax"},
    {DMA_BUF_MAGIC, "dmabuf"},
    {DEVMEM_MAGIC, "devmem"},
    {SECRETMEM_MAGIC, "secretmem"},
    {FUSE_SUPER_MAGIC, "fuse"},
};

}  // namespace

std::optional<std::uint64_t> FileSystemTypeOf(int fd) {
    struct statfs about {};
    if (::fstatfs(fd, &about) != 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(static_cast<std::uint32_t>(about.f_type));
}

const char* PseudoFileSystemOf(int fd) {
    const auto type = FileSystemTypeOf(fd);
    if (!type) {
        return "an unknown file system";
    }
    for (const PseudoFileSystem& pseudo : kPseudoFileSystems) {
        if (pseudo.magic == *type) {
            return pseudo.name;
        }
    }
    return nullptr;
}

}  // namespace ruroviz::posix
