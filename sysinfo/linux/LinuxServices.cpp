#include "sysinfo/linux/LinuxServices.h"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <ctime>

#include "sysinfo/Calendar.h"
#include "sysinfo/DatePicture.h"
#include "sysinfo/PsApi.h"
#include "sysinfo/linux/LocalePictures.h"
#include "sysinfo/linux/MappedFileOpener.h"
#include "sysinfo/linux/PosixFiles.h"

namespace ruroviz::linux {

namespace {

using posix::kReadFlags;
using posix::ReadAll;
using posix::ReadWholeRecord;
using posix::UniqueFd;

// 100-nanosecond units per second, and the FILETIME of the Unix epoch (1970-01-01 00:00
// UTC counted from 1601-01-01), as Windows defines FILETIME.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

// The exit status a running process reports (winbase.h STILL_ACTIVE).
constexpr std::uint64_t kStillActive = 0x103;

// include/linux/sched/prio.h: /proc/<pid>/stat reports prio - MAX_RT_PRIO.
constexpr std::int64_t kMaxRtPrio = 100;

std::uint64_t TicksOfClock(std::uint64_t clockTicks, std::uint64_t perSecond) {
    // Split so that the product cannot overflow for any uptime.
    return clockTicks / perSecond * kTicksPerSecond +
           clockTicks % perSecond * kTicksPerSecond / perSecond;
}

// The exit status a process reports once it is a zombie: the waitpid(2) status of stat
// field 52 as a shell shows it (the exit code, or 128 plus the signal that ended it).
std::uint64_t ExitStatusOf(const ProcStat& stat) {
    if (stat.state != 'Z' && stat.state != 'X') {
        return kStillActive;
    }
    const std::uint64_t signal = stat.exitCode & 0x7f;
    return signal == 0 ? (stat.exitCode >> 8) & 0xff : 128 + signal;
}

// The kernel writes -100 ... 39; the text may hold any 64-bit number, and no sum of it is
// taken in signed arithmetic (a value near the type's limit would overflow).
std::uint64_t BasePriorityOf(const ProcStat& stat) {
    if (stat.priority < -kMaxRtPrio) {
        return 0;
    }
    return static_cast<std::uint64_t>(stat.priority) + static_cast<std::uint64_t>(kMaxRtPrio);
}

std::int32_t CurrentUtcOffsetMinutes() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

// A read kept for the life of a handle, with the errno it failed with.
template <typename T>
struct Cached {
    bool loaded = false;
    std::optional<T> value;
    int error = 0;
};

// Whether `procFd` is this kernel's procfs as this process's pid namespace sees it: its
// "self" names this process.
bool IsLiveProc(int procFd) {
    if (procFd < 0 || !posix::IsProcFileSystem(procFd)) {
        return false;
    }
    const auto self = posix::ReadLinkAt(procFd, "self");
    return self && *self == DecimalText(static_cast<std::uint64_t>(::getpid()));
}

// Since Linux 6.2 the size of a procfs fd/ directory is the number of open descriptors
// (fs/proc/fd.c, proc_fd_getattr); older kernels report 0. This process has descriptors
// open (the /proc root at least), so its own fd/ tells which kind of kernel this is.
bool DescriptorsCountedBySize(int procFd) {
    struct stat about {};
    return ::fstatat(procFd, "self/fd", &about, 0) == 0 && about.st_size > 0;
}

}  // namespace

// The two limits the tree shows (getrlimit(2)): RLIMIT_RSS and RLIMIT_DATA, soft values.
struct LinuxServices::Limits {
    std::uint64_t residentSet = 0;
    std::uint64_t data = 0;
};

struct LinuxServices::Process {
    UniqueFd dir;
    UniqueFd maps;  // opened by OpenProcess, which checks that the map may be read
    // Open only while the backend keeps process files across builds: read again with pread.
    UniqueFd statFile;
    UniqueFd statusFile;
    std::string path;  // "/proc/<pid>", for messages
    ProcessId pid = 0;
    Cached<ProcStat> stat;
    Cached<ProcStatus> status;
    Cached<Limits> limits;
    Cached<std::uint64_t> handleCount;
    Cached<bool> modules;                              // loaded: `mapped` holds the modules
    std::vector<MappedModule> mapped;                  // the executable first
    std::unordered_map<Handle, std::size_t> byHandle;  // index into `mapped`
    Handle executable = 0;                             // the module that exe names; 0: none of them
    MappedFileOpener files;                            // its modules' files, as it sees them
};

LinuxServices::LinuxServices(LinuxRoots roots)
    : roots_(std::move(roots)),
      procFd_(::open(roots_.proc.c_str(), O_DIRECTORY | kReadFlags)),
      clockTicks_(static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK))),
      pageSize_(static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))),
      utcOffsetMinutes_(CurrentUtcOffsetMinutes()),
      drivers_(roots_, procFd_, lastFailure_) {
    if (procFd_ < 0) {
        Record(MakeFailure("open", roots_.proc, errno));
    }
    liveProc_ = IsLiveProc(procFd_);
    countsBySize_ = liveProc_ && DescriptorsCountedBySize(procFd_);
    if (clockTicks_ == 0 || clockTicks_ > kTicksPerSecond) {
        clockTicks_ = 100;  // USER_HZ of every Linux architecture
    }
    if (pageSize_ == 0 || pageSize_ > (std::uint64_t{1} << 30)) {
        pageSize_ = 4096;
    }
    const Pictures pictures = UserPictures();
    datePicture_ = pictures.date;
    timePicture_ = pictures.time;
}

LinuxServices::~LinuxServices() {
    processes_.clear();
    if (procFd_ >= 0) {
        ::close(procFd_);
    }
}

int LinuxServices::Record(const CallFailure& failure) {
    lastFailure_ = failure;
    return ErrnoOf(failure);
}

// kernel32 -----------------------------------------------------------------------------

bool LinuxServices::GetVersionExA(OSVERSIONINFOA& info) {
    // The platform is the one that offers the process services (2), whatever the release.
    const std::string release = ReadOsRelease(procFd_, roots_.proc, lastFailure_);
    const KernelRelease numbers = ParseKernelRelease(release);
    info.dwMajorVersion = numbers.major;
    info.dwMinorVersion = numbers.minor;
    info.dwBuildNumber = numbers.patch;
    info.dwPlatformId = kVerPlatformWin32Nt;
    info.szCSDVersion = release;
    return true;
}

std::string LinuxServices::GetWindowsDirectoryA() {
    return {};  // Linux has none; only a "\SystemRoot\" path would ask for it
}

bool LinuxServices::CloseHandle(Handle handle) {
    const auto it = processes_.find(handle);
    if (it == processes_.end()) {
        return false;
    }
    Process& process = *it->second;
    if (keptFiles_.Enabled() && process.stat.value) {
        keptFiles_.Keep(process.pid,
                        ProcessFiles{std::move(process.dir), std::move(process.statFile),
                                     std::move(process.statusFile), process.stat.value->starttime});
    }
    processes_.erase(it);
    return true;
}

void LinuxServices::KeepProcessFiles(std::size_t maxDescriptors) {
    keptFiles_.SetCap(liveProc_ ? maxDescriptors : 0);
}

bool LinuxServices::FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) {
    return AddUtcOffset(fileTime, utcOffsetMinutes_, localFileTime);
}

bool LinuxServices::FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) {
    return FileTimeToSystemTimeUtc(fileTime, systemTime);
}

std::optional<std::string> LinuxServices::GetDateFormatA(const SYSTEMTIME& date) {
    return FormatDatePicture(datePicture_, date);
}

std::optional<std::string> LinuxServices::GetTimeFormatA(const SYSTEMTIME& time) {
    return FormatTimePicture(timePicture_, time);
}

Handle LinuxServices::OpenProcess(std::uint32_t /*desiredAccess*/, bool /*inheritHandle*/,
                                  ProcessId processId) {
    if (procFd_ < 0) {
        return 0;
    }
    if (auto kept = keptFiles_.Take(processId)) {
        const CallFailure before = lastFailure_;
        if (const Handle handle = OpenKept(processId, std::move(*kept))) {
            return handle;
        }
        lastFailure_ = before;  // the kept files' process has gone: the pid is opened afresh
    }
    const std::string name = DecimalText(processId);
    auto process = NewProcess(processId, name);
    process->dir = UniqueFd(::openat(procFd_, name.c_str(), O_DIRECTORY | kReadFlags));
    if (!process->dir) {
        Record(MakeFailure("open", process->path, errno));
        return 0;
    }
    return Admit(std::move(process), std::nullopt);
}

std::unique_ptr<LinuxServices::Process> LinuxServices::NewProcess(ProcessId processId,
                                                                  const std::string& name) const {
    auto process = std::make_unique<Process>();
    process->path = roots_.proc + "/" + name;
    process->pid = processId;
    return process;
}

Handle LinuxServices::OpenKept(ProcessId processId, ProcessFiles files) {
    auto process = NewProcess(processId, DecimalText(processId));
    process->dir = std::move(files.dir);
    process->statFile = std::move(files.stat);
    process->statusFile = std::move(files.status);
    return Admit(std::move(process), files.startTime);
}

Handle LinuxServices::Admit(std::unique_ptr<Process> process,
                            std::optional<std::uint64_t> startTime) {
    // The memory map is readable exactly where ptrace(2) read access is granted
    // (PTRACE_MODE_READ_FSCREDS in fs/proc/task_mmu.c): other users' processes are not.
    process->maps = UniqueFd(::openat(process->dir.Get(), "maps", kReadFlags));
    if (!process->maps) {
        Record(MakeFailure("open", process->path + "/maps", errno));
        return 0;
    }
    // The identity is read now: a process that is gone before it could be named is not
    // opened, and every process opened answers for its own pid (and files kept from an
    // earlier build for the process they were opened on).
    const ProcStat* stat = Stat(*process);
    if (!stat) {
        return 0;
    }
    if (stat->pid != process->pid || (startTime && stat->starttime != *startTime)) {
        Record(MakeFailure("check", process->path + "/stat", ESRCH));
        return 0;
    }
    const int handle = posix::NonZeroDescriptor(process->dir.Release());
    if (handle < 0) {
        Record(MakeFailure("fcntl", process->path, errno));
        return 0;
    }
    process->dir = UniqueFd(handle);
    processes_[static_cast<Handle>(handle)] = std::move(process);
    return static_cast<Handle>(handle);
}

LinuxServices::Process* LinuxServices::Find(Handle handle) {
    const auto it = processes_.find(handle);
    return it == processes_.end() ? nullptr : it->second.get();
}

// Reads /proc/<pid>/<name> (a file the kernel writes whole at once) into the shared
// buffer and parses it into `cached`; the failure stays with the cached read. An open
// `file` (kept from an earlier build) is read again from its start; else the file is
// opened, and left open in `file` where `keep`.
template <typename T, typename Parse>
void Load(Cached<T>& cached, UniqueFd& file, bool keep, int dir, const std::string& path,
          const char* name, std::string& buffer, CallFailure& last, Parse parse) {
    cached.loaded = true;
    std::optional<std::string_view> text;
    if (file) {
        text = posix::ReadWholeRecordAgain(file.Get(), buffer);
    } else if (UniqueFd opened(::openat(dir, name, kReadFlags)); opened) {
        text = ReadWholeRecord(opened.Get(), buffer);
        if (keep && text) {
            file = std::move(opened);
        }
    }
    if (!text) {
        cached.error = errno;
        last = MakeFailure("read", path + "/" + name, cached.error);
    } else if (!(cached.value = parse(*text))) {
        cached.error = EINVAL;
        last = MakeFailure("parse", path + "/" + name, cached.error);
    }
}

// Load, once per handle.
template <typename T, typename Parse>
const T* LoadOnce(Cached<T>& cached, UniqueFd& file, bool keep, int dir, const std::string& path,
                  const char* name, std::string& buffer, CallFailure& last, Parse parse) {
    if (!cached.loaded) {
        Load(cached, file, keep, dir, path, name, buffer, last, parse);
    }
    return cached.value ? &*cached.value : nullptr;
}

const ProcStat* LinuxServices::Stat(Process& process) {
    return LoadOnce(process.stat, process.statFile, keptFiles_.Enabled(), process.dir.Get(),
                    process.path, "stat", readBuffer_, lastFailure_,
                    [](std::string_view text) { return ParseStat(text); });
}

const ProcStatus* LinuxServices::Status(Process& process) {
    return LoadOnce(process.status, process.statusFile, keptFiles_.Enabled(), process.dir.Get(),
                    process.path, "status", readBuffer_, lastFailure_, [](std::string_view text) {
                        return std::optional<ProcStatus>(ParseStatus(text));
                    });
}

const LinuxServices::Limits* LinuxServices::LimitsOf(Process& process) {
    if (!process.limits.loaded) {
        LoadLimits(process);
    }
    return process.limits.value ? &*process.limits.value : nullptr;
}

// On the live procfs the limits come from prlimit(2), two calls in place of a file's open,
// read and close; the pid they take is made sure of by the handle: a read through the handle
// after them succeeds only while the same process lives, and a pid is not handed out again
// before its process is gone. Where prlimit may not look (another user's process, without
// CAP_SYS_RESOURCE) and on fixture trees the `limits` file says the same.
void LinuxServices::LoadLimits(Process& process) {
    Cached<Limits>& limits = process.limits;
    limits.loaded = true;
    if (liveProc_) {
        struct rlimit rss {};
        struct rlimit data {};
        const auto pid = static_cast<pid_t>(process.pid);
        if (::prlimit(pid, RLIMIT_RSS, nullptr, &rss) == 0 &&
            ::prlimit(pid, RLIMIT_DATA, nullptr, &data) == 0) {
            limits.error = ErrorIfGone(process);
            if (limits.error == 0) {
                limits.value = Limits{static_cast<std::uint64_t>(rss.rlim_cur),
                                      static_cast<std::uint64_t>(data.rlim_cur)};
            }
            return;
        }
        if (errno == ESRCH) {  // the process has gone
            limits.error = Record(MakeFailure("prlimit", process.path, errno));
            return;
        }
    }
    UniqueFd unkept;  // the limits file is read only where prlimit may not look
    Load(limits, unkept, false, process.dir.Get(), process.path, "limits", readBuffer_,
         lastFailure_, [](std::string_view text) -> std::optional<Limits> {
             const auto rss = ParseLimit(text, "Max resident set");
             const auto data = ParseLimit(text, "Max data size");
             if (!rss) {
                 return std::nullopt;
             }
             return Limits{rss->soft, data ? data->soft : 0};
         });
}

// The descriptor count is that read where the tree has not asked for it yet; a count read
// before would say nothing of now.
int LinuxServices::ErrorIfGone(Process& process) {
    if (!process.handleCount.loaded) {
        return HandleCountOf(process) ? 0 : process.handleCount.error;
    }
    struct stat about {};
    if (::fstatat(process.dir.Get(), "fd", &about, 0) != 0) {
        return Record(MakeFailure("stat", process.path + "/fd", errno));
    }
    return 0;
}

bool LinuxServices::GetProcessTimes(Handle handle, FILETIME& creationTime, FILETIME& exitTime,
                                    FILETIME& kernelTime, FILETIME& userTime) {
    Process* process = Find(handle);
    const ProcStat* stat = process ? Stat(*process) : nullptr;
    const auto bootTime = stat ? BootTime() : std::nullopt;
    if (!stat || !bootTime) {
        return false;
    }
    creationTime = FILETIME::FromTicks(kUnixEpochTicks + *bootTime * kTicksPerSecond +
                                       TicksOfClock(stat->starttime, clockTicks_));
    exitTime = FILETIME{};  // /proc keeps no exit time, not even for a zombie
    kernelTime = FILETIME::FromTicks(TicksOfClock(stat->stime, clockTicks_));
    userTime = FILETIME::FromTicks(TicksOfClock(stat->utime, clockTicks_));
    return true;
}

std::optional<std::uint64_t> LinuxServices::BootTime() {
    if (!bootTime_ && procFd_ >= 0) {
        UniqueFd file(::openat(procFd_, "stat", kReadFlags));
        std::optional<std::string_view> text;
        if (!file || !(text = ReadAll(file.Get(), readBuffer_))) {
            Record(MakeFailure("read", roots_.proc + "/stat", errno));
            return std::nullopt;
        }
        bootTime_ = ParseBootTime(*text);
        if (!bootTime_) {
            Record(MakeFailure("parse", roots_.proc + "/stat", EINVAL));
        }
    }
    return bootTime_;
}

bool LinuxServices::GetProcessWorkingSetSize(Handle handle, std::uint64_t& minimumWorkingSetSize,
                                             std::uint64_t& maximumWorkingSetSize) {
    Process* process = Find(handle);
    const Limits* limits = process ? LimitsOf(*process) : nullptr;
    if (!limits) {
        return false;
    }
    // Linux keeps no resident minimum; the maximum is the RLIMIT_RSS soft limit.
    minimumWorkingSetSize = 0;
    maximumWorkingSetSize = limits->residentSet;
    return true;
}

// PSAPI --------------------------------------------------------------------------------

bool LinuxServices::EnumProcesses(std::vector<ProcessId>& processIds) {
    if (procFd_ < 0) {
        return false;
    }
    files_.Clear();
    std::vector<ProcessId> ids;
    const int error = posix::ListDirectory(procFd_, ".", [&ids](std::string_view name) {
        ProcessId id = 0;
        if (IsProcessIdName(name) &&
            std::from_chars(name.data(), name.data() + name.size(), id).ec == std::errc()) {
            ids.push_back(id);
        }
    });
    if (error != 0) {
        Record(MakeFailure("list", roots_.proc, error));
        return false;
    }
    keptFiles_.KeepOnly(ids);  // the processes that have gone since the last build
    processIds = std::move(ids);
    return true;
}

bool LinuxServices::LoadModules(Process& process) {
    Cached<bool>& loaded = process.modules;
    if (loaded.loaded) {
        return loaded.value.has_value();
    }
    loaded.loaded = true;
    const auto fail = [&](const char* operation, const char* file, int error) {
        loaded.error = Record(MakeFailure(operation, process.path + file, error));
        return false;
    };
    const auto text = posix::ReadAllUntil(process.maps.Get(), readBuffer_, EndsWithTheGateArea);
    if (!text) {
        return fail("read", "/maps", errno);
    }
    process.mapped = ModulesOfMaps(*text);
    auto exe = posix::ReadLinkAt(process.dir.Get(), "exe");
    if (!exe) {
        // A kernel thread has no executable (readlink fails with ENOENT), nor has a zombie.
        return fail("readlink", "/exe", errno);
    }
    if (process.mapped.empty()) {
        return fail("read", "/maps", ENODATA);  // no mapped file at all
    }
    // The executable is the mapped file that exe names (the same text, " (deleted)"
    // included); it goes first.
    auto& mapped = process.mapped;
    const auto executable = std::find_if(mapped.begin(), mapped.end(),
                                         [&exe](const MappedModule& m) { return m.path == *exe; });
    if (executable != mapped.end()) {
        process.executable = executable->base;
        std::rotate(mapped.begin(), executable, executable + 1);
    }
    process.byHandle.reserve(mapped.size());
    for (std::size_t i = 0; i < mapped.size(); ++i) {
        process.byHandle.emplace(mapped[i].base, i);
    }
    loaded.value = true;
    return true;
}

bool LinuxServices::EnumProcessModules(Handle handle, std::vector<Handle>& modules) {
    Process* process = Find(handle);
    if (!process || !LoadModules(*process)) {
        return false;
    }
    modules.clear();
    for (const MappedModule& module : process->mapped) {
        modules.push_back(module.base);
    }
    return true;
}

const MappedModule* LinuxServices::ModuleOf(Process& process, Handle module) {
    if (!LoadModules(process)) {
        return nullptr;
    }
    const auto it = process.byHandle.find(module);
    return it == process.byHandle.end() ? nullptr : &process.mapped[it->second];
}

std::string LinuxServices::GetProcessImageFileNameA(Handle handle) {
    Process* process = Find(handle);
    const ProcStatus* status = process ? Status(*process) : nullptr;
    return status ? status->name : std::string();
}

std::string LinuxServices::GetModuleFileNameExA(Handle handle, Handle module) {
    Process* process = Find(handle);
    const MappedModule* mapped = process ? ModuleOf(*process, module) : nullptr;
    if (!mapped) {
        return {};
    }
    return mapped->path;
}

bool LinuxServices::GetModuleInformation(Handle handle, Handle module, MODULEINFO& info) {
    Process* process = Find(handle);
    const MappedModule* mapped = process ? ModuleOf(*process, module) : nullptr;
    if (!mapped) {
        return false;
    }
    info.lpBaseOfDll = mapped->base;
    info.SizeOfImage = mapped->end - mapped->base;
    const FileFacts& facts = FactsOf(*process, *mapped);
    info.EntryPoint =
        facts.elf ? EntryPointAt(*facts.elf, mapped->base, mapped->lowestMapOffset, pageSize_) : 0;
    return true;
}

const FileFacts& LinuxServices::FactsOf(Process& process, const MappedModule& module) {
    const FileFacts& facts =
        files_.FactsOf(module, [&] { return OpenModuleFile(process, module); });
    if (!facts.read) {
        Record(facts.failure);
    }
    return facts;
}

OpenedFile LinuxServices::OpenModuleFile(Process& process, const MappedModule& module) {
    return process.files.Open(process.dir.Get(), module, module.base == process.executable, files_);
}

bool LinuxServices::GetProcessMemoryInfo(Handle handle, PROCESS_MEMORY_COUNTERS& counters) {
    Process* process = Find(handle);
    const ProcStat* stat = process ? Stat(*process) : nullptr;
    const ProcStatus* status = stat ? Status(*process) : nullptr;
    if (!status) {
        return false;
    }
    counters.PageFaultCount = stat->minflt + stat->majflt;
    counters.PeakWorkingSetSize = status->vmHwm;
    counters.WorkingSetSize = status->vmRss;
    // Page tables are the kernel memory a process pins; the kernel keeps no peak of them.
    counters.QuotaPeakPagedPoolUsage = 0;
    counters.QuotaPagedPoolUsage = 0;
    counters.QuotaPeakNonPagedPoolUsage = status->vmPte;
    counters.QuotaNonPagedPoolUsage = status->vmPte;
    // Private writable memory (VmData), what overcommit accounting charges; no peak kept.
    counters.PagefileUsage = status->vmData;
    counters.PeakPagefileUsage = status->vmData;
    return true;
}

int LinuxServices::MemoryFailureOf(const Process& process) const {
    return process.stat.value ? process.status.error : process.stat.error;
}

bool LinuxServices::EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) {
    return drivers_.Enumerate(imageBases);
}

std::string LinuxServices::GetDeviceDriverBaseNameA(std::size_t position, std::uint64_t imageBase) {
    return drivers_.BaseName(position, imageBase).value_or(std::string());
}

std::string LinuxServices::GetDeviceDriverFileNameA(std::size_t position, std::uint64_t imageBase) {
    return drivers_.FileName(position, imageBase).value_or(std::string());
}

// NTDLL --------------------------------------------------------------------------------

NTSTATUS LinuxServices::NtQueryInformationProcess(Handle handle,
                                                  PROCESS_BASIC_INFORMATION& information) {
    Process* process = Find(handle);
    if (!process) {
        return kStatusInvalidHandle;
    }
    const ProcStat* stat = Stat(*process);
    if (!stat) {
        return NtStatusOfErrno(process->stat.error);
    }
    // The affinity comes from status, which a process that just exited may no longer
    // give; the identity from stat is kept all the same.
    const ProcStatus* status = Status(*process);
    information.ExitStatus = ExitStatusOf(*stat);
    information.PebBaseAddress = stat->argStart;
    information.AffinityMask = status ? status->cpusAllowed : 0;
    information.BasePriority = BasePriorityOf(*stat);
    information.UniqueProcessId = stat->pid;
    information.InheritedFromUniqueProcessId = stat->ppid;
    return kStatusSuccess;
}

NTSTATUS LinuxServices::NtQueryInformationProcess(Handle handle, VM_COUNTERS& information) {
    Process* process = Find(handle);
    if (!process) {
        return kStatusInvalidHandle;
    }
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(handle, counters)) {
        return NtStatusOfErrno(MemoryFailureOf(*process));
    }
    const ProcStatus& status = *Status(*process);
    information.PeakVirtualSize = status.vmPeak;
    information.VirtualSize = status.vmSize;
    CopyCounters(counters, information);
    return kStatusSuccess;
}

NTSTATUS LinuxServices::NtQueryInformationProcess(Handle handle,
                                                  POOLED_USAGE_AND_LIMITS& information) {
    Process* process = Find(handle);
    if (!process) {
        return kStatusInvalidHandle;
    }
    PROCESS_MEMORY_COUNTERS counters;
    if (!GetProcessMemoryInfo(handle, counters)) {
        return NtStatusOfErrno(MemoryFailureOf(*process));
    }
    const Limits* limits = LimitsOf(*process);
    if (!limits) {
        return NtStatusOfErrno(process->limits.error);
    }
    CopyCounters(counters, information);
    information.PagedPoolLimit = 0;
    information.NonPagedPoolLimit = 0;
    // RLIMIT_DATA bounds VmData since Linux 4.7 (mm/mmap.c, may_expand_vm).
    information.PagefileLimit = limits->data;
    return kStatusSuccess;
}

// One fstatat where the kernel reports the count as fd/'s size (a process without
// descriptors, such as a kernel thread, then has size 0); elsewhere (older kernels, fixture
// trees) the entries are counted.
std::optional<std::uint64_t> LinuxServices::HandleCountOf(Process& process) {
    Cached<std::uint64_t>& count = process.handleCount;
    if (count.loaded) {
        return count.value;
    }
    count.loaded = true;
    if (liveProc_) {
        struct stat about {};
        if (::fstatat(process.dir.Get(), "fd", &about, 0) != 0) {
            count.error = Record(MakeFailure("stat", process.path + "/fd", errno));
            return std::nullopt;
        }
        if (countsBySize_) {
            count.value = static_cast<std::uint64_t>(about.st_size);
            return count.value;
        }
    }
    std::uint64_t entries = 0;
    const int error =
        posix::ListDirectory(process.dir.Get(), "fd", [&entries](std::string_view name) {
            entries += IsProcessIdName(name) ? 1 : 0;  // descriptor names are decimal
        });
    if (error != 0) {
        count.error = Record(MakeFailure("list", process.path + "/fd", error));
        return std::nullopt;
    }
    count.value = entries;
    return entries;
}

NTSTATUS LinuxServices::NtQueryInformationProcess(Handle handle, PROCESSINFOCLASS singleValueClass,
                                                  std::uint64_t& value) {
    Process* process = Find(handle);
    if (!process) {
        return kStatusInvalidHandle;
    }
    switch (singleValueClass) {
        case PROCESSINFOCLASS::ProcessDebugPort: {
            // Non-zero while a debugger is attached: the tracer's pid.
            const ProcStatus* status = Status(*process);
            if (!status) {
                return NtStatusOfErrno(process->status.error);
            }
            value = status->tracerPid;
            return kStatusSuccess;
        }
        case PROCESSINFOCLASS::ProcessHandleCount: {
            const auto count = HandleCountOf(*process);
            if (!count) {
                return NtStatusOfErrno(process->handleCount.error);
            }
            value = *count;
            return kStatusSuccess;
        }
        default:
            // Exception port, hard-error mode, Wx86 and priority boost: Linux has no such
            // fact.
            return kStatusInvalidInfoClass;
    }
}

std::optional<std::string> LinuxServices::ReadFileBytes(const FileOwner& owner,
                                                        const std::string& path,
                                                        std::uint64_t offset, std::size_t count) {
    // Only ever the owner's module, through the owner's view: the path is the owner's own
    // text, which may name quite another file here (or a pseudo file) and is not opened.
    Process* process = Find(owner.process);
    const MappedModule* module = process ? ModuleOf(*process, owner.module) : nullptr;
    if (!module) {
        Record(MakeFailure("open", path, process ? ENOENT : EBADF));
        return std::nullopt;
    }
    // Many processes run the same executable: what the type check reads of it is read once
    // a build; any other part is read from the file each time it is asked for.
    const FileFacts& facts = FactsOf(*process, *module);
    if (!facts.read) {
        return std::nullopt;
    }
    if (auto bytes = facts.Bytes(offset, count)) {
        return bytes;
    }
    OpenedFile opened = OpenModuleFile(*process, *module);
    if (const auto* failure = std::get_if<CallFailure>(&opened)) {
        Record(*failure);
        return std::nullopt;
    }
    const UniqueFd& file = std::get<UniqueFd>(opened);
    struct stat about {};
    if (::fstat(file.Get(), &about) != 0) {
        Record(MakeFailure("stat", path, errno));
        return std::nullopt;
    }
    // No more is asked of the file than it holds, so a huge count allocates nothing.
    const auto size = static_cast<std::uint64_t>(about.st_size);
    const std::size_t available =
        offset >= size ? 0
                       : static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    auto bytes = posix::ReadAt(file.Get(), offset, available);
    if (!bytes) {
        Record(MakeFailure("read", path, errno));
    }
    return bytes;
}

}  // namespace ruroviz::linux
