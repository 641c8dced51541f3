// The process tree built from snapshot fixtures: the key scheme, the full and short forms,
// the module, native information and driver branches, and the platform notice.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/SnapshotFixture.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {
namespace {

using test::BuildTree;
using test::ChildKeys;
using test::ChildTexts;
using test::NtSnapshot;
using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using Texts = std::vector<std::string>;

// smss.exe under "\SystemRoot\", with every record filled; created 14:05:09.250 local time
// (13:05:09.250 UTC, offset +60 minutes) on 22.12.2026.
constexpr std::string_view kSmss = R"({"id": 20, "handle": 72,
  "modules": [
    {"handle": 4194304, "fileName": "\\SystemRoot\\System32\\smss.exe",
     "info": {"lpBaseOfDll": 4194304, "SizeOfImage": 45056, "EntryPoint": 4199072}},
    {"handle": 2012741632, "fileName": "C:\\WINNT\\System32\\ntdll.dll",
     "info": {"lpBaseOfDll": 2012741632, "SizeOfImage": 503808, "EntryPoint": 0}}],
  "memoryCounters": {"PageFaultCount": 261, "PeakWorkingSetSize": 1245184,
    "WorkingSetSize": 389120, "QuotaPeakPagedPoolUsage": 7244, "QuotaPagedPoolUsage": 5700,
    "QuotaPeakNonPagedPoolUsage": 1480, "QuotaNonPagedPoolUsage": 1120,
    "PagefileUsage": 221184, "PeakPagefileUsage": 3221225472},
  "workingSetSize": {"minimum": 204800, "maximum": 1413120},
  "times": {"creation": 134424183092500000, "exit": 0, "kernel": 25000000, "user": 1562500},
  "native": {
    "basicInformation": {"ExitStatus": 259, "PebBaseAddress": 2147348480, "AffinityMask": 1,
      "BasePriority": 11, "UniqueProcessId": 20, "InheritedFromUniqueProcessId": 8},
    "vmCounters": {"PeakVirtualSize": 10, "VirtualSize": 11, "PageFaultCount": 261,
      "PeakWorkingSetSize": 1245184, "WorkingSetSize": 389120, "QuotaPeakPagedPoolUsage": 7244,
      "QuotaPagedPoolUsage": 5700, "QuotaPeakNonPagedPoolUsage": 1480,
      "QuotaNonPagedPoolUsage": 1120, "PagefileUsage": 221184, "PeakPagefileUsage": 1036288},
    "pooledUsageAndLimits": {"PeakPagedPoolUsage": 7244, "PagedPoolUsage": 5700,
      "PagedPoolLimit": 1, "PeakNonPagedPoolUsage": 1480, "NonPagedPoolUsage": 1120,
      "NonPagedPoolLimit": 2, "PeakPagefileUsage": 4096, "PagefileUsage": 8192,
      "PagefileLimit": 3},
    "debugPort": 0, "exceptionPort": 225, "defaultHardErrorMode": 1,
    "wx86Information": 0, "handleCount": 33, "priorityBoost": 0}})";

// "MZ", e_lfanew = 0x40, "PE\0\0": a portable executable in 68 bytes.
constexpr std::string_view kPeFiles = R"(, "files": {"C:\\WINNT\\System32\\smss.exe":
  {"base64": "TVoAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAQAAAAFBFAAA="}},
  "system": {"utcOffsetMinutes": 60})";

// Joins JSON object texts into one array; no objects give "[]". A process's place in the list
// matters to the tests, since the number in its key "C0", "C1" and so on is this zero-based
// position, not its id.
std::string Processes(std::initializer_list<std::string_view> processes) {
    std::string json = "[";
    for (const auto process : processes) {
        // The text is longer than the opening bracket once an object has been added, so a comma
        // goes before every object but the first.
        json += (json.size() > 1 ? ", " : "");
        json += process;
    }
    return json + "]";
}

// Runs the fullest record through the builder. Numbers in the property leaves are hexadecimal
// without leading zeros (id 20 is &H14, handle 72 is &H48), while the memory leaves are decimal,
// and some of those carry the unit "Byte".
TEST(Builder, FullFormProcessShowsItsPropertyMemoryAndTimeLeaves) {
    // kPeFiles brings two things: the executable's bytes, filed under C:\WINNT although the module
    // record says \SystemRoot\, and the offset of +60 minutes that turns 13:05:09 UTC into the
    // 14:05:09 expected below. The ExeFile leaf keeps the recorded spelling of the path.
    const auto built = BuildTree(NtSnapshot(Processes({kSmss}), "[]", kPeFiles));
    const TreeView& tree = built->tree;
    EXPECT_THAT(ChildTexts(tree, "C0"),
                ElementsAre("Eigenschaften", "Module", "Memory", "Time", "DDK"));
    EXPECT_EQ(tree.Nodes().Find("C0")->Text(), "smss.exe");
    EXPECT_THAT(ChildTexts(tree, "C0A"),
                ElementsAre("ProcessID: &H14", "HandleOpenProcess: &H48", "ModuleID: &H400000",
                            "EntryPoint: &H4012A0", "BaseOfDll: &H400000", "SizeOfImage: &HB000",
                            "ExeFile: \\SystemRoot\\System32\\smss.exe", "Type: 32-Bit"));
    EXPECT_THAT(
        ChildTexts(tree, "C0C"),
        ElementsAre("PageFaultCount: 261", "PeakWorkingSetSize: 1245184 Byte",
                    "WorkingSetSize: 389120 Byte", "QoutaPeakPagedPoolUsage: 7244",
                    "QuotaPagedPoolUsage: 5700", "QuotaPeakNonPagedPoolUsage: 1480",
                    "QuotaNonPagedPoolUsage: 1120", "PagefileUsage: 221184",
                    "PeakPagefileUsage: 3221225472",  // above 2^31: still unsigned
                    "MinimumWorkingSetSize: 204800 Byte", "MaximumWorkingSetSize: 1413120 Byte"));
    // Kernel and user time are whole durations: 2.5 s and 156.25 ms.
    EXPECT_THAT(ChildTexts(tree, "C0D"),
                ElementsAre("Process_Create_Date: 22.12.2026", "Process_Create_Time: 14:05:09",
                            "Process_Kernel_Time: 2500 msec", "Process_User_Time: 156 msec"));
    EXPECT_THAT(ChildTexts(tree, "C0B"), ElementsAre("ntdll.dll"));
    // The executable is module 1 and is left out of the branch, but it still uses up its number.
    // The first module listed is therefore number 2.
    EXPECT_THAT(ChildKeys(tree, "C0B"), ElementsAre("C0B2"));
    EXPECT_THAT(
        ChildTexts(tree, "C0B2"),
        ElementsAre("ModuleID: &H77F80000", "OwnerProcessID: &H14", "OwnerHandleOpenProcess: &H48",
                    "EntryPoint: &H0", "BaseOfDll: &H77F80000", "SizeOfImage: &H7B000",
                    "ExePath: C:\\WINNT\\System32\\ntdll.dll"));
}

// The key number counts every enumerated process, also one that yields no node. Five records go in
// at positions 0 to 4; those at 0 and 3 have no handle, so C1, C2 and C4 remain. A key therefore
// stays tied to the enumeration and not to the order of the nodes shown.
TEST(Builder, KeysFollowTheEnumerationWithGapsAndTheShortFormIsSystem) {
    const auto built = BuildTree(NtSnapshot(Processes({
        R"({"id": 0})",                // cannot be opened: no C0
        R"({"id": 8, "handle": 68})",  // no module list: the short form
        kSmss,
        R"({"id": 33})",                               // cannot be opened: no C3
        R"({"id": 40, "handle": 76, "modules": []})",  // an empty list still reads
    })));
    const TreeView& tree = built->tree;
    EXPECT_THAT(ChildKeys(tree, ""), ElementsAre("r", "d"));
    EXPECT_THAT(ChildKeys(tree, "r"), ElementsAre("C1", "C2", "C4"));
    EXPECT_EQ(tree.Nodes().Find("C1")->Text(), "System");
    // Without a module list only the properties (A) and the native information (E) exist; B, C and
    // D need the full form. An empty list is different from a missing one: C4 below has all five
    // branches.
    EXPECT_THAT(ChildKeys(tree, "C1"), ElementsAre("C1A", "C1E"));
    EXPECT_THAT(ChildTexts(tree, "C1A"), ElementsAre("ProcessID: &H8", "HandleOpenProcess: &H44"));
    EXPECT_THAT(ChildKeys(tree, "C4"), ElementsAre("C4A", "C4B", "C4C", "C4D", "C4E"));
    EXPECT_EQ(tree.Nodes().Find("C4")->Text(), "");  // the executable's name cannot be read
    // Only the last leaf is compared, because Type closes the property list. With no module there
    // is no executable path whose file could tell the type.
    EXPECT_THAT(ChildTexts(tree, "C4A").back(), "Type: unknown");

    // Images: roots 1, processes 2, "Eigenschaften" 5, other categories 7, selected 6.
    const auto image = [&](std::string_view key) {
        const auto node = tree.Nodes().Find(key);
        // The pair holds the normal picture first and the one for the selected state second. Roots
        // and processes use the same number for both, the nodes below them change to 6.
        return std::pair(node->Image(), node->SelectedImage());
    };
    EXPECT_EQ(image("r"), std::pair(1, 1));
    EXPECT_EQ(image("C2"), std::pair(2, 2));
    EXPECT_EQ(image("C2A"), std::pair(5, 6));
    EXPECT_EQ(image("C2B"), std::pair(7, 6));
    // A module node and a native information group share the pictures of the properties node, 5
    // and 6, although the categories that hold them use 7.
    EXPECT_EQ(image("C2B2"), std::pair(5, 6));
    EXPECT_EQ(image("C2E|Sonstiges"), std::pair(5, 6));
    // A leaf with a property text has a normal picture of its own, 3.
    EXPECT_EQ(tree.Nodes().Find("C2A")->Child()->Image(), 3);
}

// The short form is named after the image name the system gives without a module list: a
// path's file name (cut at the snapshot's separator), a name as it is; "System" where it
// gives none. Its leaves, key, pictures
// and place do not depend on the name.
TEST(Builder, TheShortFormIsNamedAfterItsImageName) {
    // The separator is pasted into JSON as it stands, so a backslash has to arrive there already
    // escaped: the four characters in the C++ literal become two in the JSON text and one in the
    // parsed value. The field "what" only labels a failure.
    struct Case {
        const char* what;
        std::string process;
        std::string separator;
        std::string name;
    };
    // The texts that get cut all start with the separator. "kworker/0:1" has one further in and
    // must stay whole; cutting at the last separator regardless would name it "0:1". "\Device\"
    // leaves nothing behind its last separator, so it falls back to "System" just as an empty or
    // absent name does.
    const Case cases[] = {
        {"a Windows device path",
         R"({"id": 8, "handle": 68, "imageName": "\\Device\\HarddiskVolume1\\WINNT\\System32\\smss.exe"})",
         "\\\\", "smss.exe"},
        {"a Linux kernel thread's name, which holds the separator but is no path",
         R"({"id": 8, "handle": 68, "imageName": "kworker/0:1"})", "/", "kworker/0:1"},
        {"a Linux path", R"({"id": 8, "handle": 68, "imageName": "/usr/bin/bash"})", "/", "bash"},
        {"a Linux name", R"({"id": 8, "handle": 68, "imageName": "kthreadd"})", "/", "kthreadd"},
        {"an older snapshot without the member", R"({"id": 8, "handle": 68})", "\\\\", "System"},
        {"an empty text", R"({"id": 8, "handle": 68, "imageName": ""})", "\\\\", "System"},
        {"a path that ends at its separator",
         R"({"id": 8, "handle": 68, "imageName": "\\Device\\"})", "\\\\", "System"},
    };
    for (const Case& c : cases) {
        // The extra members follow others in the snapshot object, hence the leading comma. The
        // first raw string ends with the opening quote of the separator's value and the last one
        // begins with its closing quote.
        const auto built =
            BuildTree(NtSnapshot(Processes({c.process}), "[]",
                                 R"(, "system": {"pathSeparator": ")" + c.separator + R"("})"));
        const TreeView& tree = built->tree;
        const auto node = tree.Nodes().Find("C0");
        // An assertion, not an expectation, because the lines below dereference the node. A
        // failure here ends the whole test, so the cases after it do not run.
        ASSERT_TRUE(node) << c.what;
        EXPECT_EQ(node->Text(), c.name) << c.what;
        EXPECT_EQ(std::pair(node->Image(), node->SelectedImage()), std::pair(2, 2)) << c.what;
        EXPECT_THAT(ChildKeys(tree, "C0"), ElementsAre("C0A", "C0E")) << c.what;
        EXPECT_THAT(ChildTexts(tree, "C0A"),
                    ElementsAre("ProcessID: &H8", "HandleOpenProcess: &H44"))
            << c.what;
    }
}

// A process whose module list reads is named after its executable, whatever its image name.
TEST(Builder, TheFullFormIgnoresTheImageName) {
    // The two sources disagree on purpose: the image name would give "other.exe", the first
    // module's path gives "b.exe".
    const auto built = BuildTree(NtSnapshot(Processes({R"({"id": 8, "handle": 68,
        "imageName": "\\Device\\other.exe",
        "modules": [{"handle": 1, "fileName": "C:\\a\\b.exe"}]})"})));
    EXPECT_EQ(built->tree.Nodes().Find("C0")->Text(), "b.exe");
}

// The module left out is found by comparing full paths, not file names, and each remaining module
// keeps its place in the list as its key number. The first process has five modules and leaves out
// the fifth, so its keys run from C0B1 to C0B4.
TEST(Builder, ModuleBranchListsEveryModuleButTheExecutablesOwn) {
    const auto built = BuildTree(NtSnapshot(Processes({
        R"({"id": 28, "handle": 76, "modules": [
            {"handle": 1, "fileName": "\\??\\C:\\WINNT\\system32\\csrss.exe"},
            {"handle": 2, "fileName": "C:\\WINNT\\system32\\basesrv.dll"},
            {"handle": 3, "fileName": "D:\\old\\basesrv.dll"},
            {"handle": 4, "fileName": "NOPATH.DLL"},
            {"handle": 5, "fileName": "C:\\WINNT\\system32\\csrss.exe"}]})",
        R"({"id": 44, "handle": 80, "modules": [
            {"handle": 9, "fileName": "C:\\WINNT\\system32\\ntdll.dll"},
            {"handle": 7, "fileName": "C:\\app\\late.exe"}]})",
        R"({"id": 45, "handle": 84, "modules": [
            {"handle": 9, "fileName": "C:\\WINNT\\system32\\NOTEPAD.EXE"}]})",
        R"({"id": 46, "handle": 88, "modules": [
            {"handle": 9, "fileName": "C:\\WINNT\\system32\\NOTEPAD.EXE"}]})",
    })));
    const TreeView& tree = built->tree;
    // "\??\" is cut from the executable's path, so its own module no longer matches and is
    // listed; the module whose name equals the cut path is the one left out.
    EXPECT_EQ(tree.Nodes().Find("C0")->Text(), "csrss.exe");
    // ExeFile is the seventh of the eight property leaves, so its index is 6. It shows the path
    // after the prefix was cut.
    EXPECT_EQ(ChildTexts(tree, "C0A")[6], "ExeFile: C:\\WINNT\\system32\\csrss.exe");
    EXPECT_THAT(ChildKeys(tree, "C0B"), ElementsAre("C0B1", "C0B2", "C0B3", "C0B4"));
    // Two modules may share a file name in different folders; both stay and only their keys tell
    // them apart. A name without a separator is shown whole.
    EXPECT_THAT(ChildTexts(tree, "C0B"),
                ElementsAre("csrss.exe", "basesrv.dll", "basesrv.dll", "NOPATH.DLL"));
    EXPECT_EQ(ChildTexts(tree, "C0B1").back(), "ExePath: \\??\\C:\\WINNT\\system32\\csrss.exe");
    // The owner leaves repeat the values of the process that holds the module: id 28 is &H1C and,
    // on the next line, handle 76 is &H4C.
    EXPECT_EQ(ChildTexts(tree, "C0B4")[1], "OwnerProcessID: &H1C");
    EXPECT_EQ(ChildTexts(tree, "C0B4")[2], "OwnerHandleOpenProcess: &H4C");

    // The first reported module names the process, wherever the executable stands.
    EXPECT_EQ(tree.Nodes().Find("C1")->Text(), "ntdll.dll");
    // "ntdll.dll" is reported first and so counts as the executable and is skipped; "late.exe" is
    // listed under number 2 although it is the only entry.
    EXPECT_THAT(ChildKeys(tree, "C1B"), ElementsAre("C1B2"));
    EXPECT_THAT(ChildTexts(tree, "C1B"), ElementsAre("late.exe"));
    // A module that cannot be read shows zeros, not the module before.
    EXPECT_THAT(ChildTexts(tree, "C1B2"), ::testing::Contains("SizeOfImage: &H0"));

    // The same executable twice: same text, different keys; the only module is skipped.
    EXPECT_EQ(tree.Nodes().Find("C2")->Text(), "NOTEPAD.EXE");
    EXPECT_EQ(tree.Nodes().Find("C3")->Text(), "NOTEPAD.EXE");
    EXPECT_TRUE(ChildTexts(tree, "C2B").empty());
}

// The leaves follow the builder's own order, not that of the members in the snapshot: AffinityMask
// comes before ExitStatus here, while the record has them the other way round.
TEST(Builder, NativeInformationFillsFourGroupsInTableOrder) {
    const auto built = BuildTree(NtSnapshot(Processes({kSmss})));
    const TreeView& tree = built->tree;
    // A group's key is its parent's key, a bar and the group's text. Changing the wording of a
    // group therefore changes its key, and with it the keys used for lookups in these tests.
    EXPECT_THAT(ChildKeys(tree, "C0E"),
                ElementsAre("C0E|ProcessBasicInformationen", "C0E|VMCounters",
                            "C0E|PoolUsageAndLimits", "C0E|Sonstiges"));
    EXPECT_THAT(ChildTexts(tree, "C0E|ProcessBasicInformationen"),
                ElementsAre("AffinityMask: &H1", "BasePriority: &HB", "ExitStatus: &H103",
                            "InheritedFromUniqueProcessId: &H8", "PebBaseAdress: &H7FFDF000",
                            "UniqueProcessId: &H14"));
    // These values come from "vmCounters" and are hexadecimal, unlike the decimal C0C branch. The
    // peak pagefile usage differs between the two records (1036288, &HFD000, here and 3221225472
    // there), so mixing them up would show.
    EXPECT_THAT(
        ChildTexts(tree, "C0E|VMCounters"),
        ElementsAre("PageFaultCount: &H105", "PagefileUsage: &H36000", "PeakPagefileUsage: &HFD000",
                    "PeakVirtualSize: &HA", "PeakWorkingSetSize: &H130000",
                    "QuotaNonPagedPoolUsage: &H460", "QuotaPagedPoolUsage: &H1644",
                    "QuotaPeakNonPagedPoolUsage: &H5C8", "QuotaPeakPagedPoolUsage: &H1C4C",
                    "VirtualSize: &HB", "WorkingSetSize: &H5F000"));
    // The pagefile figures are again specific to this record: 8192 gives &H2000, where the memory
    // counters hold 221184.
    EXPECT_THAT(ChildTexts(tree, "C0E|PoolUsageAndLimits"),
                ElementsAre("NonPagedPoolUsage: &H460", "NonPagePoolLimit: &H2",
                            "PagedPoolLimit: &H1", "PagedPoolUsage: &H1644", "PagefileLimit: &H3",
                            "PagefileUsage: &H2000", "PeakNonPagedPoolUsage: &H5C8",
                            "PeakPagedPoolUsage: &H1C4C", "PeakPagefileUsage: &H1000"));
    EXPECT_THAT(ChildTexts(tree, "C0E|Sonstiges"),
                ElementsAre("DebugPort: &H0", "DefaultHardErrorMode: &H1", "ExceptionPort: &HE1",
                            "Wx86Information: &H0", "HandleCount: &H21", "PriorityBoost: &H0"));
}

// Covers queries the snapshot has no answer for and a repeated fill of the same branch. It sets up
// the builder by hand instead of using BuildTree, because the later steps call single builder
// methods on the finished tree.
TEST(Builder, UnansweredQueriesShowZerosAndGroupsRepeatQuietly) {
    auto services = test::ServicesFrom(
        NtSnapshot(Processes({R"({"id": 8, "handle": 68, "native": {"handleCount": 160}})"})));
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder builder(tree, *services, messages);
    builder.EnumProcess();
    // In order: two roots, one process, its two branches, two property leaves, four groups and 32
    // native leaves (6 + 11 + 9 + 6). Every leaf is present even though only the handle count was
    // supplied.
    EXPECT_EQ(tree.Nodes().Count(), 2 + 1 + 2 + 2 + 4 + 32);
    EXPECT_THAT(ChildTexts(tree, "C0E|Sonstiges"),
                ElementsAre("DebugPort: &H0", "DefaultHardErrorMode: &H0", "ExceptionPort: &H0",
                            "Wx86Information: &H0", "HandleCount: &HA0", "PriorityBoost: &H0"));
    EXPECT_THAT(ChildTexts(tree, "C0E|VMCounters"), ::testing::Each(::testing::EndsWith("&H0")));

    // A second run under the same parent adds no groups; each group holds its leaves twice.
    const Handle handle =
        services->OpenProcess(kProcessQueryInformation | kProcessVmRead, false, 8);
    // 12345 is not an id in the snapshot, yet the handle count is read again correctly, so the
    // answer follows the handle.
    builder.GetDdkInfos(handle, 12345, "C0E");
    EXPECT_EQ(ChildKeys(tree, "C0E").size(), 4u);
    EXPECT_EQ(ChildTexts(tree, "C0E|Sonstiges").size(), 12u);
    // Each run appends six leaves, and HandleCount is the fifth of them. The second one stands at
    // 6 + 4 = 10.
    EXPECT_EQ(ChildTexts(tree, "C0E|Sonstiges")[10], "HandleCount: &HA0");

    // An empty group text yields an empty key. With an unknown parent the composed key is still
    // returned, but no node is made; adding a leaf under that key then throws. A returned key is
    // thus no proof that the group exists.
    EXPECT_EQ(builder.AddDdkNode("C0E", ""), "");
    EXPECT_EQ(builder.AddDdkNode("nowhere", "Group"), "nowhere|Group");
    EXPECT_FALSE(tree.Nodes().Find("nowhere|Group").has_value());
    EXPECT_THROW(builder.AddDdkInfo("nowhere|Group", "x"), TreeError);
    EXPECT_THAT(messages.Messages(), ::testing::IsEmpty());
}

// Processes and a driver are supplied in both variants, so the bare roots can only result from the
// platform check. A version entry of false is treated like a platform other than NT.
TEST(Builder, OffNtTheTreeHoldsTwoRootsAndOneNotice) {
    for (const std::string_view os :
         {R"("osVersion": {"platformId": 1})", R"("osVersion": false)"}) {
        const std::string json =
            NtSnapshot(Processes({kSmss}), R"([{"imageBase": 1, "baseName": "a.sys"}])",
                       ", \"system\": {" + std::string(os) + "}");
        const auto built = BuildTree(json);
        EXPECT_THAT(ChildKeys(built->tree, ""), ElementsAre("r", "d")) << os;
        EXPECT_EQ(built->tree.Nodes().Count(), 2) << os;
        // Must stop the test on a wrong count, since the first message is read next.
        ASSERT_EQ(built->messages.Messages().size(), 1u) << os;
        const auto& notice = built->messages.Messages()[0];
        EXPECT_EQ(notice.title, "Hinweis");
        EXPECT_EQ(notice.text,
                  "Die Prozeßinformationen werden ausschließlich unter Windows NT ermittelt. "
                  "Eine Ermittlung der Prozeßinformationen unter Windows 95 erfordert ein "
                  "gesondertes Zusatzsteuerelement!");
        EXPECT_EQ(notice.icon, MessageIcon::Exclamation);
        EXPECT_EQ(notice.buttons, MessageButtons::Ok);
    }
}

// Driver keys count from 1, unlike process keys, and the number rather than the name or address
// makes them unique: X2 and X3 share both. An entry without a base name still gets a node, with
// empty text.
TEST(Builder, DriversAreNumberedInOrderAndStayDistinct) {
    const auto built = BuildTree(NtSnapshot("[]", R"([
        {"imageBase": 2147487744, "baseName": "ntoskrnl.exe",
         "fileName": "\\WINNT\\System32\\ntoskrnl.exe"},
        {"imageBase": 0, "baseName": "hidden.sys", "fileName": "\\SystemRoot\\hidden.sys"},
        {"imageBase": 0, "baseName": "hidden.sys"},
        {"imageBase": 18446744073709551615}])"));
    const TreeView& tree = built->tree;
    EXPECT_THAT(ChildKeys(tree, "d"), ElementsAre("X1", "X2", "X3", "X4"));
    EXPECT_THAT(ChildTexts(tree, "d"), ElementsAre("ntoskrnl.exe", "hidden.sys", "hidden.sys", ""));
    // The leaf labelled BaseFileName shows the record's "fileName", the full path; "baseName"
    // becomes the text of the driver node itself.
    EXPECT_THAT(ChildTexts(tree, "X1"),
                ElementsAre("ImageBaseAdress: &H80001000",
                            "BaseFileName: \\WINNT\\System32\\ntoskrnl.exe"));
    EXPECT_THAT(ChildTexts(tree, "X2"),
                ElementsAre("ImageBaseAdress: &H0", "BaseFileName: \\SystemRoot\\hidden.sys"));
    // A missing file name leaves the label with its trailing space rather than dropping the leaf.
    EXPECT_THAT(ChildTexts(tree, "X3"), ElementsAre("ImageBaseAdress: &H0", "BaseFileName: "));
    EXPECT_THAT(ChildTexts(tree, "X4"),
                ElementsAre("ImageBaseAdress: &HFFFFFFFFFFFFFFFF", "BaseFileName: "));
    EXPECT_EQ(tree.Nodes().Find("X1")->Image(), 2);
}

// Checks counts beyond 256 and 1024, a path of over 300 characters and values that need 64 bits.
// The loop's ids 1 to 300 become keys C0 to C299, and the process added after it becomes C300.
TEST(Builder, NothingIsCappedOrCut) {
    std::string processes = "[";
    for (int id = 1; id <= 300; ++id) {
        processes += (id > 1 ? "," : "");
        processes += R"({"id": )" + std::to_string(id * 4) + R"(, "handle": )" +
                     std::to_string(id) + R"(, "modules": [])";
        // Only C299 gets memory counters, with the largest unsigned 64-bit value; a signed
        // conversion would print -1.
        if (id == 300) {
            processes += R"(, "memoryCounters": {"WorkingSetSize": 18446744073709551615})";
        }
        processes += "}";
    }
    // A module with a path of over 300 characters and 64-bit handle and address.
    const std::string longName = std::string(300, 'p');
    processes += R"(, {"id": 9999, "handle": 9999, "modules": [)";
    for (int m = 1; m <= 300; ++m) {
        // The comma may always follow, because the module with the long path is appended after the
        // loop.
        processes += R"({"handle": )" + std::to_string(m) + R"(, "fileName": "C:\\m)" +
                     std::to_string(m) + R"(.dll"},)";
    }
    // The handle is 2^32, so cutting it to 32 bits would show &H0. The base address is 2^64 -
    // 2^47, which must print as &HFFFF800000000000 without a sign.
    processes += R"({"handle": 4294967296, "fileName": "C:\\)" + longName +
                 R"(\\long.dll", "info": {"lpBaseOfDll": 18446603336221196288}}]}])";
    std::string drivers = "[";
    for (int d = 1; d <= 1100; ++d) {
        drivers += (d > 1 ? "," : "");
        drivers += R"({"imageBase": )" + std::to_string(d) + "}";
    }
    drivers += "]";
    const auto built = BuildTree(NtSnapshot(processes, drivers));
    const TreeView& tree = built->tree;
    EXPECT_EQ(ChildKeys(tree, "r").size(), 301u);
    EXPECT_TRUE(tree.Nodes().Find("C299").has_value());
    EXPECT_EQ(ChildTexts(tree, "C299C")[2], "WorkingSetSize: 18446744073709551615 Byte");
    EXPECT_EQ(ChildTexts(tree, "C298C")[2], "WorkingSetSize: 0 Byte");  // zeros, not C299's
    EXPECT_EQ(ChildKeys(tree, "C300B").size(), 300u);  // the first module is the executable
    // Of 301 modules the first is skipped but counted, so 300 nodes remain and the last one is
    // number 301.
    EXPECT_EQ(ChildKeys(tree, "C300B").back(), "C300B301");
    EXPECT_THAT(ChildTexts(tree, "C300B301"),
                ::testing::IsSupersetOf(std::vector<std::string>{
                    "ModuleID: &H100000000", "BaseOfDll: &HFFFF800000000000",
                    "ExePath: C:\\" + longName + "\\long.dll"}));
    EXPECT_EQ(ChildKeys(tree, "d").size(), 1100u);
    EXPECT_EQ(tree.Nodes().Find("X1100")->Text(), "");
}

// Counts what is open, and fails one call by throwing, as a failed insertion would.
class HandleCounting final : public snapshot::SnapshotServices {
  public:
    using SnapshotServices::SnapshotServices;
    Handle OpenProcess(std::uint32_t access, bool inherit, ProcessId id) override {
        const Handle handle = SnapshotServices::OpenProcess(access, inherit, id);
        // Adds one for a handle and nothing for 0, which means the process could not be opened and
        // there is nothing to close.
        open += handle != 0;
        return handle;
    }
    bool CloseHandle(Handle handle) override {
        // Counts down on every call without looking at the handle, so a handle closed twice drives
        // the count below zero and also fails the comparison with 0.
        --open;
        return SnapshotServices::CloseHandle(handle);
    }
    bool GetProcessTimes(Handle process, FILETIME& c, FILETIME& e, FILETIME& k,
                         FILETIME& u) override {
        // Throws before the base class is asked, at a point where the builder already holds the
        // process handle.
        if (throwOnTimes) {
            throw TreeError(kErrKeyNotUnique, "insertion failed");
        }
        return SnapshotServices::GetProcessTimes(process, c, e, k, u);
    }
    int open = 0;
    bool throwOnTimes = false;
};

// The record with a module list comes first because the times belong to the full form. The failing
// run therefore throws while that handle is open, and the exception has to leave EnumProcess while
// the handle is still given back.
TEST(Builder, ProcessHandlesAreClosedAlsoWhenTheStepFails) {
    HandleCounting services(snapshot::ParseSnapshot(
        NtSnapshot(Processes({kSmss, R"({"id": 8, "handle": 68})"})), "fixture"));
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder builder(tree, services, messages);
    builder.EnumProcess();
    EXPECT_EQ(services.open, 0);
    services.throwOnTimes = true;
    EXPECT_THROW(builder.EnumProcess(), TreeError);
    EXPECT_EQ(services.open, 0);
}

// A build runs as one batch: its request to show the driver root expands nothing (a root
// has no parents) and reaches no view, which sees one reset.
TEST(Builder, RebuildingGivesTheSameTreeWithTheDriversLast) {
    auto services = test::ServicesFrom(
        NtSnapshot(Processes({kSmss, R"({"id": 8, "handle": 68})"}), R"([{"imageBase": 1}])"));
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder builder(tree, *services, messages);
    builder.EnumProcess();
    const std::string first = RenderTreeJson(tree, messages.Messages());
    // The second run has to start by emptying the tree, since keys such as C0 and X1 are already
    // taken. Comparing the rendering also covers the messages, so the repeat may not add one.
    builder.EnumProcess();
    EXPECT_EQ(RenderTreeJson(tree, messages.Messages()), first);
    // Indexes count from 1. The only driver is followed by just its two leaves, which take the
    // last two indexes, so it stands at the count minus 2.
    EXPECT_EQ(tree.Nodes().Find("X1")->Index(),
              static_cast<std::uint32_t>(tree.Nodes().Count() - 2));
}

}  // namespace
}  // namespace ruroviz
