// --diff and the text lines of the printer, on pairs of small snapshots.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "tools/ruroviz-print/SnapshotDiff.h"
#include "tools/ruroviz-print/TextLine.h"

namespace ruroviz {
namespace {

using testing::ElementsAre;
using testing::ElementsAreArray;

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

// One process record of a snapshot. Without `exe` it has no module list: the short form.
struct Process {
    int id = 8;
    std::optional<int> identity;  // the creation time recorded for every process
    std::optional<int> times;     // the creation time GetProcessTimes answers
    const char* exe = "app.exe";
    std::string modules;  // more modules after the executable's
    int workingSet = 1000;
    int vmWorkingSet = 1000;  // the DDK's copy
    int handle = 4;
    int handleCount = 7;

    std::string Json() const {
        std::string json =
            R"({"id": )" + std::to_string(id) + R"(, "handle": )" + std::to_string(handle);
        if (times) {
            json += R"(, "times": {"creation": )" + std::to_string(*times) + "}";
        }
        if (exe != nullptr) {
            json += R"(, "memoryCounters": {"WorkingSetSize": )" + std::to_string(workingSet) +
                    R"(}, "modules": [)" + Module(exe, 65536) +
                    (modules.empty() ? "" : ", " + modules) + "]";
        }
        return json + R"(, "native": {"vmCounters": {"WorkingSetSize": )" +
               std::to_string(vmWorkingSet) + R"(}, "handleCount": )" +
               std::to_string(handleCount) + "}}";
    }
};

// A full-form process whose identity its times give, as older captures record it.
Process Full(int id, int creation, const char* exe, std::string modules = {},
             int workingSet = 1000) {
    Process process;
    process.id = id;
    process.times = creation;
    process.exe = exe;
    process.modules = std::move(modules);
    process.workingSet = workingSet;
    process.vmWorkingSet = workingSet;
    return process;
}

// The records of `processes`, with the identities they carry.
snapshot::Snapshot Capture(const std::vector<Process>& processes, const std::string& drivers = "") {
    std::string json;
    for (const auto& process : processes) {
        if (!json.empty()) {
            json += ',';
        }
        json += process.Json();
    }
    snapshot::Snapshot capture = Parse(json, drivers);
    for (std::size_t i = 0; i < processes.size(); ++i) {
        if (processes[i].identity) {
            (*capture.processes)[i].identity =
                snapshot::Identity{static_cast<std::uint64_t>(*processes[i].identity)};
        }
    }
    return capture;
}

std::vector<std::string> Lines(const DiffResult& result) {
    std::vector<std::string> lines;
    for (const auto& entry : result.entries) {
        lines.push_back(DiffLine(entry));
    }
    return lines;
}

std::vector<std::string> DiffLines(const std::vector<Process>& older,
                                   const std::vector<Process>& newer,
                                   const DiffOptions& options = {}) {
    return Lines(DiffSnapshots(Capture(older), Capture(newer), options));
}

const std::string kDriverA = R"({"imageBase": 1, "baseName": "a.sys", "fileName": "a.sys"})";
const std::string kDriverB = R"({"imageBase": 2, "baseName": "b.sys", "fileName": "b.sys"})";

TEST(SnapshotDiff, TellsStartedEndedProcessesModulesLeavesAndDrivers) {
    const auto older = Parse(
        Full(8, 100, "app.exe", Module("lib.dll", 8192) + "," + Module("gone.dll", 12288), 1000)
                .Json() +
            "," + Full(12, 200, "old.exe").Json(),
        kDriverA);
    // Process 12 is a new process under a reused id; lib.dll is loaded at another base.
    const auto newer = Parse(
        Full(8, 100, "app.exe", Module("lib.dll", 16384) + "," + Module("new.dll", 20480), 2000)
                .Json() +
            "," + Full(12, 300, "new.exe").Json(),
        kDriverA + "," + kDriverB);
    const DiffResult result = DiffSnapshots(older, newer);
    EXPECT_TRUE(result.differ);
    EXPECT_THAT(
        Lines(result),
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

// A driver is the same where its base name, its file name and its image base are: a
// change of any one unloads it and loads another.
TEST(SnapshotDiff, ADriverIsTheSameWhereItsNamesAndItsBaseAre) {
    struct Case {
        const char* newer;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {R"({"imageBase": 1, "baseName": "a.sys", "fileName": "a.sys"})", {}},
        {R"({"imageBase": 1, "baseName": "c.sys", "fileName": "a.sys"})",
         {"- Device Driver@a.sys (ImageBaseAdress: &H1)",
          "+ Device Driver@c.sys (ImageBaseAdress: &H1)"}},
        {R"({"imageBase": 1, "baseName": "a.sys", "fileName": "\\SystemRoot\\a.sys"})",
         {"- Device Driver@a.sys (ImageBaseAdress: &H1)",
          "+ Device Driver@a.sys (ImageBaseAdress: &H1)"}},
        {R"({"imageBase": 3, "baseName": "a.sys", "fileName": "a.sys"})",
         {"- Device Driver@a.sys (ImageBaseAdress: &H1)",
          "+ Device Driver@a.sys (ImageBaseAdress: &H3)"}},
    };
    for (const Case& c : cases) {
        EXPECT_THAT(Lines(DiffSnapshots(Parse("", kDriverA), Parse("", c.newer))),
                    ElementsAreArray(c.lines))
            << c.newer;
    }
}

TEST(SnapshotDiff, TheSameCaptureTwiceHasNoChanges) {
    const auto capture =
        Parse(Full(8, 100, "app.exe", Module("lib.dll", 8192)).Json(), kDriverA + "," + kDriverA);
    const DiffResult result = DiffSnapshots(capture, capture);
    EXPECT_TRUE(result.entries.empty());
    EXPECT_FALSE(result.differ);
}

// Which process is which: the id and the creation time, the short form included; the id
// and the name where a capture records no time.
struct IdentityCase {
    const char* name;
    std::vector<Process> older;
    std::vector<Process> newer;
    std::vector<std::string> lines;
};

Process Short(int id, std::optional<int> creation, int handleCount = 7) {
    Process process;
    process.id = id;
    process.identity = creation;
    process.exe = nullptr;
    process.handleCount = handleCount;
    return process;
}

Process WithIdentity(Process process, int creation) {
    process.identity = creation;
    return process;
}

class ProcessIdentity : public testing::TestWithParam<IdentityCase> {};

TEST_P(ProcessIdentity, SaysEachProcessAsTheSameOrAnother) {
    EXPECT_THAT(DiffLines(GetParam().older, GetParam().newer), ElementsAreArray(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(
    SnapshotDiff, ProcessIdentity,
    testing::Values(
        IdentityCase{"ReusedIdOfTheShortForm",
                     {Short(8, 100)},
                     {Short(8, 200)},
                     {"- Prozesse@System (ProcessID: &H8)", "+ Prozesse@System (ProcessID: &H8)"}},
        IdentityCase{"TheSameShortFormProcess",
                     {Short(8, 100, 7)},
                     {Short(8, 100, 9)},
                     {"~ Prozesse@System@DDK@Sonstiges@HandleCount: &H7 -> &H9 (ProcessID: &H8)"}},
        IdentityCase{"ShortFormOfAnOlderCaptureByIdAndName",
                     {Short(8, std::nullopt, 7)},
                     {Short(8, 100, 9)},
                     {"~ Prozesse@System@DDK@Sonstiges@HandleCount: &H7 -> &H9 (ProcessID: &H8)"}},
        IdentityCase{"RecordedIdentityAgainstTheTimesOfAnOlderCapture",
                     {Full(8, 100, "app.exe", {}, 1000)},
                     {WithIdentity(Full(8, 100, "app.exe", {}, 2000), 100)},
                     {"~ Prozesse@app.exe@Memory@WorkingSetSize: 1000 Byte -> 2000 Byte "
                      "(ProcessID: &H8)"}},
        // Its modules, memory and times are not listed as gone: the process is still there.
        IdentityCase{"DropsToTheShortForm",
                     {WithIdentity(Full(8, 100, "c.exe", Module("lib.dll", 8192)), 100)},
                     {Short(8, 100)},
                     {"~ Prozesse@c.exe -> System (ProcessID: &H8)",
                      "~ Prozesse@c.exe: its modules, memory and times can no longer be read "
                      "(ProcessID: &H8)"}},
        IdentityCase{"ComesBackFromTheShortForm",
                     {Short(8, 100, 7)},
                     {WithIdentity(Full(8, 100, "c.exe", Module("lib.dll", 8192)), 100)},
                     {"~ Prozesse@System -> c.exe (ProcessID: &H8)",
                      "~ Prozesse@System: its modules, memory and times can be read now "
                      "(ProcessID: &H8)"}},
        // The same process runs another executable: its ExeFile says no more than its name.
        IdentityCase{"AnExec",
                     {WithIdentity(Full(8, 100, "sh.exe"), 100)},
                     {WithIdentity(Full(8, 100, "python.exe"), 100)},
                     {"~ Prozesse@sh.exe -> python.exe (ProcessID: &H8)"}},
        IdentityCase{
            "AnOlderCaptureTellsAReusedIdByTheName",
            {Short(8, std::nullopt)},
            {Full(8, 100, "app.exe")},
            {"- Prozesse@System (ProcessID: &H8)", "+ Prozesse@app.exe (ProcessID: &H8)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// One line per fact: copies of a number are left out where they changed with it.
struct RepeatCase {
    const char* name;
    Process older;
    Process newer;
    std::vector<std::string> lines;
};

Process Changed(Process process, int workingSet, int vmWorkingSet, int handle = 4) {
    process.workingSet = workingSet;
    process.vmWorkingSet = vmWorkingSet;
    process.handle = handle;
    return process;
}

const Process kWithModule = Full(8, 100, "app.exe", Module("lib.dll", 8192));

class Repeats : public testing::TestWithParam<RepeatCase> {};

TEST_P(Repeats, SayEachChangedFactOnce) {
    EXPECT_THAT(DiffLines({GetParam().older}, {GetParam().newer}),
                ElementsAreArray(GetParam().lines));
}

INSTANTIATE_TEST_SUITE_P(
    SnapshotDiff, Repeats,
    testing::Values(RepeatCase{"TheDdkCopyOfAMemoryCounter",
                               kWithModule,
                               Changed(kWithModule, 4096, 4096),
                               {"~ Prozesse@app.exe@Memory@WorkingSetSize: 1000 Byte -> 4096 Byte "
                                "(ProcessID: &H8)"}},
                    RepeatCase{"ACopyThatSaysAnotherNumber",
                               kWithModule,
                               Changed(kWithModule, 4096, 8192),
                               {"~ Prozesse@app.exe@Memory@WorkingSetSize: 1000 Byte -> 4096 Byte "
                                "(ProcessID: &H8)",
                                "~ Prozesse@app.exe@DDK@VMCounters@WorkingSetSize: &H3E8 -> &H2000 "
                                "(ProcessID: &H8)"}},
                    RepeatCase{"ACopyThatChangedAlone",
                               kWithModule,
                               Changed(kWithModule, 1000, 4096),
                               {"~ Prozesse@app.exe@DDK@VMCounters@WorkingSetSize: &H3E8 -> &H1000 "
                                "(ProcessID: &H8)"}},
                    RepeatCase{"EachModulesCopyOfTheProcessHandle",
                               kWithModule,
                               Changed(kWithModule, 1000, 1000, 12),
                               {"~ Prozesse@app.exe@Eigenschaften@HandleOpenProcess: &H4 -> &HC "
                                "(ProcessID: &H8)"}}),
    [](const auto& info) { return std::string(info.param.name); });

// Every memory counter changed, and every copy the DDK shows of one with it: the counters'
// lines alone.
TEST(SnapshotDiff, EveryCopyOfEveryCounterIsLeftOutWithIt) {
    // The counters say base + 1 ... base + 9 in their order; each copy its counter's number.
    const auto capture = [](int base) {
        const auto n = [base](int i) { return std::to_string(base + i); };
        return Parse(
            R"({"id": 8, "handle": 4, "modules": [)" + Module("app.exe", 65536) +
                R"(], "memoryCounters": {"PageFaultCount": )" + n(1) +
                R"(, "PeakWorkingSetSize": )" + n(2) + R"(, "WorkingSetSize": )" + n(3) +
                R"(, "QuotaPeakPagedPoolUsage": )" + n(4) + R"(, "QuotaPagedPoolUsage": )" + n(5) +
                R"(, "QuotaPeakNonPagedPoolUsage": )" + n(6) + R"(, "QuotaNonPagedPoolUsage": )" +
                n(7) + R"(, "PagefileUsage": )" + n(8) + R"(, "PeakPagefileUsage": )" + n(9) +
                R"(}, "native": {"vmCounters": {"PageFaultCount": )" + n(1) +
                R"(, "PeakWorkingSetSize": )" + n(2) + R"(, "WorkingSetSize": )" + n(3) +
                R"(, "QuotaPeakPagedPoolUsage": )" + n(4) + R"(, "QuotaPagedPoolUsage": )" + n(5) +
                R"(, "QuotaPeakNonPagedPoolUsage": )" + n(6) + R"(, "QuotaNonPagedPoolUsage": )" +
                n(7) + R"(, "PagefileUsage": )" + n(8) + R"(, "PeakPagefileUsage": )" + n(9) +
                R"(}, "pooledUsageAndLimits": {"PeakPagedPoolUsage": )" + n(4) +
                R"(, "PagedPoolUsage": )" + n(5) + R"(, "PeakNonPagedPoolUsage": )" + n(6) +
                R"(, "NonPagedPoolUsage": )" + n(7) + R"(, "PagefileUsage": )" + n(8) +
                R"(, "PeakPagefileUsage": )" + n(9) + "}}}",
            "");
    };
    EXPECT_THAT(Lines(DiffSnapshots(capture(100), capture(200))),
                ElementsAre("~ Prozesse@app.exe@Memory@PageFaultCount: 101 -> 201 (ProcessID: &H8)",
                            "~ Prozesse@app.exe@Memory@PeakWorkingSetSize: 102 Byte -> 202 Byte "
                            "(ProcessID: &H8)",
                            "~ Prozesse@app.exe@Memory@WorkingSetSize: 103 Byte -> 203 Byte "
                            "(ProcessID: &H8)",
                            "~ Prozesse@app.exe@Memory@QoutaPeakPagedPoolUsage: 104 -> 204 "
                            "(ProcessID: &H8)",
                            "~ Prozesse@app.exe@Memory@QuotaPagedPoolUsage: 105 -> 205 "
                            "(ProcessID: &H8)",
                            "~ Prozesse@app.exe@Memory@QuotaPeakNonPagedPoolUsage: 106 -> 206 "
                            "(ProcessID: &H8)",
                            "~ Prozesse@app.exe@Memory@QuotaNonPagedPoolUsage: 107 -> 207 "
                            "(ProcessID: &H8)",
                            "~ Prozesse@app.exe@Memory@PagefileUsage: 108 -> 208 (ProcessID: &H8)",
                            "~ Prozesse@app.exe@Memory@PeakPagefileUsage: 109 -> 209 "
                            "(ProcessID: &H8)"));
}

TEST(SnapshotDiff, StructureListsOnlyProcessesModulesAndDrivers) {
    const std::vector<Process> older = {Full(8, 100, "app.exe", {}, 1000),
                                        Full(12, 100, "gone.exe")};
    const std::vector<Process> newer = {Full(8, 100, "app.exe", Module("new.dll", 8192), 2000)};
    DiffOptions options;
    options.structureOnly = true;
    EXPECT_THAT(
        DiffLines(older, newer, options),
        ElementsAre("- Prozesse@gone.exe (ProcessID: &HC)",
                    "+ Prozesse@app.exe@Module@new.dll (ProcessID: &H8, BaseOfDll: &H2000)"));
}

TEST(SnapshotDiff, OneProcessOnlyAndWithoutThePrinterItself) {
    const std::vector<Process> older = {Full(8, 100, "app.exe", {}, 1000),
                                        Full(12, 100, "other.exe", {}, 1000)};
    const std::vector<Process> newer = {Full(8, 100, "app.exe", {}, 2000),
                                        Full(12, 100, "other.exe", {}, 2000),
                                        Full(16, 300, "ruroviz-print")};
    DiffOptions options;
    options.onlyProcess = 12;
    options.newerLeftOut = 16;
    EXPECT_THAT(DiffLines(older, newer, options),
                ElementsAre("~ Prozesse@other.exe@Memory@WorkingSetSize: 1000 Byte -> 2000 Byte "
                            "(ProcessID: &HC)"));
    options.onlyProcess.reset();
    EXPECT_EQ(DiffLines(older, newer, options).size(), 2u);
}

TEST(SnapshotDiff, WritesTheDiffDocument) {
    const auto older = Parse(Full(8, 100, "app.exe", "", 1000).Json(), kDriverA);
    auto newer = Parse(Full(8, 100, "app.exe", "", 2000).Json(), "");
    newer.capturedAt = "2026-12-23T11:00:00Z";
    const auto document = nlohmann::json::parse(RenderDiffJson(DiffSnapshots(older, newer)));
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

TEST(SnapshotDiff, TheDocumentSaysDetailsAndEscapesAsEveryDocument) {
    // A Linux path is bytes: DEL, a C1 control (U+0085), a lone byte and a sequence cut
    // after two of its three bytes, each broken byte repaired to one U+FFFD.
    auto older = Capture({WithIdentity(Full(8, 100, "app.exe"), 100)});
    (*older.processes)[0].modules->front().fileName = "C:\\a\x7f\xc2\x85\xff\xe2\x82.exe";
    const std::string text = RenderDiffJson(DiffSnapshots(older, Capture({Short(8, 100)})));
    EXPECT_THAT(text, testing::HasSubstr("\"path\": \"Prozesse@a\\u007F\\u0085"
                                         "\xef\xbf\xbd\xef\xbf\xbd\xef\xbf\xbd.exe\""));
    EXPECT_THAT(text, testing::HasSubstr(R"("details": "unreadable")"));
    EXPECT_EQ(text.find('\x7f'), std::string::npos);
    EXPECT_EQ(text.find("\xc2\x85"), std::string::npos);
}

TEST(TextLine, WritesControlBytesAsEscapes) {
    std::string out;
    AppendTextLine(out, "Prozesse@ev\x1b[2Jil\t\x7f.exe");
    AppendTextLine(out, "C:\\WINNT\\caf\xc3\xa9");
    EXPECT_EQ(out, "Prozesse@ev\\x1B[2Jil\\x09\\x7F.exe\nC:\\WINNT\\caf\xc3\xa9\n");
}

}  // namespace
}  // namespace ruroviz
