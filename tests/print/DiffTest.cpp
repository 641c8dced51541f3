// --diff and the text lines of the printer, on pairs of small snapshots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "tools/ruroviz-print/SnapshotDiff.h"
#include "tools/ruroviz-print/TextLine.h"

namespace ruroviz {
namespace {

using testing::ElementsAre;

snapshot::Snapshot Parse(const std::string& processes, const std::string& drivers) {
    return snapshot::ParseSnapshot(R"({"format": "ruroviz-snapshot", "version": 1,
        "capturedAt": "2026-12-22T11:00:00Z", "processes": [)" +
                                       processes + R"(], "drivers": [)" + drivers + "]}",
                                   "test.json");
}

std::string Module(const char* file, int base) {
    const std::string b = std::to_string(base);
    return std::string(R"({"handle": )") + b + R"(, "fileName": "C:\\)" + file +
           R"(", "info": {"lpBaseOfDll": )" + b + "}}";
}

// One process: id, creation time, its executable and modules, its working set.
std::string Process(int id, int creation, const char* exe, const std::string& modules,
                    int workingSet) {
    return R"({"id": )" + std::to_string(id) + R"(, "handle": 4, "times": {"creation": )" +
           std::to_string(creation) + R"(}, "memoryCounters": {"WorkingSetSize": )" +
           std::to_string(workingSet) + R"(}, "modules": [)" + Module(exe, 65536) +
           (modules.empty() ? "" : ", " + modules) + "]}";
}

std::vector<std::string> Lines(const std::vector<DiffEntry>& entries) {
    std::vector<std::string> lines;
    for (const auto& entry : entries) {
        lines.push_back(DiffLine(entry));
    }
    return lines;
}

const std::string kDriverA = R"({"imageBase": 1, "baseName": "a.sys", "fileName": "a.sys"})";
const std::string kDriverB = R"({"imageBase": 2, "baseName": "b.sys", "fileName": "b.sys"})";

TEST(SnapshotDiff, TellsStartedEndedProcessesModulesLeavesAndDrivers) {
    const auto older =
        Parse(Process(8, 100, "app.exe", Module("lib.dll", 8192) + "," + Module("gone.dll", 12288),
                      1000) +
                  "," + Process(12, 200, "old.exe", "", 500),
              kDriverA);
    // Process 12 is a new process under a reused id; lib.dll is loaded at another base.
    const auto newer =
        Parse(Process(8, 100, "app.exe", Module("lib.dll", 16384) + "," + Module("new.dll", 20480),
                      2000) +
                  "," + Process(12, 300, "new.exe", "", 500),
              kDriverA + "," + kDriverB);

    EXPECT_THAT(
        Lines(DiffSnapshots(older, newer, "@")),
        ElementsAre("- Prozesse@old.exe (ProcessID: &HC)",
                    "- Prozesse@app.exe@Module@lib.dll (ProcessID: &H8, BaseOfDll: &H2000)",
                    "- Prozesse@app.exe@Module@gone.dll (ProcessID: &H8, BaseOfDll: &H3000)",
                    "+ Prozesse@app.exe@Module@lib.dll (ProcessID: &H8, BaseOfDll: &H4000)",
                    "+ Prozesse@app.exe@Module@new.dll (ProcessID: &H8, BaseOfDll: &H5000)",
                    "~ Prozesse@app.exe@Memory@WorkingSetSize: 1000 Byte -> 2000 Byte "
                    "(ProcessID: &H8)",
                    "+ Prozesse@new.exe (ProcessID: &HC)",
                    "+ Device Driver@b.sys (ImageBaseAdress: &H2)"));
}

TEST(SnapshotDiff, TheSameCaptureTwiceHasNoChanges) {
    const auto capture =
        Parse(Process(8, 100, "app.exe", Module("lib.dll", 8192), 1000), kDriverA + "," + kDriverA);
    EXPECT_TRUE(DiffSnapshots(capture, capture, "@").empty());
}

TEST(SnapshotDiff, AProcessThatLostItsModuleListLosesItsLeaves) {
    // The same process read in full, then in the short form: its leaves beyond the
    // first two are gone, and the leaves of both forms are compared by their place.
    const auto older = Parse(Process(8, 100, "app.exe", "", 1000), "");
    const auto newer = Parse(R"({"id": 8, "handle": 4, "times": {"creation": 100}})", "");
    const auto lines = Lines(DiffSnapshots(older, newer, "@"));
    EXPECT_THAT(lines, testing::Contains("- Prozesse@app.exe@Memory@WorkingSetSize: 1000 Byte "
                                         "(ProcessID: &H8)"));
    EXPECT_THAT(lines, testing::Not(testing::Contains(testing::StartsWith("~"))));
}

TEST(SnapshotDiff, WritesTheDiffDocument) {
    const auto older = Parse(Process(8, 100, "app.exe", "", 1000), kDriverA);
    auto newer = Parse(Process(8, 100, "app.exe", "", 2000), "");
    newer.capturedAt = "2026-12-23T11:00:00Z";
    const auto document =
        nlohmann::json::parse(RenderDiffJson(DiffSnapshots(older, newer, "@"), older, newer));
    EXPECT_EQ(document["format"], "ruroviz-diff");
    EXPECT_EQ(document["version"], 1);
    EXPECT_EQ(document["old"]["capturedAt"], "2026-12-22T11:00:00Z");
    EXPECT_EQ(document["new"]["capturedAt"], "2026-12-23T11:00:00Z");
    EXPECT_EQ(document["changes"], nlohmann::json::parse(R"([
        {"change": "changed", "node": "leaf",
         "path": "Prozesse@app.exe@Memory@WorkingSetSize: 1000 Byte", "processId": 8,
         "old": "1000 Byte", "new": "2000 Byte"},
        {"change": "removed", "node": "driver", "path": "Device Driver@a.sys", "base": 1}])"));
}

TEST(TextLine, WritesControlBytesAsEscapes) {
    std::string out;
    AppendTextLine(out, "Prozesse@ev\x1b[2Jil\t\x7f.exe");
    AppendTextLine(out, "C:\\WINNT\\caf\xc3\xa9");
    EXPECT_EQ(out, "Prozesse@ev\\x1B[2Jil\\x09\\x7F.exe\nC:\\WINNT\\caf\xc3\xa9\n");
}

}  // namespace
}  // namespace ruroviz
