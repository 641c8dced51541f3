#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sysinfo/PsApi.h"
#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"

namespace ruroviz::snapshot {
namespace {

constexpr std::uint32_t kAccess = kProcessQueryInformation | kProcessVmRead;

SnapshotServices Replay(const std::string& members) {
    return SnapshotServices(
        ParseSnapshot(R"({"format": "ruroviz-snapshot", "version": 1)" + members + "}", "t"));
}

SnapshotServices ReplayFixture(const std::string& name) {
    return SnapshotServices(ReadSnapshotFile(RUROVIZ_SOURCE_DIR "/tests/snapshot/data/" + name));
}

TEST(SnapshotServices, AnEmptySnapshotAnswersWithTheDefaults) {
    SnapshotServices services = Replay("");
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = 148;
    ASSERT_TRUE(services.GetVersionExA(info));
    EXPECT_EQ(info.dwOSVersionInfoSize, 148u);
    EXPECT_EQ(info.dwPlatformId, kVerPlatformWin32Nt);
    EXPECT_EQ(info.dwMajorVersion, 5u);
    EXPECT_EQ(info.dwMinorVersion, 0u);
    EXPECT_EQ(info.dwBuildNumber, 2195u);
    EXPECT_EQ(info.szCSDVersion, "");
    EXPECT_EQ(services.GetWindowsDirectoryA(), "C:\\WINNT");
    EXPECT_EQ(services.FileNameSeparator(), "\\");
    EXPECT_EQ(services.UtcOffsetMinutes(), 0);
    EXPECT_EQ(services.DefaultDatePicture(), "dd.MM.yyyy");
    EXPECT_EQ(services.DefaultTimePicture(), "HH:mm:ss");

    std::vector<ProcessId> ids{7};
    EXPECT_FALSE(services.EnumProcesses(ids));
    EXPECT_EQ(ids, std::vector<ProcessId>{7});
    std::vector<std::uint64_t> bases{9};
    EXPECT_FALSE(services.EnumDeviceDrivers(bases));
    EXPECT_EQ(bases, std::vector<std::uint64_t>{9});
    EXPECT_EQ(services.GetDeviceDriverBaseNameA(0, 0), "");
    EXPECT_EQ(services.OpenProcess(kAccess, false, 0), 0u);
    EXPECT_EQ(services.ReadFileBytes({}, "C:\\WINNT\\System32\\smss.exe", 0, 64), std::nullopt);
    EXPECT_TRUE(IsWindowsNT(services));
}

TEST(SnapshotServices, FalseMakesVersionAndDirectoryFailWithoutWriting) {
    SnapshotServices services = Replay(R"(, "system": {"osVersion": false,
                                                       "windowsDirectory": false})");
    OSVERSIONINFOA info;
    info.dwPlatformId = 77;
    EXPECT_FALSE(services.GetVersionExA(info));
    EXPECT_EQ(info.dwPlatformId, 77u);
    EXPECT_EQ(services.GetWindowsDirectoryA(), "");
    EXPECT_FALSE(IsWindowsNT(services));
}

TEST(SnapshotServices, AHandleAnswersForTheProcessThatHoldsIt) {
    SnapshotServices services = ReplayFixture("reused-handles.json");
    PROCESS_MEMORY_COUNTERS counters;
    EXPECT_FALSE(services.GetProcessMemoryInfo(68, counters)) << "nobody holds 68 yet";

    ASSERT_EQ(services.OpenProcess(kAccess, false, 4), 68u);
    ASSERT_TRUE(services.GetProcessMemoryInfo(68, counters));
    EXPECT_EQ(counters.WorkingSetSize, 3221225472u);
    EXPECT_TRUE(services.CloseHandle(68));
    EXPECT_FALSE(services.GetProcessMemoryInfo(68, counters)) << "closed";
    EXPECT_FALSE(services.CloseHandle(68));

    EXPECT_EQ(services.OpenProcess(kAccess, false, 8), 0u) << "handle 0: OpenProcess fails";
    EXPECT_EQ(services.OpenProcess(kAccess, false, 99), 0u) << "not in the snapshot";

    ASSERT_EQ(services.OpenProcess(kAccess, false, 12), 68u);
    ASSERT_TRUE(services.GetProcessMemoryInfo(68, counters));
    EXPECT_EQ(counters.WorkingSetSize, 200u);
    std::uint64_t handles = 0;
    EXPECT_EQ(services.NtQueryInformationProcess(68, PROCESSINFOCLASS::ProcessHandleCount, handles),
              kStatusSuccess);
    EXPECT_EQ(handles, 20u);

    // A second handle value open at the same time answers for its own process.
    ASSERT_EQ(services.OpenProcess(kAccess, false, 16), 72u);
    std::uint64_t value = 5;
    EXPECT_NE(services.NtQueryInformationProcess(72, PROCESSINFOCLASS::ProcessHandleCount, value),
              kStatusSuccess);
    EXPECT_EQ(value, 5u) << "an absent class writes nothing";
    EXPECT_EQ(services.NtQueryInformationProcess(72, PROCESSINFOCLASS::ProcessDebugPort, value),
              kStatusSuccess);
    EXPECT_EQ(value, 1u);
    EXPECT_TRUE(services.CloseHandle(72));
    EXPECT_TRUE(services.CloseHandle(68));
}

TEST(SnapshotServices, AnswersEachProcessQueryFromItsRecordOrFails) {
    SnapshotServices services = ReplayFixture("reused-handles.json");
    ASSERT_EQ(services.OpenProcess(kAccess, false, 12), 68u);

    std::vector<Handle> modules;
    ASSERT_TRUE(services.EnumProcessModules(68, modules));
    EXPECT_EQ(modules, (std::vector<Handle>{8192, 12288, 12288}));
    EXPECT_EQ(services.GetModuleFileNameExA(68, 12288), "C:\\apps\\lib.dll") << "first entry";
    EXPECT_EQ(services.GetModuleFileNameExA(68, 4096), "") << "another process's module";
    MODULEINFO info;
    info.EntryPoint = 3;
    EXPECT_FALSE(services.GetModuleInformation(68, 8192, info)) << "no info recorded";
    EXPECT_EQ(info.EntryPoint, 3u);
    ASSERT_TRUE(services.GetModuleInformation(68, 12288, info));
    EXPECT_EQ(info.lpBaseOfDll, 12288u);
    EXPECT_EQ(info.EntryPoint, 0u);

    std::uint64_t minimum = 1, maximum = 1;
    ASSERT_TRUE(services.GetProcessWorkingSetSize(68, minimum, maximum));
    EXPECT_EQ(minimum, 18446744073709551615u);
    EXPECT_EQ(maximum, 0u);
    FILETIME creation, exit, kernel, user;
    EXPECT_FALSE(services.GetProcessTimes(68, creation, exit, kernel, user));

    PROCESS_BASIC_INFORMATION basic;
    ASSERT_EQ(services.NtQueryInformationProcess(68, basic), kStatusSuccess);
    EXPECT_EQ(basic.ExitStatus, 259u);
    VM_COUNTERS vm;
    vm.VirtualSize = 11;
    EXPECT_NE(services.NtQueryInformationProcess(68, vm), kStatusSuccess);
    EXPECT_EQ(vm.VirtualSize, 11u);
    EXPECT_NE(services.NtQueryInformationProcess(72, basic), kStatusSuccess) << "not open";
}

// A few modules are looked through, many are looked up in a table: both answer alike,
// the first of a repeated handle included.
TEST(SnapshotServices, FindsModulesByHandleInSmallAndLargeProcesses) {
    for (const int count : {3, 33, 200}) {
        SCOPED_TRACE(count);
        Snapshot snapshot;
        ProcessRecord& process = snapshot.processes.emplace().emplace_back();
        process.id = 4;
        process.handle = 8;
        auto& modules = process.modules.emplace();
        for (int m = 0; m < count; ++m) {
            ModuleRecord& module = modules.emplace_back();
            module.handle = 4096u * static_cast<unsigned>(m + 1);
            module.fileName = std::to_string(m) + ".dll";
        }
        modules.push_back({4096, "again", std::nullopt});  // the first module's handle
        SnapshotServices services(std::move(snapshot));
        ASSERT_EQ(services.OpenProcess(kAccess, false, 4), 8u);
        EXPECT_EQ(services.GetModuleFileNameExA(8, 4096), "0.dll");
        EXPECT_EQ(services.GetModuleFileNameExA(8, 4096u * static_cast<unsigned>(count)),
                  std::to_string(count - 1) + ".dll");
        EXPECT_EQ(services.GetModuleFileNameExA(8, 4095), "");
    }
}

TEST(SnapshotServices, AnEmptyModuleListSucceedsWithNone) {
    SnapshotServices services = Replay(R"(, "processes": [{"id": 4, "handle": 8, "modules": []}])");
    ASSERT_EQ(services.OpenProcess(kAccess, false, 4), 8u);
    std::vector<Handle> modules{1};
    EXPECT_TRUE(services.EnumProcessModules(8, modules));
    EXPECT_TRUE(modules.empty());
    EXPECT_EQ(services.GetModuleFileNameExA(8, 0), "");
}

TEST(SnapshotServices, NamesDriversByPosition) {
    SnapshotServices services = ReplayFixture("reused-handles.json");
    std::vector<std::uint64_t> bases;
    ASSERT_TRUE(services.EnumDeviceDrivers(bases));
    EXPECT_EQ(bases, (std::vector<std::uint64_t>{0, 0, 18446744073709551615u}));
    EXPECT_EQ(services.GetDeviceDriverBaseNameA(0, 0), "first.ko");
    EXPECT_EQ(services.GetDeviceDriverFileNameA(0, 0), "/lib/modules/first.ko");
    EXPECT_EQ(services.GetDeviceDriverBaseNameA(1, 0), "second.ko");
    EXPECT_EQ(services.GetDeviceDriverFileNameA(1, 0), "");
    EXPECT_EQ(services.GetDeviceDriverBaseNameA(2, 18446744073709551615u), "");
    EXPECT_EQ(services.GetDeviceDriverBaseNameA(3, 0), "");
}

TEST(SnapshotServices, ReadsListedRegularFilesOnly) {
    SnapshotServices services =
        Replay(R"(, "files": {"/f": {"base64": "AAECAwQ="}, "/p": {"kind": "fifo"},
                             "/d": {"kind": "directory"}, "/e": {}})");
    struct Read {
        const char* path;
        std::uint64_t offset;
        std::size_t count;
        std::optional<std::string> expected;
    };
    const Read reads[] = {
        {"/f", 0, 64, std::string("\0\1\2\3\4", 5)},
        {"/f", 1, 2, std::string("\1\2", 2)},
        {"/f", 3, 10, std::string("\3\4", 2)},
        {"/f", 5, 2, ""},
        {"/f", 18446744073709551615u, 2, ""},
        {"/e", 0, 2, ""},
        {"/p", 0, 2, std::nullopt},
        {"/d", 0, 2, std::nullopt},
        {"/F", 0, 2, std::nullopt},
    };
    for (const Read& read : reads) {
        EXPECT_EQ(services.ReadFileBytes({}, read.path, read.offset, read.count), read.expected)
            << read.path << " at " << read.offset;
    }
}

TEST(SnapshotServices, TypeCheckReadsTheRecordedFiles) {
    SnapshotServices nt = ReplayFixture("windows2000.json");
    EXPECT_EQ(GetExeType(nt, {}, "\\SystemRoot\\System32\\smss.exe"), "32-Bit");
    SnapshotServices reused = ReplayFixture("reused-handles.json");
    EXPECT_EQ(GetExeType(reused, {}, "C:\\apps\\first.exe"), "16-Bit");
    EXPECT_EQ(GetExeType(reused, {}, "C:\\apps\\second.exe"), "unknown") << "a FIFO";
}

struct FileTimeCase {
    const char* system;  // the members of "system"
    std::uint64_t ticks;
    FormattedFileTime expected;
};

class SnapshotFileTimeTest : public testing::TestWithParam<FileTimeCase> {};

TEST_P(SnapshotFileTimeTest, FormatsThroughOffsetAndPictures) {
    SnapshotServices services = Replay(std::string(R"(, "system": {)") + GetParam().system + "}");
    const FormattedFileTime formatted =
        FormatFileTime(services, FILETIME::FromTicks(GetParam().ticks));
    EXPECT_EQ(formatted.date, GetParam().expected.date);
    EXPECT_EQ(formatted.time, GetParam().expected.time);
    EXPECT_EQ(formatted.milliseconds, GetParam().expected.milliseconds);
}

// 2026-12-22 13:05:09.250 UTC.
constexpr std::uint64_t kAfternoon = 134'424'183'092'500'000;

INSTANTIATE_TEST_SUITE_P(
    Table, SnapshotFileTimeTest,
    testing::Values(
        FileTimeCase{R"("utcOffsetMinutes": 60)", kAfternoon, {"22.12.2026", "14:05:09", 250}},
        FileTimeCase{R"("utcOffsetMinutes": -840, "dateFormat": "dddd, d. MMMM yyyy",
                        "timeFormat": "h:mm:ss tt")",
                     kAfternoon,
                     {"Monday, 21. December 2026", "11:05:09 PM", 250}},
        FileTimeCase{R"("dateFormat": "'Tag' d 'im' MMM ''yy", "timeFormat": "HH'h'mm")",
                     kAfternoon,
                     {"Tag 22 im Dec '26", "13h05", 250}},
        // A duration of 2.5 s: 1601-01-01 00:00:02.500.
        FileTimeCase{"", 25'000'000, {"01.01.1601", "00:00:02", 500}},
        // The local time would be before 1601: it keeps its zero.
        FileTimeCase{R"("utcOffsetMinutes": -60)", 25'000'000, {"01.01.1601", "00:00:00", 0}},
        // 2^63 cannot be converted: the fields keep their zeros, which are a time but no date.
        FileTimeCase{"", std::uint64_t{1} << 63, {"", "00:00:00", 0}}));

}  // namespace
}  // namespace ruroviz::snapshot
