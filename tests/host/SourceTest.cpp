// Form1 over the sources that are not the live system: a snapshot file, and the finding
// of nodes in what it shows.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "host/Form1.h"
#include "host/NodeFinder.h"
#include "host/SwitchedServices.h"
#include "host/WindowSource.h"
#include "tests/support/Recorders.h"
#include "tests/support/SnapshotFixture.h"
#include "tree/TreeShape.h"

namespace ruroviz {
namespace {

using test::RecordingToolkit;
using Strings = std::vector<std::string>;

const std::string kDemo = RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json";

// The roots and the processes below "Prozesse", in order.
Strings TopOf(const TreeView& tree) {
    Strings texts;
    for (auto root = tree.FirstChildIndex(0); root != 0; root = tree.NextIndex(root)) {
        texts.emplace_back(tree.TextOf(root));
        if (tree.KeyOf(root) == shape::kProcessRootKey) {
            for (auto process = tree.FirstChildIndex(root); process != 0;
                 process = tree.NextIndex(process)) {
                texts.emplace_back("  " + std::string(tree.TextOf(process)));
            }
        }
    }
    return texts;
}

struct FileWindow {
    explicit FileWindow(const std::string& path) : form(toolkit, MakeSnapshotFileSource(path)) {}
    RecordingToolkit toolkit;
    Form1 form;
};

// A snapshot file the test changes between refreshes.
struct TemporaryFile {
    explicit TemporaryFile(const std::string& name)
        : path((std::filesystem::temp_directory_path() /
                ("ruroviz-host-" +
                 std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" + name))
                   .string()) {}
    ~TemporaryFile() { std::filesystem::remove(path); }
    void Write(const std::string& text) const { std::ofstream(path, std::ios::binary) << text; }
    std::string path;
};

std::string Contents(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(Form1Source, ASnapshotFileIsReadWhenTheWindowLoadsAndOnEachRefresh) {
    TemporaryFile file("refresh.json");
    file.Write(Contents(kDemo));
    FileWindow window(file.path);
    EXPECT_EQ(window.form.Title(),
              "Ruroviz - " + std::filesystem::path(file.path).filename().string());
    // Before the load: the two roots alone.
    EXPECT_EQ(TopOf(window.form.Zevudar1.Tree()), (Strings{"Prozesse", "Device Driver"}));

    window.form.Load();
    const Strings demo = TopOf(window.form.Zevudar1.Tree());
    ASSERT_GT(demo.size(), 5u);
    EXPECT_EQ(demo[1], "  System");
    EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
    EXPECT_TRUE(window.toolkit.boxes.empty());
    EXPECT_FALSE(window.form.Reading());

    // The file changes: "&Aktualisieren" reads it again.
    file.Write(R"({"format": "ruroviz-snapshot", "version": 1, "processes": [], "drivers": []})");
    window.form.btnCommand_Click(0);
    EXPECT_EQ(TopOf(window.form.Zevudar1.Tree()), (Strings{"Prozesse", "Device Driver"}));
    EXPECT_TRUE(window.toolkit.boxes.empty());
}

TEST(Form1Source, AFileThatCannotBeReadIsShownInABoxAndLeavesTheTwoRoots) {
    struct Case {
        std::string name;
        std::string contents;  // empty: no file at all
        std::string message;   // what the box's text begins with, after the path
    };
    const Case cases[] = {
        {"missing.json", "", ": cannot read: No such file or directory"},
        {"garbage.json", "garbage", ":"},
        {"other.json", R"({"format": "something-else", "version": 1})", ":"},
    };
    for (const auto& c : cases) {
        TemporaryFile file(c.name);
        if (!c.contents.empty()) {
            file.Write(c.contents);
        }
        FileWindow window(file.path);
        window.form.Load();
        EXPECT_EQ(TopOf(window.form.Zevudar1.Tree()), (Strings{"Prozesse", "Device Driver"}))
            << c.name;
        ASSERT_EQ(window.toolkit.boxes.size(), 1u) << c.name;
        const auto& box = window.toolkit.boxes[0];
        EXPECT_EQ(box.title, "Ruroviz");
        EXPECT_EQ(box.icon, MessageIcon::Critical);
        EXPECT_EQ(box.text.rfind(file.path + c.message, 0), 0u) << box.text;
        // The box comes after the pointer is back; the window stays usable.
        EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
        EXPECT_FALSE(window.form.Reading());

        // Mended meanwhile: the next refresh shows it.
        file.Write(Contents(kDemo));
        window.form.btnCommand_Click(0);
        EXPECT_GT(TopOf(window.form.Zevudar1.Tree()).size(), 5u) << c.name;
        EXPECT_EQ(window.toolkit.boxes.size(), 1u);
    }
}

// Every node as parent, key, text and pictures, in index order.
std::string NodesOf(const TreeView& tree) {
    std::string nodes;
    for (std::uint32_t index = 1; index <= tree.Size(); ++index) {
        nodes += std::to_string(tree.ParentIndex(index)) + " [" + std::string(tree.KeyOf(index)) +
                 "] " + std::string(tree.TextOf(index)) + " " +
                 std::to_string(tree.ImageOf(index)) + "/" +
                 std::to_string(tree.SelectedImageOf(index)) + "\n";
    }
    return nodes;
}

// A machine whose every answer differs from every other one, so that a call passed on to
// the wrong member, or not at all, shows in the tree: a process in full (its image found
// through the Windows directory, a file to tell its type, times in a local offset and
// pictures of its own), one in the short form, one that cannot be opened, two drivers.
constexpr std::string_view kEveryAnswer = R"({"format": "ruroviz-snapshot", "version": 1,
  "system": {"osVersion": {"platformId": 2, "majorVersion": 5, "minorVersion": 1,
    "buildNumber": 2600}, "windowsDirectory": "D:\\WIN", "utcOffsetMinutes": 90,
    "dateFormat": "yyyy-MM-dd", "timeFormat": "HH.mm.ss"},
  "processes": [
    {"id": 20, "handle": 72,
     "modules": [
       {"handle": 4194304, "fileName": "\\SystemRoot\\System32\\smss.exe",
        "info": {"lpBaseOfDll": 4194305, "SizeOfImage": 45056, "EntryPoint": 4199072}},
       {"handle": 2012741632, "fileName": "D:\\WIN\\System32\\ntdll.dll",
        "info": {"lpBaseOfDll": 2012741633, "SizeOfImage": 503808, "EntryPoint": 17}}],
     "memoryCounters": {"PageFaultCount": 1, "PeakWorkingSetSize": 2, "WorkingSetSize": 3,
       "QuotaPeakPagedPoolUsage": 4, "QuotaPagedPoolUsage": 5, "QuotaPeakNonPagedPoolUsage": 6,
       "QuotaNonPagedPoolUsage": 7, "PagefileUsage": 8, "PeakPagefileUsage": 9},
     "workingSetSize": {"minimum": 10, "maximum": 11},
     "times": {"creation": 134424183092500000, "exit": 0, "kernel": 25000000, "user": 1562500},
     "native": {
       "basicInformation": {"ExitStatus": 259, "PebBaseAddress": 12, "AffinityMask": 13,
         "BasePriority": 14, "UniqueProcessId": 15, "InheritedFromUniqueProcessId": 16},
       "vmCounters": {"PeakVirtualSize": 21, "VirtualSize": 22, "PageFaultCount": 23,
         "PeakWorkingSetSize": 24, "WorkingSetSize": 25, "QuotaPeakPagedPoolUsage": 26,
         "QuotaPagedPoolUsage": 27, "QuotaPeakNonPagedPoolUsage": 28,
         "QuotaNonPagedPoolUsage": 29, "PagefileUsage": 30, "PeakPagefileUsage": 31},
       "pooledUsageAndLimits": {"PeakPagedPoolUsage": 41, "PagedPoolUsage": 42,
         "PagedPoolLimit": 43, "PeakNonPagedPoolUsage": 44, "NonPagedPoolUsage": 45,
         "NonPagedPoolLimit": 46, "PeakPagefileUsage": 47, "PagefileUsage": 48,
         "PagefileLimit": 49},
       "debugPort": 51, "exceptionPort": 52, "defaultHardErrorMode": 53,
       "wx86Information": 54, "handleCount": 55, "priorityBoost": 56}},
    {"id": 36, "handle": 80, "imageName": "\\Device\\HarddiskVolume1\\WIN\\csrss.exe",
     "native": {"handleCount": 57}},
    {"id": 44, "handle": 0}],
  "drivers": [
    {"imageBase": 2148532224, "baseName": "ntoskrnl.exe",
     "fileName": "\\SystemRoot\\System32\\ntoskrnl.exe"},
    {"imageBase": 4160749568, "baseName": "ntfs.sys", "fileName": "System32\\Drivers\\Ntfs.sys"}],
  "files": {"D:\\WIN\\System32\\smss.exe": {"base64":
    "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAFBFAAA="}}})";

TEST(Form1Source, TheWindowShowsTheTreeThePrinterBuildsFromTheSameSnapshot) {
    TemporaryFile file("every-answer.json");
    file.Write(std::string(kEveryAnswer));
    FileWindow window(file.path);
    window.form.Load();
    ASSERT_TRUE(window.toolkit.boxes.empty());

    // The printer builds straight from the snapshot's services; the window through the
    // services it switches on each refresh.
    const auto printed = test::BuildTree(kEveryAnswer);
    const std::string expected = NodesOf(printed->tree);
    EXPECT_EQ(NodesOf(window.form.Zevudar1.Tree()), expected);
    // Not a tree of zeros: every kind of answer is there.
    for (const std::string_view shown :
         {"Type: 32-Bit", "Process_Create_Date: 2026-12-22", "csrss.exe", "ntfs.sys",
          "MaximumWorkingSetSize: 11 Byte", "BaseFileName: System32\\Drivers\\Ntfs.sys",
          "HandleCount: &H39", "PagefileLimit: &H31"}) {
        EXPECT_NE(expected.find(shown), std::string::npos) << shown;
    }
    window.form.btnCommand_Click(0);
    EXPECT_EQ(NodesOf(window.form.Zevudar1.Tree()), expected) << "after a refresh";
}

// What the tree does not show of the window's services: the handles closed, the clock,
// the pictures and the words of the last failure are those of the source shown.
TEST(Form1Source, TheSwitchedServicesAnswerAsTheSourceShownDoes) {
    struct FailingSource final : snapshot::SnapshotServices {
        using SnapshotServices::SnapshotServices;
        std::string LastFailure() const override { return "read every-answer.json: gone"; }
        FailureCause LastFailureCause() const override { return FailureCause::Gone; }
    };
    auto source =
        std::make_shared<FailingSource>(snapshot::ParseSnapshot(kEveryAnswer, "every-answer.json"));
    SwitchedServices services(MakeEmptyMachine());
    services.Switch(source);

    const Handle process = services.OpenProcess(kProcessQueryInformation, false, 20);
    EXPECT_EQ(process, 72u);
    EXPECT_TRUE(services.CloseHandle(process));
    EXPECT_FALSE(services.CloseHandle(process)) << "closed already";
    EXPECT_EQ(services.UtcOffsetMinutes(), 90);
    EXPECT_EQ(services.DefaultDatePicture(), "yyyy-MM-dd");
    EXPECT_EQ(services.DefaultTimePicture(), "HH.mm.ss");
    EXPECT_EQ(services.FileNameSeparator(), "\\");
    EXPECT_EQ(services.LastFailure(), "read every-answer.json: gone");
    EXPECT_EQ(services.LastFailureCause(), FailureCause::Gone);
}

TEST(Form1Source, TheLiveSystemsWindowIsTitledRurovizAndLoadsNothingMore) {
    // The fixed services of the live window: built with the control, Load reads nothing.
    auto services = MakeEmptyMachine();
    RecordingToolkit toolkit;
    Form1 live(toolkit, *services);
    EXPECT_EQ(live.Title(), "Ruroviz");
    live.Load();
    EXPECT_TRUE(toolkit.pointers.empty());
}

}  // namespace
}  // namespace ruroviz
