// The Windows child with real programs, the printer of this build: a capture to standard
// output is a snapshot the window builds from, a refused argument comes back word for word
// on standard error (so its quoting held), a program that is not there cannot be started;
// and a child whose output is endless, or wrong and then silent, is stopped and killed.

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <utility>

#include "host/ChildProcess.h"
#include "host/CommandSource.h"

namespace ruroviz {
namespace {

TEST(Win32ChildProcess, APrintersCaptureIsASnapshotTheWindowBuildsFrom) {
    const Command command{RUROVIZ_PRINTER, {"--capture", "-"}};
    auto child = ChildProcess::Start(command);
    const auto reading = ReadProgramSnapshot(command, *child);
    EXPECT_NE(reading.services, nullptr) << reading.failure;
}

TEST(Win32ChildProcess, ArgumentsArriveAsTheyWereGiven) {
    // A path with blanks, backslashes and a trailing backslash: the printer names it back
    // (and ends with 2, its status for an input it cannot read).
    const std::string path = R"(C:\no such folder\a "quoted" name\)";
    const Command command{RUROVIZ_PRINTER, {"--snapshot", path}};
    const auto reading = ReadProgramSnapshot(command, *ChildProcess::Start(command));
    EXPECT_EQ(reading.services, nullptr);
    EXPECT_EQ(reading.failure.rfind("ruroviz-print.exe ended with exit status 2: ", 0), 0u)
        << reading.failure;
    EXPECT_NE(reading.failure.find(path + ": cannot read"), std::string::npos) << reading.failure;
}

TEST(Win32ChildProcess, AnOutputThatIsNoSnapshotOrTooLargeEndsTheReadingAndTheProgram) {
    const std::pair<std::string, std::string> cases[] = {
        {"endless", "the output of ruroviz_streaming_child.exe: cannot read: larger than " +
                        std::to_string(kStreamedSnapshotBytes) + " bytes"},
        // Wrong, then waiting ten minutes: killed, not waited for.
        {"wrong",
         "the output of ruroviz_streaming_child.exe: format: expected \"ruroviz-snapshot\""},
    };
    for (const auto& [mode, message] : cases) {
        const auto started = std::chrono::steady_clock::now();
        const Command command{RUROVIZ_STREAMING_CHILD, {mode}};
        const auto reading = ReadProgramSnapshot(command, *ChildProcess::Start(command));
        EXPECT_EQ(reading.services, nullptr);
        EXPECT_EQ(reading.failure, message);
        EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(300));
    }
}

TEST(Win32ChildProcess, AProgramThatIsNotThereCannotBeStarted) {
    try {
        ChildProcess::Start({"ruroviz-no-such-program.exe", {}});
        ADD_FAILURE() << "started";
    } catch (const ChildStartError& error) {
        EXPECT_EQ(std::string(error.what()).rfind("run ruroviz-no-such-program.exe: error 2", 0),
                  0u)
            << error.what();
    }
}

}  // namespace
}  // namespace ruroviz
