// What the build keeps of the files processes map: only the facts the type check and the
// entry point read, by device and inode, within its budget; a file past the budget is
// answered all the same.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "ElfBuilder.h"
#include "ProcFixture.h"
#include "sysinfo/linux/ExecutableFiles.h"
#include "sysinfo/linux/Failure.h"
#include "sysinfo/linux/PosixFiles.h"

namespace ruroviz::linux {
namespace {

namespace fs = std::filesystem;
using test::ProcTree;
using test::WriteFile;

MappedModule ModuleOf(const fs::path& path) {
    struct stat about {};
    ::stat(path.c_str(), &about);
    MappedModule module;
    module.path = path.string();
    module.inode = about.st_ino;
    module.device = DeviceNumber(major(about.st_dev), minor(about.st_dev));
    return module;
}

ExecutableFiles::Opener OpenerOf(const fs::path& path) {
    return [path]() -> OpenedFile {
        posix::UniqueFd file(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
        if (!file) {
            return MakeFailure("open", path.string(), errno);
        }
        return file;
    };
}

// A 32-bit PE image: "MZ", e_lfanew at 0x3C, "PE\0\0", the file header, the optional
// header's magic 0x10B, and more bytes after it.
std::string PeImage(std::uint32_t lfanew) {
    std::string bytes(lfanew + 200, 'x');
    bytes.replace(0, 2, "MZ");
    test::Put(bytes, 0x3C, lfanew, 4, false);
    bytes.replace(lfanew, 4, std::string("PE\0\0", 4));
    test::Put(bytes, lfanew + 24, 0x10B, 2, false);
    return bytes;
}

TEST(ExecutableFiles, KeepsOnlyWhatTheTypeCheckAndTheEntryPointRead) {
    const ProcTree tree;
    // The program header table far into the file: read for the entry point, then dropped.
    test::ElfSpec far;
    far.segments.clear();
    for (int i = 0; i < 200; ++i) {  // more load segments than are kept
        far.segments.push_back({1, 0x1000u * static_cast<unsigned>(i), 0x400000u + 0x1000u * i});
    }
    std::string farImage = test::MakeElf(far);  // the table right after the header
    const std::string table = farImage.substr(64);
    farImage.resize(64);
    test::Put(farImage, 32, 40000, 8, false);  // e_phoff
    farImage.resize(40000, '\0');
    farImage += table;
    const fs::path elf = tree.Root() / "far.so";
    WriteFile(elf, farImage);
    const fs::path pe = tree.Root() / "app.exe";
    WriteFile(pe, PeImage(0x80));
    const fs::path tiny = tree.Root() / "tiny";
    WriteFile(tiny,
              "\x7f"
              "EL");

    ExecutableFiles files;
    const FileFacts& elfFacts = files.FactsOf(ModuleOf(elf), OpenerOf(elf));
    ASSERT_TRUE(elfFacts.read);
    ASSERT_TRUE(elfFacts.elf);
    EXPECT_EQ(elfFacts.elf->entry, 0x1040u);
    ASSERT_EQ(elfFacts.elf->loads.size(), ExecutableFiles::kKeptLoads);
    EXPECT_EQ(elfFacts.elf->loads[1].vaddr, 0x401000u);
    EXPECT_EQ(elfFacts.head.size(), ExecutableFiles::kTypeBytes);
    EXPECT_FALSE(elfFacts.peHeader);
    EXPECT_LT(files.KeptBytes(), 1024u) << "of a file of " << farImage.size() << " bytes";

    const FileFacts& peFacts = files.FactsOf(ModuleOf(pe), OpenerOf(pe));
    const std::string peImage = PeImage(0x80);
    const struct {
        const FileFacts& facts;
        std::uint64_t offset;
        std::size_t count;
        std::optional<std::string> bytes;
    } reads[] = {
        {peFacts, 0, 64, peImage.substr(0, 64)},
        {peFacts, 0x80, 26, peImage.substr(0x80, 26)},
        {peFacts, 0x80 + 24, 2, peImage.substr(0x80 + 24, 2)},
        {peFacts, 0x80, 27, std::nullopt},  // a byte more than is kept: read from the file
        {peFacts, 100, 4, std::nullopt},
        {files.FactsOf(ModuleOf(tiny), OpenerOf(tiny)), 0, 64,
         std::string("\x7f"
                     "EL")},
    };
    for (const auto& read : reads) {
        EXPECT_EQ(read.facts.Bytes(read.offset, read.count), read.bytes)
            << read.offset << "+" << read.count;
    }
    const FileFacts& tinyFacts = files.FactsOf(ModuleOf(tiny), OpenerOf(tiny));
    EXPECT_EQ(tinyFacts.Bytes(1000, 4), "") << "the whole file is known: nothing is there";
}

TEST(ExecutableFiles, StaysWithinItsBudgetAndStillAnswersForFilesPastIt) {
    const ProcTree tree;
    constexpr std::size_t kBudget = 4096;
    ExecutableFiles files(kBudget);
    std::vector<fs::path> paths;
    for (int i = 0; i < 100; ++i) {
        test::ElfSpec spec;
        spec.entry = 0x1000u + static_cast<unsigned>(i);
        paths.push_back(tree.Root() / ("lib" + std::to_string(i) + ".so"));
        WriteFile(paths.back(), test::MakeElf(spec));
    }
    for (int round = 0; round < 2; ++round) {
        for (std::size_t i = 0; i < paths.size(); ++i) {
            const FileFacts& facts = files.FactsOf(ModuleOf(paths[i]), OpenerOf(paths[i]));
            ASSERT_TRUE(facts.elf) << paths[i];
            EXPECT_EQ(facts.elf->entry, 0x1000u + i) << paths[i];
            EXPECT_LE(files.KeptBytes(), kBudget);
        }
    }
    EXPECT_GT(files.KeptBytes(), kBudget / 2) << "the budget is used";
    // A missing file is a failure, kept like any other fact.
    const fs::path missing = tree.Root() / "missing.so";
    MappedModule gone = ModuleOf(paths[0]);
    gone.inode += 1'000'000;
    const FileFacts& failed = files.FactsOf(gone, OpenerOf(missing));
    EXPECT_FALSE(failed.read);
    EXPECT_EQ(ErrnoOf(failed.failure), ENOENT);
    files.Clear();
    EXPECT_EQ(files.KeptBytes(), 0u);
}

}  // namespace
}  // namespace ruroviz::linux
