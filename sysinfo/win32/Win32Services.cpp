#include "sysinfo/win32/Win32Services.h"

#include <windows.h>

#include <cstring>
#include <new>

#include "sysinfo/win32/AnsiText.h"
#include "sysinfo/win32/NativeRecords.h"
#include "sysinfo/win32/UniqueHandle.h"
#include "sysinfo/win32/Win32Entries.h"

namespace ruroviz::win32 {

namespace {

// First buffer sizes; each grows until the answer fits. MAX_PATH (minwindef.h) holds
// most paths at once.
constexpr std::size_t kFirstListLength = 1024;
constexpr std::size_t kFirstTextLength = MAX_PATH + 1;
// No text of the system is longer: a UNICODE_STRING holds at most 32767 UTF-16 characters
// (ntdef.h), each at most two bytes in an ANSI code page.
constexpr std::size_t kLongestText = 2 * 32768;
// The date and time texts: the size the services always passed (255 characters).
constexpr int kFormatBufferSize = 255;

// How a list call says that its buffer was too small: PSAPI's EnumProcesses reports the
// bytes it wrote (a full buffer may have cut the list), EnumProcessModules and
// EnumDeviceDrivers the bytes the whole list needs ("EnumProcesses function (psapi.h)",
// Microsoft Learn).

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

bool Win32Services::Fail(CallFailure::Kind kind, const char* operation, std::string subject,
                         std::uint32_t code) {
    lastFailure_ = {kind, operation, std::move(subject), code};
    return false;
}

// The one way an entry of the table is called: bound at its first call, called, and a
// failure recorded under the entry's own name, with the code the entry reports it by. A
// missing library or entry fails as the system fails a call it cannot find (winerror.h
// ERROR_PROC_NOT_FOUND, ntstatus.h STATUS_PROCEDURE_NOT_FOUND), answering zero, false or
// null, or that status.
template <typename Function, FailureReport kReport, typename... Args>
auto Win32Services::Call(BoundEntry<Function, kReport>& entry, const std::string& subject,
                         Args... args) {
    const Function function = entry.Get(resolver_);
    using Result = decltype(function(args...));
    if constexpr (kReport == FailureReport::Status) {
        if (function == nullptr) {
            Fail(CallFailure::Kind::NtStatus, entry.Name(), subject, kStatusProcedureNotFound);
            return static_cast<Result>(kStatusProcedureNotFound);
        }
        const Result status = function(args...);
        if (status != 0) {
            Fail(CallFailure::Kind::NtStatus, entry.Name(), subject,
                 static_cast<std::uint32_t>(status));
        }
        return status;
    } else {
        if (function == nullptr) {
            Fail(CallFailure::Kind::WindowsError, entry.Name(), subject, kMissingEntryError);
            return Result{};
        }
        const Result result = function(args...);
        if (result == Result{}) {
            // Read first: anything called before it may set the thread's last error.
            const DWORD error = ::GetLastError();
            Fail(CallFailure::Kind::WindowsError, entry.Name(), subject, error);
        }
        return result;
    }
}

bool Win32Services::FailedWith(std::uint32_t error) const {
    return lastFailure_.kind == CallFailure::Kind::WindowsError && lastFailure_.code == error;
}

// A text from an ANSI call that returns the characters it wrote: the buffer grows while
// the answer fills it (or the call says it is too small), so a longer text is read whole.
template <typename Length, typename Reader>
std::string Win32Services::ReadText(const char* operation, const std::string& subject,
                                    Reader call) {
    if (textBuffer_.size() < kFirstTextLength) {
        textBuffer_.resize(kFirstTextLength);
    }
    const CallFailure before = lastFailure_;
    for (;;) {
        const auto size = static_cast<Length>(textBuffer_.size());
        const auto length = call(textBuffer_.data(), size);
        const bool tooSmall = length == 0 && FailedWith(ERROR_INSUFFICIENT_BUFFER);
        if (length == 0 && !tooSmall) {
            return {};
        }
        if (length != 0 && length + 1 < size) {
            return AnsiToUtf8(std::string_view(textBuffer_.data(), length));
        }
        if (textBuffer_.size() >= kLongestText) {
            Fail(CallFailure::Kind::WindowsError, operation, subject, ERROR_INSUFFICIENT_BUFFER);
            return {};
        }
        lastFailure_ = before;  // a buffer too small is no failure of the operation
        textBuffer_.resize(textBuffer_.size() * 2);
    }
}

// A list from a PSAPI call that fills a buffer of items: the buffer grows until the whole
// list fits, however long it is. The answer is the count of items at the buffer's start.
template <typename Item, typename Reader>
std::optional<std::size_t> Win32Services::ReadList(const char* operation,
                                                   const std::string& subject, ListAnswer answer,
                                                   std::vector<Item>& buffer, Reader call) {
    if (buffer.size() < kFirstListLength && !Resize(buffer, kFirstListLength)) {
        Fail(CallFailure::Kind::WindowsError, operation, subject, ERROR_NOT_ENOUGH_MEMORY);
        return std::nullopt;
    }
    for (;;) {
        const DWORD capacity = ByteSize(buffer);
        DWORD answered = 0;
        if (!call(buffer.data(), capacity, &answered)) {
            return std::nullopt;
        }
        // EnumProcesses reports the bytes it wrote, so only a buffer it left part empty
        // surely holds the whole list; the others report the bytes the whole list needs.
        const bool needed = answer == ListAnswer::BytesNeeded;
        if (needed ? answered <= capacity : answered < capacity) {
            return answered / sizeof(Item);
        }
        const std::size_t length = needed ? answered / sizeof(Item) + 1 : 0;
        if (!Resize(buffer, length > 2 * buffer.size() ? length : 2 * buffer.size())) {
            Fail(CallFailure::Kind::WindowsError, operation, subject, ERROR_NOT_ENOUGH_MEMORY);
            return std::nullopt;
        }
    }
}

bool Win32Services::GetVersionExA(OSVERSIONINFOA& info) {
    ::OSVERSIONINFOA native{};
    native.dwOSVersionInfoSize = sizeof native;  // 148 bytes
    if (!Call(entries_->GetVersionExA, {}, &native)) {
        return false;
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
    auto& entry = entries_->GetWindowsDirectoryA;
    // Too small a buffer returns the size needed, which is never below the buffer's.
    return ReadText<UINT>(entry.Name(), {},
                          [&](char* text, UINT size) { return Call(entry, {}, text, size); });
}

bool Win32Services::CloseHandle(Handle handle) {
    return Call(entries_->CloseHandle, std::to_string(handle), NativeHandle(handle)) != FALSE;
}

bool Win32Services::FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) {
    const ::FILETIME native = NativeFileTime(fileTime);
    ::FILETIME local{};
    if (!Call(entries_->FileTimeToLocalFileTime, std::to_string(fileTime.Ticks()), &native,
              &local)) {
        return false;
    }
    localFileTime = FileTimeOf(local);
    return true;
}

bool Win32Services::FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) {
    const ::FILETIME native = NativeFileTime(fileTime);
    ::SYSTEMTIME fields{};
    if (!Call(entries_->FileTimeToSystemTime, std::to_string(fileTime.Ticks()), &native, &fields)) {
        return false;
    }
    systemTime = SystemTimeOf(fields);
    return true;
}

// GetDateFormatA and GetTimeFormatA with locale 0, flags 0 and no picture: the user's
// default formats. The answer counts the terminating null; where the first buffer is too
// small, the call says the size it needs.
template <typename Entry>
std::optional<std::string> Win32Services::FormatDefault(Entry& entry, const SYSTEMTIME& fields) {
    const ::SYSTEMTIME native = NativeSystemTime(fields);
    char text[kFormatBufferSize];
    const CallFailure before = lastFailure_;
    int length = Call(entry, {}, 0, 0, &native, nullptr, text, kFormatBufferSize);
    if (length > 0) {
        return AnsiToUtf8(std::string_view(text, static_cast<std::size_t>(length - 1)));
    }
    if (!FailedWith(ERROR_INSUFFICIENT_BUFFER)) {
        return std::nullopt;
    }
    lastFailure_ = before;
    std::string longer(
        static_cast<std::size_t>(Call(entry, {}, 0, 0, &native, nullptr, nullptr, 0)), '\0');
    length = longer.empty() ? 0
                            : Call(entry, {}, 0, 0, &native, nullptr, longer.data(),
                                   static_cast<int>(longer.size()));
    if (length <= 0) {
        return std::nullopt;
    }
    longer.resize(static_cast<std::size_t>(length - 1));
    return AnsiToUtf8(longer);
}

std::optional<std::string> Win32Services::GetDateFormatA(const SYSTEMTIME& date) {
    return FormatDefault(entries_->GetDateFormatA, date);
}

std::optional<std::string> Win32Services::GetTimeFormatA(const SYSTEMTIME& time) {
    return FormatDefault(entries_->GetTimeFormatA, time);
}

Handle Win32Services::OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                  ProcessId processId) {
    const std::string subject = std::to_string(processId);
    if (processId > MAXDWORD) {
        Fail(CallFailure::Kind::WindowsError, entries_->OpenProcess.Name(), subject,
             ERROR_INVALID_PARAMETER);
        return 0;
    }
    // Exactly the rights asked for; where they are refused, nothing else is tried.
    return Address(Call(entries_->OpenProcess, subject, static_cast<DWORD>(desiredAccess),
                        inheritHandle ? TRUE : FALSE, static_cast<DWORD>(processId)));
}

bool Win32Services::GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                                    FILETIME& kernelTime, FILETIME& userTime) {
    ::FILETIME creation{}, exit{}, kernel{}, user{};
    if (!Call(entries_->GetProcessTimes, std::to_string(process), NativeHandle(process), &creation,
              &exit, &kernel, &user)) {
        return false;
    }
    creationTime = FileTimeOf(creation);
    exitTime = FileTimeOf(exit);
    kernelTime = FileTimeOf(kernel);
    userTime = FileTimeOf(user);
    return true;
}

bool Win32Services::GetProcessWorkingSetSize(Handle process, std::uint64_t& minimumWorkingSetSize,
                                             std::uint64_t& maximumWorkingSetSize) {
    SIZE_T minimum = 0;
    SIZE_T maximum = 0;
    if (!Call(entries_->GetProcessWorkingSetSize, std::to_string(process), NativeHandle(process),
              &minimum, &maximum)) {
        return false;
    }
    minimumWorkingSetSize = minimum;
    maximumWorkingSetSize = maximum;
    return true;
}

bool Win32Services::EnumProcesses(std::vector<ProcessId>& processIds) {
    auto& entry = entries_->EnumProcesses;
    const auto count =
        ReadList(entry.Name(), {}, ListAnswer::BytesWritten, processBuffer_,
                 [&](std::uint32_t* ids, DWORD bytes, DWORD* written) {
                     return Call(entry, {}, reinterpret_cast<DWORD*>(ids), bytes, written);
                 });
    if (!count) {
        return false;
    }
    processIds.assign(processBuffer_.begin(), processBuffer_.begin() + *count);
    return true;
}

bool Win32Services::EnumProcessModules(Handle process, std::vector<Handle>& modules) {
    auto& entry = entries_->EnumProcessModules;
    const std::string subject = std::to_string(process);
    const auto count = ReadList(entry.Name(), subject, ListAnswer::BytesNeeded, moduleBuffer_,
                                [&](void** items, DWORD bytes, DWORD* needed) {
                                    return Call(entry, subject, NativeHandle(process),
                                                reinterpret_cast<HMODULE*>(items), bytes, needed);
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

std::string Win32Services::GetModuleFileNameExA(Handle process, Handle module) {
    auto& entry = entries_->GetModuleFileNameExA;
    const std::string subject = std::to_string(process);
    return ReadText<DWORD>(entry.Name(), subject, [&](char* text, DWORD size) {
        return Call(entry, subject, NativeHandle(process),
                    static_cast<HMODULE>(NativeHandle(module)), text, size);
    });
}

// The image's device path (\Device\HarddiskVolume1\Windows\notepad.exe), answered without
// the module list: too small a buffer fails with ERROR_INSUFFICIENT_BUFFER
// ("GetProcessImageFileNameA function (psapi.h)", Microsoft Learn).
std::string Win32Services::GetProcessImageFileNameA(Handle process) {
    auto& entry = entries_->GetProcessImageFileNameA;
    const std::string subject = std::to_string(process);
    return ReadText<DWORD>(entry.Name(), subject, [&](char* text, DWORD size) {
        return Call(entry, subject, NativeHandle(process), text, size);
    });
}

bool Win32Services::GetModuleInformation(Handle process, Handle module, MODULEINFO& info) {
    NativeModuleInfo native{};
    if (!Call(entries_->GetModuleInformation, std::to_string(process), NativeHandle(process),
              static_cast<HMODULE>(NativeHandle(module)), &native,
              static_cast<DWORD>(sizeof native))) {
        return false;
    }
    info.lpBaseOfDll = Address(native.lpBaseOfDll);
    info.SizeOfImage = native.SizeOfImage;
    info.EntryPoint = Address(native.EntryPoint);
    return true;
}

bool Win32Services::GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) {
    NativeProcessMemoryCounters native{};
    native.cb = sizeof native;
    if (!Call(entries_->GetProcessMemoryInfo, std::to_string(process), NativeHandle(process),
              &native, static_cast<DWORD>(sizeof native))) {
        return false;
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
    auto& entry = entries_->EnumDeviceDrivers;
    const auto count = ReadList(entry.Name(), {}, ListAnswer::BytesNeeded, driverBuffer_,
                                [&](void** bases, DWORD bytes, DWORD* needed) {
                                    return Call(entry, {}, bases, bytes, needed);
                                });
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
    auto& entry = entries_->GetDeviceDriverBaseNameA;
    const std::string subject = std::to_string(imageBase);
    return ReadText<DWORD>(entry.Name(), subject, [&](char* text, DWORD size) {
        return Call(entry, subject, static_cast<LPVOID>(NativeHandle(imageBase)), text, size);
    });
}

std::string Win32Services::GetDeviceDriverFileNameA(std::size_t, std::uint64_t imageBase) {
    auto& entry = entries_->GetDeviceDriverFileNameA;
    const std::string subject = std::to_string(imageBase);
    return ReadText<DWORD>(entry.Name(), subject, [&](char* text, DWORD size) {
        return Call(entry, subject, static_cast<LPVOID>(NativeHandle(imageBase)), text, size);
    });
}

// One native query into a zeroed record of the running build's layout (or a single value
// of `length` bytes).
template <typename Native>
NTSTATUS Win32Services::QueryNative(Handle process, std::uint32_t infoClass, Native& native,
                                    unsigned long length) {
    native = Native{};
    ULONG returned = 0;
    return static_cast<NTSTATUS>(Call(entries_->NtQueryInformationProcess, std::to_string(process),
                                      NativeHandle(process), static_cast<ULONG>(infoClass),
                                      static_cast<PVOID>(&native), static_cast<ULONG>(length),
                                      &returned));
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
    // A ULONG answer fills the low half of the zeroed pointer-sized buffer (little endian).
    ULONG_PTR native = 0;
    const NTSTATUS status = QueryNative(process, static_cast<std::uint32_t>(singleValueClass),
                                        native, SingleValueSizeOf(singleValueClass));
    if (status == kStatusSuccess) {
        value = native;
    }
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
    const UniqueHandle file(::CreateFileW(WideOf(path).c_str(), GENERIC_READ, kShareAll, nullptr,
                                          OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) {
        Fail(CallFailure::Kind::WindowsError, "CreateFileW", path, ::GetLastError());
        return std::nullopt;
    }
    if (!IsRegularFile(file.Get())) {
        Fail(CallFailure::Kind::WindowsError, "GetFileType", path, ERROR_INVALID_FUNCTION);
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
