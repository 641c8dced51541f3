#include "sysinfo/win32/Win32Services.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "sysinfo/win32/AnsiText.h"
#include "sysinfo/win32/NativeRecords.h"
#include "sysinfo/win32/Win32Entries.h"

namespace ruroviz::win32 {

namespace {

// First buffer sizes; each grows until the answer fits. MAX_PATH (minwindef.h) holds
// most paths at once.
constexpr std::size_t kFirstListLength = 1024;
constexpr std::size_t kFirstTextLength = MAX_PATH + 1;
// The date and time texts: the size the services always passed (255 characters).
constexpr int kFormatBufferSize = 255;

// How a list call says that its buffer was too small: PSAPI's EnumProcesses reports the
// bytes it wrote (a full buffer may have cut the list), EnumProcessModules and
// EnumDeviceDrivers the bytes the whole list needs ("EnumProcesses function (psapi.h)",
// Microsoft Learn).
enum class ListAnswer { BytesWritten, BytesNeeded };

// The size of a single value of NtQueryInformationProcess, by class: handles are
// pointer-sized, the others ULONGs (winternl.h, ntddk.h; measured on Windows and Wine: a
// 64-bit process's ProcessDebugPort takes 8 bytes, 4 gives STATUS_INFO_LENGTH_MISMATCH).
struct SingleValueSize {
    PROCESSINFOCLASS infoClass;
    ULONG size;
};
constexpr SingleValueSize kSingleValueSizes[] = {
    {PROCESSINFOCLASS::ProcessDebugPort, sizeof(HANDLE)},
    {PROCESSINFOCLASS::ProcessExceptionPort, sizeof(HANDLE)},
    {PROCESSINFOCLASS::ProcessDefaultHardErrorMode, sizeof(ULONG)},
    {PROCESSINFOCLASS::ProcessWx86Information, sizeof(ULONG)},
    {PROCESSINFOCLASS::ProcessHandleCount, sizeof(ULONG)},
    {PROCESSINFOCLASS::ProcessPriorityBoost, sizeof(ULONG)},
};

ULONG SingleValueSizeOf(PROCESSINFOCLASS infoClass) {
    for (const auto& entry : kSingleValueSizes) {
        if (entry.infoClass == infoClass) {
            return entry.size;
        }
    }
    return sizeof(ULONG);
}

HANDLE NativeHandle(Handle handle) {
    return reinterpret_cast<HANDLE>(static_cast<std::uintptr_t>(handle));
}

template <typename Pointer>
std::uint64_t Address(Pointer* pointer) {
    return reinterpret_cast<std::uintptr_t>(pointer);
}

// Zero-extended: a 32-bit field keeps its bits (an ExitStatus of C0000005 stays C0000005).
std::uint64_t Unsigned(LONG value) { return static_cast<std::uint32_t>(value); }

::FILETIME NativeFileTime(const FILETIME& time) {
    return {time.dwLowDateTime, time.dwHighDateTime};
}
FILETIME FileTimeOf(const ::FILETIME& time) { return {time.dwLowDateTime, time.dwHighDateTime}; }

::SYSTEMTIME NativeSystemTime(const SYSTEMTIME& time) {
    return {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
            time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
}
SYSTEMTIME SystemTimeOf(const ::SYSTEMTIME& time) {
    return {time.wYear, time.wMonth,  time.wDayOfWeek, time.wDay,
            time.wHour, time.wMinute, time.wSecond,    time.wMilliseconds};
}

// A buffer of `length` items, where the byte count still fits the DWORD the calls take.
template <typename Item>
bool Resize(std::vector<Item>& items, std::size_t length) {
    if (length > MAXDWORD / sizeof(Item)) {
        return false;
    }
    try {
        items.resize(length);
    } catch (const std::bad_alloc&) {
        return false;
    }
    return true;
}

template <typename Item>
DWORD ByteSize(const std::vector<Item>& items) {
    return static_cast<DWORD>(items.size() * sizeof(Item));
}

std::string LocaleText(LCTYPE item) {
    char text[128];
    const int length = ::GetLocaleInfoA(LOCALE_USER_DEFAULT, item, text, sizeof text);
    return length > 0 ? AnsiToUtf8(std::string_view(text, static_cast<std::size_t>(length - 1)))
                      : std::string();
}

// Read access for the executable type check, without taking the file from anyone: others
// may go on reading, writing and deleting it.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

class OwnedFile {
  public:
    explicit OwnedFile(HANDLE file) : file_(file) {}
    ~OwnedFile() {
        if (file_ != INVALID_HANDLE_VALUE) {
            ::CloseHandle(file_);
        }
    }
    OwnedFile(const OwnedFile&) = delete;
    OwnedFile& operator=(const OwnedFile&) = delete;
    HANDLE Get() const { return file_; }

  private:
    HANDLE file_;
};

// A disk file, not a directory: a pipe, a console or another device is never read, since
// reading one may block or take what belongs to someone else ("GetFileType function
// (fileapi.h)", Microsoft Learn).
bool IsRegularFile(HANDLE file) {
    if (::GetFileType(file) != FILE_TYPE_DISK) {
        return false;
    }
    BY_HANDLE_FILE_INFORMATION information{};
    return ::GetFileInformationByHandle(file, &information) &&
           (information.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
}

}  // namespace

Win32Services::Win32Services(EntryResolver resolver)
    : resolver_(std::move(resolver)), entries_(std::make_unique<Win32Entries>()) {}

Win32Services::~Win32Services() = default;

template <typename Entry>
auto Win32Services::Bind(Entry& entry) {
    return entry.Get(resolver_);
}

bool Win32Services::Fail(const char* operation, std::string subject, std::uint32_t error) {
    lastFailure_ = {Win32Failure::Kind::WindowsError, operation, std::move(subject), error};
    return false;
}

NTSTATUS Win32Services::FailNt(const char* operation, Handle process, NTSTATUS status) {
    lastFailure_ = {Win32Failure::Kind::NtStatus, operation, std::to_string(process), status};
    return status;
}

// A text from an ANSI call that returns the characters it wrote: the buffer grows while
// the answer fills it, so a longer text is read whole.
template <typename Length, typename Call>
std::string Win32Services::ReadText(const char* operation, const std::string& subject, Call call) {
    if (textBuffer_.size() < kFirstTextLength) {
        textBuffer_.resize(kFirstTextLength);
    }
    for (;;) {
        const auto size = static_cast<Length>(textBuffer_.size());
        const auto length = call(textBuffer_.data(), size);
        if (length == 0) {
            Fail(operation, subject, ::GetLastError());
            return {};
        }
        if (length + 1 < size) {
            return AnsiToUtf8(std::string_view(textBuffer_.data(), length));
        }
        if (textBuffer_.size() > MAXDWORD / 2) {
            Fail(operation, subject, ERROR_INSUFFICIENT_BUFFER);
            return {};
        }
        textBuffer_.resize(textBuffer_.size() * 2);
    }
}

// A list from a PSAPI call that fills a buffer of items: the buffer grows until the whole
// list fits, however long it is. The answer is the count of items at the buffer's start.
template <typename Item, typename Call>
std::optional<std::size_t> Win32Services::ReadList(const char* operation,
                                                   const std::string& subject,
                                                   bool answersBytesNeeded,
                                                   std::vector<Item>& buffer, Call call) {
    if (buffer.size() < kFirstListLength && !Resize(buffer, kFirstListLength)) {
        Fail(operation, subject, ERROR_NOT_ENOUGH_MEMORY);
        return std::nullopt;
    }
    for (;;) {
        const DWORD capacity = ByteSize(buffer);
        DWORD answered = 0;
        if (!call(buffer.data(), capacity, &answered)) {
            Fail(operation, subject, ::GetLastError());
            return std::nullopt;
        }
        // EnumProcesses reports the bytes it wrote, so only a buffer it left part empty
        // surely holds the whole list; the others report the bytes the whole list needs.
        const bool complete = answersBytesNeeded ? answered <= capacity : answered < capacity;
        if (complete) {
            return answered / sizeof(Item);
        }
        const std::size_t needed = answersBytesNeeded ? answered / sizeof(Item) + 1 : 0;
        if (!Resize(buffer, needed > 2 * buffer.size() ? needed : 2 * buffer.size())) {
            Fail(operation, subject, ERROR_NOT_ENOUGH_MEMORY);
            return std::nullopt;
        }
    }
}

bool Win32Services::GetVersionExA(OSVERSIONINFOA& info) {
    const auto getVersion = Bind(entries_->GetVersionExA);
    if (getVersion == nullptr) {
        return Fail("GetVersionExA", {}, kMissingEntryError);
    }
    ::OSVERSIONINFOA native{};
    native.dwOSVersionInfoSize = sizeof native;  // 148 bytes
    if (!getVersion(&native)) {
        return Fail("GetVersionExA", {}, ::GetLastError());
    }
    info.dwOSVersionInfoSize = native.dwOSVersionInfoSize;
    info.dwMajorVersion = native.dwMajorVersion;
    info.dwMinorVersion = native.dwMinorVersion;
    info.dwBuildNumber = native.dwBuildNumber;
    info.dwPlatformId = native.dwPlatformId;
    info.szCSDVersion = AnsiToUtf8(std::string_view(
        native.szCSDVersion, ::strnlen(native.szCSDVersion, sizeof native.szCSDVersion)));
    return true;
}

std::string Win32Services::GetWindowsDirectoryA() {
    const auto getDirectory = Bind(entries_->GetWindowsDirectoryA);
    if (getDirectory == nullptr) {
        Fail("GetWindowsDirectoryA", {}, kMissingEntryError);
        return {};
    }
    // Too small a buffer returns the size needed, which is never below the buffer's.
    return ReadText<UINT>("GetWindowsDirectoryA", {},
                          [&](char* text, UINT size) { return getDirectory(text, size); });
}

bool Win32Services::CloseHandle(Handle handle) {
    const auto close = Bind(entries_->CloseHandle);
    if (close == nullptr) {
        return Fail("CloseHandle", std::to_string(handle), kMissingEntryError);
    }
    return close(NativeHandle(handle))
               ? true
               : Fail("CloseHandle", std::to_string(handle), ::GetLastError());
}

bool Win32Services::FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) {
    const auto toLocal = Bind(entries_->FileTimeToLocalFileTime);
    if (toLocal == nullptr) {
        return Fail("FileTimeToLocalFileTime", {}, kMissingEntryError);
    }
    const ::FILETIME native = NativeFileTime(fileTime);
    ::FILETIME local{};
    if (!toLocal(&native, &local)) {
        return Fail("FileTimeToLocalFileTime", std::to_string(fileTime.Ticks()), ::GetLastError());
    }
    localFileTime = FileTimeOf(local);
    return true;
}

bool Win32Services::FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) {
    const auto toSystem = Bind(entries_->FileTimeToSystemTime);
    if (toSystem == nullptr) {
        return Fail("FileTimeToSystemTime", {}, kMissingEntryError);
    }
    const ::FILETIME native = NativeFileTime(fileTime);
    ::SYSTEMTIME fields{};
    if (!toSystem(&native, &fields)) {
        return Fail("FileTimeToSystemTime", std::to_string(fileTime.Ticks()), ::GetLastError());
    }
    systemTime = SystemTimeOf(fields);
    return true;
}

namespace {

// GetDateFormatA and GetTimeFormatA with locale 0, flags 0 and no picture: the user's
// default formats. The answer counts the terminating null.
template <typename Format>
std::optional<std::string> FormatDefault(Format format, const SYSTEMTIME& fields) {
    const ::SYSTEMTIME native = NativeSystemTime(fields);
    char text[kFormatBufferSize];
    int length = format(0, 0, &native, nullptr, text, kFormatBufferSize);
    if (length > 0) {
        return AnsiToUtf8(std::string_view(text, static_cast<std::size_t>(length - 1)));
    }
    if (::GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
        return std::nullopt;
    }
    std::string longer(static_cast<std::size_t>(format(0, 0, &native, nullptr, nullptr, 0)), '\0');
    length = longer.empty()
                 ? 0
                 : format(0, 0, &native, nullptr, longer.data(), static_cast<int>(longer.size()));
    if (length <= 0) {
        return std::nullopt;
    }
    longer.resize(static_cast<std::size_t>(length - 1));
    return AnsiToUtf8(longer);
}

}  // namespace

std::optional<std::string> Win32Services::GetDateFormatA(const SYSTEMTIME& date) {
    const auto format = Bind(entries_->GetDateFormatA);
    if (format == nullptr) {
        Fail("GetDateFormatA", {}, kMissingEntryError);
        return std::nullopt;
    }
    auto text = FormatDefault(format, date);
    if (!text) {
        Fail("GetDateFormatA", {}, ::GetLastError());
    }
    return text;
}

std::optional<std::string> Win32Services::GetTimeFormatA(const SYSTEMTIME& time) {
    const auto format = Bind(entries_->GetTimeFormatA);
    if (format == nullptr) {
        Fail("GetTimeFormatA", {}, kMissingEntryError);
        return std::nullopt;
    }
    auto text = FormatDefault(format, time);
    if (!text) {
        Fail("GetTimeFormatA", {}, ::GetLastError());
    }
    return text;
}

Handle Win32Services::OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                  ProcessId processId) {
    const auto open = Bind(entries_->OpenProcess);
    if (open == nullptr) {
        Fail("OpenProcess", std::to_string(processId), kMissingEntryError);
        return 0;
    }
    if (processId > MAXDWORD) {
        Fail("OpenProcess", std::to_string(processId), ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Exactly the rights asked for; where they are refused, nothing else is tried.
    const HANDLE process =
        open(desiredAccess, inheritHandle ? TRUE : FALSE, static_cast<DWORD>(processId));
    if (process == nullptr) {
        Fail("OpenProcess", std::to_string(processId), ::GetLastError());
        return 0;
    }
    return Address(process);
}

bool Win32Services::GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                                    FILETIME& kernelTime, FILETIME& userTime) {
    const auto getTimes = Bind(entries_->GetProcessTimes);
    if (getTimes == nullptr) {
        return Fail("GetProcessTimes", std::to_string(process), kMissingEntryError);
    }
    ::FILETIME creation{}, exit{}, kernel{}, user{};
    if (!getTimes(NativeHandle(process), &creation, &exit, &kernel, &user)) {
        return Fail("GetProcessTimes", std::to_string(process), ::GetLastError());
    }
    creationTime = FileTimeOf(creation);
    exitTime = FileTimeOf(exit);
    kernelTime = FileTimeOf(kernel);
    userTime = FileTimeOf(user);
    return true;
}

bool Win32Services::GetProcessWorkingSetSize(Handle process, std::uint64_t& minimumWorkingSetSize,
                                             std::uint64_t& maximumWorkingSetSize) {
    const auto getSize = Bind(entries_->GetProcessWorkingSetSize);
    if (getSize == nullptr) {
        return Fail("GetProcessWorkingSetSize", std::to_string(process), kMissingEntryError);
    }
    SIZE_T minimum = 0;
    SIZE_T maximum = 0;
    if (!getSize(NativeHandle(process), &minimum, &maximum)) {
        return Fail("GetProcessWorkingSetSize", std::to_string(process), ::GetLastError());
    }
    minimumWorkingSetSize = minimum;
    maximumWorkingSetSize = maximum;
    return true;
}

bool Win32Services::EnumProcesses(std::vector<ProcessId>& processIds) {
    const auto enumerate = Bind(entries_->EnumProcesses);
    if (enumerate == nullptr) {
        return Fail("EnumProcesses", {}, kMissingEntryError);
    }
    const auto count = ReadList("EnumProcesses", {}, false, processBuffer_,
                                [&](std::uint32_t* ids, DWORD bytes, DWORD* written) {
                                    return enumerate(reinterpret_cast<DWORD*>(ids), bytes, written);
                                });
    if (!count) {
        return false;
    }
    processIds.assign(processBuffer_.begin(), processBuffer_.begin() + *count);
    return true;
}

bool Win32Services::EnumProcessModules(Handle process, std::vector<Handle>& modules) {
    const auto enumerate = Bind(entries_->EnumProcessModules);
    if (enumerate == nullptr) {
        return Fail("EnumProcessModules", std::to_string(process), kMissingEntryError);
    }
    const auto count =
        ReadList("EnumProcessModules", std::to_string(process), true, moduleBuffer_,
                 [&](void** items, DWORD bytes, DWORD* needed) {
                     return enumerate(NativeHandle(process), reinterpret_cast<HMODULE*>(items),
                                      bytes, needed);
                 });
    if (!count) {
        return false;
    }
    modules.resize(*count);
    for (std::size_t at = 0; at < *count; ++at) {
        modules[at] = Address(moduleBuffer_[at]);
    }
    return true;
}

std::string Win32Services::GetProcessImageFileNameA(Handle) { return {}; }

std::string Win32Services::GetModuleFileNameExA(Handle process, Handle module) {
    const auto getName = Bind(entries_->GetModuleFileNameExA);
    if (getName == nullptr) {
        Fail("GetModuleFileNameExA", std::to_string(process), kMissingEntryError);
        return {};
    }
    return ReadText<DWORD>(
        "GetModuleFileNameExA", std::to_string(process), [&](char* text, DWORD size) {
            return getName(NativeHandle(process), static_cast<HMODULE>(NativeHandle(module)), text,
                           size);
        });
}

bool Win32Services::GetModuleInformation(Handle process, Handle module, MODULEINFO& info) {
    const auto getInformation = Bind(entries_->GetModuleInformation);
    if (getInformation == nullptr) {
        return Fail("GetModuleInformation", std::to_string(process), kMissingEntryError);
    }
    NativeModuleInfo native{};
    if (!getInformation(NativeHandle(process), static_cast<HMODULE>(NativeHandle(module)), &native,
                        sizeof native)) {
        return Fail("GetModuleInformation", std::to_string(process), ::GetLastError());
    }
    info.lpBaseOfDll = Address(native.lpBaseOfDll);
    info.SizeOfImage = native.SizeOfImage;
    info.EntryPoint = Address(native.EntryPoint);
    return true;
}

bool Win32Services::GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) {
    const auto getCounters = Bind(entries_->GetProcessMemoryInfo);
    if (getCounters == nullptr) {
        return Fail("GetProcessMemoryInfo", std::to_string(process), kMissingEntryError);
    }
    NativeProcessMemoryCounters native{};
    native.cb = sizeof native;
    if (!getCounters(NativeHandle(process), &native, sizeof native)) {
        return Fail("GetProcessMemoryInfo", std::to_string(process), ::GetLastError());
    }
    counters.cb = native.cb;
    counters.PageFaultCount = native.PageFaultCount;
    counters.PeakWorkingSetSize = native.PeakWorkingSetSize;
    counters.WorkingSetSize = native.WorkingSetSize;
    counters.QuotaPeakPagedPoolUsage = native.QuotaPeakPagedPoolUsage;
    counters.QuotaPagedPoolUsage = native.QuotaPagedPoolUsage;
    counters.QuotaPeakNonPagedPoolUsage = native.QuotaPeakNonPagedPoolUsage;
    counters.QuotaNonPagedPoolUsage = native.QuotaNonPagedPoolUsage;
    counters.PagefileUsage = native.PagefileUsage;
    counters.PeakPagefileUsage = native.PeakPagefileUsage;
    return true;
}

bool Win32Services::EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) {
    const auto enumerate = Bind(entries_->EnumDeviceDrivers);
    if (enumerate == nullptr) {
        return Fail("EnumDeviceDrivers", {}, kMissingEntryError);
    }
    const auto count = ReadList(
        "EnumDeviceDrivers", {}, true, driverBuffer_,
        [&](void** bases, DWORD bytes, DWORD* needed) { return enumerate(bases, bytes, needed); });
    if (!count) {
        return false;
    }
    imageBases.resize(*count);
    for (std::size_t at = 0; at < *count; ++at) {
        imageBases[at] = Address(driverBuffer_[at]);
    }
    return true;
}

// Windows names a driver by its image base; the position is not needed.
std::string Win32Services::GetDeviceDriverBaseNameA(std::size_t, std::uint64_t imageBase) {
    const auto getName = Bind(entries_->GetDeviceDriverBaseNameA);
    if (getName == nullptr) {
        Fail("GetDeviceDriverBaseNameA", std::to_string(imageBase), kMissingEntryError);
        return {};
    }
    return ReadText<DWORD>(
        "GetDeviceDriverBaseNameA", std::to_string(imageBase),
        [&](char* text, DWORD size) { return getName(NativeHandle(imageBase), text, size); });
}

std::string Win32Services::GetDeviceDriverFileNameA(std::size_t, std::uint64_t imageBase) {
    const auto getName = Bind(entries_->GetDeviceDriverFileNameA);
    if (getName == nullptr) {
        Fail("GetDeviceDriverFileNameA", std::to_string(imageBase), kMissingEntryError);
        return {};
    }
    return ReadText<DWORD>(
        "GetDeviceDriverFileNameA", std::to_string(imageBase),
        [&](char* text, DWORD size) { return getName(NativeHandle(imageBase), text, size); });
}

// One native query into a zeroed record of the running build's layout.
template <typename Native>
NTSTATUS Win32Services::QueryNative(Handle process, std::uint32_t infoClass, Native& native) {
    const auto query = Bind(entries_->NtQueryInformationProcess);
    if (query == nullptr) {
        return FailNt("NtQueryInformationProcess", process, kStatusProcedureNotFound);
    }
    native = Native{};
    ULONG returned = 0;
    const auto status = static_cast<NTSTATUS>(
        query(NativeHandle(process), infoClass, &native, sizeof native, &returned));
    return status == kStatusSuccess ? status : FailNt("NtQueryInformationProcess", process, status);
}

NTSTATUS Win32Services::NtQueryInformationProcess(Handle process,
                                                  PROCESS_BASIC_INFORMATION& information) {
    NativeProcessBasicInformation native;
    const NTSTATUS status = QueryNative(
        process, static_cast<std::uint32_t>(PROCESSINFOCLASS::ProcessBasicInformation), native);
    if (status == kStatusSuccess) {
        information.ExitStatus = Unsigned(native.ExitStatus);
        information.PebBaseAddress = Address(native.PebBaseAddress);
        information.AffinityMask = native.AffinityMask;
        information.BasePriority = Unsigned(native.BasePriority);
        information.UniqueProcessId = native.UniqueProcessId;
        information.InheritedFromUniqueProcessId = native.InheritedFromUniqueProcessId;
    }
    return status;
}

NTSTATUS Win32Services::NtQueryInformationProcess(Handle process, VM_COUNTERS& information) {
    NativeVmCounters native;
    const NTSTATUS status = QueryNative(
        process, static_cast<std::uint32_t>(PROCESSINFOCLASS::ProcessVmCounters), native);
    if (status == kStatusSuccess) {
        information.PeakVirtualSize = native.PeakVirtualSize;
        information.VirtualSize = native.VirtualSize;
        information.PageFaultCount = native.PageFaultCount;
        information.PeakWorkingSetSize = native.PeakWorkingSetSize;
        information.WorkingSetSize = native.WorkingSetSize;
        information.QuotaPeakPagedPoolUsage = native.QuotaPeakPagedPoolUsage;
        information.QuotaPagedPoolUsage = native.QuotaPagedPoolUsage;
        information.QuotaPeakNonPagedPoolUsage = native.QuotaPeakNonPagedPoolUsage;
        information.QuotaNonPagedPoolUsage = native.QuotaNonPagedPoolUsage;
        information.PagefileUsage = native.PagefileUsage;
        information.PeakPagefileUsage = native.PeakPagefileUsage;
    }
    return status;
}

NTSTATUS Win32Services::NtQueryInformationProcess(Handle process,
                                                  POOLED_USAGE_AND_LIMITS& information) {
    NativePooledUsageAndLimits native;
    const NTSTATUS status = QueryNative(
        process, static_cast<std::uint32_t>(PROCESSINFOCLASS::ProcessPooledUsageAndLimits), native);
    if (status == kStatusSuccess) {
        information.PeakPagedPoolUsage = native.PeakPagedPoolUsage;
        information.PagedPoolUsage = native.PagedPoolUsage;
        information.PagedPoolLimit = native.PagedPoolLimit;
        information.PeakNonPagedPoolUsage = native.PeakNonPagedPoolUsage;
        information.NonPagedPoolUsage = native.NonPagedPoolUsage;
        information.NonPagedPoolLimit = native.NonPagedPoolLimit;
        information.PeakPagefileUsage = native.PeakPagefileUsage;
        information.PagefileUsage = native.PagefileUsage;
        information.PagefileLimit = native.PagefileLimit;
    }
    return status;
}

NTSTATUS Win32Services::NtQueryInformationProcess(Handle process, PROCESSINFOCLASS singleValueClass,
                                                  std::uint64_t& value) {
    const auto query = Bind(entries_->NtQueryInformationProcess);
    if (query == nullptr) {
        return FailNt("NtQueryInformationProcess", process, kStatusProcedureNotFound);
    }
    // A ULONG answer fills the low half of the zeroed pointer-sized buffer (little endian).
    ULONG_PTR native = 0;
    ULONG returned = 0;
    const auto status =
        static_cast<NTSTATUS>(query(NativeHandle(process), static_cast<ULONG>(singleValueClass),
                                    &native, SingleValueSizeOf(singleValueClass), &returned));
    if (status != kStatusSuccess) {
        return FailNt("NtQueryInformationProcess", process, status);
    }
    value = native;
    return status;
}

std::int32_t Win32Services::UtcOffsetMinutes() const {
    // UTC = local time + bias, the bias of the period in force now ("TIME_ZONE_INFORMATION
    // structure (timezoneapi.h)", Microsoft Learn), as FileTimeToLocalFileTime applies it.
    TIME_ZONE_INFORMATION zone{};
    switch (::GetTimeZoneInformation(&zone)) {
        case TIME_ZONE_ID_STANDARD:
            return -static_cast<std::int32_t>(zone.Bias + zone.StandardBias);
        case TIME_ZONE_ID_DAYLIGHT:
            return -static_cast<std::int32_t>(zone.Bias + zone.DaylightBias);
        case TIME_ZONE_ID_UNKNOWN:
            return -static_cast<std::int32_t>(zone.Bias);
        default:
            return 0;
    }
}

std::string Win32Services::DefaultDatePicture() const { return LocaleText(LOCALE_SSHORTDATE); }

std::string Win32Services::DefaultTimePicture() const { return LocaleText(LOCALE_STIMEFORMAT); }

// Every process of a Windows session sees the same files: the path is opened as it is.
std::optional<std::string> Win32Services::ReadFileBytes(const FileOwner& /*owner*/,
                                                        const std::string& path,
                                                        std::uint64_t offset, std::size_t count) {
    const OwnedFile file(::CreateFileW(Utf8ToWide(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file.Get() == INVALID_HANDLE_VALUE) {
        Fail("CreateFileW", path, ::GetLastError());
        return std::nullopt;
    }
    if (!IsRegularFile(file.Get())) {
        Fail("GetFileType", path, ERROR_INVALID_FUNCTION);
        return std::nullopt;
    }
    LARGE_INTEGER position{};
    position.QuadPart = static_cast<LONGLONG>(offset);
    if (offset > static_cast<std::uint64_t>(MAXLONGLONG) ||
        !::SetFilePointerEx(file.Get(), position, nullptr, FILE_BEGIN)) {
        return std::string();  // beyond any end: nothing to read
    }
    std::string bytes(count, '\0');
    std::size_t got = 0;
    while (got < count) {
        const DWORD ask = static_cast<DWORD>(count - got > MAXDWORD ? MAXDWORD : count - got);
        DWORD read = 0;
        if (!::ReadFile(file.Get(), bytes.data() + got, ask, &read, nullptr) || read == 0) {
            break;
        }
        got += read;
    }
    bytes.resize(got);
    return bytes;
}

}  // namespace ruroviz::win32
