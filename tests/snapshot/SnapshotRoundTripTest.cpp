/*
 * Checks that a snapshot survives writing and parsing, and that a recording answers a later build
 * as the recorded system did. SnapshotServices answers the tree builder's questions from a
 * Snapshot, and SnapshotRecorder stands in between and notes the answers. BuildOn must run before
 * TakeSnapshot, because the recording holds what was asked up to then. The recording is then
 * written, parsed and replayed, and the two trees are compared as text, so a lost or changed
 * answer shows as a differing line.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "sysinfo/PsApi.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotRecorder.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "sysinfo/snapshot/SnapshotWriter.h"
#include "tests/support/JsonControls.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz::snapshot {
namespace {

// The largest 64-bit value, 2^64 - 1. A double cannot hold it and would round it to 2^64, so it
// shows whether a number takes a detour through floating point.
constexpr std::uint64_t kMax = 18446744073709551615u;
constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Takes a path relative to the root of the source tree, so the tests run from any directory.
Snapshot ReadFixture(const std::string& path) {
    return ReadSnapshotFile(std::string(RUROVIZ_SOURCE_DIR "/") + path);
}

// A snapshot that uses every member with extreme values.
Snapshot ExtremeSnapshot() {
    Snapshot snapshot;
    snapshot.capturedAt = "2026-12-22T11:00:00Z";
    // Works without creating the version first because a default Snapshot already has one.
    snapshot.system.osVersion->dwBuildNumber = kMax;
    snapshot.system.osVersion->szCSDVersion = "Service Pack \xFF";
    snapshot.system.windowsDirectory.reset();
    snapshot.system.pathSeparator = "/";
    // Written as a subtraction because 2147483648 does not fit an int, so the literal with a minus
    // sign would not have that type.
    snapshot.system.utcOffsetMinutes = -2147483647 - 1;
    snapshot.system.dateFormat = "yyyy''MM";

    ProcessRecord process;
    process.id = kMax;
    process.handle = kMax;
    ModuleRecord module;
    module.handle = kMax;
    // Holds a valid two-byte character, a three-byte sequence cut off after two bytes, and an
    // overlong form of the slash. Only the first may come through unchanged.
    module.fileName = "/usr/lib/caf\xC3\xA9/\xE2\x82(x)\xC0\xAF";
    module.info = MODULEINFO{kMax, 1, 0};
    ModuleRecord unnamed;
    process.modules = std::vector<ModuleRecord>{module, unnamed};
    process.memoryCounters.emplace().PeakPagefileUsage = kMax;
    // Two neighbouring values, so that swapped members or rounding would be noticed.
    process.workingSetSize = WorkingSetSize{kMax, kMax - 1};
    process.times = Times{kMax, 1, 2, 3};
    process.imageName = "\\Device\\HarddiskVolume1\\x\xFF.exe";
    process.identity = Identity{kMax};
    process.native.emplace().vmCounters.emplace().PeakVirtualSize = kMax;
    process.native->priorityBoost = kMax;
    ProcessRecord unopened;
    unopened.id = 0;
    // An empty list differs from no list, and the difference has to survive the file.
    unopened.modules.emplace();  // listed but empty
    snapshot.processes = ProcessList{process, unopened};

    snapshot.drivers = std::vector<DriverRecord>{{kMax, "a\xFF", std::nullopt}, {0, {}, "b"}};
    std::string allBytes;
    // Covers each byte value, including NUL and those that are not valid UTF-8. The count of 256
    // is 85 times 3 plus 1, so the base64 text also needs padding at its end.
    for (int byte = 0; byte < 256; ++byte) {
        allBytes += static_cast<char>(byte);
    }
    snapshot.files["/bin/all"] = FileRecord{FileRecord::Kind::Regular, allBytes};
    snapshot.files["/run/fifo"] = FileRecord{FileRecord::Kind::Fifo, {}};
    snapshot.files["/tmp"] = FileRecord{FileRecord::Kind::Directory, {}};
    snapshot.files["/bin/\xFE"] = FileRecord{FileRecord::Kind::Regular, "x"};
    return snapshot;
}

TEST(SnapshotWriter, ReadsBackToTheSameSnapshot) {
    const std::string text = WriteSnapshot(ExtremeSnapshot());
    EXPECT_NE(text.find("18446744073709551615"), std::string::npos);
    EXPECT_EQ(text.find("e+"), std::string::npos) << "no exponents";

    const Snapshot back = ParseSnapshot(text, "written.json");
    // The texts are compared, not the snapshots, because writing repairs invalid UTF-8 and the
    // result differs from the original there. A second pass must find nothing left to repair.
    EXPECT_EQ(WriteSnapshot(back), text);
    EXPECT_EQ(back.system.osVersion->dwBuildNumber, kMax);
    EXPECT_EQ(back.system.osVersion->szCSDVersion, "Service Pack " + std::string(kReplacement));
    // The failure has to be written as false: if the member were left out, the reader would put
    // the default directory in its place.
    EXPECT_FALSE(back.system.windowsDirectory.has_value());
    EXPECT_EQ(back.system.utcOffsetMinutes, -2147483647 - 1);
    const ProcessRecord& process = back.processes->front();
    EXPECT_EQ(process.id, kMax);
    EXPECT_EQ(process.handle, kMax);
    EXPECT_EQ(process.modules->front().info->lpBaseOfDll, kMax);
    // Each invalid byte becomes one U+FFFD; the valid "é" stays.
    const std::string r(kReplacement);
    EXPECT_EQ(process.modules->front().fileName, "/usr/lib/caf\xC3\xA9/" + r + r + "(x)" + r + r);
    EXPECT_FALSE(process.modules->back().fileName.has_value());
    EXPECT_EQ(process.workingSetSize->maximum, kMax - 1);
    EXPECT_EQ(process.imageName, "\\Device\\HarddiskVolume1\\x" + r + ".exe");
    EXPECT_EQ(process.identity->creation, kMax);
    EXPECT_FALSE(back.processes->back().imageName || back.processes->back().identity);
    EXPECT_EQ(process.native->priorityBoost, kMax);
    EXPECT_FALSE(process.native->handleCount.has_value());
    EXPECT_EQ(back.processes->back().handle, 0u);
    EXPECT_TRUE(back.processes->back().modules->empty());
    EXPECT_EQ((*back.drivers)[0].baseName, "a" + r);
    EXPECT_EQ((*back.drivers)[1].fileName, "b");
    EXPECT_EQ(back.files.at("/bin/all").bytes, ExtremeSnapshot().files.at("/bin/all").bytes);
    EXPECT_EQ(back.files.at("/run/fifo").kind, FileRecord::Kind::Fifo);
    EXPECT_EQ(back.files.at("/tmp").kind, FileRecord::Kind::Directory);
    EXPECT_EQ(back.files.at("/bin/" + r).bytes, "x");
}

// The writer lays the file out as the JSON library dumps a document with one space a level,
// and escapes DEL and C1 as well: the streamed text is the dumped one, byte for byte. Two
// paths that are one name once repaired stand once, where the first stood, with the last's
// file, as a document would hold them.
TEST(SnapshotWriter, WritesTheLibrarysLayoutWithControlsEscaped) {
    Snapshot snapshot = ExtremeSnapshot();
    snapshot.capturedAt = "\x01\x7F\xC2\x85\"\\\n";
    snapshot.processes->front().modules->front().fileName = "/tmp/\x1B[31m\xC2\x9B\x7F";
    snapshot.files["/bin/\xFF"] = FileRecord{FileRecord::Kind::Regular, "last"};
    const std::string text = WriteSnapshot(snapshot);
    // The ordered type keeps members as they stand in the text. The library's plain type sorts
    // them by name, and its dump would differ for that reason alone.
    const auto document = nlohmann::ordered_json::parse(text);
    EXPECT_EQ(text, test::EscapeJsonControls(document.dump(1)) + "\n");
    // Five paths go in, and the two that end in an invalid byte become one name.
    EXPECT_EQ(document["files"].size(), 4u);
    EXPECT_EQ(ParseSnapshot(text, "written.json").files.at("/bin/\xEF\xBF\xBD").bytes, "last");
}

// The tree as text, one node a line: index, parent, key, text, image, selected image.
std::string TreeDump(const TreeView& tree) {
    std::string dump;
    // Nodes are numbered from 1, so the loop includes Size() itself.
    for (std::uint32_t i = 1; i <= tree.Size(); ++i) {
        dump += std::to_string(i) + " " + std::to_string(tree.ParentIndex(i)) + " [" +
                std::string(tree.KeyOf(i)) + "] " + std::string(tree.TextOf(i)) + " " +
                std::to_string(tree.ImageOf(i)) + "/" + std::to_string(tree.SelectedImageOf(i)) +
                "\n";
    }
    return dump;
}

// What one run of the builder leaves behind: the dumped tree, and the message boxes with one title
// and text after another.
struct Build {
    std::string tree;
    std::string messages;
};

// Tree and messages are new for each call, so two results can differ only through the services.
// With a recorder as the argument the call also fills the recording.
Build BuildOn(SystemServices& services) {
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    std::string shown;
    for (const auto& box : messages.Messages()) {
        shown += box.title + ": " + box.text + "\n";
    }
    return {TreeDump(tree), shown};
}

// The live side of the recording tests is a replay itself: it answers like a system whose
// every answer is known.
void ExpectRecordingReplaysTheBuild(const Snapshot& system) {
    SnapshotServices live(system);
    SnapshotRecorder recorder(live);
    const Build recorded = BuildOn(recorder);

    // A second replay of the same system without the recorder gives the tree to expect, free of
    // whatever the first build left behind in the other one.
    SnapshotServices untouched(system);
    EXPECT_EQ(recorded.tree, BuildOn(untouched).tree) << "the recorder passes answers on as is";

    // The recording goes through its written form, so something the recorder keeps but the file
    // format loses is noticed too.
    const std::string text = WriteSnapshot(recorder.TakeSnapshot("2026-12-22T12:00:00Z"));
    const Snapshot recording = ParseSnapshot(text, "recording.json");
    EXPECT_EQ(recording.capturedAt, "2026-12-22T12:00:00Z");
    SnapshotServices replay(recording);
    const Build replayed = BuildOn(replay);
    EXPECT_EQ(replayed.tree, recorded.tree);
    EXPECT_EQ(replayed.messages, recorded.messages);
}

class RecordingTest : public testing::TestWithParam<const char*> {};

TEST_P(RecordingTest, ReplaysTheRecordedBuildNodeForNode) {
    const Snapshot system = ReadFixture(GetParam());
    ExpectRecordingReplaysTheBuild(system);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, RecordingTest,
                         testing::Values("tests/snapshot/data/windows2000.json",
                                         "tests/snapshot/data/reused-handles.json",
                                         "data/demo-snapshot.json"));

// A failed check must not be recorded as one that was not asked. An absent version is read back as
// the default one, and the replay would then build a tree where the recorded run showed a message.
TEST(SnapshotRecorder, RecordsAFailedPlatformCheck) {
    Snapshot system;
    system.system.osVersion.reset();
    system.processes.emplace();
    SnapshotServices live(system);
    SnapshotRecorder recorder(live);
    const Build recorded = BuildOn(recorder);
    EXPECT_NE(recorded.messages.find("Hinweis"), std::string::npos);
    const Snapshot recording = recorder.TakeSnapshot("now");
    EXPECT_FALSE(recording.system.osVersion.has_value());
    ExpectRecordingReplaysTheBuild(system);
}

// Both lists must stay without a value. Recorded as empty lists, they would replay as enumerations
// that succeed and find nothing.
TEST(SnapshotRecorder, RecordsFailedEnumerations) {
    const Snapshot system;  // NT, but neither processes nor drivers can be enumerated
    SnapshotServices live(system);
    SnapshotRecorder recorder(live);
    BuildOn(recorder);
    const Snapshot recording = recorder.TakeSnapshot("now");
    EXPECT_FALSE(recording.processes.has_value());
    EXPECT_FALSE(recording.drivers.has_value());
    ExpectRecordingReplaysTheBuild(system);
}

// Every process opened gets its identity, also where the tree shows no times (the short
// form), with one question each; the short form's image name is recorded as it was asked.
TEST(SnapshotRecorder, RecordsEveryOpenedProcesssIdentityAndTheShortFormsImageName) {
    // Process 4 has no modules and gets the short form, 5 has one and gets the full form, 6 opens
    // but has no further answers, and 7 has no handle and cannot be opened.
    const Snapshot system = ParseSnapshot(R"({"format": "ruroviz-snapshot", "version": 1,
        "processes": [
          {"id": 4, "handle": 8, "imageName": "\\Device\\x\\smss.exe",
           "times": {"creation": 111}},
          {"id": 5, "handle": 12, "modules": [{"handle": 1, "fileName": "C:\\a.exe"}],
           "imageName": "\\Device\\x\\a.exe", "times": {"creation": 222}},
          {"id": 6, "handle": 16},
          {"id": 7}]})",
                                          "system.json");
    SnapshotServices live(system);
    SnapshotRecorder recorder(live);
    const Build recorded = BuildOn(recorder);
    const Snapshot recording =
        ParseSnapshot(WriteSnapshot(recorder.TakeSnapshot("t")), "recording.json");
    const auto& processes = *recording.processes;
    // The process that was never opened is listed as well, and the size must be right before the
    // entries are indexed.
    ASSERT_EQ(processes.size(), 4u);
    // The system above states no identity; the value comes from the creation time among its times.
    EXPECT_EQ(processes[0].identity->creation, 111u);
    EXPECT_FALSE(processes[0].times) << "the short form shows no times";
    EXPECT_EQ(processes[0].imageName, "\\Device\\x\\smss.exe");
    EXPECT_EQ(processes[1].identity->creation, 222u);
    EXPECT_EQ(processes[1].times->creation, 222u);
    EXPECT_FALSE(processes[1].imageName) << "the full form does not ask for it";
    EXPECT_FALSE(processes[2].identity || processes[2].imageName) << "both calls fail";
    EXPECT_FALSE(processes[3].identity) << "never opened";
    SnapshotServices replay(recording);
    EXPECT_EQ(BuildOn(replay).tree, recorded.tree);
    // The node shows only the last part of the recorded image path.
    EXPECT_NE(recorded.tree.find("[C0] smss.exe"), std::string::npos);
}

TEST(SnapshotRecorder, KeepsFileBytesAsFarAsTheTypeCheckReads) {
    // A PE32+ image whose new header lies beyond the first 4096 bytes.
    std::string image(6000, '\0');
    image[0] = 'M';
    image[1] = 'Z';
    // The offset 5000 is 0x1388 and is stored with its low byte first: 0x88 here, 0x13 in the next
    // byte.
    image[0x3C] = static_cast<char>(5000 & 0xFF);
    image[0x3D] = static_cast<char>(5000 >> 8);
    image.replace(5000, 2, "PE");
    // The magic number follows 4 bytes of signature and 20 bytes of file header, so it stands at
    // 5000 + 24. The two bytes read as 0x020B, which marks a PE32+ image.
    image.replace(5024, 2, "\x0b\x02");
    Snapshot system;
    system.files["C:\\far.exe"] = FileRecord{FileRecord::Kind::Regular, image};
    std::string dosImage(6000, '\0');
    dosImage.replace(0, 2, "MZ");
    // Points to offset 64, inside the file, where there are only zeros and no new header; that
    // makes it a 16-bit program.
    dosImage[0x3C] = 0x40;
    system.files["C:\\small.exe"] = FileRecord{FileRecord::Kind::Regular, dosImage};
    // e_lfanew 0x78787878: far beyond the file and beyond what a snapshot keeps.
    system.files["C:\\hostile.exe"] =
        FileRecord{FileRecord::Kind::Regular, std::string(70'000, 'x')};
    system.files["C:\\pipe"] = FileRecord{FileRecord::Kind::Fifo, {}};
    SnapshotServices live(system);
    SnapshotRecorder recorder(live);
    // The checks run through the recorder, since it learns from these reads how much of a file to
    // keep.
    EXPECT_EQ(GetExeType(recorder, {}, "C:\\far.exe"), "64-Bit");
    EXPECT_EQ(GetExeType(recorder, {}, "C:\\small.exe"), "16-Bit");
    EXPECT_EQ(GetExeType(recorder, {}, "C:\\hostile.exe"), "unknown");
    EXPECT_EQ(GetExeType(recorder, {}, "C:\\pipe"), "unknown");

    const Snapshot recording = ParseSnapshot(WriteSnapshot(recorder.TakeSnapshot("t")), "r");
    // The bytes end right after the magic number: 5024 + 2 = 5026.
    EXPECT_EQ(recording.files.at("C:\\far.exe").bytes, image.substr(0, 5026));
    // At least the first 4096 bytes are kept, although the check needs far fewer here.
    EXPECT_EQ(recording.files.at("C:\\small.exe").bytes.size(), 4096u);
    // The file has 70,000 bytes, so the length shows the upper limit of 65,536.
    EXPECT_EQ(recording.files.at("C:\\hostile.exe").bytes.size(), 64u * 1024u);
    // The pipe gets no entry, and the replay below still gives the same answer for it.
    EXPECT_EQ(recording.files.count("C:\\pipe"), 0u);
    SnapshotServices replay(recording);
    EXPECT_EQ(GetExeType(replay, {}, "C:\\far.exe"), "64-Bit");
    EXPECT_EQ(GetExeType(replay, {}, "C:\\small.exe"), "16-Bit");
    EXPECT_EQ(GetExeType(replay, {}, "C:\\hostile.exe"), "unknown");
    EXPECT_EQ(GetExeType(replay, {}, "C:\\pipe"), "unknown");
}

}  // namespace
}  // namespace ruroviz::snapshot
