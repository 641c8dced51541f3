#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <random>
#include <string>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "tests/support/SnapshotErrors.h"

namespace ruroviz::snapshot {
namespace {

const std::string kHead = R"({"format": "ruroviz-snapshot", "version": 1, )";

using test::ErrorReading;

std::string ErrorOf(const std::string& text) {
    try {
        ParseSnapshot(text, "snap.json");
    } catch (const SnapshotError& error) {
        return error.what();
    }
    return "(no error)";
}

struct Malformed {
    const char* what;
    std::string text;
    std::string message;
};

void PrintTo(const Malformed& malformed, std::ostream* out) { *out << malformed.what; }

class MalformedSnapshotTest : public testing::TestWithParam<Malformed> {};

TEST_P(MalformedSnapshotTest, StopsWithOneMessageNamingFileAndMember) {
    EXPECT_EQ(ErrorOf(GetParam().text), GetParam().message);
}

const std::string kUnsigned = ": expected an unsigned integer";

INSTANTIATE_TEST_SUITE_P(
    Table, MalformedSnapshotTest,
    testing::Values(
        Malformed{"NotAnObject", "[1, 2]", "snap.json: expected a JSON object at the top level"},
        Malformed{"NoFormat", R"({"version": 1})",
                  R"(snap.json: format: expected "ruroviz-snapshot")"},
        Malformed{"OtherFormat", R"({"format": "ruroviz-tree", "version": 1})",
                  R"(snap.json: format: expected "ruroviz-snapshot", not "ruroviz-tree")"},
        Malformed{"NoVersion", R"({"format": "ruroviz-snapshot"})",
                  "snap.json: version" + kUnsigned},
        Malformed{"NewerVersion", R"({"format": "ruroviz-snapshot", "version": 2})",
                  "snap.json: version: version 2 is not supported (expected 1)"},
        Malformed{"NestedWrongType", kHead + R"("processes": [{"id": 0}, {"id": 4}, {"id": 8},
                                {"id": 12, "handle": 72, "modules": [{"handle": "68"}]}]})",
                  "snap.json: processes[3].modules[0].handle" + kUnsigned},
        Malformed{"Negative", kHead + R"("processes": [{"id": 4, "handle": -1}]})",
                  "snap.json: processes[0].handle" + kUnsigned},
        Malformed{"NegativeZero", kHead + R"("drivers": [{"imageBase": -0}]})",
                  "snap.json: drivers[0].imageBase" + kUnsigned},
        Malformed{"Fraction", kHead + R"("processes": [{"id": 4, "times": {"kernel": 1.5}}]})",
                  "snap.json: processes[0].times.kernel" + kUnsigned},
        Malformed{"Exponent",
                  kHead + R"("processes": [{"id": 4, "memoryCounters": {"PagefileUsage": 1e3}}]})",
                  "snap.json: processes[0].memoryCounters.PagefileUsage" + kUnsigned},
        Malformed{"TwoToTheSixtyFour", kHead + R"("processes": [{"id": 18446744073709551616}]})",
                  "snap.json: processes[0].id" + kUnsigned},
        Malformed{"NumberAsText",
                  kHead + R"("processes": [{"id": 4, "native": {"handleCount": "33"}}]})",
                  "snap.json: processes[0].native.handleCount" + kUnsigned},
        Malformed{"MissingId", kHead + R"("processes": [{"handle": 68}]})",
                  "snap.json: processes[0].id" + kUnsigned},
        Malformed{"RepeatedId", kHead + R"("processes": [{"id": 0}, {"id": 8}, {"id": 8}]})",
                  "snap.json: processes[2].id: process id 8 repeats processes[1].id"},
        Malformed{"RepeatedIds",
                  kHead + R"("processes": [{"id": 8}, {"id": 9}, {"id": 5}, {"id": 5}, {"id": 8},
                                           {"id": 8}, {"id": 9}]})",
                  "snap.json: processes[3].id: process id 5 repeats processes[2].id"},
        Malformed{"TextAsNumber",
                  kHead + R"("processes": [{"id": 4, "modules": [{"handle": 1, "fileName": 7}]}]})",
                  "snap.json: processes[0].modules[0].fileName: expected a string"},
        Malformed{"ModulesNotAList", kHead + R"("processes": [{"id": 4, "modules": {}}]})",
                  "snap.json: processes[0].modules: expected an array"},
        Malformed{"RecordNotAnObject", kHead + R"("processes": [{"id": 4, "times": [1]}]})",
                  "snap.json: processes[0].times: expected an object"},
        Malformed{"SystemNotAnObject", kHead + R"("system": "NT"})",
                  "snap.json: system: expected an object"},
        Malformed{"OsVersionTrue", kHead + R"("system": {"osVersion": true}})",
                  "snap.json: system.osVersion: expected an object or false"},
        Malformed{"WindowsDirectoryNumber", kHead + R"("system": {"windowsDirectory": 0}})",
                  "snap.json: system.windowsDirectory: expected a string or false"},
        Malformed{"OffsetFraction", kHead + R"("system": {"utcOffsetMinutes": 60.5}})",
                  "snap.json: system.utcOffsetMinutes: expected an integer from -2147483648 to "
                  "2147483647"},
        Malformed{"OffsetTooLarge", kHead + R"("system": {"utcOffsetMinutes": 2147483648}})",
                  "snap.json: system.utcOffsetMinutes: expected an integer from -2147483648 to "
                  "2147483647"},
        Malformed{"BadBase64Character", kHead + R"("files": {"C:\\a.exe": {"base64": "TV!A"}}})",
                  R"(snap.json: files["C:\\a.exe"].base64: invalid base64: unexpected )"
                  R"(character '!' at position 2)"},
        Malformed{"BadBase64Length", kHead + R"("files": {"/bin/sh": {"base64": "TVo"}}})",
                  R"(snap.json: files["/bin/sh"].base64: invalid base64: length 3 is not a )"
                  R"(multiple of 4)"},
        Malformed{"BadBase64Padding", kHead + R"("files": {"/bin/sh": {"base64": "T===" }}})",
                  R"(snap.json: files["/bin/sh"].base64: invalid base64: unexpected )"
                  R"(character '=' at position 1)"},
        Malformed{"UnknownKind", kHead + R"("files": {"/dev/null": {"kind": "device"}}})",
                  R"(snap.json: files["/dev/null"].kind: expected "fifo" or "directory")"},
        Malformed{"InvalidJson", "{\"format\": \"ruroviz-snapshot\",\n \"version\": 1,\n}",
                  "snap.json: invalid JSON at line 3, column 1: syntax error while parsing "
                  "object key - unexpected '}'; expected string literal"},
        Malformed{"EmptyText", "",
                  "snap.json: invalid JSON at line 1, column 1: syntax error while parsing "
                  "value - unexpected end of input; expected '[', '{', or a literal"},
        Malformed{"InvalidUtf8", kHead + "\"capturedAt\": \"\xFF\"}",
                  "snap.json: invalid JSON at line 1, column 61: syntax error while parsing "
                  "value - invalid string: ill-formed UTF-8 byte; last read: '\"\xFF'"},
        Malformed{"FloatOverflow", kHead + R"("processes": [{"id": 1e400}]})",
                  "snap.json: invalid JSON: number overflow parsing '1e400'"},
        Malformed{"RepeatedMember", kHead + R"("processes": [{"id": 4, "handle": 8, "id": 5}]})",
                  "snap.json: processes[0].id: duplicate member name"},
        Malformed{"RepeatedNullMember", kHead + R"("system": {}, "drivers": [], "system": null})",
                  "snap.json: system: duplicate member name"},
        Malformed{"RepeatedFile", kHead + R"("files": {"/a": {}, "/b": {}, "/a": {}}})",
                  R"(snap.json: files["/a"]: duplicate member name)"},
        Malformed{"RepeatedRecordField",
                  kHead + R"("processes": [{"id": 4, "times": {"user": 1, "user": 2}}]})",
                  "snap.json: processes[0].times.user: duplicate member name"},
        Malformed{"DeepUnknownMember",
                  kHead + "\"x\": " + std::string(600, '[') + std::string(600, ']') + "}",
                  "snap.json: invalid JSON at line 1, column " +
                      std::to_string(kHead.size() + 5 + 512) + ": nesting deeper than 512 levels"},
        Malformed{"HugeUnknownText", kHead + "\"comment\": \"" + std::string(17 << 20, 'a') + "\"}",
                  "snap.json: comment: a single JSON token longer than 16777216 bytes"},
        // A repeat is refused wherever it stands, also in what the reader skips.
        Malformed{"RepeatedUnknownMember", kHead + R"("x": 1, "capturedAt": "", "x": [2]})",
                  "snap.json: x: duplicate member name"},
        Malformed{"RepeatedNameInSkippedObject",
                  kHead + R"("comment": {"a": 1, "b": {"c": 1, "d": null, "c": 2}}})",
                  "snap.json: comment.b.c: duplicate member name"},
        Malformed{"RepeatedNameInSkippedArray",
                  kHead + R"("comment": [{"a": 1}, [], {"a": 1, "b": 2, "a": 3}]})",
                  "snap.json: comment[2].a: duplicate member name"},
        Malformed{"RepeatedUnknownInRecord",
                  kHead + R"("processes": [{"id": 4, "native": {"x": {}, "x": {}}}]})",
                  "snap.json: processes[0].native.x: duplicate member name"},
        Malformed{"LongRunOfBlanks", kHead + std::string(17 << 20, ' ') + R"("capturedAt": ""})",
                  "snap.json: invalid JSON at line 1, column " + std::to_string(kHead.size()) +
                      ": more than 16777216 blank bytes in a row"},
        // The members that tell a process by more than its id.
        Malformed{"ImageNameNotText", kHead + R"("processes": [{"id": 4, "imageName": 4}]})",
                  "snap.json: processes[0].imageName: expected a string"},
        Malformed{"IdentityNotAnObject", kHead + R"("processes": [{"id": 4, "identity": 7}]})",
                  "snap.json: processes[0].identity: expected an object"},
        Malformed{"IdentityCreationText",
                  kHead + R"("processes": [{"id": 4, "identity": {"creation": "7"}}]})",
                  "snap.json: processes[0].identity.creation" + kUnsigned},
        // The grammar, in the reader's own words, where the text breaks it.
        Malformed{"TrailingText", kHead + R"("capturedAt": ""} x)",
                  "snap.json: invalid JSON at line 1, column " + std::to_string(kHead.size() + 19) +
                      ": syntax error while parsing value - invalid literal; last read: 'x'; "
                      "expected end of input"},
        Malformed{"TrailingNul", kHead + R"("capturedAt": ""})" + std::string(1, '\0') + "x",
                  "snap.json: invalid JSON at line 1, column " + std::to_string(kHead.size() + 18) +
                      ": syntax error while parsing value - invalid literal; last read: "
                      "'<U+0000>'; expected end of input"},
        Malformed{"NoColon", R"({"format" "ruroviz-snapshot"})",
                  "snap.json: invalid JSON at line 1, column 28: syntax error while parsing "
                  "object separator - unexpected string literal; expected ':'"},
        Malformed{"NoComma", R"({"format": "ruroviz-snapshot" "version": 1})",
                  "snap.json: invalid JSON at line 1, column 39: syntax error while parsing "
                  "object - unexpected string literal; expected '}'"},
        Malformed{"UnclosedArray", kHead + R"("drivers": [{"imageBase": 1} {}]})",
                  "snap.json: invalid JSON at line 1, column " + std::to_string(kHead.size() + 30) +
                      ": syntax error while parsing array - unexpected '{'; expected ']'"},
        Malformed{"RawControlCharacter", kHead + "\"capturedAt\": \"a\tb\"}",
                  "snap.json: invalid JSON at line 1, column " + std::to_string(kHead.size() + 17) +
                      ": syntax error while parsing value - invalid string: control character "
                      "U+0009 (HT) must be escaped to \\u0009 or \\t; last read: '\"a<U+0009>'"},
        Malformed{"LoneLowSurrogate", kHead + R"("capturedAt": "\uDC00"})",
                  "snap.json: invalid JSON at line 1, column " + std::to_string(kHead.size() + 21) +
                      ": syntax error while parsing value - invalid string: surrogate "
                      "U+DC00..U+DFFF must follow U+D800..U+DBFF; last read: '\"\\uDC00'"},
        Malformed{"OverlongUtf8", kHead + "\"capturedAt\": \"\xC0\xAF\"}",
                  "snap.json: invalid JSON at line 1, column " + std::to_string(kHead.size() + 16) +
                      ": syntax error while parsing value - invalid string: ill-formed UTF-8 "
                      "byte; last read: '\"\xC0'"},
        Malformed{"MinusAlone", kHead + R"("processes": [{"id": -}]})",
                  "snap.json: invalid JSON at line 1, column " + std::to_string(kHead.size() + 23) +
                      ": syntax error while parsing value - invalid number; expected digit after "
                      "'-'; last read: '-}'"},
        Malformed{"BadByteOrderMark", "\xEF\xBB{}",
                  "snap.json: invalid JSON at line 1, column 3: syntax error while parsing value - "
                  "invalid BOM; must be 0xEF 0xBB 0xBF if given; last read: '\xEF\xBB{'"},
        Malformed{
            "HugeIntegerText", kHead + R"("processes": [{"id": 1)" + std::string(400, '0') + "}]}",
            "snap.json: invalid JSON: number overflow parsing '1" + std::string(400, '0') + "'"}),
    [](const testing::TestParamInfo<Malformed>& info) { return info.param.what; });

TEST(SnapshotReader, AnEmptySnapshotHasEveryDefault) {
    const Snapshot snapshot = ParseSnapshot(R"({"format":"ruroviz-snapshot","version":1})", "e");
    EXPECT_EQ(snapshot.capturedAt, "");
    ASSERT_TRUE(snapshot.system.osVersion.has_value());
    EXPECT_EQ(snapshot.system.osVersion->dwPlatformId, 2u);
    EXPECT_EQ(snapshot.system.osVersion->dwMajorVersion, 5u);
    EXPECT_EQ(snapshot.system.osVersion->dwMinorVersion, 0u);
    EXPECT_EQ(snapshot.system.osVersion->dwBuildNumber, 2195u);
    EXPECT_EQ(snapshot.system.osVersion->szCSDVersion, "");
    EXPECT_EQ(snapshot.system.windowsDirectory, "C:\\WINNT");
    EXPECT_EQ(snapshot.system.pathSeparator, "\\");
    EXPECT_EQ(snapshot.system.utcOffsetMinutes, 0);
    EXPECT_EQ(snapshot.system.dateFormat, "dd.MM.yyyy");
    EXPECT_EQ(snapshot.system.timeFormat, "HH:mm:ss");
    EXPECT_FALSE(snapshot.processes.has_value());
    EXPECT_FALSE(snapshot.drivers.has_value());
    EXPECT_TRUE(snapshot.files.empty());
}

TEST(SnapshotReader, NullIsAbsentAndUnknownMembersAreIgnored) {
    const Snapshot snapshot = ParseSnapshot(kHead + R"(
        "comment": {"deep": [[[[{"x": -1.5e300}]]]]},
        "system": {"osVersion": null, "windowsDirectory": null, "utcOffsetMinutes": null,
                   "future": true},
        "processes": [{"id": 4, "handle": null, "modules": null, "times": null,
                       "native": {"handleCount": null, "ProcessFutureClass": "x"}}],
        "drivers": null,
        "files": {"/gone": null}})",
                                            "n");
    EXPECT_EQ(snapshot.system.osVersion->dwBuildNumber, 2195u);
    EXPECT_EQ(snapshot.system.windowsDirectory, "C:\\WINNT");
    ASSERT_EQ(snapshot.processes->size(), 1u);
    const ProcessRecord& process = snapshot.processes->front();
    EXPECT_EQ(process.handle, 0u);
    EXPECT_FALSE(process.modules || process.times ||
                 (process.native && process.native->handleCount));
    EXPECT_FALSE(snapshot.drivers.has_value());
    EXPECT_TRUE(snapshot.files.empty());
}

TEST(SnapshotReader, FalseMakesTheSystemCallsFailAndOffsetsMayBeNegative) {
    const Snapshot snapshot =
        ParseSnapshot(kHead + R"("system": {"osVersion": false, "windowsDirectory": false,
                              "utcOffsetMinutes": -2147483648}})",
                      "f");
    EXPECT_FALSE(snapshot.system.osVersion.has_value());
    EXPECT_FALSE(snapshot.system.windowsDirectory.has_value());
    EXPECT_EQ(snapshot.system.utcOffsetMinutes, -2147483648);
}

TEST(SnapshotReader, ReadsEveryMemberOfAFullSnapshot) {
    const Snapshot snapshot =
        ReadSnapshotFile(RUROVIZ_SOURCE_DIR "/tests/snapshot/data/windows2000.json");
    EXPECT_EQ(snapshot.capturedAt, "2026-12-22T11:00:00Z");
    EXPECT_EQ(snapshot.system.osVersion->szCSDVersion, "Service Pack 4");
    EXPECT_EQ(snapshot.system.utcOffsetMinutes, 60);
    ASSERT_EQ(snapshot.processes->size(), 3u);
    const ProcessRecord& smss = (*snapshot.processes)[2];
    EXPECT_EQ(smss.id, 420u);
    EXPECT_EQ(smss.handle, 72u);
    ASSERT_EQ(smss.modules->size(), 2u);
    EXPECT_EQ((*smss.modules)[1].fileName, "C:\\WINNT\\System32\\ntdll.dll");
    EXPECT_EQ((*smss.modules)[0].info->EntryPoint, 4199072u);
    EXPECT_EQ(smss.memoryCounters->PeakPagefileUsage, 1036288u);
    EXPECT_EQ(smss.workingSetSize->maximum, 1413120u);
    EXPECT_EQ(smss.times->creation, 134112420000000000u);
    EXPECT_EQ(smss.native->basicInformation->InheritedFromUniqueProcessId, 8u);
    EXPECT_EQ(smss.native->vmCounters->PeakPagefileUsage, 1036288u);
    EXPECT_EQ(smss.native->pooledUsageAndLimits->PagefileUsage, 221184u);
    EXPECT_EQ(smss.native->defaultHardErrorMode, 1u);
    EXPECT_EQ(smss.native->handleCount, 33u);
    EXPECT_EQ((*snapshot.processes)[1].native->handleCount, 160u);
    EXPECT_FALSE((*snapshot.processes)[1].native->debugPort.has_value());
    ASSERT_EQ(snapshot.drivers->size(), 1u);
    EXPECT_EQ(snapshot.drivers->front().imageBase, 2147487744u);
    EXPECT_EQ(snapshot.drivers->front().baseName, "ntoskrnl.exe");
    const FileRecord& image = snapshot.files.at("C:\\WINNT\\System32\\smss.exe");
    EXPECT_EQ(image.kind, FileRecord::Kind::Regular);
    ASSERT_EQ(image.bytes.size(), 68u);
    EXPECT_EQ(image.bytes.substr(0, 2), "MZ");
    EXPECT_EQ(image.bytes.substr(64), std::string("PE\0\0", 4));
}

TEST(SnapshotReader, ReadsFileKindsAndEmptyFiles) {
    const Snapshot snapshot = ParseSnapshot(
        kHead + R"("files": {"/p": {"kind": "fifo"}, "/d": {"kind": "directory"}, "/e": {},
                             "/z": {"base64": ""}}})",
        "k");
    EXPECT_EQ(snapshot.files.at("/p").kind, FileRecord::Kind::Fifo);
    EXPECT_EQ(snapshot.files.at("/d").kind, FileRecord::Kind::Directory);
    EXPECT_EQ(snapshot.files.at("/e").kind, FileRecord::Kind::Regular);
    EXPECT_EQ(snapshot.files.at("/e").bytes, "");
    EXPECT_EQ(snapshot.files.at("/z").bytes, "");
}

TEST(SnapshotReader, SurvivesDeepNesting) {
    const std::string deep(100'000, '[');
    EXPECT_NE(ErrorOf(kHead + "\"x\": " + deep + "}").find("snap.json: invalid JSON at line 1"),
              std::string::npos);
    const std::string nested = std::string(50'000, '[') + std::string(50'000, ']');
    EXPECT_EQ(ErrorOf(kHead + "\"processes\": [" + nested + "]}"),
              "snap.json: processes[0]: expected an object");
}

class SnapshotFileTest : public testing::Test {
  protected:
    void SetUp() override {
        path_ = std::filesystem::temp_directory_path() /
                ("ruroviz-snapshot-" +
                 std::string(testing::UnitTest::GetInstance()->current_test_info()->name()) + "-" +
                 std::to_string(std::random_device{}()) + ".json");
    }
    void TearDown() override { std::filesystem::remove(path_); }

    void WriteText(const std::string& text) const {
        std::ofstream(path_, std::ios::binary) << text;
    }

    std::filesystem::path path_;
};

// A file is read in slices of 64 KiB; a fault next to the end of a slice (the parser may
// step back over it) is placed where the same text in memory places it.
TEST_F(SnapshotFileTest, PlacesFaultsAcrossSlicesAsInMemory) {
    constexpr std::size_t kSlice = 64 * 1024;
    const std::string faults[] = {"x", "\n}", "1x}", R"("a\u00")"};
    for (const std::string& fault : faults) {
        for (std::size_t padding = kSlice - 60; padding <= kSlice - 40; ++padding) {
            std::string text = kHead + "\"p\": [" + std::string(padding, ' ') + "\n\n" + fault;
            // Indexed, not replace(): GCC 12's -Wrestrict misfires there (GCC bug 105651).
            text[kHead.size() + 7] = '\n';
            WriteText(text);
            const std::string fromFile = ErrorReading(path_.string());
            const std::string inMemory = [&] {
                try {
                    ParseSnapshot(text, path_.string());
                } catch (const SnapshotError& error) {
                    return std::string(error.what());
                }
                return std::string("(no error)");
            }();
            ASSERT_EQ(fromFile, inMemory) << fault << " after " << padding;
            ASSERT_THAT(fromFile, testing::HasSubstr(": invalid JSON at line "));
        }
    }
}

TEST_F(SnapshotFileTest, ReadsAFileOfManySlicesWhole) {
    std::string text = kHead + R"("processes": [)";
    for (int i = 0; i < 20'000; ++i) {
        text += std::string(i == 0 ? "" : ",\n") + R"({"id": )" + std::to_string(i) +
                R"(, "modules": []})";
    }
    WriteText(text + "]}");
    const Snapshot snapshot = ReadSnapshotFile(path_.string());
    ASSERT_EQ(snapshot.processes->size(), 20'000u);
    EXPECT_EQ(snapshot.processes->back().id, 19'999u);
}

TEST(SnapshotReader, AStreamThatNeverEndsIsRefusedBeforeItsFirstByte) {
    if (!std::filesystem::exists("/dev/zero")) {
        GTEST_SKIP() << "no /dev/zero here";
    }
    EXPECT_EQ(ErrorReading("/dev/zero"), "/dev/zero: cannot read: not a regular file");
}

TEST(SnapshotReader, NamesAFileThatCannotBeRead) {
    const std::string missing = RUROVIZ_SOURCE_DIR "/tests/snapshot/data/missing.json";
    const std::string directory = RUROVIZ_SOURCE_DIR "/tests/snapshot/data";
    for (const auto& [path, reason] : {std::pair{missing, "No such file or directory"},
                                       std::pair{directory, "Is a directory"}}) {
        try {
            ReadSnapshotFile(path);
            ADD_FAILURE() << path;
        } catch (const SnapshotError& error) {
            EXPECT_EQ(error.what(), path + ": cannot read: " + reason);
        }
    }
}

}  // namespace
}  // namespace ruroviz::snapshot
