#include "sysinfo/linux/ElfImage.h"

#include <algorithm>

namespace ruroviz::linux {

namespace {

// elf.h: e_ident layout and the values used here.
constexpr std::string_view kElfMagic =
    "\x7f"
    "ELF";
constexpr std::size_t kClassOffset = 4;           // EI_CLASS
constexpr std::size_t kDataOffset = 5;            // EI_DATA
constexpr char kClass32 = 1;                      // ELFCLASS32
constexpr char kClass64 = 2;                      // ELFCLASS64
constexpr char kLittleEndian = 1;                 // ELFDATA2LSB
constexpr char kBigEndian = 2;                    // ELFDATA2MSB
constexpr std::uint32_t kLoadSegment = 1;         // PT_LOAD
constexpr std::uint16_t kExtendedCount = 0xffff;  // PN_XNUM: the count is elsewhere

// Offsets of the fields read, for Elf32_Ehdr / Elf64_Ehdr and Elf32_Phdr / Elf64_Phdr.
struct Layout {
    std::size_t headerSize;
    std::size_t entry, phoff, phentsize, phnum;
    std::size_t wordSize;
    std::size_t phdrSize, pType, pOffset, pVaddr;
};
constexpr Layout kLayout32{52, 24, 28, 42, 44, 4, 32, 0, 4, 8};
constexpr Layout kLayout64{64, 24, 32, 54, 56, 8, 56, 0, 8, 16};

class Reader {
  public:
    Reader(std::string_view bytes, bool bigEndian) : bytes_(bytes), bigEndian_(bigEndian) {}

    std::optional<std::uint64_t> Read(std::uint64_t offset, std::size_t size) const {
        if (offset > bytes_.size() || size > bytes_.size() - offset) {
            return std::nullopt;
        }
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < size; ++i) {
            const std::size_t at =
                static_cast<std::size_t>(offset) + (bigEndian_ ? i : size - 1 - i);
            value = (value << 8) | static_cast<unsigned char>(bytes_[at]);
        }
        return value;
    }

  private:
    std::string_view bytes_;
    bool bigEndian_;
};

struct Header {
    const Layout* layout;
    Reader reader;
};

std::optional<Header> ReadIdent(std::string_view head) {
    if (!head.starts_with(kElfMagic) || head.size() <= kDataOffset) {
        return std::nullopt;
    }
    const Layout* layout = head[kClassOffset] == kClass32   ? &kLayout32
                           : head[kClassOffset] == kClass64 ? &kLayout64
                                                            : nullptr;
    const char data = head[kDataOffset];
    if (layout == nullptr || (data != kLittleEndian && data != kBigEndian)) {
        return std::nullopt;
    }
    return Header{layout, Reader(head, data == kBigEndian)};
}

struct ProgramHeaderTable {
    std::uint64_t offset;
    std::uint64_t entrySize;
    std::uint64_t count;
};

std::optional<ProgramHeaderTable> ReadTable(const Header& header) {
    const Layout& l = *header.layout;
    const auto phoff = header.reader.Read(l.phoff, l.wordSize);
    const auto phentsize = header.reader.Read(l.phentsize, 2);
    const auto phnum = header.reader.Read(l.phnum, 2);
    if (!phoff || !phentsize || !phnum || *phnum == kExtendedCount ||
        (*phnum > 0 && *phentsize < l.phdrSize)) {
        return std::nullopt;
    }
    return ProgramHeaderTable{*phoff, *phentsize, *phnum};
}

std::uint64_t PageDown(std::uint64_t value, std::uint64_t pageSize) {
    return pageSize == 0 ? value : value - value % pageSize;
}

}  // namespace

std::optional<std::uint64_t> ElfHeadersEnd(std::string_view head) {
    const auto header = ReadIdent(head);
    if (!header) {
        return std::nullopt;
    }
    const auto table = ReadTable(*header);
    if (!table) {
        return header->layout->headerSize;
    }
    // At most 65535 entries of at most 65535 bytes: no overflow past 2^64.
    const std::uint64_t tableBytes = table->entrySize * table->count;
    if (table->offset > ~std::uint64_t{0} - tableBytes) {
        return std::nullopt;
    }
    return std::max<std::uint64_t>(header->layout->headerSize, table->offset + tableBytes);
}

std::optional<ElfLoadInfo> ParseElfLoadInfo(std::string_view head) {
    const auto header = ReadIdent(head);
    if (!header) {
        return std::nullopt;
    }
    const Layout& l = *header->layout;
    const auto entry = header->reader.Read(l.entry, l.wordSize);
    const auto table = ReadTable(*header);
    const auto end = ElfHeadersEnd(head);
    if (!entry || !table || !end || *end > head.size()) {
        return std::nullopt;  // a table that is not whole in the bytes given is not read
    }
    ElfLoadInfo info;
    info.entry = *entry;
    for (std::uint64_t i = 0; i < table->count; ++i) {
        const std::uint64_t at = table->offset + i * table->entrySize;
        if (at < table->offset) {
            return std::nullopt;  // the offset wrapped around
        }
        const auto type = header->reader.Read(at + l.pType, 4);
        const auto offset = header->reader.Read(at + l.pOffset, l.wordSize);
        const auto vaddr = header->reader.Read(at + l.pVaddr, l.wordSize);
        if (!type || !offset || !vaddr) {
            return std::nullopt;
        }
        if (*type == kLoadSegment) {
            info.loads.push_back({*offset, *vaddr});
        }
    }
    return info;
}

std::uint64_t EntryPointAt(const ElfLoadInfo& info, std::uint64_t mapStart, std::uint64_t mapOffset,
                           std::uint64_t pageSize) {
    if (info.entry == 0) {
        return 0;
    }
    for (const ElfLoadSegment& load : info.loads) {
        if (PageDown(load.offset, pageSize) == mapOffset) {
            // Unsigned arithmetic: a bias below the segment's address wraps as the
            // loader's does (elf_map in fs/binfmt_elf.c works modulo the address width).
            return mapStart - PageDown(load.vaddr, pageSize) + info.entry;
        }
    }
    return 0;
}

}  // namespace ruroviz::linux
