// ruroviz-print's files and streams on POSIX, as a shell hands them over: a capture
// written whole as a new file whatever stands at its name, the live system through a pipe,
// standard input as a snapshot, and write errors on standard output.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "tests/support/RunProgram.h"

namespace {

namespace fs = std::filesystem;
using ruroviz::test::ProgramResult;

const std::string kPrinter = RUROVIZ_PRINT_BINARY;
const std::string kDemo = std::string(RUROVIZ_SOURCE_DIR) + "/data/demo-snapshot.json";
const std::string kOldCapture = R"({"format": "ruroviz-snapshot", "version": 1, "processes": []})";

std::string Contents(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// `script` run by /bin/sh with the printer as $0's first argument, "$P".
ProgramResult Shell(const std::string& script, const std::vector<std::string>& args = {}) {
    std::vector<std::string> all = {"-c", "P=\"$1\"; shift; " + script, "sh", kPrinter};
    all.insert(all.end(), args.begin(), args.end());
    return ruroviz::test::RunProgram("/bin/sh", all);
}

class StreamsAndFilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
        dir_ = fs::temp_directory_path() / (std::string("ruroviz-streams-") + test->name() + "-" +
                                            std::to_string(std::random_device{}()));
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }

    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = dir_ / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    // What the folder holds besides `expected`: a temporary file left behind.
    std::vector<std::string> Leftovers(const std::vector<std::string>& expected) const {
        std::vector<std::string> left;
        for (const auto& entry : fs::directory_iterator(dir_)) {
            const std::string name = entry.path().filename().string();
            if (std::find(expected.begin(), expected.end(), name) == expected.end()) {
                left.push_back(name);
            }
        }
        return left;
    }

    static ProgramResult Capture(const fs::path& target) {
        return ruroviz::test::RunProgram(kPrinter, {"--capture", target.string()});
    }

    fs::path dir_;
};

// Whatever is planted at the capture's name is refused, before and without opening it:
// a link is not followed (the file it points to stays as it is), a FIFO hands nothing to
// its reader and does not hang the capture, a folder stays a folder.
TEST_F(StreamsAndFilesTest, ACaptureRefusesATargetThatIsNoRegularFile) {
    const fs::path victim = Write("victim", "root's own file\n");
    const struct {
        const char* name;
        void (*plant)(const fs::path& path, const fs::path& victim);
    } cases[] = {
        {"link", [](const fs::path& path, const fs::path& to) { fs::create_symlink(to, path); }},
        {"dangling", [](const fs::path& path,
                        const fs::path& to) { fs::create_symlink(to.string() + ".absent", path); }},
        {"fifo",
         [](const fs::path& path, const fs::path&) { ASSERT_EQ(::mkfifo(path.c_str(), 0666), 0); }},
        {"folder", [](const fs::path& path, const fs::path&) { fs::create_directory(path); }},
    };
    for (const auto& c : cases) {
        const fs::path target = dir_ / c.name;
        c.plant(target, victim);
        const auto before = fs::symlink_status(target).type();
        const ProgramResult result = Capture(target);
        EXPECT_EQ(result.status, 2) << c.name;
        EXPECT_EQ(result.err,
                  "ruroviz-print: " + target.string() + ": not a regular file; not overwritten\n");
        EXPECT_EQ(fs::symlink_status(target).type(), before) << c.name;
    }
    EXPECT_EQ(Contents(victim), "root's own file\n");
    EXPECT_FALSE(fs::exists(victim.string() + ".absent"));
    EXPECT_THAT(Leftovers({"victim", "link", "dangling", "fifo", "folder"}), ::testing::IsEmpty());
}

// A new file for the owner alone, whatever the umask allows; a polling reader sees the old
// capture or the new one, never a part.
TEST_F(StreamsAndFilesTest, ACaptureIsANewFileOnlyItsOwnerMayReadRenamedIntoPlace) {
    const fs::path target = Write("snap.json", kOldCapture);
    const ProgramResult result =
        Shell("umask 000; exec \"$P\" --capture \"$1\"", {target.string()});
    ASSERT_EQ(result.status, 0) << result.err;
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
    EXPECT_TRUE(Contents(target).starts_with("{\n \"format\": \"ruroviz-snapshot\""));
    EXPECT_THAT(Leftovers({"snap.json"}), ::testing::IsEmpty());
}

// A file another user made first at the capture's name is replaced as a directory entry:
// the capture never goes into that user's file, and the new file is root's, 0600.
TEST_F(StreamsAndFilesTest, ACaptureNeverWritesIntoAFileAnotherUserMadeFirst) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give a file to another user (uid 65534)";
    }
    const fs::path target = Write("snap.json", "the other user's file\n");
    ASSERT_EQ(::chown(target.c_str(), 65534, 65534), 0);
    ASSERT_EQ(::chmod(target.c_str(), 0666), 0);
    const int theirs = ::open(target.c_str(), O_RDONLY);
    ASSERT_GE(theirs, 0);
    const ProgramResult result = Capture(target);
    EXPECT_EQ(result.status, 0) << result.err;
    char buffer[64] = {};
    const ssize_t got = ::pread(theirs, buffer, sizeof buffer - 1, 0);
    ::close(theirs);
    EXPECT_EQ(std::string(buffer, static_cast<std::size_t>(std::max<ssize_t>(got, 0))),
              "the other user's file\n");
    struct stat status {};
    ASSERT_EQ(::stat(target.c_str(), &status), 0);
    EXPECT_EQ(status.st_uid, 0u);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A file system that fills up while the capture is written: the capture fails with the
// file's name and the reason, and the old capture stays whole; no temporary file stays.
// Two ways to fill it: a file-size limit (setrlimit(2) RLIMIT_FSIZE, EFBIG, possible
// everywhere) and a small tmpfs mounted in a mount namespace of its own (ENOSPC, as root).
// On the way to the capture's folder a link is followed as the kernel's protected_symlinks
// rule would follow it, whether or not the rule is on: not one that another user planted in
// a sticky folder anyone may write (a link in /tmp to a folder of root's); a link of the
// caller's or of that folder's owner, or one in an ordinary folder, is followed (/var/run).
TEST_F(StreamsAndFilesTest, ACaptureFollowsNoLinkAnotherUserPlantedOnItsWay) {
    if (::geteuid() != 0) {
        GTEST_SKIP() << "needs root to give links and folders to another user (uid 65534)";
    }
    const fs::path target = dir_ / "private";
    fs::create_directory(target);
    fs::permissions(target, fs::perms::owner_all);
    // Folder of the link, its permissions, its owner; the link's owner; followed?
    const struct {
        const char* folder;
        fs::perms permissions;
        uid_t folderOwner;
        uid_t linkOwner;
        bool followed;
    } cases[] = {
        {"shared", fs::perms::all | fs::perms::sticky_bit, 0, 65534, false},
        {"shared-roots", fs::perms::all | fs::perms::sticky_bit, 0, 0, true},
        {"users", fs::perms::all | fs::perms::sticky_bit, 65534, 65534, true},
        {"plain", fs::perms::owner_all | fs::perms::group_read | fs::perms::others_read, 0, 65534,
         true},
    };
    for (const auto& c : cases) {
        const fs::path folder = dir_ / c.folder;
        fs::create_directory(folder);
        fs::permissions(folder, c.permissions);
        ASSERT_EQ(::chown(folder.c_str(), c.folderOwner, c.folderOwner), 0);
        fs::create_directory_symlink(target, folder / "link");
        ASSERT_EQ(::lchown((folder / "link").c_str(), c.linkOwner, c.linkOwner), 0);
        const fs::path capture = folder / "link" / "snap.json";
        const ProgramResult result = Capture(capture);
        EXPECT_EQ(result.status, c.followed ? 0 : 2) << c.folder << ": " << result.err;
        EXPECT_EQ(fs::exists(target / "snap.json"), c.followed) << c.folder;
        if (!c.followed) {
            EXPECT_EQ(result.err, "ruroviz-print: " + capture.string() +
                                      ": the link 'link' on its way stands in a folder anyone "
                                      "may write and belongs to another user; not overwritten\n");
        }
        fs::remove(target / "snap.json");
    }
}

TEST_F(StreamsAndFilesTest, AFullFileSystemLeavesTheOldCaptureWhole) {
    const fs::path target = Write("snap.json", kOldCapture);
    const ProgramResult limited =
        Shell("trap '' XFSZ; ulimit -f 8; exec \"$P\" --capture \"$1\"", {target.string()});
    EXPECT_EQ(limited.status, 2);
    EXPECT_EQ(limited.err,
              "ruroviz-print: " + target.string() + ": cannot write: File too large\n");
    EXPECT_EQ(Contents(target), kOldCapture);
    EXPECT_THAT(Leftovers({"snap.json"}), ::testing::IsEmpty());

    // In the namespace: mount, an old capture, the capture, then what the folder holds.
    const fs::path mountPoint = dir_ / "small";
    fs::create_directory(mountPoint);
    const ProgramResult full = Shell(
        "unshare -m sh -c '"
        "mount -t tmpfs -o size=64k tmpfs \"$1\" 2>/dev/null || exit 77; "
        "printf %s \"$2\" > \"$1/snap.json\"; "
        "\"$0\" --capture \"$1/snap.json\"; echo \"status $?\"; "
        "cat \"$1/snap.json\"; echo; ls -A \"$1\"' \"$P\" \"$@\" 2>&1 || exit $?",
        {mountPoint.string(), kOldCapture});
    if (full.status == 77 || (full.status != 0 && full.out.find("status") == std::string::npos)) {
        GTEST_SKIP() << "no tmpfs could be mounted in a mount namespace of its own (needs root "
                        "and unshare): "
                     << full.out << full.err;
    }
    const std::string target2 = (mountPoint / "snap.json").string();
    EXPECT_EQ(full.out, "ruroviz-print: " + target2 +
                            ": cannot write: No space left on device\n"
                            "status 2\n" +
                            kOldCapture + "\nsnap.json\n");
}

// Standard output that cannot take the output is trouble in every mode, said once with
// the reason.
TEST_F(StreamsAndFilesTest, AWriteErrorOnStandardOutputIsTroubleWithItsReason) {
    const std::string kFull =
        "ruroviz-print: standard output: cannot write: No space left on device\n";
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--snapshot", kDemo}, kFull},
        {{"--snapshot", kDemo, "--format", "json"}, kFull},
        {{"--snapshot", kDemo, "--find", "exe"}, kFull},
        {{"--snapshot", kDemo, "--find", "exe", "--format", "json"}, kFull},
        {{"--capture", "-"}, kFull},
        {{"--version"}, kFull},
        {{"--help"}, kFull},
        // Trouble before any output: said once, and nothing about the output.
        {{"--diff", kDemo, kDemo + ".absent"},
         "ruroviz-print: " + kDemo + ".absent: cannot read: No such file or directory\n"},
    };
    for (const auto& c : cases) {
        const ProgramResult result = Shell("exec \"$P\" \"$@\" > /dev/full", c.args);
        EXPECT_EQ(result.status, 2) << c.args.back();
        EXPECT_EQ(result.err, c.err) << c.args.back();
    }
}

// The live tree through a pipe: a capture on standard output read from standard input
// gives the tree the capture file gives.
TEST_F(StreamsAndFilesTest, StandardInputIsASnapshotForEveryInput) {
    const fs::path capture = dir_ / "live.json";
    ASSERT_EQ(Capture(capture).status, 0);
    const ProgramResult fromFile =
        ruroviz::test::RunProgram(kPrinter, {"--snapshot", capture.string()});
    const ProgramResult fromPipe = Shell("exec \"$P\" --snapshot - < \"$1\"", {capture.string()});
    EXPECT_EQ(fromPipe.status, 0) << fromPipe.err;
    EXPECT_EQ(fromPipe.out, fromFile.out);

    const ProgramResult piped = Shell("\"$P\" --capture - | \"$P\" --snapshot -");
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_THAT(piped.out, ::testing::StartsWith("Prozesse\n"));
    EXPECT_THAT(piped.out, ::testing::HasSubstr("\n  ruroviz-print\n")) << "the capturing printer";

    // Either side of --diff; the same capture on both is no difference.
    for (const std::string& script : {std::string("exec \"$P\" --diff - \"$1\" < \"$1\""),
                                      std::string("exec \"$P\" --diff \"$1\" - < \"$1\"")}) {
        const ProgramResult diff = Shell(script, {capture.string()});
        EXPECT_EQ(diff.status, 0) << script << ": " << diff.err;
        EXPECT_EQ(diff.out, "") << script;
    }
}

}  // namespace
