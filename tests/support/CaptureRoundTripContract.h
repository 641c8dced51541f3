#pragma once

// What every live backend owes a capture: a capture of the live system, written and read
// back, replays to the tree the live build made from the same answers. Each platform's
// capture tests instantiate the suite with a type saying how its system differs:
//
//   struct Platform {
//       using Child = ...;                         // a live child with its library, started by
//                                                  // its default constructor, Ready() and Pid()
//       static constexpr std::string_view kFileNameSeparator;
//       static constexpr std::string_view kLibraryFileName;  // the child's library's name
//       static std::uint64_t OwnProcessId();
//       static bool StillRunning(std::uint64_t pid);  // whether `pid` has not exited
//   };
//
// A backend that answers each question once (so that a capture holds the very answers the
// live build saw) says StillRunning is always true: then every node must replay as it was.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "sysinfo/LiveServices.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tests/support/TreeQueries.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"
#include "tree/TreeShape.h"

namespace ruroviz::test {

// A node as every writer shows it: a snapshot repairs texts that are no UTF-8, so the
// replay holds them repaired.
inline std::string CaptureNodeText(const TreeView& tree, std::uint32_t index) {
    return std::to_string(tree.ParentIndex(index)) + " [" + ReplaceInvalidUtf8(tree.KeyOf(index)) +
           "] " + ReplaceInvalidUtf8(tree.TextOf(index)) + " " +
           std::to_string(tree.ImageOf(index)) + "/" + std::to_string(tree.SelectedImageOf(index));
}

// A branch as lines of depth, key, text and pictures, depth first.
inline void AppendCaptureBranch(const TreeView& tree, std::uint32_t index, int depth,
                                std::string& lines) {
    lines += std::to_string(depth) + " [" + ReplaceInvalidUtf8(tree.KeyOf(index)) + "] " +
             ReplaceInvalidUtf8(tree.TextOf(index)) + " " + std::to_string(tree.ImageOf(index)) +
             "/" + std::to_string(tree.SelectedImageOf(index)) + "\n";
    for (auto child = tree.FirstChildIndex(index); child != 0; child = tree.NextIndex(child)) {
        AppendCaptureBranch(tree, child, depth + 1, lines);
    }
}

// Each top-level branch and each process branch, by key; the processes' branch lists
// their keys in order.
inline std::map<std::string, std::string> CaptureBranches(const TreeView& tree) {
    std::map<std::string, std::string> branches;
    for (auto root = tree.FirstChildIndex(0); root != 0; root = tree.NextIndex(root)) {
        std::string lines;
        for (auto child = tree.FirstChildIndex(root); child != 0; child = tree.NextIndex(child)) {
            if (tree.KeyOf(root) == shape::kProcessRootKey) {
                AppendCaptureBranch(tree, child, 1, branches[std::string(tree.KeyOf(child))]);
                lines += std::string(tree.KeyOf(child)) + "\n";
            } else {
                AppendCaptureBranch(tree, child, 1, lines);
            }
        }
        branches[std::string(tree.KeyOf(root))] = std::string(tree.TextOf(root)) + "\n" + lines;
    }
    return branches;
}

// The process id of a process branch, from its first leaf ("ProcessID: &H...").
inline std::uint64_t CaptureProcessIdOf(const TreeView& tree, const std::string& key) {
    const auto properties = tree.FirstChildIndex(tree.Nodes().Find(key)->Index());
    const std::string_view leaf = tree.TextOf(tree.FirstChildIndex(properties));
    return std::stoull(std::string(leaf.substr(shape::label::kProcessId.size())), nullptr, 16);
}

template <class Platform>
class CaptureRoundTrip : public ::testing::Test {};

TYPED_TEST_SUITE_P(CaptureRoundTrip);

TYPED_TEST_P(CaptureRoundTrip, ReplayingACaptureBuildsTheSameTree) {
    using Platform = TypeParam;
    const typename Platform::Child child;
    ASSERT_TRUE(child.Ready());
    const std::unique_ptr<SystemServices> live = MakeLiveServices();
    ASSERT_TRUE(live);
    snapshot::SnapshotRecorder recorder(*live);
    TreeView liveTree;
    RecordedMessages liveMessages;
    ProcessTreeBuilder(liveTree, recorder, liveMessages).EnumProcess();
    const std::string text = snapshot::WriteSnapshot(recorder.TakeSnapshot("2026-12-22T12:00:00Z"));

    const snapshot::Snapshot replayed = snapshot::ParseSnapshot(text, "capture.json");
    snapshot::SnapshotServices replay(replayed);
    EXPECT_EQ(replay.FileNameSeparator(), Platform::kFileNameSeparator);
    EXPECT_EQ(replay.DefaultDatePicture(), live->DefaultDatePicture());
    EXPECT_EQ(replay.DefaultTimePicture(), live->DefaultTimePicture());
    EXPECT_EQ(replay.UtcOffsetMinutes(), live->UtcOffsetMinutes());
    TreeView replayTree;
    RecordedMessages replayMessages;
    ProcessTreeBuilder(replayTree, replay, replayMessages).EnumProcess();

    // A snapshot holds one answer per question: a process that exits while a build that
    // asks twice asks about it (other programs start and end meanwhile) is recorded as it
    // was last seen. Every process still running afterwards replays exactly as it was shown.
    const auto liveBranches = CaptureBranches(liveTree);
    const auto replayedBranches = CaptureBranches(replayTree);
    ASSERT_EQ(replayedBranches.size(), liveBranches.size());
    const std::string processes(shape::kProcessRootKey);
    const std::string drivers(shape::kDriverRootKey);
    EXPECT_EQ(replayedBranches.at(processes), liveBranches.at(processes))
        << "the same processes, in order";
    EXPECT_EQ(replayedBranches.at(drivers), liveBranches.at(drivers));
    bool everyBranchReplayed = true;
    for (const auto& [key, lines] : liveBranches) {
        if (key == processes || key == drivers) {
            continue;
        }
        ASSERT_EQ(replayedBranches.count(key), 1u) << key;
        if (replayedBranches.at(key) != lines) {
            everyBranchReplayed = false;
            EXPECT_FALSE(Platform::StillRunning(CaptureProcessIdOf(liveTree, key))) << lines;
        }
    }
    // Where every branch replayed, so did every node, in the same places.
    if (everyBranchReplayed) {
        ASSERT_EQ(replayTree.Size(), liveTree.Size());
        for (std::uint32_t index = 1; index <= liveTree.Size(); ++index) {
            ASSERT_EQ(CaptureNodeText(replayTree, index), CaptureNodeText(liveTree, index))
                << "node " << index;
        }
    }
    const auto stable = [&](std::uint64_t pid) {
        const auto key = ProcessKeyOf(liveTree, pid);
        return key && replayedBranches.at(*key) == liveBranches.at(*key);
    };
    EXPECT_TRUE(stable(Platform::OwnProcessId())) << "this process";
    EXPECT_TRUE(stable(static_cast<std::uint64_t>(child.Pid()))) << "the child";
    EXPECT_EQ(replayMessages.Messages().size(), liveMessages.Messages().size());

    // Not an empty tree: the child is there in full, with its library.
    const auto key = ProcessKeyOf(liveTree, static_cast<std::uint64_t>(child.Pid()));
    ASSERT_TRUE(key);
    EXPECT_GT(ChildTexts(liveTree, *key + "B").size(), 0u);
    EXPECT_NE(RenderTreeText(liveTree).find(Platform::kLibraryFileName), std::string::npos);
}

REGISTER_TYPED_TEST_SUITE_P(CaptureRoundTrip, ReplayingACaptureBuildsTheSameTree);

}  // namespace ruroviz::test
