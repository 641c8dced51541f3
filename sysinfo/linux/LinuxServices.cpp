#include "sysinfo/linux/LinuxServices.h"

#include <dirent.h>
#include <fcntl.h>
#include <langinfo.h>
#include <linux/magic.h>
#include <locale.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstring>
#include <ctime>

#include "sysinfo/Calendar.h"
#include "sysinfo/DatePicture.h"
#include "sysinfo/PsApi.h"

namespace ruroviz {

namespace {

// 100-nanosecond units per second, and the FILETIME of the Unix epoch (1970-01-01 00:00
// UTC counted from 1601-01-01), as Windows defines FILETIME.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kUnixEpochTicks = 116'444'736'000'000'000;

// The exit status a running process reports (winbase.h STILL_ACTIVE).
constexpr std::uint64_t kStillActive = 0x103;

// ntstatus.h: a query on a process that has exited; any other failure.
constexpr NTSTATUS STATUS_PROCESS_IS_TERMINATING = 0xC000010A;
constexpr NTSTATUS STATUS_UNSUCCESSFUL = 0xC0000001;

// include/linux/sched/prio.h: /proc/<pid>/stat reports prio - MAX_RT_PRIO.
constexpr std::int64_t kMaxRtPrio = 100;

// The first bytes of a module file that hold its ELF headers in practice; a program header
// table further in is read up to kElfHeadersLimit.
constexpr std::size_t kElfHeadBytes = 4096;
constexpr std::uint64_t kElfHeadersLimit = 64 * 1024;

// The kernel image's name, as the kernel's build names it (the top-level Makefile's vmlinux).
constexpr std::string_view kKernelImageName = "vmlinux";
// /sys/module/kernel holds the parameters of the kernel proper, which kernel/params.c files
// under "kernel": the image, not a driver.
constexpr std::string_view kKernelParameters = "kernel";
constexpr std::size_t kKallsymsPiece = 64 * 1024;

constexpr int kReadFlags = O_RDONLY | O_CLOEXEC;
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

// File systems whose files are no stored bytes but the kernel acting on a read (reading
// /proc/kmsg consumes the kernel log, a sysfs resource file reads device memory), or whose
// reads a process may hold up for ever (FUSE is served by a process): a file a process has
// mapped or runs from is never read there. The magic numbers are statfs(2)'s f_type, from
// include/uapi/linux/magic.h, except where a file system defines its own (named there).
// devtmpfs reports tmpfs's number; it holds only device nodes, which are no regular files.
struct PseudoFileSystem {
    std::uint64_t magic;
    const char* name;
};
constexpr PseudoFileSystem kPseudoFileSystems[] = {
    {PROC_SUPER_MAGIC, "proc"},
    {SYSFS_MAGIC, "sysfs"},
    {DEBUGFS_MAGIC, "debugfs"},
    {TRACEFS_MAGIC, "tracefs"},
    {SECURITYFS_MAGIC, "securityfs"},
    {SELINUX_MAGIC, "selinuxfs"},
    {SMACK_MAGIC, "smackfs"},
    {AAFS_MAGIC, "apparmorfs"},
    {CGROUP_SUPER_MAGIC, "cgroup"},
    {CGROUP2_SUPER_MAGIC, "cgroup2"},
    {RDTGROUP_SUPER_MAGIC, "resctrl"},
    {0x62656570, "configfs"},  // fs/configfs/mount.c CONFIGFS_MAGIC
    {0x19800202, "mqueue"},    // ipc/mqueue.c MQUEUE_MAGIC
    {DEVPTS_SUPER_MAGIC, "devpts"},
    {BPF_FS_MAGIC, "bpf"},
    {PSTOREFS_MAGIC, "pstore"},
    {EFIVARFS_MAGIC, "efivarfs"},
    {BINFMTFS_MAGIC, "binfmt_misc"},
    {BINDERFS_SUPER_MAGIC, "binder"},
    {USBDEVICE_SUPER_MAGIC, "usbdevfs"},
    {OPENPROM_SUPER_MAGIC, "openpromfs"},
    {XENFS_SUPER_MAGIC, "xenfs"},
    {NSFS_MAGIC, "nsfs"},
    {PIPEFS_MAGIC, "pipefs"},
    {SOCKFS_MAGIC, "sockfs"},
    {ANON_INODE_FS_MAGIC, "anon_inodefs"},
    {BDEVFS_MAGIC, "bdev"},
    {DAXFS_MAGIC, "dax"},
    {DMA_BUF_MAGIC, "dmabuf"},
    {DEVMEM_MAGIC, "devmem"},
    {SECRETMEM_MAGIC, "secretmem"},
    {FUSE_SUPER_MAGIC, "fuse"},
};

// The pseudo file system `fd` lies on, or nullptr.
const char* PseudoFileSystemOf(int fd) {
    struct statfs about {};
    if (::fstatfs(fd, &about) != 0) {
        return "an unknown file system";
    }
    const auto type = static_cast<std::uint64_t>(static_cast<std::uint32_t>(about.f_type));
    for (const PseudoFileSystem& pseudo : kPseudoFileSystems) {
        if (pseudo.magic == type) {
            return pseudo.name;
        }
    }
    return nullptr;
}

class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset();
            fd_ = other.Release();
        }
        return *this;
    }
    int Get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }
    void Reset() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
        fd_ = -1;
    }

  private:
    int fd_ = -1;
};

// Reads until end of file into `buffer`, which keeps its capacity for the next file: /proc
// files report size 0, so the length is not known ahead. The view lives until the next read
// into the same buffer.
std::optional<std::string_view> ReadAll(int fd, std::string& buffer) {
    constexpr std::size_t kInitialCapacity = 64 * 1024;
    if (buffer.size() < kInitialCapacity) {
        buffer.resize(kInitialCapacity);
    }
    std::size_t used = 0;
    for (;;) {
        if (used == buffer.size()) {
            buffer.resize(buffer.size() * 2);
        }
        const ssize_t got = ::read(fd, buffer.data() + used, buffer.size() - used);
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    return std::string_view(buffer.data(), used);
}

std::optional<std::string> ReadAt(int fd, std::uint64_t offset, std::size_t count) {
    std::string bytes(count, '\0');
    std::size_t used = 0;
    while (used < count) {
        const ssize_t got =
            ::pread(fd, bytes.data() + used, count - used, static_cast<off_t>(offset + used));
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            return std::nullopt;
        }
        if (got == 0) {
            break;
        }
        used += static_cast<std::size_t>(got);
    }
    bytes.resize(used);
    return bytes;
}

// The target of a symbolic link, whole (no PATH_MAX cut).
std::optional<std::string> ReadLinkAt(int dir, const char* name) {
    std::string target(256, '\0');
    for (;;) {
        const ssize_t got = ::readlinkat(dir, name, target.data(), target.size());
        if (got < 0) {
            return std::nullopt;
        }
        if (static_cast<std::size_t>(got) < target.size()) {
            target.resize(static_cast<std::size_t>(got));
            return target;
        }
        target.resize(target.size() * 2);
    }
}

std::string HexName(std::uint64_t value) {
    char buffer[24];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value, 16);
    return std::string(buffer, end);
}

// Calls `onEntry` with the name of every entry of the directory `name` under `dir`, in
// directory order. Returns the errno of a failure, or 0.
template <typename OnEntry>
int ListDirectory(int dir, const char* name, OnEntry onEntry) {
    const int listing = ::openat(dir, name, O_DIRECTORY | kReadFlags);
    if (listing < 0) {
        return errno;
    }
    DIR* directory = ::fdopendir(listing);
    if (directory == nullptr) {
        const int error = errno;
        ::close(listing);
        return error;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(directory)) {
        onEntry(std::string_view(entry->d_name));
    }
    const int error = errno;
    ::closedir(directory);
    return error;
}

// A descriptor is a handle, but descriptor 0 is no handle ("0: failed"): move it up.
int NonZeroDescriptor(int fd) {
    if (fd != 0) {
        return fd;
    }
    const int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 1);
    ::close(fd);
    return moved;
}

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

std::uint64_t BasePriorityOf(const ProcStat& stat) {
    const std::int64_t prio = stat.priority + kMaxRtPrio;
    return prio < 0 ? 0 : static_cast<std::uint64_t>(prio);
}

std::int32_t CurrentUtcOffsetMinutes() {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    if (::localtime_r(&now, &local) == nullptr) {
        return 0;
    }
    return static_cast<std::int32_t>(local.tm_gmtoff / 60);
}

struct Pictures {
    std::string date;
    std::string time;
};

// The user's LC_TIME default formats (D_FMT, T_FMT), without touching the global locale.
Pictures UserPictures() {
    locale_t user = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) {
        user = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }
    Pictures pictures{"MM/dd/yy", "HH:mm:ss"};  // the C locale's D_FMT and T_FMT
    if (user != static_cast<locale_t>(0)) {
        pictures.date = StrftimeToPicture(::nl_langinfo_l(D_FMT, user));
        pictures.time = StrftimeToPicture(::nl_langinfo_l(T_FMT, user));
        ::freelocale(user);
    }
    return pictures;
}

template <typename T>
struct Cached {
    bool loaded = false;
    std::optional<T> value;
};

}  // namespace

struct LinuxServices::Process {
    UniqueFd dir;
    UniqueFd maps;     // opened by OpenProcess, which checks that the map may be read
    std::string path;  // "/proc/<pid>", for messages
    Cached<ProcStat> stat;
    Cached<ProcStatus> status;
    Cached<std::string> limits;
    Cached<std::uint64_t> handleCount;
    bool modulesLoaded = false;
    bool modulesReadable = false;
    std::vector<MappedModule> modules;  // the executable first
    Handle executable = 0;              // the module that exe names; 0: none of them
};

LinuxServices::LinuxServices(LinuxRoots roots)
    : roots_(std::move(roots)),
      clockTicks_(static_cast<std::uint64_t>(::sysconf(_SC_CLK_TCK))),
      pageSize_(static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE))),
      utcOffsetMinutes_(CurrentUtcOffsetMinutes()) {
    if (clockTicks_ == 0 || clockTicks_ > kTicksPerSecond) {
        clockTicks_ = 100;  // USER_HZ of every Linux architecture
    }
    if (pageSize_ == 0 || pageSize_ > (std::uint64_t{1} << 30)) {
        pageSize_ = 4096;
    }
    procFd_ = ::open(roots_.proc.c_str(), O_DIRECTORY | kReadFlags);
    if (procFd_ < 0) {
        Fail("open", roots_.proc, errno);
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

void LinuxServices::Fail(const char* operation, const std::string& file, int error) {
    lastErrno_ = error;
    lastError_ = std::string(operation) + " " + file + ": " + std::strerror(error);
}

NTSTATUS LinuxServices::StatusOfLastFailure() const {
    switch (lastErrno_) {
        case EACCES:
        case EPERM:
            return kStatusAccessDenied;
        case ESRCH:
        case ENOENT:
            return STATUS_PROCESS_IS_TERMINATING;
        default:
            return STATUS_UNSUCCESSFUL;
    }
}

// kernel32 -----------------------------------------------------------------------------

std::string LinuxServices::ReadOsRelease() {
    if (procFd_ < 0) {
        return {};
    }
    UniqueFd file(::openat(procFd_, "sys/kernel/osrelease", kReadFlags));
    std::optional<std::string_view> text;
    if (!file || !(text = ReadAll(file.Get(), readBuffer_))) {
        Fail("read", roots_.proc + "/sys/kernel/osrelease", errno);
        return {};
    }
    std::string release(*text);
    while (!release.empty() && (release.back() == '\n' || release.back() == ' ')) {
        release.pop_back();
    }
    return release;
}

bool LinuxServices::GetVersionExA(OSVERSIONINFOA& info) {
    // The platform is the one that offers the process services (2), whatever the release.
    const std::string release = ReadOsRelease();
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

bool LinuxServices::CloseHandle(Handle handle) { return processes_.erase(handle) > 0; }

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
    auto process = std::make_unique<Process>();
    const std::string name = DecimalText(processId);
    process->path = roots_.proc + "/" + name;
    process->dir = UniqueFd(::openat(procFd_, name.c_str(), O_DIRECTORY | kReadFlags));
    if (!process->dir) {
        Fail("open", process->path, errno);
        return 0;
    }
    // The memory map is readable exactly where ptrace(2) read access is granted
    // (PTRACE_MODE_READ_FSCREDS in fs/proc/task_mmu.c): other users' processes are not.
    process->maps = UniqueFd(::openat(process->dir.Get(), "maps", kReadFlags));
    if (!process->maps) {
        Fail("open", process->path + "/maps", errno);
        return 0;
    }
    // The identity is read now: a process that is gone before it could be named is not
    // opened, and every process opened answers for its own pid.
    const ProcStat* stat = Stat(*process);
    if (!stat) {
        return 0;
    }
    if (stat->pid != processId) {
        Fail("check", process->path + "/stat", ESRCH);
        return 0;
    }
    const int handle = NonZeroDescriptor(process->dir.Release());
    if (handle < 0) {
        Fail("fcntl", process->path, errno);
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

std::optional<std::string_view> LinuxServices::ReadProcessFile(Process& process, const char* name) {
    UniqueFd file(::openat(process.dir.Get(), name, kReadFlags));
    std::optional<std::string_view> text;
    if (!file || !(text = ReadAll(file.Get(), readBuffer_))) {
        Fail("read", process.path + "/" + name, errno);
        return std::nullopt;
    }
    return text;
}

const ProcStat* LinuxServices::Stat(Process& process) {
    if (!process.stat.loaded) {
        process.stat.loaded = true;
        if (auto text = ReadProcessFile(process, "stat")) {
            process.stat.value = ParseStat(*text);
            if (!process.stat.value) {
                Fail("parse", process.path + "/stat", EINVAL);
            }
        }
    }
    return process.stat.value ? &*process.stat.value : nullptr;
}

const ProcStatus* LinuxServices::Status(Process& process) {
    if (!process.status.loaded) {
        process.status.loaded = true;
        if (auto text = ReadProcessFile(process, "status")) {
            process.status.value = ParseStatus(*text);
        }
    }
    return process.status.value ? &*process.status.value : nullptr;
}

const std::string* LinuxServices::Limits(Process& process) {
    if (!process.limits.loaded) {
        process.limits.loaded = true;
        if (const auto text = ReadProcessFile(process, "limits")) {
            process.limits.value = std::string(*text);
        }
    }
    return process.limits.value ? &*process.limits.value : nullptr;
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
            Fail("read", roots_.proc + "/stat", errno);
            return std::nullopt;
        }
        bootTime_ = ParseBootTime(*text);
        if (!bootTime_) {
            Fail("parse", roots_.proc + "/stat", EINVAL);
        }
    }
    return bootTime_;
}

bool LinuxServices::GetProcessWorkingSetSize(Handle handle, std::uint64_t& minimumWorkingSetSize,
                                             std::uint64_t& maximumWorkingSetSize) {
    Process* process = Find(handle);
    const std::string* limits = process ? Limits(*process) : nullptr;
    const auto rss = limits ? ParseLimit(*limits, "Max resident set") : std::nullopt;
    if (!rss) {
        return false;
    }
    // Linux keeps no resident minimum; the maximum is the RLIMIT_RSS soft limit.
    minimumWorkingSetSize = 0;
    maximumWorkingSetSize = rss->soft;
    return true;
}

// PSAPI --------------------------------------------------------------------------------

bool LinuxServices::EnumProcesses(std::vector<ProcessId>& processIds) {
    if (procFd_ < 0) {
        return false;
    }
    // A new build: files may have changed since the last one.
    elfImages_.clear();
    fileHeads_.clear();
    std::vector<ProcessId> ids;
    const int error = ListDirectory(procFd_, ".", [&ids](std::string_view name) {
        ProcessId id = 0;
        if (IsProcessIdName(name) &&
            std::from_chars(name.data(), name.data() + name.size(), id).ec == std::errc()) {
            ids.push_back(id);
        }
    });
    if (error != 0) {
        Fail("list", roots_.proc, error);
        return false;
    }
    processIds = std::move(ids);
    return true;
}

bool LinuxServices::LoadModules(Process& process) {
    if (process.modulesLoaded) {
        return process.modulesReadable;
    }
    process.modulesLoaded = true;
    const auto text = ReadAll(process.maps.Get(), readBuffer_);
    if (!text) {
        Fail("read", process.path + "/maps", errno);
        return false;
    }
    process.modules = ModulesOfMaps(*text);
    auto exe = ReadLinkAt(process.dir.Get(), "exe");
    if (!exe) {
        // A kernel thread has no executable (readlink fails with ENOENT), nor has a zombie.
        Fail("readlink", process.path + "/exe", errno);
        return false;
    }
    if (process.modules.empty()) {
        Fail("read", process.path + "/maps", ENODATA);  // no mapped file at all
        return false;
    }
    // The executable is the mapped file that exe names (the same text, " (deleted)"
    // included); it goes first.
    const auto executable =
        std::find_if(process.modules.begin(), process.modules.end(),
                     [&exe](const MappedModule& module) { return module.path == *exe; });
    if (executable != process.modules.end()) {
        process.executable = executable->base;
        std::rotate(process.modules.begin(), executable, executable + 1);
    }
    process.modulesReadable = true;
    return true;
}

bool LinuxServices::EnumProcessModules(Handle handle, std::vector<Handle>& modules) {
    Process* process = Find(handle);
    if (!process || !LoadModules(*process)) {
        return false;
    }
    modules.clear();
    for (const MappedModule& module : process->modules) {
        modules.push_back(module.base);
    }
    return true;
}

const MappedModule* LinuxServices::ModuleOf(Process& process, Handle module) {
    if (!LoadModules(process)) {
        return nullptr;
    }
    for (const MappedModule& mapped : process.modules) {
        if (mapped.base == module) {
            return &mapped;
        }
    }
    return nullptr;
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
    info.EntryPoint = EntryPointOf(*process, *mapped);
    return true;
}

std::uint64_t LinuxServices::EntryPointOf(Process& process, const MappedModule& module) {
    std::string key = module.path;
    key += '\0';
    key += DecimalText(module.inode);
    auto it = elfImages_.find(key);
    if (it == elfImages_.end()) {
        it = elfImages_.emplace(std::move(key), ReadElfLoadInfo(process, module)).first;
    }
    if (!it->second) {
        return 0;
    }
    return EntryPointAt(*it->second, module.base, module.lowestMapOffset, pageSize_);
}

std::optional<int> LinuxServices::OpenModuleFile(Process& process, const MappedModule& module) {
    // The file as the process itself sees it, never by its path in this process's mount
    // namespace: the executable through exe; any module through map_files (also when
    // deleted; needs CAP_SYS_ADMIN or CAP_CHECKPOINT_RESTORE); else the path under the
    // process's root. Each is opened as a path only (O_PATH: no device acts, no FIFO
    // blocks) and must be the mapped inode, a regular file and on no pseudo file system.
    std::vector<std::string> ways;
    if (module.base == process.executable) {
        ways.emplace_back("exe");
    }
    ways.push_back("map_files/" + HexName(module.base) + "-" + HexName(module.lowestMapEnd));
    if (!module.path.ends_with(kDeletedSuffix)) {
        ways.push_back("root" + module.path);
    }
    int error = ENOENT;
    for (const std::string& way : ways) {
        UniqueFd path(::openat(process.dir.Get(), way.c_str(), O_PATH | O_CLOEXEC));
        struct stat about {};
        if (!path || ::fstat(path.Get(), &about) != 0) {
            error = errno;
            continue;
        }
        if (!S_ISREG(about.st_mode) || static_cast<std::uint64_t>(about.st_ino) != module.inode) {
            error = S_ISREG(about.st_mode) ? ESTALE : EINVAL;
            continue;
        }
        if (const char* pseudo = PseudoFileSystemOf(path.Get())) {
            lastErrno_ = EPERM;
            lastError_ =
                "open " + module.path + ": refused, on a pseudo file system (" + pseudo + ")";
            return std::nullopt;
        }
        // Reopened for reading through this process's own descriptor: the very inode checked.
        const std::string self =
            "/proc/self/fd/" + DecimalText(static_cast<std::uint64_t>(path.Get()));
        const int file = ::open(self.c_str(), kFileFlags);
        if (file < 0) {
            error = errno;
            continue;
        }
        return file;
    }
    Fail("open", module.path, error);
    return std::nullopt;
}

std::optional<ElfLoadInfo> LinuxServices::ReadElfLoadInfo(Process& process,
                                                          const MappedModule& module) {
    const auto opened = OpenModuleFile(process, module);
    if (!opened) {
        return std::nullopt;
    }
    const UniqueFd file(*opened);
    auto head = ReadAt(file.Get(), 0, kElfHeadBytes);
    const auto needed = head ? ElfHeadersEnd(*head) : std::nullopt;
    if (needed && *needed > head->size() && *needed <= kElfHeadersLimit) {
        head = ReadAt(file.Get(), 0, static_cast<std::size_t>(*needed));
    }
    return head ? ParseElfLoadInfo(*head) : std::nullopt;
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

// The drivers as the kernel runs them: the kernel image, the drivers built into it, then
// the loadable modules in the order of /proc/modules.
bool LinuxServices::EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) {
    if (procFd_ < 0) {
        return false;
    }
    std::vector<KernelModule> loadable;
    if (!ReadLoadableModules(loadable)) {
        return false;
    }
    moduleFilesLoaded_ = false;
    moduleFiles_.clear();
    drivers_.clear();
    drivers_.push_back({std::string(kKernelImageName), KernelLoadAddress(), KernelImageFile()});
    for (std::string& name : BuiltinModules()) {
        drivers_.push_back({std::move(name), 0, std::nullopt});
    }
    for (KernelModule& module : loadable) {
        drivers_.push_back({std::move(module.name), module.address, std::nullopt});
    }
    imageBases.clear();
    for (const Driver& driver : drivers_) {
        imageBases.push_back(driver.address);
    }
    return true;
}

bool LinuxServices::ReadLoadableModules(std::vector<KernelModule>& modules) {
    UniqueFd file(::openat(procFd_, "modules", kReadFlags));
    if (!file && errno == ENOENT) {
        // A kernel built without loadable modules has no /proc/modules.
        modules.clear();
        return true;
    }
    std::optional<std::string_view> text;
    if (!file || !(text = ReadAll(file.Get(), readBuffer_))) {
        Fail("read", roots_.proc + "/modules", errno);
        return false;
    }
    modules = ParseModules(*text);
    return true;
}

// kallsyms is long (every symbol of the kernel and its modules) and `_text` stands among
// its first lines, so it is read a piece at a time until that line has been seen.
std::uint64_t LinuxServices::KernelLoadAddress() {
    UniqueFd file(::openat(procFd_, "kallsyms", kReadFlags));
    if (!file) {
        return 0;
    }
    std::string pending;
    std::string piece(kKallsymsPiece, '\0');
    for (;;) {
        const ssize_t got = ::read(file.Get(), piece.data(), piece.size());
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            break;
        }
        pending.append(piece.data(), static_cast<std::size_t>(got));
        const auto lastFeed = pending.rfind('\n');
        if (lastFeed == std::string::npos) {
            continue;
        }
        if (const auto address =
                ParseKernelTextAddress(std::string_view(pending).substr(0, lastFeed + 1))) {
            return *address;
        }
        pending.erase(0, lastFeed + 1);
    }
    return ParseKernelTextAddress(pending).value_or(0);
}

std::string LinuxServices::ModulesDirectory() {
    if (!roots_.modules.empty()) {
        return roots_.modules;
    }
    const std::string release = ReadOsRelease();
    return release.empty() ? std::string() : "/lib/modules/" + release;
}

// Where distributions install the running kernel's image: Debian and most others as
// /boot/vmlinuz-<release>, Fedora and Arch also beside its modules.
std::string LinuxServices::KernelImageFile() {
    const std::string release = ReadOsRelease();
    const std::string modules = ModulesDirectory();
    std::vector<std::string> candidates;
    if (!release.empty()) {
        candidates.push_back(roots_.boot + "/vmlinuz-" + release);
        candidates.push_back(roots_.boot + "/vmlinux-" + release);
    }
    if (!modules.empty()) {
        candidates.push_back(modules + "/vmlinuz");
        candidates.push_back(modules + "/vmlinux");
    }
    for (const std::string& candidate : candidates) {
        struct stat about {};
        if (::stat(candidate.c_str(), &about) == 0 && S_ISREG(about.st_mode)) {
            return candidate;
        }
    }
    return std::string(kKernelImageName);
}

// /sys/module lists every loaded module and every built-in one that has parameters, a
// version or a driver (kernel/params.c, drivers/base/module.c); only a loaded module has
// `initstate` (kernel/module/sysfs.c). In name order, as ls lists them.
std::vector<std::string> LinuxServices::BuiltinModules() {
    std::vector<std::string> names;
    const std::string path = roots_.sys + "/module";
    UniqueFd modules(::open(path.c_str(), O_DIRECTORY | kReadFlags));
    if (!modules) {
        return names;  // no sysfs (some containers): no built-in drivers to tell
    }
    const int error = ListDirectory(modules.Get(), ".", [&](std::string_view name) {
        if (name == "." || name == ".." || name == kKernelParameters) {
            return;
        }
        struct stat about {};
        const std::string initstate = std::string(name) + "/initstate";
        if (::fstatat(modules.Get(), initstate.c_str(), &about, AT_SYMLINK_NOFOLLOW) != 0) {
            names.emplace_back(name);
        }
    });
    if (error != 0) {
        Fail("list", path, error);
    }
    std::sort(names.begin(), names.end());
    return names;
}

std::string LinuxServices::GetDeviceDriverBaseNameA(std::size_t position, std::uint64_t imageBase) {
    if (position >= drivers_.size() || drivers_[position].address != imageBase) {
        return {};
    }
    return drivers_[position].name;
}

// The files of the modules by name: a loadable module's from modules.dep (made absolute),
// a built-in driver's from modules.builtin as written there (relative: the driver has no
// file of its own; the path tells where in the kernel's tree it comes from).
void LinuxServices::LoadModuleFiles() {
    if (moduleFilesLoaded_) {
        return;
    }
    moduleFilesLoaded_ = true;
    const std::string root = ModulesDirectory();
    if (root.empty()) {
        return;
    }
    if (const auto dep = ReadModulesFile(root + "/modules.dep")) {
        for (std::string& path : ParseModulesDep(*dep)) {
            std::string name = ModuleNameOfFile(path);
            if (!path.starts_with('/')) {
                path = root + "/" + path;
            }
            moduleFiles_.try_emplace(std::move(name), std::move(path));
        }
    }
    if (const auto builtin = ReadModulesFile(root + "/modules.builtin")) {
        for (std::string& path : ParseModulesBuiltin(*builtin)) {
            moduleFiles_.try_emplace(ModuleNameOfFile(path), std::move(path));
        }
    }
}

// modules.dep and modules.builtin are large and read once a build: not kept.
std::optional<std::string> LinuxServices::ReadModulesFile(const std::string& path) {
    UniqueFd file(::open(path.c_str(), kFileFlags));
    struct stat about {};
    std::string buffer;
    std::optional<std::string_view> text;
    if (!file || ::fstat(file.Get(), &about) != 0 || !S_ISREG(about.st_mode) ||
        !(text = ReadAll(file.Get(), buffer))) {
        Fail("read", path, errno);
        return std::nullopt;
    }
    return std::string(*text);
}

std::string LinuxServices::GetDeviceDriverFileNameA(std::size_t position, std::uint64_t imageBase) {
    if (position >= drivers_.size() || drivers_[position].address != imageBase) {
        return {};
    }
    const Driver& driver = drivers_[position];
    if (driver.file) {
        return *driver.file;
    }
    LoadModuleFiles();
    const auto it = moduleFiles_.find(ModuleNameOfFile(driver.name));
    return it == moduleFiles_.end() ? driver.name : it->second;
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
        return StatusOfLastFailure();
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
        return StatusOfLastFailure();
    }
    const ProcStatus& status = *Status(*process);
    information.PeakVirtualSize = status.vmPeak;
    information.VirtualSize = status.vmSize;
    information.PageFaultCount = counters.PageFaultCount;
    information.PeakWorkingSetSize = counters.PeakWorkingSetSize;
    information.WorkingSetSize = counters.WorkingSetSize;
    information.QuotaPeakPagedPoolUsage = counters.QuotaPeakPagedPoolUsage;
    information.QuotaPagedPoolUsage = counters.QuotaPagedPoolUsage;
    information.QuotaPeakNonPagedPoolUsage = counters.QuotaPeakNonPagedPoolUsage;
    information.QuotaNonPagedPoolUsage = counters.QuotaNonPagedPoolUsage;
    information.PagefileUsage = counters.PagefileUsage;
    information.PeakPagefileUsage = counters.PeakPagefileUsage;
    return kStatusSuccess;
}

NTSTATUS LinuxServices::NtQueryInformationProcess(Handle handle,
                                                  POOLED_USAGE_AND_LIMITS& information) {
    Process* process = Find(handle);
    if (!process) {
        return kStatusInvalidHandle;
    }
    PROCESS_MEMORY_COUNTERS counters;
    const std::string* limits = nullptr;
    if (!GetProcessMemoryInfo(handle, counters) || !(limits = Limits(*process))) {
        return StatusOfLastFailure();
    }
    // RLIMIT_DATA bounds VmData since Linux 4.7 (mm/mmap.c, may_expand_vm).
    const auto data = ParseLimit(*limits, "Max data size");
    information.PeakPagedPoolUsage = counters.QuotaPeakPagedPoolUsage;
    information.PagedPoolUsage = counters.QuotaPagedPoolUsage;
    information.PagedPoolLimit = 0;
    information.PeakNonPagedPoolUsage = counters.QuotaPeakNonPagedPoolUsage;
    information.NonPagedPoolUsage = counters.QuotaNonPagedPoolUsage;
    information.NonPagedPoolLimit = 0;
    information.PeakPagefileUsage = counters.PeakPagefileUsage;
    information.PagefileUsage = counters.PagefileUsage;
    information.PagefileLimit = data ? data->soft : 0;
    return kStatusSuccess;
}

std::optional<std::uint64_t> LinuxServices::HandleCountOf(Process& process) {
    if (process.handleCount.loaded) {
        return process.handleCount.value;
    }
    process.handleCount.loaded = true;
    std::uint64_t count = 0;
    const int error = ListDirectory(process.dir.Get(), "fd", [&count](std::string_view name) {
        count += IsProcessIdName(name) ? 1 : 0;  // descriptor names are decimal
    });
    if (error != 0) {
        Fail("list", process.path + "/fd", error);
        return std::nullopt;
    }
    process.handleCount.value = count;
    return count;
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
                return StatusOfLastFailure();
            }
            value = status->tracerPid;
            return kStatusSuccess;
        }
        case PROCESSINFOCLASS::ProcessHandleCount: {
            const auto count = HandleCountOf(*process);
            if (!count) {
                return StatusOfLastFailure();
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
        Fail("open", path, process ? ENOENT : EBADF);
        return std::nullopt;
    }
    const auto opened = OpenModuleFile(*process, *module);
    if (!opened) {
        return std::nullopt;
    }
    const UniqueFd file(*opened);
    struct stat about {};
    if (::fstat(file.Get(), &about) != 0) {
        Fail("stat", path, errno);
        return std::nullopt;
    }
    // Many processes run the same executable: its head is read once per build, for as
    // long as the file is the same (device, inode, size and modification time).
    const FileIdentity identity{
        static_cast<std::uint64_t>(about.st_dev), static_cast<std::uint64_t>(about.st_ino),
        static_cast<std::uint64_t>(about.st_size), static_cast<std::uint64_t>(about.st_mtim.tv_sec),
        static_cast<std::uint64_t>(about.st_mtim.tv_nsec)};
    const std::string key = DecimalText(identity.device) + ":" + DecimalText(identity.inode);
    const auto cached = fileHeads_.find(key);
    const bool inHead = offset <= kElfHeadBytes && count <= kElfHeadBytes - offset;
    const auto part = [offset, count](const std::string& head) {
        const std::size_t from = std::min<std::size_t>(offset, head.size());
        return head.substr(from, std::min(count, head.size() - from));
    };
    if (inHead && cached != fileHeads_.end() && cached->second.identity == identity) {
        return part(cached->second.bytes);
    }
    if (inHead) {
        auto head = ReadAt(file.Get(), 0, kElfHeadBytes);
        if (!head) {
            Fail("read", path, errno);
            return std::nullopt;
        }
        std::string bytes = part(*head);
        fileHeads_[key] = FileHead{identity, std::move(*head)};
        return bytes;
    }
    // No more is asked of the file than it holds, so a huge count allocates nothing.
    const auto size = static_cast<std::uint64_t>(about.st_size);
    const std::size_t available =
        offset >= size ? 0
                       : static_cast<std::size_t>(std::min<std::uint64_t>(count, size - offset));
    auto bytes = ReadAt(file.Get(), offset, available);
    if (!bytes) {
        Fail("read", path, errno);
    }
    return bytes;
}

}  // namespace ruroviz
