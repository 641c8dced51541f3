#include "sysinfo/linux/ExecutableFiles.h"

#include <algorithm>
#include <cerrno>

#include "sysinfo/linux/Failure.h"
#include "sysinfo/linux/PosixFiles.h"

namespace ruroviz::linux {

namespace {

// winnt.h: IMAGE_DOS_HEADER's e_lfanew, a 32-bit little-endian offset.
constexpr std::size_t kLfanewOffset = 0x3C;

// The heap an unordered_map node of the facts takes beside the facts themselves: the next
// pointer, the hash and the allocator's own word.
constexpr std::size_t kNodeOverhead = 3 * sizeof(void*);

std::int64_t Lfanew(std::string_view head) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        value |= static_cast<std::uint32_t>(static_cast<unsigned char>(head[kLfanewOffset + i]))
                 << (8 * i);
    }
    return static_cast<std::int32_t>(value);
}

// What one fact's text takes on the heap (nothing while it fits in the string itself).
std::size_t HeapOf(const std::string& text) {
    return text.capacity() > std::string().capacity() ? text.capacity() + 1 : 0;
}

std::size_t CostOf(const FileFacts& facts) {
    std::size_t cost = sizeof(FileFacts) + kNodeOverhead + HeapOf(facts.head) +
                       (facts.peHeader ? HeapOf(*facts.peHeader) : 0) +
                       HeapOf(facts.failure.subject);
    if (facts.elf) {
        cost += facts.elf->loads.capacity() * sizeof(ElfLoadSegment);
    }
    return cost;
}

// The ELF facts: the header and program header table are read whole (up to the limit),
// parsed, and only the entry and the first segments kept.
std::optional<ElfLoadInfo> ElfFactsOf(int fd, const std::string& head) {
    const auto needed = ElfHeadersEnd(head);
    if (!needed) {
        return std::nullopt;
    }
    std::optional<ElfLoadInfo> info;
    if (*needed <= head.size()) {
        info = ParseElfLoadInfo(head);
    } else if (*needed <= ExecutableFiles::kHeadersLimit) {
        if (const auto headers = posix::ReadAt(fd, 0, static_cast<std::size_t>(*needed))) {
            info = ParseElfLoadInfo(*headers);
        }
    }
    if (info && info->loads.size() > ExecutableFiles::kKeptLoads) {
        info->loads.resize(ExecutableFiles::kKeptLoads);
    }
    if (info) {
        info->loads.shrink_to_fit();
    }
    return info;
}

void ReadFacts(int fd, const MappedModule& module, FileFacts& facts) {
    auto head = posix::ReadAt(fd, 0, ExecutableFiles::kTypeBytes);
    if (!head) {
        facts.failure = MakeFailure("read", module.path, errno);
        return;
    }
    facts.read = true;
    facts.head = std::move(*head);
    facts.elf = ElfFactsOf(fd, facts.head);
    if (facts.elf || facts.head.size() < ExecutableFiles::kTypeBytes ||
        facts.head.starts_with("\x7f"
                               "ELF")) {
        return;
    }
    const std::int64_t lfanew = Lfanew(facts.head);
    if (lfanew >= 0) {
        facts.peHeaderOffset = static_cast<std::uint64_t>(lfanew);
        facts.peHeader = posix::ReadAt(fd, facts.peHeaderOffset, ExecutableFiles::kPeHeaderBytes);
    }
}

// The part of `bytes` (the file's from `start`, `whole` where the file ends with them) that
// [offset, offset + count) asks for, where they hold it.
std::optional<std::string> Within(const std::string& bytes, std::uint64_t start, bool whole,
                                  std::uint64_t offset, std::size_t count) {
    if (offset < start) {
        return std::nullopt;
    }
    const std::uint64_t from = offset - start;
    const bool held = whole ? true : from <= bytes.size() && count <= bytes.size() - from;
    if (!held) {
        return std::nullopt;
    }
    if (from >= bytes.size()) {
        return std::string();
    }
    return bytes.substr(static_cast<std::size_t>(from), count);
}

}  // namespace

std::optional<std::string> FileFacts::Bytes(std::uint64_t offset, std::size_t count) const {
    if (!read) {
        return std::nullopt;
    }
    if (auto bytes = Within(head, 0, head.size() < ExecutableFiles::kTypeBytes, offset, count)) {
        return bytes;
    }
    if (!peHeader) {
        return std::nullopt;
    }
    return Within(*peHeader, peHeaderOffset, peHeader->size() < ExecutableFiles::kPeHeaderBytes,
                  offset, count);
}

void ExecutableFiles::Clear() {
    facts_ = {};  // the buckets go too
    keptBytes_ = 0;
    unkept_ = {};
    fileSystems_.clear();
}

const FileFacts& ExecutableFiles::FactsOf(const MappedModule& module, const Opener& open) {
    const Identity identity{module.device, module.inode};
    if (const auto kept = facts_.find(identity); kept != facts_.end()) {
        return kept->second;
    }
    FileFacts facts;
    OpenedFile opened = open();
    if (const auto* file = std::get_if<posix::UniqueFd>(&opened)) {
        ReadFacts(file->Get(), module, facts);
    } else {
        facts.failure = std::get<CallFailure>(std::move(opened));
    }
    const std::size_t cost = CostOf(facts);
    if (cost > budget_ - std::min(budget_, keptBytes_)) {
        unkept_ = std::move(facts);
        return unkept_;
    }
    keptBytes_ += cost;
    return facts_.emplace(identity, std::move(facts)).first->second;
}

const char* ExecutableFiles::PseudoFileSystemOf(int fd, std::uint64_t device) {
    const auto [it, added] = fileSystems_.try_emplace(device, nullptr);
    if (added) {
        it->second = posix::PseudoFileSystemOf(fd);
    }
    return it->second;
}

}  // namespace ruroviz::linux
