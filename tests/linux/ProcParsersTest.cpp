#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>

#include "sysinfo/linux/ProcParsers.h"

namespace ruroviz::linux {
namespace {

// A stat line as fs/proc/array.c writes it, with `comm` between the parentheses.
std::string StatLine(std::string_view comm) {
    // The fields that are checked mostly have values of their own, such as 1500, 25, 321 and 654,
    // so a parser that is off by one field shows. The last number, 2816, is field 52, the exit
    // code.
    return "4242 (" + std::string(comm) +
           ") S 17 4242 4242 0 -1 4194560 1500 0 25 0 321 654 0 0 20 0 1 0 98765 "
           "10485760 512 18446744073709551615 1 1 0 0 0 0 0 0 0 0 0 0 17 3 0 0 0 0 0 "
           "94000000 94001000 94002000 140737488350000 140737488350100 140737488350100 "
           "140737488351000 2816\n";
}

TEST(ParseStat, ReadsTheFieldsWhateverTheCommandNameHolds) {
    // The name may itself hold parentheses and blanks, so its end is the last ")" of the line. For
    // "a) b (c" the line begins "4242 (a) b (c) S"; stopping at the first ")" would make the name
    // "a" and the state "b".
    for (std::string_view comm : {"bash", "my prog", "a) b (c", "((", ")", ""}) {
        SCOPED_TRACE(comm);
        const auto stat = ParseStat(StatLine(comm));
        ASSERT_TRUE(stat);
        EXPECT_EQ(stat->pid, 4242u);
        EXPECT_EQ(stat->comm, comm);
        EXPECT_EQ(stat->state, 'S');
        EXPECT_EQ(stat->ppid, 17u);
        EXPECT_EQ(stat->minflt, 1500u);
        EXPECT_EQ(stat->majflt, 25u);
        EXPECT_EQ(stat->utime, 321u);
        EXPECT_EQ(stat->stime, 654u);
        EXPECT_EQ(stat->priority, 20);
        EXPECT_EQ(stat->nice, 0);
        EXPECT_EQ(stat->starttime, 98765u);
        EXPECT_EQ(stat->argStart, 140737488350000u);
        // This is the raw wait status, 11 << 8; the parser passes it on without decoding it.
        EXPECT_EQ(stat->exitCode, 2816u);
    }
}

TEST(ParseStat, OlderKernelsWithoutTheLaterFieldsLeaveThemZero) {
    // The line stops after field 44, before argStart (48) and exitCode (52). It must still be
    // accepted, and priority and nice must be read as signed numbers.
    const auto stat = ParseStat(
        "7 (kworker/0:1-events) I 2 0 0 0 -1 69238880 0 0 0 0 0 12 0 0 -51 -5 1 0 33 0 0 "
        "18446744073709551615 0 0 0 0 0 0 0 2147483647 0 0 0 0 17 0 50 1 0 0 0");
    ASSERT_TRUE(stat);
    EXPECT_EQ(stat->comm, "kworker/0:1-events");
    EXPECT_EQ(stat->priority, -51);
    EXPECT_EQ(stat->nice, -5);
    EXPECT_EQ(stat->starttime, 33u);
    EXPECT_EQ(stat->argStart, 0u);
    EXPECT_EQ(stat->exitCode, 0u);
}

TEST(ParseStat, RejectsWhatIsNoStatLine) {
    // In order: no text, no parentheses, no closing parenthesis, a pid that is no number, too few
    // fields, and a state of two letters. The last has numbers enough to reach the start time, so
    // the state is what rejects it.
    for (std::string_view text :
         {"", "4242 bash S 1", "4242 (bash S 1 2 3", "x (bash) S 1", "4242 (bash) S 1 2 3",
          "4242 (bash) SS 1 2 3 4 5 6 7 8 9 10 "
          "11 12 13 14 15 16 17 18 19 20"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ParseStat(text));
    }
}

TEST(ParseStatus, ConvertsKilobytesAndReadsTracerAndAffinity) {
    const ProcStatus status = ParseStatus(
        "Name:\tcat\nUmask:\t0022\nState:\tR (running)\nTgid:\t9\nPid:\t9\nPPid:\t1\n"
        "TracerPid:\t4711\nVmPeak:\t 4194304 kB\nVmSize:\t    5616 kB\nVmLck:\t       0 kB\n"
        "VmHWM:\t    1068 kB\nVmRSS:\t    1068 kB\nRssAnon:\t      88 kB\n"
        "VmData:\t     360 kB\nVmStk:\t     132 kB\nVmPTE:\t      52 kB\nVmSwap:\t       8 kB\n"
        "Cpus_allowed:\tff\nCpus_allowed_list:\t0-7\n");
    EXPECT_EQ(status.tracerPid, 4711u);
    EXPECT_EQ(status.vmPeak, 4194304ull * 1024);  // 4 GiB: above 32 bits
    // Sizes are given in units of 1024 bytes and kept in bytes: 5616 kB becomes 5,750,784.
    EXPECT_EQ(status.vmSize, 5616u * 1024);
    EXPECT_EQ(status.vmHwm, 1068u * 1024);
    EXPECT_EQ(status.vmRss, 1068u * 1024);
    EXPECT_EQ(status.vmData, 360u * 1024);
    EXPECT_EQ(status.vmStk, 132u * 1024);
    EXPECT_EQ(status.vmPte, 52u * 1024);
    EXPECT_EQ(status.vmSwap, 8u * 1024);
    // Cpus_allowed_list starts with the same letters but holds "0-7", a range and not a mask; the
    // value has to come from the line whose whole label is Cpus_allowed.
    EXPECT_EQ(status.cpusAllowed, 0xffu);
}

TEST(ParseStatus, AKernelThreadHasNoMemoryLines) {
    // Memory lines that are absent leave zeros; they do not make the whole status unreadable.
    const ProcStatus status = ParseStatus("Name:\tkthreadd\nPid:\t2\nTracerPid:\t0\n");
    EXPECT_EQ(status.vmRss, 0u);
    EXPECT_EQ(status.vmSize, 0u);
}

// The name as fs/proc/array.c escapes it: only the line feed and the backslash; blanks,
// tabs, control bytes and bytes of no encoding stand as they are, and none is trimmed.
TEST(ParseStatus, ReadsTheNameAsTheKernelEscapesIt) {
    // The literals are escaped twice: "line\\nfeed" is a backslash and the letter n in the status
    // text, and the expected name has a real line feed in their place.
    const struct {
        std::string line;
        std::string name;
    } cases[] = {
        {"Name:\tcat", "cat"},
        {"Name:\tkworker/0:1-events", "kworker/0:1-events"},
        {"Name:\t two  blanks ", " two  blanks "},
        {"Name:\ttab\there", "tab\there"},
        {"Name:\tline\\nfeed", "line\nfeed"},
        {"Name:\tback\\\\slash", "back\\slash"},
        {"Name:\t\\\\n", "\\n"},  // an escaped backslash, then the letter n
        {"Name:\tlone\\", "lone\\"},
        {"Name:\tC:\\x", "C:\\x"},  // a backslash before another letter stays
        {"Name:\t\x1b[31m\xff\x01", "\x1b[31m\xff\x01"},
        {"Name:\t", ""},
        {"Name:", ""},
    };
    for (const auto& c : cases) {
        // The line after the name is checked for each case, so a name that ends in a backslash or
        // is empty cannot swallow what follows.
        const ProcStatus status = ParseStatus(c.line + "\nTracerPid:\t3\n");
        EXPECT_EQ(status.name, c.name) << c.line;
        EXPECT_EQ(status.tracerPid, 3u) << c.line;
    }
    // An escaped line feed is no line of its own: the name cannot add a line to status.
    const ProcStatus forged = ParseStatus("Name:\tx\\nTracerPid:\t99\nTracerPid:\t0\n");
    // If the text were unescaped before it was split into lines, the tracer would be read as 99
    // from inside the name.
    EXPECT_EQ(forged.name, "x\nTracerPid:\t99");
    EXPECT_EQ(forged.tracerPid, 0u);
}

TEST(ParseCpuMask, TakesTheLowestSixtyFourCpus) {
    struct Case {
        std::string_view text;
        std::optional<std::uint64_t> mask;
    };
    // The mask comes in groups of 32 bits, the highest first. In "00000001,80000000,00000003" the
    // last two groups make 0x8000000000000003, and the first, CPU 64, falls outside the result. A
    // group of nine digits is more than 32 bits and makes the mask invalid.
    const Case cases[] = {
        {"1", 1},
        {"7fff", 0x7fff},
        {"ffffffff,00000003", 0xffffffff00000003},
        {"00000001,80000000,00000003", 0x8000000000000003},
        {"", std::nullopt},
        {"xyz", std::nullopt},
        {"123456789", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(ParseCpuMask(c.text), c.mask);
    }
}

TEST(EndsWithTheGateArea, OnlyTheVsyscallLineAtTheEndEndsTheText) {
    constexpr const char* kGate =
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]\n";
    const struct {
        std::string text;
        bool whole;
    } cases[] = {
        {std::string("1000-2000 r--p 00000000 08:01 10 /bin/app\n") + kGate, true},
        {kGate, true},
        {std::string("1000-2000 r--p 00000000 08:01 10 /bin/app\n"), false},
        {std::string(kGate) + "1000-2000 r--p 00000000 08:01 10 /bin/app\n", false},
        // A file of the process that is named so is not the gate: its line starts elsewhere.
        {"1000-2000 r--p 00000000 08:01 10 /tmp/ffffffffff600000-ffffffffff601000  [vsyscall]\n",
         false},
        {std::string(kGate).substr(0, std::string(kGate).size() - 1), false},  // cut short
        {"", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(EndsWithTheGateArea(c.text), c.whole) << c.text;
    }
}

TEST(ModulesOfMaps, ReadsPathsWithBlanksDeletedFilesDevicesAndWholeAddresses) {
    const auto modules = ModulesOfMaps(
        "55d43a24f000-55d43a253000 r--p 00000000 fe:00 1234                       /usr/bin/my "
        "tool\n"
        "55d43a253000-55d43a269000 r-xp 00004000 fe:00 1234                       /usr/bin/my "
        "tool\n"
        "7f0000000000-7f0000021000 rw-p 00000000 00:00 0 \n"
        "7f1000000000-7f1000002000 r-xp 00000000 00:1f 77                         /tmp/lib.so "
        "(deleted)\n"
        "7ffc12345000-7ffc12366000 rw-p 00000000 00:00 0                          [stack]\n"
        "ffffffffff600000-ffffffffff601000 --xp 00000000 00:00 0                  [vsyscall]\n"
        "fffffffffe000000-ffffffffff000000 r-xp 00002000 103:1a2 9 /high.so\n"
        "not a line\n");
    // Eight mappings leave three modules: the two of "my tool" are joined, and the memory without
    // a file, [stack] and [vsyscall] are left out, the last although it is executable. The line
    // that cannot be read is skipped.
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[0].base, 0x55d43a24f000u);
    EXPECT_EQ(modules[0].end, 0x55d43a269000u);
    EXPECT_EQ(modules[0].path, "/usr/bin/my tool");
    EXPECT_EQ(modules[0].inode, 1234u);
    EXPECT_EQ(modules[0].device, DeviceNumber(0xfe, 0));
    // The kernel's " (deleted)" stays part of the path; the parser does not cut it off.
    EXPECT_EQ(modules[1].path, "/tmp/lib.so (deleted)");
    EXPECT_EQ(modules[1].device, DeviceNumber(0, 0x1f));
    EXPECT_EQ(modules[2].base, 0xfffffffffe000000u);  // 64-bit addresses whole
    EXPECT_EQ(modules[2].end, 0xffffffffff000000u);
    // This module's only mapping starts 0x2000 bytes into the file, so base is not the address of
    // the file's first byte. The offset is kept to tell the two apart.
    EXPECT_EQ(modules[2].lowestMapOffset, 0x2000u);
    EXPECT_EQ(modules[2].device, DeviceNumber(0x103, 0x1a2));  // minor numbers above 255
}

TEST(ModulesOfMaps, OneModulePerExecutableFileFromLowestToHighestMapping) {
    const auto modules =
        ModulesOfMaps(("1000-2000 r--p 00000000 08:01 10 /bin/app\n"
                       "2000-5000 r-xp 00001000 08:01 10 /bin/app\n"
                       "5000-6000 rw-p 00004000 08:01 10 /bin/app\n"
                       "6000-7000 rw-p 00000000 00:00 0 \n"
                       "a000-b000 r--p 00000000 08:01 30 /usr/share/locale/archive\n"
                       "8000-9000 r--p 00000000 08:01 20 /lib/libz.so.1\n"
                       "9000-a000 r-xp 00001000 08:01 20 /lib/libz.so.1\n"
                       "c000-d000 r-xp 00000000 00:00 0 [vdso]\n"
                       "malformed line\n"));
    // The locale archive is mapped for reading only, so it is no module, and [vdso] is executable
    // but has no file behind it. One executable mapping is enough to take in the other mappings of
    // the same file.
    ASSERT_EQ(modules.size(), 2u);
    EXPECT_EQ(modules[0].path, "/bin/app");
    EXPECT_EQ(modules[0].base, 0x1000u);
    // The end comes from the writable mapping at 5000-6000, not from the code, which ends at
    // 0x5000.
    EXPECT_EQ(modules[0].end, 0x6000u);
    EXPECT_EQ(modules[0].inode, 10u);
    EXPECT_EQ(modules[0].lowestMapOffset, 0u);
    // lowestMapEnd is the end of the first mapping alone, 0x2000, while end covers the whole
    // module up to 0x6000.
    EXPECT_EQ(modules[0].lowestMapEnd, 0x2000u);
    EXPECT_EQ(modules[1].path, "/lib/libz.so.1");
    EXPECT_EQ(modules[1].base, 0x8000u);
    EXPECT_EQ(modules[1].end, 0xa000u);
}

TEST(ParseLimit, ReadsNumbersAndUnlimited) {
    // Two rows share their opening words. "Max resident set" has to give its own 1048576 and not
    // the 7 of the longer name. A row that is absent gives nullopt, which is different from
    // unlimited.
    const std::string limits =
        "Limit                     Soft Limit           Hard Limit           Units     \n"
        "Max cpu time              unlimited            unlimited            seconds   \n"
        "Max data size             4294967296           unlimited            bytes     \n"
        "Max resident set          1048576              2097152              bytes     \n"
        "Max resident set size     7                    7                    bytes     \n";
    struct Case {
        std::string_view name;
        std::optional<ResourceLimit> limit;
    };
    const Case cases[] = {
        {"Max cpu time", ResourceLimit{kUnlimited, kUnlimited}},
        {"Max data size", ResourceLimit{4294967296u, kUnlimited}},
        {"Max resident set", ResourceLimit{1048576, 2097152}},
        {"Max stack size", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto limit = ParseLimit(limits, c.name);
        // Presence is compared first and ends the test on a difference, so c.limit is read below
        // only where it has a value.
        ASSERT_EQ(limit.has_value(), c.limit.has_value());
        if (limit) {
            EXPECT_EQ(limit->soft, c.limit->soft);
            EXPECT_EQ(limit->hard, c.limit->hard);
        }
    }
}

TEST(ParseModules, ReadsNamesAndAddressesHiddenOrNot) {
    // The fourth column may be "-" or a list such as "ext4,", and flags may follow the address;
    // neither may shift the fields that are read.
    const auto modules = ParseModules(
        "ext4 1015808 1 - Live 0xffffffffc0a4d000\n"
        "jbd2 196608 1 ext4, Live 0x0000000000000000 (E)\n"
        "snd_hda_intel 61440 3 - Loading 0xffffffffc0200000 (OE)\n");
    ASSERT_EQ(modules.size(), 3u);
    EXPECT_EQ(modules[0].name, "ext4");
    EXPECT_EQ(modules[0].size, 1015808u);
    EXPECT_EQ(modules[0].address, 0xffffffffc0a4d000u);
    EXPECT_EQ(modules[1].name, "jbd2");
    // An address that the kernel hides is printed as zeros. The module stays in the list with
    // address 0 instead of being dropped.
    EXPECT_EQ(modules[1].address, 0u);
    EXPECT_EQ(modules[2].address, 0xffffffffc0200000u);
}

TEST(ModulesDep, ListsModuleFilesAndTheNamesTheyProvide) {
    // What stands before the colon is the module's own file; the names after it are dependencies
    // and add no entries. Four lines, one of them a comment, therefore give three files, and an
    // absolute path is kept as it is.
    const auto files = ParseModulesDep(
        "kernel/fs/ext4/ext4.ko.zst: kernel/fs/jbd2/jbd2.ko.zst kernel/lib/crc16.ko.zst\n"
        "kernel/fs/jbd2/jbd2.ko.zst:\n"
        "# a comment: not a module\n"
        "/lib/modules/extra/snd-hda-intel.ko.xz: \n");
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0], "kernel/fs/ext4/ext4.ko.zst");
    EXPECT_EQ(files[2], "/lib/modules/extra/snd-hda-intel.ko.xz");

    struct Case {
        std::string_view path;
        std::string_view name;
    };
    // The folders, ".ko" and a compression suffix are dropped, and "-" becomes "_", since the
    // kernel lists a loaded module with underscores. That lets a file such as snd-hda-intel.ko.xz
    // be matched with a line of /proc/modules. A name that is already bare comes back unchanged.
    const Case cases[] = {
        {"kernel/fs/ext4/ext4.ko", "ext4"},
        {"kernel/fs/ext4/ext4.ko.zst", "ext4"},
        {"extra/snd-hda-intel.ko.xz", "snd_hda_intel"},
        {"kvm-intel.ko.gz", "kvm_intel"},
        {"snd_hda_intel", "snd_hda_intel"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ModuleNameOfFile(c.path), c.name) << c.path;
    }
}

TEST(ModulesBuiltin, ListsTheFilesBuiltIntoTheKernel) {
    // Blank lines and comments give no entry, blanks at the end of a line are cut, and the last
    // line counts even without a line feed.
    EXPECT_THAT(
        ParseModulesBuiltin("kernel/fs/ext4/ext4.ko\n\n# comment\n"
                            "kernel/drivers/tty/serial/8250/8250.ko  \n"
                            "kernel/crypto/crc32c_generic.ko"),
        testing::ElementsAre("kernel/fs/ext4/ext4.ko", "kernel/drivers/tty/serial/8250/8250.ko",
                             "kernel/crypto/crc32c_generic.ko"));
}

TEST(ParseKernelTextAddress, FindsTheStartOfTheKernelsCode) {
    struct Case {
        std::string_view text;
        std::optional<std::uint64_t> address;
    };
    // The symbol must be exactly _text: _stext and _text_end share part of the name and do not
    // count. An address of 0 says that the symbol is there but hidden, nullopt that it is not
    // there at all.
    const Case cases[] = {
        {"0000000000000000 A fixed_percpu_data\nffffffff81000000 T _stext\n"
         "ffffffff81000000 T _text\nffffffff81001000 T _text_end\n",
         0xffffffff81000000},
        // kptr_restrict: every address printed as zeros.
        {"0000000000000000 T _text\n", 0},
        // A module's symbol of the same name is not the kernel's.
        {"ffffffffc0000000 t _text\t[mymod]\nffffffff81000000 T _text\n", 0xffffffff81000000},
        {"ffffffff81000000 T _stext\n", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ParseKernelTextAddress(c.text), c.address) << c.text;
    }
}

TEST(ParseBootTime, FindsTheBtimeLine) {
    EXPECT_EQ(ParseBootTime("cpu  1 2 3\nintr 5\nbtime 1766400000\nprocesses 9\n"), 1766400000u);
    // Without the line there is no value, so a caller cannot take a missing boot time for the year
    // 1970.
    EXPECT_FALSE(ParseBootTime("cpu  1 2 3\n"));
}

TEST(ParseKernelRelease, ReadsTheLeadingNumbers) {
    struct Case {
        std::string_view text;
        std::uint64_t major, minor, patch;
    };
    // Reading stops at the first part that is no number, so "-18-amd64" adds nothing, and parts
    // that are missing are 0: "5.15" gives 5, 15, 0.
    const Case cases[] = {
        {"6.1.0-18-amd64", 6, 1, 0},
        {"6.18.44-fc-v5701", 6, 18, 44},
        {"5.15", 5, 15, 0},
        {"", 0, 0, 0},
    };
    for (const auto& c : cases) {
        const KernelRelease release = ParseKernelRelease(c.text);
        EXPECT_EQ(release.major, c.major) << c.text;
        EXPECT_EQ(release.minor, c.minor) << c.text;
        EXPECT_EQ(release.patch, c.patch) << c.text;
    }
}

TEST(ParseFileSystems, ListsTheNamesWithOrWithoutABlockDevice) {
    // The name follows the tab, whether or not "nodev" stands before it. The empty line and the
    // "nodev" without a name give no entry.
    EXPECT_THAT(ParseFileSystems("nodev\tsysfs\nnodev\ttmpfs\n\text4\n\tfuseblk\nnodev\tfuse\n"
                                 "\nnodev\n"),
                testing::ElementsAre("sysfs", "tmpfs", "ext4", "fuseblk", "fuse"));
    EXPECT_EQ(LastPathComponent("../../../../module/virtio_blk"), "virtio_blk");
    EXPECT_EQ(LastPathComponent("8250"), "8250");
    // A path that ends in a slash has an empty last component; the parser does not fall back to
    // the folder's name.
    EXPECT_EQ(LastPathComponent("module/"), "");
}

TEST(IsProcessIdName, AcceptsDecimalNamesOnly) {
    EXPECT_TRUE(IsProcessIdName("1"));
    EXPECT_TRUE(IsProcessIdName("4194304"));
    // /proc also holds names such as "self" beside the process folders. A name that only begins
    // with digits, or has a sign, is refused as a whole instead of being read as far as it goes.
    for (std::string_view name : {"", "self", "thread-self", "12a", ".", "-1"}) {
        EXPECT_FALSE(IsProcessIdName(name)) << name;
    }
}

}  // namespace
}  // namespace ruroviz::linux
