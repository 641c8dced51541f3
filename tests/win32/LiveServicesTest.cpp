// The Windows backend against the system it runs on (Windows, or Wine in the tests): this
// process and a child of known properties, as the system itself describes them.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "sysinfo/DatePicture.h"
#include "sysinfo/PsApi.h"
#include "sysinfo/win32/AnsiText.h"
#include "sysinfo/win32/Win32Services.h"
#include "tests/support/TreeQueries.h"
#include "tests/win32/LiveChild.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {
namespace {

using test::ChildKeys;
using test::ChildTexts;
using test::ProcessKeyOf;
using testing::Contains;
using win32::Win32Services;

// The rights for the handles the tests open themselves: query a process and read its memory, which
// listing its modules needs.
constexpr std::uint32_t kAccess = kProcessQueryInformation | kProcessVmRead;

std::string OwnPath() {
    // Room for the longest path Windows allows. The returned length leaves out the terminating
    // null, so the view below covers exactly the path.
    wchar_t path[32768];
    const DWORD length = ::GetModuleFileNameW(nullptr, path, 32768);
    return win32::TextOf(std::wstring_view(path, length));
}

std::string FileNameOf(const std::string& path) {
    // Without a separator the search gives npos, and npos + 1 wraps to 0, so a bare file name
    // comes back whole.
    return path.substr(path.find_last_of("\\/") + 1);
}

// The lambda takes an unsigned char because tolower is undefined for negative values, which a
// plain char holds for bytes from 0x80 up.
std::string Lower(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// SizeOfImage from the PE header of a module mapped in this process (the loader maps the
// headers at the module's base; "PE Format", Microsoft Learn).
DWORD SizeOfImageInMemory(HMODULE module) {
    const auto* base = reinterpret_cast<const unsigned char*>(module);
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
    // The DOS header at the base holds the offset of the NT headers. Using the headers of this
    // build's own width is right because a module loaded as code here has the same width as the
    // process.
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
}

TEST(LiveServices, ThisProcessIsShownWithItsPathAndType) {
    Win32Services services;
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    // A process that is not in the tree becomes an empty key, which the next line reports together
    // with the backend's last failure.
    const std::string key = ProcessKeyOf(tree, ::GetCurrentProcessId()).value_or("");
    ASSERT_FALSE(key.empty()) << services.LastFailure();
    const std::string path = OwnPath();
    EXPECT_EQ(tree.Nodes().Find(key)->Text(), FileNameOf(path));
    // The key of a process followed by "A" is the key of its group of properties.
    const auto properties = ChildTexts(tree, key + "A");
    EXPECT_THAT(properties, Contains("ExeFile: " + path));
    EXPECT_THAT(properties, Contains(sizeof(void*) == 8 ? "Type: 64-Bit" : "Type: 32-Bit"));
    EXPECT_THAT(properties, Contains("ModuleID: &H" + HexText(reinterpret_cast<std::uintptr_t>(
                                                          ::GetModuleHandleW(nullptr)))));
}

TEST(LiveServices, NtdllAndKernel32AreModulesWithTheirBaseAndSize) {
    Win32Services services;
    const Handle self = services.OpenProcess(kAccess, false, ::GetCurrentProcessId());
    ASSERT_NE(self, 0u) << services.LastFailure();
    std::vector<Handle> modules;
    ASSERT_TRUE(services.EnumProcessModules(self, modules)) << services.LastFailure();
    ASSERT_FALSE(modules.empty());
    // A null name asks for the module of the running executable, whose handle is its base address.
    EXPECT_EQ(modules.front(), reinterpret_cast<std::uintptr_t>(::GetModuleHandleW(nullptr)))
        << "the executable comes first";
    // The names are in lower case because the paths of the listed modules are lowered before the
    // comparison; their spelling may vary between systems.
    for (const wchar_t* name : {L"ntdll.dll", L"kernel32.dll"}) {
        const HMODULE loaded = ::GetModuleHandleW(name);
        const std::string file = win32::TextOf(name);
        SCOPED_TRACE(file);
        const auto found = std::find_if(modules.begin(), modules.end(), [&](Handle module) {
            return Lower(FileNameOf(services.GetModuleFileNameExA(self, module))) == file;
        });
        ASSERT_NE(found, modules.end());
        EXPECT_EQ(*found, reinterpret_cast<std::uintptr_t>(loaded));
        MODULEINFO info;
        ASSERT_TRUE(services.GetModuleInformation(self, *found, info));
        EXPECT_EQ(info.lpBaseOfDll, reinterpret_cast<std::uintptr_t>(loaded));
        EXPECT_EQ(info.SizeOfImage, SizeOfImageInMemory(loaded));
        // The entry point must lie inside the image: above the base, where the headers are, and
        // below base plus size.
        EXPECT_GT(info.EntryPoint, info.lpBaseOfDll);
        EXPECT_LT(info.EntryPoint, info.lpBaseOfDll + info.SizeOfImage);
    }
    EXPECT_TRUE(services.CloseHandle(self));
}

TEST(LiveServices, TheRecordsOfThisBuildsWidthAreAnswered) {
    Win32Services services;
    const Handle self = services.OpenProcess(kAccess, false, ::GetCurrentProcessId());
    ASSERT_NE(self, 0u);
    // The type of the record passed in selects what is asked, so no class is named for the
    // records; the plain number further down needs one.
    PROCESS_BASIC_INFORMATION basic;
    ASSERT_EQ(services.NtQueryInformationProcess(self, basic), kStatusSuccess)
        << services.LastFailure();
    EXPECT_EQ(basic.UniqueProcessId, ::GetCurrentProcessId());
    EXPECT_EQ(basic.ExitStatus, 0x103u) << "STILL_ACTIVE";
    EXPECT_NE(basic.PebBaseAddress, 0u);

    VM_COUNTERS vm;
    ASSERT_EQ(services.NtQueryInformationProcess(self, vm), kStatusSuccess);
    EXPECT_GT(vm.VirtualSize, 0u);
    // Starts at 1 so that the expected 0 proves a value was written. With a debugger attached to
    // the test the port is not 0 and this check fails.
    std::uint64_t debugPort = 1;
    EXPECT_EQ(
        services.NtQueryInformationProcess(self, PROCESSINFOCLASS::ProcessDebugPort, debugPort),
        kStatusSuccess);
    EXPECT_EQ(debugPort, 0u);

    PROCESS_MEMORY_COUNTERS counters;
    ASSERT_TRUE(services.GetProcessMemoryInfo(self, counters)) << services.LastFailure();
    // The structure has two 32-bit fields and eight of pointer size: 8 + 8 * 8 = 72 bytes in a
    // 64-bit build and 8 + 8 * 4 = 40 in a 32-bit one.
    EXPECT_EQ(counters.cb, sizeof(void*) == 8 ? 72u : 40u);
    EXPECT_GT(counters.WorkingSetSize, 0u);
    FILETIME creation, exit, kernel, user;
    ASSERT_TRUE(services.GetProcessTimes(self, creation, exit, kernel, user));
    EXPECT_GT(creation.Ticks(), 0u);
    EXPECT_TRUE(services.CloseHandle(self));
}

TEST(LiveServices, AChildShowsTheLibraryItLoaded) {
    // The child runs until this object is destroyed, so it has to stay in scope while the tree is
    // built.
    const test::LiveChild child(RUROVIZ_TEST_CHILD, RUROVIZ_TEST_LIBRARY);
    // The child reports ready only once its library is loaded; building the tree earlier could
    // miss the module.
    ASSERT_TRUE(child.Ready());
    Win32Services services;
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    const std::string key = ProcessKeyOf(tree, child.Pid()).value_or("");
    ASSERT_FALSE(key.empty());
    EXPECT_EQ(tree.Nodes().Find(key)->Text(), FileNameOf(RUROVIZ_TEST_CHILD));
    EXPECT_THAT(ChildTexts(tree, key + "B"), Contains(FileNameOf(RUROVIZ_TEST_LIBRARY)));
    // The child was started by this process, so its parent identifier is known exactly.
    EXPECT_THAT(ChildTexts(tree, key + "E|ProcessBasicInformationen"),
                Contains("InheritedFromUniqueProcessId: &H" + HexText(::GetCurrentProcessId())));
}

// The image's device path, as the system names it without the module list: of this
// process, and of a child, whichever its bitness, where the module list may not be read.
TEST(LiveServices, TheImageFileNameIsTheDevicePathOfTheProgram) {
    const test::LiveChild child(RUROVIZ_TEST_CHILD, RUROVIZ_TEST_LIBRARY);
    ASSERT_TRUE(child.Ready());
    Win32Services services;
    const struct {
        DWORD pid;
        std::string program;
    } cases[] = {{::GetCurrentProcessId(), OwnPath()}, {child.Pid(), RUROVIZ_TEST_CHILD}};
    for (const auto& c : cases) {
        const Handle process = services.OpenProcess(kAccess, false, c.pid);
        ASSERT_NE(process, 0u) << services.LastFailure();
        // The name is copied out before the handle is closed, so the checks that follow leave no
        // handle open.
        const std::string image = services.GetProcessImageFileNameA(process);
        services.CloseHandle(process);
        // Searching backwards from position 0 can match only at the very start, which makes this a
        // test for the prefix.
        EXPECT_EQ(image.rfind("\\Device\\", 0), 0u) << image;
        EXPECT_EQ(Lower(FileNameOf(image)), Lower(FileNameOf(c.program))) << image;
        // The rest of the path is the program's without its drive ("C:").
        std::string path = Lower(c.program).substr(2);
        // The path of the test child comes from the build and may hold forward slashes, while a
        // device path has backslashes.
        std::replace(path.begin(), path.end(), '/', '\\');
        // Only the tail is compared, since the volume's device name is not known here: for
        // "c:\t\a.exe" the last eight characters must be "\t\a.exe".
        EXPECT_EQ(Lower(image).substr(image.size() - path.size()), path) << image;
    }
}

// A 32-bit program on 64-bit Windows cannot read a 64-bit process's module list
// (EnumProcessModules fails): such a process has the short "System" form.
TEST(LiveServices, A32BitBuildShows64BitProcessesInTheShortForm) {
    BOOL wow64 = FALSE;
    // True only for a 32-bit process on 64-bit Windows; the other combinations have no process
    // whose module list is closed for this reason.
    if (!::IsWow64Process(::GetCurrentProcess(), &wow64) || !wow64) {
        GTEST_SKIP() << "not a 32-bit program on 64-bit Windows";
    }
    Win32Services services;
    std::vector<ProcessId> ids;
    ASSERT_TRUE(services.EnumProcesses(ids));
    DWORD native64 = 0;
    for (const ProcessId id : ids) {
        // The limited right is granted for more processes than the full query right and is enough
        // to ask for the bitness.
        const HANDLE process =
            ::OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, static_cast<DWORD>(id));
        // Starts as TRUE so that a failed query never passes for a 64-bit process.
        BOOL other = TRUE;
        if (process != nullptr && ::IsWow64Process(process, &other) && !other) {
            native64 = static_cast<DWORD>(id);
        }
        if (process != nullptr) {
            ::CloseHandle(process);
        }
        if (native64 != 0) {
            break;
        }
    }
    ASSERT_NE(native64, 0u) << "no 64-bit process runs";
    TreeView tree;
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
    const std::string key = ProcessKeyOf(tree, native64).value_or("");
    ASSERT_FALSE(key.empty());
    // The exact list matters: a group of modules besides these two would mean the long form was
    // built.
    EXPECT_EQ(ChildTexts(tree, key), (std::vector<std::string>{"Eigenschaften", "DDK"}));
    // The short form is named after the image's device path, which the system answers
    // without the module list, also across the bitness: its file name, not "System".
    const Handle process = services.OpenProcess(kAccess, false, native64);
    ASSERT_NE(process, 0u) << services.LastFailure();
    const std::string image = services.GetProcessImageFileNameA(process);
    services.CloseHandle(process);
    EXPECT_EQ(image.rfind("\\Device\\", 0), 0u) << image << " " << services.LastFailure();
    EXPECT_EQ(tree.Nodes().Find(key)->Text(), image.substr(image.rfind('\\') + 1));
}

TEST(LiveServices, DatesAndTimesAreTheSystemsPicturesApplied) {
    Win32Services services;
    const std::string date = services.DefaultDatePicture();
    const std::string time = services.DefaultTimePicture();
    ASSERT_FALSE(date.empty());
    ASSERT_FALSE(time.empty());
    // The fields run year, month, day of week, day, then hour to milliseconds. The years 1601 and
    // 30827 are the ends of the range the system accepts.
    const SYSTEMTIME fields[] = {
        {2000, 1, 0, 2, 3, 4, 5, 0},
        {2026, 12, 2, 22, 14, 5, 9, 250},
        {1601, 1, 1, 1, 0, 0, 0, 0},
        {30827, 12, 4, 31, 23, 59, 59, 999},
    };
    for (const SYSTEMTIME& at : fields) {
        SCOPED_TRACE(at.wYear);
        EXPECT_EQ(services.GetDateFormatA(at), FormatDatePicture(date, at));
        EXPECT_EQ(services.GetTimeFormatA(at), FormatTimePicture(time, at));
    }
    // Month 13 and hour 24 are each just past the valid range and must give no text instead of a
    // wrapped or partial one.
    EXPECT_EQ(services.GetDateFormatA({2000, 13, 0, 1, 0, 0, 0, 0}), std::nullopt);
    EXPECT_EQ(services.GetTimeFormatA({2000, 1, 0, 1, 24, 0, 0, 0}), std::nullopt);

    ::FILETIME now{};
    ::GetSystemTimeAsFileTime(&now);
    const FILETIME utc{now.dwLowDateTime, now.dwHighDateTime};
    FILETIME local;
    ASSERT_TRUE(services.FileTimeToLocalFileTime(utc, local));
    // Ticks are 100 nanoseconds, so 600,000,000 make a minute. West of UTC the unsigned difference
    // wraps, and the cast makes it negative again: five hours behind gives -180,000,000,000 ticks,
    // or -300 minutes.
    const auto offset = static_cast<std::int64_t>(local.Ticks() - utc.Ticks()) / 600'000'000;
    EXPECT_EQ(services.UtcOffsetMinutes(), offset);
}

// Owns a folder for one test and removes it at the end, also when an assertion leaves the test
// early.
class TemporaryFolder {
  public:
    TemporaryFolder() {
        wchar_t base[MAX_PATH + 1];
        ::GetTempPathW(MAX_PATH + 1, base);
        path_ = std::wstring(base) + L"ruroviz-" + std::to_wstring(::GetCurrentProcessId());
        ::CreateDirectoryW(path_.c_str(), nullptr);
    }
    // The file goes first, because Windows removes only empty folders.
    ~TemporaryFolder() {
        ::DeleteFileW(File().c_str());
        ::RemoveDirectoryW(path_.c_str());
    }
    // A copy would delete the same folder a second time.
    TemporaryFolder(const TemporaryFolder&) = delete;
    TemporaryFolder& operator=(const TemporaryFolder&) = delete;
    const std::wstring& Path() const { return path_; }
    // The u with diaeresis is outside ASCII, so the file is found only if the UTF-8 path is
    // converted correctly.
    std::wstring File() const { return path_ + L"\\M\u00fcller.bin"; }

  private:
    std::wstring path_;
};

TEST(LiveServices, ReadFileBytesReadsRegularFilesOnlyByTheirUtf8Path) {
    TemporaryFolder folder;
    // Opened without sharing, so the handle has to be closed before the backend can read the file.
    const HANDLE file = ::CreateFileW(folder.File().c_str(), GENERIC_WRITE, 0, nullptr,
                                      CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(file, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ::WriteFile(file, "MZ0123456789", 12, &written, nullptr);
    ::CloseHandle(file);

    Win32Services services;
    // The file holds 12 bytes. Offset 2 skips "MZ"; offset 10 leaves two bytes although 100 are
    // asked for; an offset past the end gives an empty text, which is a success and differs from
    // no value.
    EXPECT_EQ(services.ReadFileBytes({}, win32::TextOf(folder.File()), 2, 4), "0123");
    EXPECT_EQ(services.ReadFileBytes({}, win32::TextOf(folder.File()), 10, 100), "89");
    EXPECT_EQ(services.ReadFileBytes({}, win32::TextOf(folder.File()), 100, 4), "");
    EXPECT_EQ(services.ReadFileBytes({}, win32::TextOf(folder.Path()), 0, 4), std::nullopt)
        << "a folder";
    EXPECT_EQ(services.ReadFileBytes({}, win32::TextOf(folder.Path()) + "\\missing", 0, 4),
              std::nullopt);
    // The failure text names the path that could not be read.
    EXPECT_THAT(services.LastFailure(), testing::HasSubstr("missing"));
    EXPECT_EQ(services.ReadFileBytes({}, "NUL", 0, 4), std::nullopt) << "a device";

    // A pipe with nobody writing: reading it would block.
    const std::wstring pipeName =
        L"\\\\.\\pipe\\ruroviz-" + std::to_wstring(::GetCurrentProcessId());
    // The pipe exists and can be named like a file, so only a check of what kind of object it is
    // keeps the call from waiting for data.
    const HANDLE pipe = ::CreateNamedPipeW(pipeName.c_str(), PIPE_ACCESS_OUTBOUND,
                                           PIPE_TYPE_BYTE | PIPE_WAIT, 1, 0, 0, 0, nullptr);
    ASSERT_NE(pipe, INVALID_HANDLE_VALUE);
    EXPECT_EQ(services.ReadFileBytes({}, win32::TextOf(pipeName), 0, 4), std::nullopt);
    ::CloseHandle(pipe);
}

}  // namespace
}  // namespace ruroviz
