// The Windows side of the capture round trip (the shared suite in tests/support): a
// process that exits mid-capture, and the printer's capture file replayed in the printer.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <sstream>
#include <string>
#include <string_view>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tests/support/CaptureRoundTripContract.h"
#include "tests/support/RunProgram.h"
#include "tests/win32/LiveChild.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz::test {
namespace {

// Answers false also for a process that cannot be opened, whether it is gone or access to it is
// denied.
bool StillRunningProcess(DWORD pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    DWORD exitCode = 0;
    // Opening alone proves nothing, because a process object outlives its process while somebody
    // holds a handle to it. The exit code tells the two apart.
    const bool running =
        process != nullptr && ::GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    if (process != nullptr) {
        ::CloseHandle(process);
    }
    return running;
}

// The child, started with its library.
struct StartedChild : LiveChild {
    StartedChild() : LiveChild(RUROVIZ_TEST_CHILD, RUROVIZ_TEST_LIBRARY) {}
};

// The live Windows build asks about a process more than once, so a process that exits
// meanwhile may replay otherwise.
struct Win32Capture {
    using Child = StartedChild;
    // The shared suite takes everything that depends on the platform from these members.
    static constexpr std::string_view kFileNameSeparator = "\\";
    static constexpr std::string_view kLibraryFileName = "ruroviz_win32_test_library.dll";
    static std::uint64_t OwnProcessId() { return ::GetCurrentProcessId(); }
    static bool StillRunning(std::uint64_t pid) {
        return StillRunningProcess(static_cast<DWORD>(pid));
    }
};

// Runs every test of the shared typed suite with the Windows traits above.
INSTANTIATE_TYPED_TEST_SUITE_P(Win32, CaptureRoundTrip, Win32Capture);

std::string TemporaryPath(const char* name) {
    // The system's answer ends with a backslash, so the name can follow directly. The process
    // identifier keeps test runs at the same time from using one another's files.
    char folder[MAX_PATH + 1];
    ::GetTempPathA(MAX_PATH + 1, folder);
    return std::string(folder) + name + std::to_string(::GetCurrentProcessId()) + ".json";
}

TEST(CapturePrinter, TheCaptureFileReplaysInThePrinter) {
    const std::string capture = TemporaryPath("ruroviz-capture-");
    const auto captured = RunProgram(RUROVIZ_PRINT_BINARY, {"--capture", capture});
    ASSERT_EQ(captured.status, 0) << captured.err;
    // Read in binary, since text mode would turn "\r\n" into "\n" and hide the very line ends
    // checked below.
    std::ifstream in(capture, std::ios::binary);
    std::stringstream bytes;
    bytes << in.rdbuf();
    in.close();
    ::DeleteFileA(capture.c_str());
    const std::string text = bytes.str();
    EXPECT_EQ(text.find('\r'), std::string::npos) << "LF line ends, as on every platform";

    snapshot::SnapshotServices services(snapshot::ParseSnapshot(text, capture));
    TreeView tree;
    RecordedMessages messages;
    // Builds the expected tree in this process from the captured text; the printer's output for
    // the same text is compared with it at the end.
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    EXPECT_NE(RenderTreeText(tree).find("ruroviz-print.exe"), std::string::npos);

    const std::string replayFile = TemporaryPath("ruroviz-replay-");
    // The unnamed stream is destroyed at the end of this statement, which flushes and closes the
    // file before the printer opens it.
    std::ofstream(replayFile, std::ios::binary) << text;
    const auto replayed = RunProgram(RUROVIZ_PRINT_BINARY, {"--snapshot", replayFile});
    ::DeleteFileA(replayFile.c_str());
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    // The printer writes its output with the line ends of its platform, so these are made uniform
    // before the comparison.
    EXPECT_EQ(WithNewlines(replayed.out), RenderTreeText(tree));
}

}  // namespace
}  // namespace ruroviz::test
