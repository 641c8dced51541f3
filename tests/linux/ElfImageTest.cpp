#include <gtest/gtest.h>

#include <string>

#include "ElfBuilder.h"
#include "sysinfo/linux/ElfImage.h"

namespace ruroviz::linux {
namespace {

using test::ElfSpec;
using test::MakeElf;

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
}  // namespace ruroviz::linux
