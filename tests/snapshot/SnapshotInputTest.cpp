// Opening a snapshot input on a POSIX system: only a regular file on a file system of
// stored bytes is read, decided on the opened descriptor before a byte is read (and closed
// when it is refused), and opening never waits; "-" is standard input, whatever it is.

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <random>
#include <string>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "tests/support/SnapshotErrors.h"
#include "tests/support/posix/OpenDescriptors.h"

namespace ruroviz::snapshot {
namespace {

namespace fs = std::filesystem;

const std::string kSnapshot =
    R"({"format": "ruroviz-snapshot", "version": 1, "processes": [{"id": 4}]})";

using test::ErrorReading;

class SnapshotInputTest : public testing::Test {
  protected:
    void SetUp() override {
        folder_ =
            fs::temp_directory_path() / ("ruroviz-input-" + std::to_string(std::random_device{}()));
        fs::create_directory(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    std::string At(const std::string& name) const { return (folder_ / name).string(); }

    fs::path folder_;
};

struct Planted {
    const char* what;
    // Makes the input at `path` in the test's folder `folder`; false: not possible here.
    std::function<bool(const std::string& path, const fs::path& folder)> make;
    std::string reason;
};

bool Link(const std::string& target, const std::string& path) {
    return ::symlink(target.c_str(), path.c_str()) == 0;
}

TEST_F(SnapshotInputTest, RefusesWhatIsNoRegularFileOfStoredBytesBeforeReadingIt) {
    const Planted planted[] = {
        {"a FIFO nobody writes to (opening it must not wait)",
         [](const std::string& path, const fs::path&) { return ::mkfifo(path.c_str(), 0600) == 0; },
         "not a regular file"},
        {"a link to a FIFO",
         [](const std::string& path, const fs::path& folder) {
             const std::string fifo = (folder / "fifo").string();
             return ::mkfifo(fifo.c_str(), 0600) == 0 && Link(fifo, path);
         },
         "not a regular file"},
        {"a link to a procfs file",
         [](const std::string& path, const fs::path&) {
             return fs::exists("/proc/self/status") && Link("/proc/self/status", path);
         },
         "a pseudo file system (proc)"},
        {"a link to a sysfs file",
         [](const std::string& path, const fs::path&) {
             return fs::exists("/sys/kernel/uevent_seqnum") &&
                    Link("/sys/kernel/uevent_seqnum", path);
         },
         "a pseudo file system (sysfs)"},
        {"a link to a device that never ends",
         [](const std::string& path, const fs::path&) {
             return fs::exists("/dev/zero") && Link("/dev/zero", path);
         },
         "not a regular file"},
        {"a directory",
         [](const std::string& path, const fs::path&) { return fs::create_directory(path); },
         "Is a directory"},
        {"nothing", [](const std::string&, const fs::path&) { return true; },
         "No such file or directory"},
    };
    // An open that waits would hang here: the alarm ends the test program instead.
    ::alarm(60);
    const std::size_t descriptors = test::OpenDescriptorCount();
    for (const Planted& input : planted) {
        const std::string path = At("x.json");
        if (!input.make(path, folder_)) {
            std::cout << "not tried here: " << input.what << "\n";
            continue;
        }
        EXPECT_EQ(ErrorReading(path), path + ": cannot read: " + input.reason) << input.what;
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors) << input.what << ": left open";
        fs::remove_all(folder_);
        fs::create_directory(folder_);
    }
    ::alarm(0);
}

TEST_F(SnapshotInputTest, ReadsARegularFileAlsoThroughALink) {
    std::ofstream(At("real.json"), std::ios::binary) << kSnapshot;
    ASSERT_TRUE(Link(At("real.json"), At("link.json")));
    for (const std::string& path : {At("real.json"), At("link.json")}) {
        EXPECT_EQ(ReadSnapshotFile(path).processes->front().id, 4u) << path;
    }
}

TEST_F(SnapshotInputTest, ALimitRefusesTheFirstByteBeyondIt) {
    std::ofstream(At("limit.json"), std::ios::binary) << kSnapshot;
    const std::uint64_t size = kSnapshot.size();
    EXPECT_EQ(ReadSnapshotFile(At("limit.json"), size).processes->front().id, 4u);
    try {
        ReadSnapshotFile(At("limit.json"), size - 1);
        ADD_FAILURE() << "read past its limit";
    } catch (const SnapshotError& error) {
        EXPECT_EQ(error.what(), At("limit.json") + ": cannot read: larger than " +
                                    std::to_string(size - 1) + " bytes");
    }
}

// Standard input replaced by `fd` while the test reads it.
class StandardInputFrom {
  public:
    explicit StandardInputFrom(int fd) : saved_(::dup(STDIN_FILENO)) {
        ::dup2(fd, STDIN_FILENO);
        ::close(fd);
    }
    ~StandardInputFrom() {
        ::dup2(saved_, STDIN_FILENO);
        ::close(saved_);
    }
    StandardInputFrom(const StandardInputFrom&) = delete;
    StandardInputFrom& operator=(const StandardInputFrom&) = delete;

  private:
    int saved_;
};

// A pipe holding `text` (small enough for the pipe's buffer), its writing end closed.
int PipeOf(const std::string& text) {
    int ends[2];
    if (::pipe(ends) != 0) {
        return -1;
    }
    const bool written =
        ::write(ends[1], text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(ends[1]);
    if (!written) {
        ::close(ends[0]);
        return -1;
    }
    return ends[0];
}

TEST(SnapshotStandardInput, DashReadsAPipeWholeAndNamesItInMessages) {
    {
        const int pipe = PipeOf(kSnapshot);
        ASSERT_GE(pipe, 0);
        const StandardInputFrom input(pipe);
        EXPECT_EQ(ReadSnapshotFile("-").processes->front().id, 4u);
    }
    {
        const int pipe = PipeOf(R"({"format": "ruroviz-snapshot", "version": "1"})");
        ASSERT_GE(pipe, 0);
        const StandardInputFrom input(pipe);
        EXPECT_EQ(ErrorReading("-"), "(standard input): version: expected an unsigned integer");
    }
}

// Standard input is what the caller chose: a device is read too, and a stream of zeros
// stops at its first byte with what is wrong with it.
TEST(SnapshotStandardInput, AStreamOfZerosStopsAtItsFirstByte) {
    const int zero = ::open("/dev/zero", O_RDONLY | O_CLOEXEC);
    if (zero < 0) {
        GTEST_SKIP() << "no /dev/zero here";
    }
    const StandardInputFrom input(zero);
    EXPECT_EQ(ErrorReading("-"),
              "(standard input): invalid JSON at line 1, column 1: syntax error while parsing "
              "value - invalid literal; last read: '<U+0000>'");
}

}  // namespace
}  // namespace ruroviz::snapshot
