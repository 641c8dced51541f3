// The Linux side of the capture round trip (the shared suite in tests/support): names
// that are bytes, and the printer's live modes.

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "LiveChildProcess.h"
#include "sysinfo/linux/LinuxServices.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tests/support/CaptureRoundTripContract.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz::test {
namespace {

// The Linux backend answers each question once: every node replays as it was.
struct LinuxCapture {
    using Child = test::LiveChild;
    static constexpr std::string_view kFileNameSeparator = "/";
    static constexpr std::string_view kLibraryFileName = "libruroviz_linux_live_child_library.so";
    static std::uint64_t OwnProcessId() { return static_cast<std::uint64_t>(::getpid()); }
    static bool StillRunning(std::uint64_t) { return true; }
};

INSTANTIATE_TYPED_TEST_SUITE_P(Linux, CaptureRoundTrip, LinuxCapture);

// Linux names are bytes: a program whose name holds an invalid byte and truncated
// sequences gives the same tree document live as from the replay of its capture.
TEST(CaptureRoundTrip, NamesThatAreNoUtf8GiveTheSameDocumentLiveAndReplayed) {
    const std::string name = "bad-\xFF-\xE7\x8D.x-\xE7\x8D";
    const std::filesystem::path program = std::filesystem::path(RUROVIZ_LIVE_CHILD).parent_path() /
                                          (name + std::to_string(::getpid()));
    std::filesystem::copy_file(RUROVIZ_LIVE_CHILD, program,
                               std::filesystem::copy_options::overwrite_existing);
    std::string live, replayed;
    {
        const test::LiveChild child(program.c_str());
        ASSERT_TRUE(child.Ready());
        linux::LinuxServices services;
        snapshot::SnapshotRecorder recorder(services);
        TreeView liveTree;
        RecordedMessages liveMessages;
        ProcessTreeBuilder(liveTree, recorder, liveMessages).EnumProcess();
        live = RenderTreeJson(liveTree, liveMessages.Messages());

        snapshot::SnapshotServices replay(snapshot::ParseSnapshot(
            snapshot::WriteSnapshot(recorder.TakeSnapshot("2026-12-22T12:00:00Z")), "capture"));
        TreeView replayTree;
        RecordedMessages replayMessages;
        ProcessTreeBuilder(replayTree, replay, replayMessages).EnumProcess();
        replayed = RenderTreeJson(replayTree, replayMessages.Messages());
    }
    std::filesystem::remove(program);
    EXPECT_EQ(live, replayed);
    const std::string r = "\xEF\xBF\xBD";
    const std::string repaired =
        "bad-" + r + "-" + r + r + ".x-" + r + r + std::to_string(::getpid()) + "\"";
    EXPECT_NE(live.find(repaired), std::string::npos) << "one U+FFFD per invalid byte";
}

// A shell command's standard output and error, and its wait status.
std::string RunCommand(const std::string& command, int& status) {
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
    std::string output;
    char buffer[65536];
    std::size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        output.append(buffer, got);
    }
    status = ::pclose(pipe.release());
    return output;
}

// The printer's live modes, end to end.
std::string RunPrinter(const std::string& arguments, int& status) {
    return RunCommand(std::string(RUROVIZ_PRINT_BINARY) + " " + arguments + " 2>&1", status);
}

TEST(LivePrinter, PrintsAndCapturesTheLiveSystem) {
    int status = -1;
    const std::string tree = RunPrinter("", status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(tree.starts_with("Prozesse\n")) << tree.substr(0, 200);
    EXPECT_NE(tree.find("\nDevice Driver"), std::string::npos);

    // Standard error apart: it may count processes this user cannot open.
    const std::string capture =
        RunCommand(std::string(RUROVIZ_PRINT_BINARY) + " --capture - 2>/dev/null", status);
    EXPECT_EQ(status, 0);
    const snapshot::Snapshot parsed = snapshot::ParseSnapshot(capture, "stdout");
    ASSERT_TRUE(parsed.processes);
    EXPECT_FALSE(parsed.processes->empty());

    const std::string failure = RunPrinter("--capture /nonexistent/dir/capture.json", status);
    EXPECT_NE(status, 0);
    EXPECT_NE(failure.find("/nonexistent/dir/capture.json"), std::string::npos) << failure;
}

// A capture against the live system a moment later: the printer leaves itself out of the
// side it captures, and a name that is no UTF-8 is repaired one U+FFFD a byte, as in
// every document.
TEST(LivePrinter, DiffsACaptureAgainstTheLiveSystem) {
    const std::string pid = std::to_string(::getpid());
    const std::filesystem::path capture =
        std::filesystem::temp_directory_path() / ("ruroviz-diff-" + pid + ".json");
    int status = -1;
    RunPrinter("--capture " + capture.string(), status);
    ASSERT_EQ(status, 0);
    // Named as the live child is, which a run under valgrind leaves outside it (the tree
    // shows the program the kernel runs).
    const std::filesystem::path program = std::filesystem::path(RUROVIZ_LIVE_CHILD).parent_path() /
                                          ("live_child-diff-\xFF-\xE7\x8D" + pid);
    std::filesystem::copy_file(RUROVIZ_LIVE_CHILD, program,
                               std::filesystem::copy_options::overwrite_existing);
    std::string output;
    {
        const test::LiveChild child(program.c_str());
        ASSERT_TRUE(child.Ready());
        // `exec` keeps the shell's process id, said first: the printer's own.
        output = RunCommand("echo $$; exec " + std::string(RUROVIZ_PRINT_BINARY) +
                                " --format json --diff " + capture.string(),
                            status);
    }
    std::filesystem::remove(program);
    std::filesystem::remove(capture);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << "they differ: " << status;
    const auto lineEnd = output.find('\n');
    ASSERT_NE(lineEnd, std::string::npos);
    const std::uint64_t printer = std::stoull(output.substr(0, lineEnd));
    const auto document = nlohmann::json::parse(output.substr(lineEnd + 1));
    const std::string r = "\xEF\xBF\xBD";
    bool childStarted = false;
    for (const auto& change : document["changes"]) {
        EXPECT_NE(change.value("processId", std::uint64_t{0}), printer) << change.dump();
        childStarted =
            childStarted || (change["change"] == "added" &&
                             change["path"] == "Prozesse@live_child-diff-" + r + "-" + r + r + pid);
    }
    EXPECT_TRUE(childStarted) << output.substr(0, 2000);
}

}  // namespace
}  // namespace ruroviz::test
