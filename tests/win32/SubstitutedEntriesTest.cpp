// The Windows backend through substituted entries: what a test system cannot answer
// (drivers, the native classes Wine refuses, handle counts), failing and partial answers,
// lists longer than the first buffer, and missing libraries.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "sysinfo/PsApi.h"
#include "sysinfo/win32/NativeRecords.h"
#include "sysinfo/win32/Win32Services.h"
#include "tests/support/TreeQueries.h"
#include "tests/win32/SubstitutedEntries.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {
namespace {

using test::AddressOf;
using test::ChildKeys;
using test::ChildTexts;
using test::ProcessKeyOf;
using test::SubstitutedEntries;
using testing::HasSubstr;
using win32::Win32Services;

constexpr bool k64Bit = sizeof(void*) == 8;

// Keeps a tree and the messages of its build together on the heap, so both keep their addresses
// when the result is handed on.
struct BuiltTree {
    TreeView tree;
    RecordedMessages messages;
};

std::unique_ptr<BuiltTree> Build(SystemServices& services) {
    auto built = std::make_unique<BuiltTree>();
    ProcessTreeBuilder(built->tree, services, built->messages).EnumProcess();
    return built;
}

// What the substituted entries answer in the running test. The entries are plain
// functions, so they find it here.
struct Scenario {
    // Each list entry invents as many items as the count says, so a test can ask for lists longer
    // than a first buffer without preparing them.
    std::size_t processCount = 0;
    std::size_t moduleCount = 0;
    std::size_t moduleGrowth = 0;  // modules loaded between two calls, for the first calls
    std::vector<std::uintptr_t> drivers;
    std::map<std::uintptr_t, std::string> driverNames;
    std::map<std::uintptr_t, std::string> driverFiles;
    // Holds the buffer length last passed for a class. A class that was never asked has no
    // element, so comparing the map also shows which classes were used.
    std::map<ULONG, ULONG> lengthAsked;  // by class
    std::vector<DWORD> accessAsked;
    std::vector<DWORD> processesAsked;
    // RecordedOpenProcess compares this with the process asked for, while ImageFileName refuses
    // every call as soon as it is not 0.
    DWORD refusedProcess = 0;
    std::string executablePath;
    // Selects between the two ways a system reports a short buffer for an image name: failing, or
    // cutting the text.
    bool imageCutWhenShort = false;
    // One counter for all entries that count, so a test that checks it should substitute only one
    // of them.
    int calls = 0;
};
// Null outside a scope. An entry that uses it must not be called unless a ScenarioScope is alive.
Scenario* scenario = nullptr;

// Gives a test a fresh scenario and withdraws it at the end. Scopes must not be nested, since the
// inner one leaves the pointer null for the outer.
class ScenarioScope {
  public:
    ScenarioScope() { scenario = &state; }
    ~ScenarioScope() { scenario = nullptr; }
    ScenarioScope(const ScenarioScope&) = delete;
    ScenarioScope& operator=(const ScenarioScope&) = delete;
    Scenario state;
};

// Answers as the system does: what fits is written, the return says how much was written.
BOOL WINAPI ManyProcesses(DWORD* ids, DWORD bytes, DWORD* written) {
    ++scenario->calls;
    // Only whole identifiers that fit are written, and a longer list is not mentioned: a full
    // buffer is the caller's only sign that there may be more.
    const std::size_t fit = std::min<std::size_t>(bytes / sizeof(DWORD), scenario->processCount);
    for (std::size_t at = 0; at < fit; ++at) {
        // Identifiers are 4, 8, 12 and so on, so the last of 5000 is 20000 and a lost or repeated
        // block would shift it.
        ids[at] = static_cast<DWORD>(4 * (at + 1));
    }
    *written = static_cast<DWORD>(fit * sizeof(DWORD));
    return TRUE;
}

// Answers the bytes the whole list needs; the list grows between the first calls, as when
// the process loads libraries meanwhile.
BOOL WINAPI ManyModules(HANDLE, HMODULE* modules, DWORD bytes, DWORD* needed) {
    ++scenario->calls;
    // The list is longer from the first two calls on and then stays, so a caller that asks again
    // with the size it was told falls short once more before it succeeds.
    if (scenario->calls <= 2) {
        scenario->moduleCount += scenario->moduleGrowth;
    }
    const std::size_t fit = std::min<std::size_t>(bytes / sizeof(HMODULE), scenario->moduleCount);
    for (std::size_t at = 0; at < fit; ++at) {
        // Each module gets its own address in steps of 0x10000, which makes the last element tell
        // how many were really filled in.
        modules[at] = reinterpret_cast<HMODULE>(0x10000 * (at + 1));
    }
    *needed = static_cast<DWORD>(scenario->moduleCount * sizeof(HMODULE));
    return TRUE;
}

BOOL WINAPI ListedDrivers(LPVOID* bases, DWORD bytes, DWORD* needed) {
    ++scenario->calls;
    // Writes what fits but reports the bytes for all drivers below, so the caller can learn the
    // size it needs from one call.
    const std::size_t fit = std::min<std::size_t>(bytes / sizeof(LPVOID), scenario->drivers.size());
    for (std::size_t at = 0; at < fit; ++at) {
        bases[at] = reinterpret_cast<LPVOID>(scenario->drivers[at]);
    }
    *needed = static_cast<DWORD>(scenario->drivers.size() * sizeof(LPVOID));
    return TRUE;
}

// An ANSI text as the ANSI calls return it: cut to the buffer, the length without the null.
DWORD CopyAnsi(const std::string& text, LPSTR buffer, DWORD size) {
    // Without this the subtraction below would wrap for a size of 0 and the copy would run past
    // the buffer.
    if (size == 0) {
        return 0;
    }
    // One character is kept for the null: a text of 10 characters in a buffer of 8 gives 7, which
    // is also what the caller gets back.
    const std::size_t length = std::min<std::size_t>(text.size(), size - 1);
    std::memcpy(buffer, text.data(), length);
    buffer[length] = '\0';
    return static_cast<DWORD>(length);
}

DWORD WINAPI DriverBaseName(LPVOID base, LPSTR name, DWORD size) {
    // An address not in the map gets an empty text and so the length 0, which the real call uses
    // for failure.
    return CopyAnsi(scenario->driverNames[reinterpret_cast<std::uintptr_t>(base)], name, size);
}

DWORD WINAPI DriverFileName(LPVOID base, LPSTR name, DWORD size) {
    return CopyAnsi(scenario->driverFiles[reinterpret_cast<std::uintptr_t>(base)], name, size);
}

// Gives the same path for every process and module, whatever handles are passed.
DWORD WINAPI ExecutablePath(HANDLE, HMODULE, LPSTR name, DWORD size) {
    return CopyAnsi(scenario->executablePath, name, size);
}

// Every class answers, with values that show whether the whole field arrived.
LONG WINAPI EveryClass(HANDLE, ULONG infoClass, PVOID information, ULONG length, PULONG) {
    // Noted before the class is examined, so classes that are refused below appear in the record
    // too.
    scenario->lengthAsked[infoClass] = length;
    switch (infoClass) {
        case 0: {
            win32::NativeProcessBasicInformation basic{};
            // Has its high bit set, so widening it with its sign would show as extra leading F
            // digits.
            basic.ExitStatus = static_cast<LONG>(0xC0000005);
            basic.PebBaseAddress = reinterpret_cast<PVOID>(k64Bit ? 0x7FFDF000 : 0x7FFDE000);
            // All bits set: a mask cut to 32 bits would show only eight F digits in a 64-bit
            // build.
            basic.AffinityMask = static_cast<ULONG_PTR>(-1);
            basic.BasePriority = 8;
            basic.UniqueProcessId = 1234;
            basic.InheritedFromUniqueProcessId = 4;
            std::memcpy(information, &basic, sizeof basic);
            return 0;
        }
        case 14: {
            win32::NativePooledUsageAndLimits pool{};
            // Sits next to a limit of an ordinary size, so a field read at the wrong offset or
            // width would change at least one of the two.
            pool.PagedPoolLimit = static_cast<SIZE_T>(-1);
            pool.NonPagedPoolLimit = 0x100000;
            std::memcpy(information, &pool, sizeof pool);
            return 0;
        }
        case 7:
        case 8: {
            // In a 64-bit build the value needs more than 32 bits, so a port read into a field too
            // small would lose its leading digits.
            const ULONG_PTR port = k64Bit ? static_cast<ULONG_PTR>(0x123456789A) : 0x12345678;
            std::memcpy(information, &port, sizeof port);
            return 0;
        }
        case 12:
        case 19:
        case 20:
        case 22: {
            // The low bits carry the class itself: class 12 answers 0x8000000C, so an answer shown
            // under the wrong name is recognised.
            const ULONG value = 0x80000000 | infoClass;  // the high bit: never sign-extended
            std::memcpy(information, &value, sizeof value);
            return 0;
        }
        default:
            return static_cast<LONG>(0xC0000003);  // STATUS_INVALID_INFO_CLASS
    }
}

// Each failing entry first scribbles over what it was given, as Wine does on some failures.
BOOL WINAPI ScribblingMemoryInfo(HANDLE, win32::NativeProcessMemoryCounters* counters,
                                 DWORD bytes) {
    // Fills the whole buffer and then fails. A backend that passed the caller's record straight
    // through would leave these bytes in it.
    std::memset(counters, 0xAB, bytes);
    ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return FALSE;
}
BOOL WINAPI ScribblingModuleInformation(HANDLE, HMODULE, win32::NativeModuleInfo* info,
                                        DWORD bytes) {
    std::memset(info, 0xAB, bytes);
    ::SetLastError(ERROR_PARTIAL_COPY);
    return FALSE;
}
BOOL WINAPI ScribblingTimes(HANDLE, LPFILETIME a, LPFILETIME b, LPFILETIME c, LPFILETIME d) {
    for (LPFILETIME time : {a, b, c, d}) {
        std::memset(time, 0xAB, sizeof *time);
    }
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
BOOL WINAPI ScribblingWorkingSet(HANDLE, PSIZE_T minimum, PSIZE_T maximum) {
    *minimum = *maximum = 0xABABABAB;
    ::SetLastError(ERROR_ACCESS_DENIED);
    return FALSE;
}
LONG WINAPI ScribblingQuery(HANDLE, ULONG, PVOID information, ULONG length, PULONG) {
    std::memset(information, 0xAB, length);
    // Status codes are signed in this signature, and the failing ones have the high bit set, hence
    // the cast.
    return static_cast<LONG>(0xC0000004);  // STATUS_INFO_LENGTH_MISMATCH
}

// Notes each request before deciding, so refused ones are counted as well. Other processes are
// really opened, which lets the rest of the tree be built as usual.
HANDLE WINAPI RecordedOpenProcess(DWORD access, BOOL inherit, DWORD pid) {
    scenario->accessAsked.push_back(access);
    scenario->processesAsked.push_back(pid);
    if (pid == scenario->refusedProcess) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return nullptr;
    }
    return ::OpenProcess(access, inherit, pid);
}

// The image's name as the system answers it: a buffer too small fails with
// ERROR_INSUFFICIENT_BUFFER, or (as some versions do) is filled with the text cut.
DWORD WINAPI ImageFileName(HANDLE, LPSTR name, DWORD size) {
    ++scenario->calls;
    const std::string& text = scenario->executablePath;
    if (scenario->refusedProcess != 0) {
        ::SetLastError(ERROR_ACCESS_DENIED);
        return 0;
    }
    // The size counts the terminating null, so a text of exactly that many characters is already
    // too long.
    if (!scenario->imageCutWhenShort && text.size() + 1 > size) {
        ::SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return 0;
    }
    // In the cutting mode a text that is too long returns size - 1, a length that a text just
    // filling the buffer returns as well.
    return CopyAnsi(text, name, size);
}

// The entries the backend binds, by library: the one table it may ask from.
const std::set<std::pair<std::string, std::string>> kBoundEntries = {
    {"kernel32", "GetVersionExA"},
    {"kernel32", "GetWindowsDirectoryA"},
    {"kernel32", "CloseHandle"},
    {"kernel32", "FileTimeToLocalFileTime"},
    {"kernel32", "FileTimeToSystemTime"},
    {"kernel32", "GetDateFormatA"},
    {"kernel32", "GetTimeFormatA"},
    {"kernel32", "OpenProcess"},
    {"kernel32", "GetProcessTimes"},
    {"kernel32", "GetProcessWorkingSetSize"},
    {"PSAPI.DLL", "EnumProcesses"},
    {"PSAPI.DLL", "EnumProcessModules"},
    {"PSAPI.DLL", "GetModuleFileNameExA"},
    {"PSAPI.DLL", "GetProcessImageFileNameA"},
    {"PSAPI.DLL", "GetModuleInformation"},
    {"PSAPI.DLL", "GetProcessMemoryInfo"},
    {"PSAPI.DLL", "EnumDeviceDrivers"},
    {"PSAPI.DLL", "GetDeviceDriverBaseNameA"},
    {"PSAPI.DLL", "GetDeviceDriverFileNameA"},
    {"NTDLL.DLL", "NtQueryInformationProcess"},
};

TEST(Binding, EachEntryIsBoundByLibraryAndNameOnceAtItsFirstCall) {
    ScenarioScope scope;
    // One driver is enough to make the tree ask for a driver's base name and file name.
    scope.state.drivers = {0x1000};
    SubstitutedEntries entries;
    entries.With("EnumDeviceDrivers", AddressOf(&ListedDrivers))
        .With("GetDeviceDriverBaseNameA", AddressOf(&DriverBaseName))
        .With("GetDeviceDriverFileNameA", AddressOf(&DriverFileName));
    // The resolver refers to the entries object, so that object must be declared first and outlive
    // the services.
    Win32Services services(entries.Resolver());
    EXPECT_TRUE(entries.asked.empty()) << "nothing is bound before its first call";

    Build(services);
    // The second build needs the same entries again; anything bound anew would appear a second
    // time in the list of requests.
    Build(services);
    // Only a "\SystemRoot\" path asks for the Windows directory, only a process whose
    // modules cannot be read for its image's name.
    EXPECT_FALSE(services.GetWindowsDirectoryA().empty());
    const Handle self = services.OpenProcess(kProcessQueryInformation | kProcessVmRead, false,
                                             ::GetCurrentProcessId());
    EXPECT_FALSE(services.GetProcessImageFileNameA(self).empty());
    services.CloseHandle(self);
    const std::set<std::pair<std::string, std::string>> asked(entries.asked.begin(),
                                                              entries.asked.end());
    // The set drops duplicates and the list keeps them, so equal sizes mean each pair was asked
    // for once.
    EXPECT_EQ(asked.size(), entries.asked.size()) << "an entry was bound twice";
    // Equality works both ways: an entry outside the table and one in the table that was never
    // asked for both fail. A newly bound entry has to be added to the table and be called in this
    // test.
    EXPECT_EQ(asked, kBoundEntries);
}

TEST(Binding, TheRealLibrariesHoldEveryEntryAndMissingOnesAreNull) {
    for (const auto& [library, entry] : kBoundEntries) {
        // Asks the loader directly, without substitutes, so a misspelt name in the table is found
        // here.
        EXPECT_NE(win32::LoadEntry(library.c_str(), entry.c_str()), nullptr) << entry;
    }
    // The first case lacks the library, the second has the library but no such entry; both give
    // null.
    EXPECT_EQ(win32::LoadEntry("RUROVIZ-MISSING.DLL", "EnumProcesses"), nullptr);
    EXPECT_EQ(win32::LoadEntry("kernel32", "RurovizMissingEntry"), nullptr);
}

TEST(Binding, AMissingLibraryFailsOnlyTheCallsThatNeedIt) {
    struct Case {
        const char* library;
        // Whether the build is expected to leave one message, which happens only when kernel32 is
        // missing.
        bool platformNotice;
        bool processesShown;
        // Null where no process is shown and there is no leaf to look at.
        const char* nativeLeaf;  // this process's UniqueProcessId leaf
    };
    const std::string self = "UniqueProcessId: &H" + HexText(::GetCurrentProcessId());
    const Case cases[] = {
        {"PSAPI.DLL", false, false, nullptr},
        {"NTDLL.DLL", false, true, "UniqueProcessId: &H0"},
        {"kernel32", true, false, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.library);
        SubstitutedEntries entries;
        entries.WithoutLibrary(c.library);
        Win32Services services(entries.Resolver());
        // The build has to run to its end even though a whole library answers nothing.
        const auto built = Build(services);
        EXPECT_EQ(built->messages.Messages().size(), c.platformNotice ? 1u : 0u);
        EXPECT_EQ(ChildTexts(built->tree, "").size(), 2u) << "both roots stand";
        const std::string key = ProcessKeyOf(built->tree, ::GetCurrentProcessId()).value_or("");
        // NTDLL supplies only details, so its absence still shows the process; the other two are
        // needed to list or open it.
        EXPECT_EQ(!key.empty(), c.processesShown);
        if (c.nativeLeaf != nullptr && !key.empty()) {
            // With NTDLL missing the record keeps its initial zeros, hence the leaf with 0 instead
            // of the real identifier.
            EXPECT_THAT(ChildTexts(built->tree, key + "E|ProcessBasicInformationen"),
                        testing::Contains(c.nativeLeaf));
        }
    }
    SubstitutedEntries noPsApi;
    noPsApi.WithoutLibrary("PSAPI.DLL");
    Win32Services services(noPsApi.Resolver());
    // Filled beforehand, so that an emptied list could be told from an untouched one.
    std::vector<ProcessId> ids{7};
    EXPECT_FALSE(services.EnumProcesses(ids));
    EXPECT_EQ(ids, std::vector<ProcessId>{7}) << "a failed call leaves its list";
    // 127 is the system's code for a procedure that was not found; the backend reports it for an
    // entry that could not be bound.
    EXPECT_THAT(services.LastFailure(), HasSubstr("EnumProcesses: error 127"));
}

TEST(Lists, ProcessesGrowUntilTheBufferIsNotFull) {
    ScenarioScope scope;
    scope.state.processCount = 5000;
    SubstitutedEntries entries;
    entries.With("EnumProcesses", AddressOf(&ManyProcesses));
    Win32Services services(entries.Resolver());
    std::vector<ProcessId> ids;
    ASSERT_TRUE(services.EnumProcesses(ids));
    ASSERT_EQ(ids.size(), 5000u);
    EXPECT_EQ(ids.front(), 4u);
    EXPECT_EQ(ids.back(), 20000u);
    // The buffers of 1024, 2048 and 4096 come back full and prove nothing. The one of 8192 holds
    // 5000 with room to spare, so the list is complete.
    EXPECT_EQ(scope.state.calls, 4) << "1024, 2048, 4096, 8192 identifiers";
}

TEST(Lists, ModulesGrowToWhatTheListNeedsAlsoWhileItGrows) {
    ScenarioScope scope;
    scope.state.moduleCount = 1500;
    scope.state.moduleGrowth = 700;
    SubstitutedEntries entries;
    entries.With("EnumProcessModules", AddressOf(&ManyModules));
    Win32Services services(entries.Resolver());
    std::vector<Handle> modules;
    // The handle is an arbitrary number: it reaches only the substituted entry, which ignores it.
    ASSERT_TRUE(services.EnumProcessModules(0x40, modules));
    // The first call raises the list from 1500 to 2200 and the second to 2900, each time past the
    // buffer offered. The third finds it unchanged and fits.
    ASSERT_EQ(modules.size(), 2900u);
    EXPECT_EQ(modules.back(), 0x10000u * 2900);
    EXPECT_EQ(scope.state.calls, 3);
}

TEST(Drivers, EveryDriverIsShownWithItsWholeAddressAndName) {
    ScenarioScope scope;
    // Lies in the upper half of the address space, as kernel addresses do, so a base that was cut
    // or treated as signed would be shown wrongly.
    const std::uintptr_t firstBase =
        k64Bit ? static_cast<std::uintptr_t>(0xFFFFF80000000000) : 0x80000000;
    for (std::uintptr_t at = 0; at < 1500; ++at) {
        const std::uintptr_t base = firstBase + at * 0x10000;
        scope.state.drivers.push_back(base);
        scope.state.driverNames[base] = "drv" + std::to_string(at) + ".sys";
        scope.state.driverFiles[base] =
            "\\SystemRoot\\system32\\drivers\\drv" + std::to_string(at) + ".sys";
    }
    // Far longer than MAX_PATH. It is given to the first driver with a drive path, so the leaf
    // must show it unchanged and whole.
    const std::string longName(700, 'n');
    scope.state.driverFiles[firstBase] = "C:\\" + longName + ".sys";
    SubstitutedEntries entries;
    entries.With("EnumDeviceDrivers", AddressOf(&ListedDrivers))
        .With("GetDeviceDriverBaseNameA", AddressOf(&DriverBaseName))
        .With("GetDeviceDriverFileNameA", AddressOf(&DriverFileName));
    Win32Services services(entries.Resolver());
    const auto built = Build(services);

    const auto drivers = ChildTexts(built->tree, "d");
    // Exactly one child for each driver under the node "d", so none is lost when the list outgrows
    // a buffer.
    ASSERT_EQ(drivers.size(), 1500u);
    EXPECT_EQ(drivers[1499], "drv1499.sys");
    // Driver nodes have the keys "X1", "X2" and so on, counted from 1, so the driver at list
    // position 0 is "X1".
    EXPECT_EQ(ChildTexts(built->tree, "X1"),
              (std::vector<std::string>{"ImageBaseAdress: &H" + HexText(firstBase),
                                        "BaseFileName: C:\\" + longName + ".sys"}));
    // 1499 * 0x10000 is 0x5DB0000, so the last base ends in 5DB0000 and differs from the first in
    // its low half.
    EXPECT_EQ(ChildTexts(built->tree, "X1500").front(),
              "ImageBaseAdress: &H" + HexText(firstBase + 1499 * 0x10000));
}

TEST(NativeClasses, EachClassIsAskedInTheBuildsSizeAndShownWhole) {
    ScenarioScope scope;
    SubstitutedEntries entries;
    entries.With("NtQueryInformationProcess", AddressOf(&EveryClass));
    Win32Services services(entries.Resolver());
    const auto built = Build(services);

    // The records consist of fields padded to pointer size: class 0 has 6, class 3 has 11 and
    // class 14 has 9, giving 48, 88 and 72 bytes in a 64-bit build and half of that in a 32-bit
    // one. The four plain values stay at 4 bytes in both.
    const std::map<ULONG, ULONG> sizes = {
        {0, k64Bit ? 48u : 24u},
        {3, k64Bit ? 88u : 44u},
        {14, k64Bit ? 72u : 36u},
        {7, k64Bit ? 8u : 4u},
        {8, k64Bit ? 8u : 4u},
        {12, 4},
        {19, 4},
        {20, 4},
        {22, 4},
    };
    EXPECT_EQ(scope.state.lengthAsked, sizes);

    // The substitute answers alike for all processes, so this one serves as the example; its real
    // values do not appear below.
    const std::string key = ProcessKeyOf(built->tree, ::GetCurrentProcessId()).value_or("");
    ASSERT_FALSE(key.empty());
    const std::string port = k64Bit ? "123456789A" : "12345678";
    // The last digits identify the class behind each leaf: C is 12, 13 is 19, 14 is 20 and 16 is
    // 22, all hexadecimal.
    EXPECT_EQ(ChildTexts(built->tree, key + "E|Sonstiges"),
              (std::vector<std::string>{"DebugPort: &H" + port, "DefaultHardErrorMode: &H8000000C",
                                        "ExceptionPort: &H" + port, "Wx86Information: &H80000013",
                                        "HandleCount: &H80000014", "PriorityBoost: &H80000016"}));
    const std::string allBits = k64Bit ? "FFFFFFFFFFFFFFFF" : "FFFFFFFF";
    // Each value was set by the substitute: 1234 is &H4D2, and the exit status keeps its eight
    // digits in a 64-bit build too.
    EXPECT_EQ(ChildTexts(built->tree, key + "E|ProcessBasicInformationen"),
              (std::vector<std::string>{
                  "AffinityMask: &H" + allBits, "BasePriority: &H8", "ExitStatus: &HC0000005",
                  "InheritedFromUniqueProcessId: &H4",
                  std::string("PebBaseAdress: &H") + (k64Bit ? "7FFDF000" : "7FFDE000"),
                  "UniqueProcessId: &H4D2"}));
    // Only the two limits that were given a value are checked; the group may hold other leaves.
    EXPECT_THAT(ChildTexts(built->tree, key + "E|PoolUsageAndLimits"),
                testing::IsSupersetOf(
                    {"PagedPoolLimit: &H" + allBits, std::string("NonPagePoolLimit: &H100000")}));
    // Class 3 is not substituted away: the fake refuses it, so its leaves show zeros.
    EXPECT_THAT(ChildTexts(built->tree, key + "E|VMCounters"),
                testing::Contains("VirtualSize: &H0"));
}

TEST(FailedCalls, LeaveTheRecordsAsTheyWereWhateverTheEntryWrote) {
    SubstitutedEntries entries;
    entries.With("GetProcessMemoryInfo", AddressOf(&ScribblingMemoryInfo))
        .With("GetModuleInformation", AddressOf(&ScribblingModuleInformation))
        .With("GetProcessTimes", AddressOf(&ScribblingTimes))
        .With("GetProcessWorkingSetSize", AddressOf(&ScribblingWorkingSet))
        .With("NtQueryInformationProcess", AddressOf(&ScribblingQuery));
    Win32Services services(entries.Resolver());
    // A real handle, as opening is not substituted here; it is also closed for real at the end.
    const Handle self = services.OpenProcess(kProcessQueryInformation | kProcessVmRead, false,
                                             ::GetCurrentProcessId());
    ASSERT_NE(self, 0u);

    PROCESS_MEMORY_COUNTERS counters;
    // 7 marks the records throughout this test: neither the initial 0 nor the 0xAB pattern, so a
    // reset and a leak are both noticed.
    counters.WorkingSetSize = 7;
    EXPECT_FALSE(services.GetProcessMemoryInfo(self, counters));
    EXPECT_EQ(counters.WorkingSetSize, 7u);
    // The size field has to be set for the system call, but it must not appear in the caller's
    // record when the call fails.
    EXPECT_EQ(counters.cb, 0u);
    EXPECT_THAT(services.LastFailure(), HasSubstr("GetProcessMemoryInfo"));

    MODULEINFO module;
    module.SizeOfImage = 7;
    EXPECT_FALSE(services.GetModuleInformation(self, 0, module));
    EXPECT_EQ(module.SizeOfImage, 7u);
    EXPECT_EQ(module.lpBaseOfDll, 0u);

    // All four times come from one call, so each needs its own mark: one of them alone could be
    // overwritten.
    FILETIME times[4] = {FILETIME::FromTicks(7), FILETIME::FromTicks(7), FILETIME::FromTicks(7),
                         FILETIME::FromTicks(7)};
    EXPECT_FALSE(services.GetProcessTimes(self, times[0], times[1], times[2], times[3]));
    for (const FILETIME& time : times) {
        EXPECT_EQ(time.Ticks(), 7u);
    }

    std::uint64_t minimum = 7;
    std::uint64_t maximum = 7;
    EXPECT_FALSE(services.GetProcessWorkingSetSize(self, minimum, maximum));
    EXPECT_EQ(minimum + maximum, 14u);

    PROCESS_BASIC_INFORMATION basic;
    basic.UniqueProcessId = 7;
    // The status is returned unsigned and unchanged, so callers can compare it with the published
    // value.
    EXPECT_EQ(services.NtQueryInformationProcess(self, basic), 0xC0000004u);
    EXPECT_EQ(basic.UniqueProcessId, 7u);
    VM_COUNTERS vm;
    vm.VirtualSize = 7;
    EXPECT_EQ(services.NtQueryInformationProcess(self, vm), 0xC0000004u);
    EXPECT_EQ(vm.VirtualSize, 7u);
    POOLED_USAGE_AND_LIMITS pool;
    pool.PagefileLimit = 7;
    EXPECT_EQ(services.NtQueryInformationProcess(self, pool), 0xC0000004u);
    EXPECT_EQ(pool.PagefileLimit, 7u);
    std::uint64_t handles = 7;
    EXPECT_EQ(
        services.NtQueryInformationProcess(self, PROCESSINFOCLASS::ProcessHandleCount, handles),
        0xC0000004u);
    EXPECT_EQ(handles, 7u);
    EXPECT_THAT(services.LastFailure(), HasSubstr("NtQueryInformationProcess"));
    // Native calls report a status in hexadecimal, unlike the other calls, whose text holds an
    // error number.
    EXPECT_THAT(services.LastFailure(), HasSubstr("status 0xC0000004"));
    EXPECT_TRUE(services.CloseHandle(self));
}

TEST(OpenProcess, AsksForQueryAndReadRightsOnlyAndTriesNothingElse) {
    ScenarioScope scope;
    // Refuses this very process, which is certain to be running and therefore to be asked for.
    scope.state.refusedProcess = ::GetCurrentProcessId();
    SubstitutedEntries entries;
    entries.With("OpenProcess", AddressOf(&RecordedOpenProcess));
    Win32Services services(entries.Resolver());
    const auto built = Build(services);

    EXPECT_FALSE(scope.state.accessAsked.empty());
    for (const DWORD access : scope.state.accessAsked) {
        // 0x410 is the right to query information, 0x400, together with the right to read memory,
        // 0x10. Any wider request would fail here.
        EXPECT_EQ(access, 0x410u);
    }
    // Exactly one attempt: a refused process is not tried again with other rights. The count is
    // taken before the direct call below adds another.
    EXPECT_EQ(std::count(scope.state.processesAsked.begin(), scope.state.processesAsked.end(),
                         ::GetCurrentProcessId()),
              1);
    EXPECT_EQ(ProcessKeyOf(built->tree, ::GetCurrentProcessId()).value_or(""), "") << "left out";
    EXPECT_EQ(services.OpenProcess(0x410, false, ::GetCurrentProcessId()), 0u);
    // 5 is the system's code for access denied, which the substitute set just before returning
    // null.
    EXPECT_THAT(services.LastFailure(),
                HasSubstr("OpenProcess " + std::to_string(::GetCurrentProcessId()) + ": error 5"));
}

TEST(ImageFileName, IsReadWholeHoweverTheSystemSaysTheBufferIsShort) {
    const std::string shortPath = "\\Device\\HarddiskVolume1\\Windows\\notepad.exe";
    const std::string longPath = "\\Device\\HarddiskVolume1\\" + std::string(900, 'x') + "\\a.exe";
    const struct {
        // A reference to one of the strings above, which therefore have to outlive the table.
        const std::string& path;
        bool cutWhenShort;
        // The long path has 930 characters. Buffers of 261 and 522 are too small and 1044 is
        // enough, which makes three calls; the short path fits at once.
        int calls;  // the first buffer holds MAX_PATH + 1 characters and doubles
    } cases[] = {
        {shortPath, false, 1},
        {longPath, false, 3},
        {longPath, true, 3},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path.size());
        SCOPED_TRACE(c.cutWhenShort);
        // Created anew for each case, so the count of calls starts at 0 every time.
        ScenarioScope scope;
        scope.state.executablePath = c.path;
        scope.state.imageCutWhenShort = c.cutWhenShort;
        SubstitutedEntries entries;
        entries.With("GetProcessImageFileNameA", AddressOf(&ImageFileName));
        Win32Services services(entries.Resolver());
        // In the cutting mode nothing fails, so the backend has to take a completely filled buffer
        // as a sign of a cut text and ask again.
        EXPECT_EQ(services.GetProcessImageFileNameA(0x40), c.path);
        EXPECT_EQ(scope.state.calls, c.calls);
        // The attempts that failed for lack of room must not leave a text behind, or callers would
        // report an error for a complete answer.
        EXPECT_EQ(services.LastFailure(), "") << "a short buffer is no failure";
    }
}

TEST(ImageFileName, AFailedOrMissingEntryAnswersNothingAndSaysWhy) {
    ScenarioScope scope;
    // Any value but 0 refuses here; it is not compared with a process.
    scope.state.refusedProcess = 1;
    SubstitutedEntries refusing;
    refusing.With("GetProcessImageFileNameA", AddressOf(&ImageFileName));
    Win32Services refused(refusing.Resolver());
    EXPECT_EQ(refused.GetProcessImageFileNameA(0x40), "");
    // The text names the call and the handle in decimal, so 0x40 appears as 64, followed by the
    // system's error code.
    EXPECT_THAT(refused.LastFailure(), HasSubstr("GetProcessImageFileNameA 64: error 5"));

    SubstitutedEntries noPsApi;
    noPsApi.WithoutLibrary("PSAPI.DLL");
    Win32Services missing(noPsApi.Resolver());
    EXPECT_EQ(missing.GetProcessImageFileNameA(0x40), "");
    // An entry that is missing gives the same empty answer as one that refuses; only the error
    // number tells the two apart.
    EXPECT_THAT(missing.LastFailure(), HasSubstr("GetProcessImageFileNameA 64: error 127"));
}

TEST(AnsiTexts, LongPathsAreReadWholeAndConvertedToUtf8) {
    // The bytes below mean the expected letters only in code page 1252, so another system setting
    // would make the comparison pointless.
    if (::GetACP() != 1252) {
        GTEST_SKIP() << "the ANSI code page is " << ::GetACP() << ", not 1252";
    }
    ScenarioScope scope;
    const std::string folder(400, 'x');
    // The folder name alone is longer than MAX_PATH, so the path needs a larger buffer. The byte
    // FC is a u with diaeresis in code page 1252 and stands both in a folder and in the file name.
    scope.state.executablePath = "C:\\" + folder + "\\M\xFCller\\M\xFCller.exe";
    SubstitutedEntries entries;
    entries.With("GetModuleFileNameExA", AddressOf(&ExecutablePath));
    Win32Services services(entries.Resolver());
    const auto built = Build(services);
    const std::string key = ProcessKeyOf(built->tree, ::GetCurrentProcessId()).value_or("");
    ASSERT_FALSE(key.empty());
    // In UTF-8 the single byte FC becomes the pair C3 BC, here in the node's own text and below in
    // the full path.
    EXPECT_EQ(built->tree.Nodes().Find(key)->Text(), "M\xC3\xBCller.exe");
    EXPECT_THAT(ChildTexts(built->tree, key + "A"),
                testing::Contains("ExeFile: C:\\" + folder + "\\M\xC3\xBCller\\M\xC3\xBCller.exe"));
}

}  // namespace
}  // namespace ruroviz
