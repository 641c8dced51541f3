#include <gtest/gtest.h>

#include <string>

#include "sysinfo/linux/ElfImage.h"

namespace ruroviz {
namespace {

// A minimal ELF image: the header and a program header table right after it.
struct ElfSpec {
    bool is64 = true;
    bool bigEndian = false;
    std::uint64_t entry = 0x1040;
    std::uint64_t phoff = 0;      // 0: right after the header
    std::uint16_t phentsize = 0;  // 0: the class's size
    std::uint16_t phnum = 0;      // 0: the number of segments
    struct Segment {
        std::uint32_t type;
        std::uint64_t offset, vaddr;
    };
    std::vector<Segment> segments{{6, 0x40, 0x40}, {1, 0, 0}, {1, 0x1000, 0x1000}};
};

void Put(std::string& bytes, std::size_t at, std::uint64_t value, std::size_t size, bool big) {
    if (bytes.size() < at + size) {
        bytes.resize(at + size, '\0');
    }
    for (std::size_t i = 0; i < size; ++i) {
        const std::size_t shift = 8 * (big ? size - 1 - i : i);
        bytes[at + i] = static_cast<char>((value >> shift) & 0xff);
    }
}

std::string MakeElf(const ElfSpec& spec) {
    const std::size_t word = spec.is64 ? 8 : 4;
    const std::size_t headerSize = spec.is64 ? 64 : 52;
    const std::size_t phdrSize = spec.is64 ? 56 : 32;
    std::string bytes(headerSize, '\0');
    bytes.replace(0, 4,
                  "\x7f"
                  "ELF");
    bytes[4] = spec.is64 ? 2 : 1;
    bytes[5] = spec.bigEndian ? 2 : 1;
    const bool big = spec.bigEndian;
    const std::uint64_t phoff = spec.phoff ? spec.phoff : headerSize;
    Put(bytes, 24, spec.entry, word, big);
    Put(bytes, spec.is64 ? 32 : 28, phoff, word, big);
    Put(bytes, spec.is64 ? 54 : 42, spec.phentsize ? spec.phentsize : phdrSize, 2, big);
    Put(bytes, spec.is64 ? 56 : 44, spec.phnum ? spec.phnum : spec.segments.size(), 2, big);
    if (spec.phoff != 0) {
        return bytes;  // a table placed elsewhere is left out of the bytes
    }
    for (std::size_t i = 0; i < spec.segments.size(); ++i) {
        const std::size_t at = headerSize + i * phdrSize;
        Put(bytes, at, spec.segments[i].type, 4, big);
        Put(bytes, at + (spec.is64 ? 8 : 4), spec.segments[i].offset, word, big);
        Put(bytes, at + (spec.is64 ? 16 : 8), spec.segments[i].vaddr, word, big);
        Put(bytes, at + phdrSize - 1, 0, 1, big);
    }
    return bytes;
}

TEST(ElfImage, ReadsEntryAndLoadSegmentsOfBothClassesAndByteOrders) {
    for (bool is64 : {true, false}) {
        for (bool big : {false, true}) {
            SCOPED_TRACE(testing::Message() << "64-bit " << is64 << " big-endian " << big);
            ElfSpec spec;
            spec.is64 = is64;
            spec.bigEndian = big;
            const std::string bytes = MakeElf(spec);
            EXPECT_EQ(ElfHeadersEnd(bytes), bytes.size());
            const auto info = ParseElfLoadInfo(bytes);
            ASSERT_TRUE(info);
            EXPECT_EQ(info->entry, 0x1040u);
            ASSERT_EQ(info->loads.size(), 2u);
            EXPECT_EQ(info->loads[1].offset, 0x1000u);
            EXPECT_EQ(info->loads[1].vaddr, 0x1000u);
        }
    }
}

TEST(ElfImage, RejectsHostileOrTruncatedHeaders) {
    struct Case {
        const char* what;
        std::string bytes;
    };
    ElfSpec farTable;
    farTable.phoff = 0xfffffffffffffff0;  // offset + size wraps past 2^64
    ElfSpec shortEntries;
    shortEntries.phentsize = 8;
    ElfSpec extendedCount;
    extendedCount.phnum = 0xffff;
    std::string truncated = MakeElf({});
    truncated.resize(truncated.size() - 10);
    std::string badClass = MakeElf({});
    badClass[4] = 3;
    const Case cases[] = {
        {"empty", ""},
        {"no magic", "MZ\x90\x00"},
        {"magic only",
         "\x7f"
         "ELF"},
        {"unknown class", badClass},
        {"table beyond the bytes", MakeElf(farTable)},
        {"entries smaller than a program header", MakeElf(shortEntries)},
        {"extended program header count", MakeElf(extendedCount)},
        {"truncated table", truncated},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(ParseElfLoadInfo(c.bytes)) << c.what;
    }
    EXPECT_FALSE(ElfHeadersEnd(MakeElf(farTable)));
    EXPECT_EQ(ElfHeadersEnd(truncated), MakeElf({}).size());  // tells how much to read
}

TEST(ElfImage, EntryPointIsTheLoadBiasPlusTheEntry) {
    ElfSpec position;  // a position-independent image: first segment at address 0
    const auto pie = ParseElfLoadInfo(MakeElf(position));
    ASSERT_TRUE(pie);
    EXPECT_EQ(EntryPointAt(*pie, 0x555555554000, 0, 4096), 0x555555555040u);

    ElfSpec fixed;  // a fixed-address executable: mapped where it was linked, no bias
    fixed.entry = 0x401020;
    fixed.segments = {{1, 0, 0x400000}, {1, 0x1000, 0x401000}};
    const auto exec = ParseElfLoadInfo(MakeElf(fixed));
    ASSERT_TRUE(exec);
    EXPECT_EQ(EntryPointAt(*exec, 0x400000, 0, 4096), 0x401020u);
    // The lowest mapping of another segment: the bias comes from that segment.
    EXPECT_EQ(EntryPointAt(*exec, 0x401000, 0x1000, 4096), 0x401020u);
    // No segment starts at the mapped offset: no entry point can be told.
    EXPECT_EQ(EntryPointAt(*exec, 0x400000, 0x3000, 4096), 0u);

    ElfSpec library;  // a library without an entry point
    library.entry = 0;
    const auto lib = ParseElfLoadInfo(MakeElf(library));
    ASSERT_TRUE(lib);
    EXPECT_EQ(EntryPointAt(*lib, 0x7f0000000000, 0, 4096), 0u);
}

}  // namespace
}  // namespace ruroviz
