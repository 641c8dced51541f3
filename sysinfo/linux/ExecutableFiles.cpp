#include "sysinfo/linux/ExecutableFiles.h"

#include <cerrno>

#include "sysinfo/linux/PosixFiles.h"

namespace ruroviz {

const FileHead& ExecutableFiles::HeadOf(const MappedModule& module, const Opener& open) {
    const auto [it, added] = heads_.try_emplace(Identity{module.device, module.inode});
    FileHead& head = it->second;
    if (!added) {
        return head;
    }
    const auto opened = open(head.failure);
    if (!opened) {
        return head;
    }
    const posix::UniqueFd file(*opened);
    auto bytes = posix::ReadAt(file.Get(), 0, kHeadBytes);
    const auto needed = bytes ? ElfHeadersEnd(*bytes) : std::nullopt;
    if (needed && *needed > bytes->size() && *needed <= kHeadersLimit) {
        bytes = posix::ReadAt(file.Get(), 0, static_cast<std::size_t>(*needed));
    }
    if (!bytes) {
        head.failure = MakeFailure("read", module.path, errno);
        return head;
    }
    head.read = true;
    head.bytes = std::move(*bytes);
    head.elf = ParseElfLoadInfo(head.bytes);
    return head;
}

const char* ExecutableFiles::PseudoFileSystemOf(int fd, std::uint64_t device) {
    const auto [it, added] = fileSystems_.try_emplace(device, nullptr);
    if (added) {
        it->second = posix::PseudoFileSystemOf(fd);
    }
    return it->second;
}

}  // namespace ruroviz
