// A capture of the live Windows system replays to exactly the tree the live build made
// from the same answers; the printer's capture file replays in the printer.

#include <gtest/gtest.h>
#include <windows.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>

#include "sysinfo/PsApi.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "sysinfo/win32/Win32Services.h"
#include "tests/support/RunProgram.h"
#include "tests/support/TreeQueries.h"
#include "tests/win32/LiveChild.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {
namespace {

// A branch as lines of depth, key, text and pictures, depth first.
void AppendBranch(const TreeView& tree, std::uint32_t index, int depth, std::string& lines) {
    lines += std::to_string(depth) + " [" + std::string(tree.KeyOf(index)) + "] " +
             std::string(tree.TextOf(index)) + " " + std::to_string(tree.ImageOf(index)) + "/" +
             std::to_string(tree.SelectedImageOf(index)) + "\n";
    for (auto child = tree.FirstChildIndex(index); child != 0; child = tree.NextIndex(child)) {
        AppendBranch(tree, child, depth + 1, lines);
    }
}

// Each top-level branch and each process branch, by key.
std::map<std::string, std::string> Branches(const TreeView& tree) {
    std::map<std::string, std::string> branches;
    for (auto root = tree.FirstChildIndex(0); root != 0; root = tree.NextIndex(root)) {
        std::string lines;
        for (auto child = tree.FirstChildIndex(root); child != 0; child = tree.NextIndex(child)) {
            if (tree.KeyOf(root) == "r") {
                AppendBranch(tree, child, 1, branches[std::string(tree.KeyOf(child))]);
                lines += std::string(tree.KeyOf(child)) + "\n";
            } else {
                AppendBranch(tree, child, 1, lines);
            }
        }
        branches[std::string(tree.KeyOf(root))] = std::string(tree.TextOf(root)) + "\n" + lines;
    }
    return branches;
}

// The process id of a process branch, from its first leaf ("ProcessID: &H...").
DWORD ProcessIdOf(const TreeView& tree, const std::string& key) {
    const auto properties = tree.FirstChildIndex(tree.Nodes().Find(key)->Index());
    const std::string_view leaf = tree.TextOf(tree.FirstChildIndex(properties));
    return static_cast<DWORD>(
        std::stoul(std::string(leaf.substr(leaf.find("&H") + 2)), nullptr, 16));
}

bool StillRunning(DWORD pid) {
    const HANDLE process = ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    DWORD exitCode = 0;
    const bool running =
        process != nullptr && ::GetExitCodeProcess(process, &exitCode) && exitCode == STILL_ACTIVE;
    if (process != nullptr) {
        ::CloseHandle(process);
    }
    return running;
}

TEST(CaptureRoundTrip, ReplayingACaptureBuildsTheSameTree) {
    const test::LiveChild child(RUROVIZ_TEST_CHILD, RUROVIZ_TEST_LIBRARY);
    ASSERT_TRUE(child.Ready());
    win32::Win32Services live;
    snapshot::SnapshotRecorder recorder(live);
    TreeView liveTree;
    RecordedMessages liveMessages;
    ProcessTreeBuilder(liveTree, recorder, liveMessages).EnumProcess();
    const std::string text = snapshot::WriteSnapshot(recorder.TakeSnapshot("2026-12-22T12:00:00Z"));

    const snapshot::Snapshot replayed = snapshot::ParseSnapshot(text, "capture.json");
    snapshot::SnapshotServices replay(replayed);
    EXPECT_EQ(replay.FileNameSeparator(), "\\");
    EXPECT_EQ(replay.DefaultDatePicture(), live.DefaultDatePicture());
    EXPECT_EQ(replay.DefaultTimePicture(), live.DefaultTimePicture());
    EXPECT_EQ(replay.UtcOffsetMinutes(), live.UtcOffsetMinutes());
    TreeView replayTree;
    RecordedMessages replayMessages;
    ProcessTreeBuilder(replayTree, replay, replayMessages).EnumProcess();

    // A snapshot holds one answer per question: a process that exits while the build asks
    // about it (other programs start and end meanwhile) is recorded as it was last seen.
    // Every process still running afterwards replays exactly as it was shown.
    const auto liveBranches = Branches(liveTree);
    const auto replayedBranches = Branches(replayTree);
    ASSERT_EQ(replayedBranches.size(), liveBranches.size());
    EXPECT_EQ(replayedBranches.at("r"), liveBranches.at("r")) << "the same processes, in order";
    EXPECT_EQ(replayedBranches.at("d"), liveBranches.at("d"));
    for (const auto& [key, lines] : liveBranches) {
        if (key == "r" || key == "d") {
            continue;
        }
        ASSERT_EQ(replayedBranches.count(key), 1u) << key;
        if (replayedBranches.at(key) != lines) {
            EXPECT_FALSE(StillRunning(ProcessIdOf(liveTree, key))) << lines;
        }
    }
    const std::string self = "ProcessID: &H" + HexText(::GetCurrentProcessId());
    const std::string childLeaf = "ProcessID: &H" + HexText(child.Pid());
    int stable = 0;
    for (const auto& [key, lines] : liveBranches) {
        if (lines.find(self + " ") != std::string::npos ||
            lines.find(childLeaf + " ") != std::string::npos) {
            EXPECT_EQ(replayedBranches.at(key), lines);
            ++stable;
        }
    }
    EXPECT_EQ(stable, 2) << "this process and the child";
    EXPECT_EQ(replayMessages.Messages().size(), liveMessages.Messages().size());
    EXPECT_NE(RenderTreeText(liveTree).find("ruroviz_win32_test_library.dll"), std::string::npos);
}

std::string TemporaryPath(const char* name) {
    char folder[MAX_PATH + 1];
    ::GetTempPathA(MAX_PATH + 1, folder);
    return std::string(folder) + name + std::to_string(::GetCurrentProcessId()) + ".json";
}

TEST(CapturePrinter, TheCaptureFileReplaysInThePrinter) {
    const std::string capture = TemporaryPath("ruroviz-capture-");
    const auto captured = test::RunProgram(RUROVIZ_PRINT_BINARY, {"--capture", capture});
    ASSERT_EQ(captured.status, 0) << captured.err;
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
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    EXPECT_NE(RenderTreeText(tree).find("ruroviz-print.exe"), std::string::npos);

    const std::string replayFile = TemporaryPath("ruroviz-replay-");
    std::ofstream(replayFile, std::ios::binary) << text;
    const auto replayed = test::RunProgram(RUROVIZ_PRINT_BINARY, {"--snapshot", replayFile});
    ::DeleteFileA(replayFile.c_str());
    ASSERT_EQ(replayed.status, 0) << replayed.err;
    EXPECT_EQ(test::WithNewlines(replayed.out), RenderTreeText(tree));
}

}  // namespace
}  // namespace ruroviz
