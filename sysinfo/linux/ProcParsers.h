#pragma once

// Parsers for the text files of /proc and /lib/modules. Each takes the file's text and
// returns what it found, so that tests feed them literals; none of them touches the file
// system. Layouts follow Documentation/filesystems/proc.rst and man 5 proc.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ruroviz::linux {

// /proc/<pid>/stat, the fields the backend shows (man 5 proc numbers them from 1).
struct ProcStat {
    std::uint64_t pid = 0;        // (1)
    std::string comm;             // (2) without its parentheses
    char state = '?';             // (3)
    std::uint64_t ppid = 0;       // (4)
    std::uint64_t minflt = 0;     // (10)
    std::uint64_t majflt = 0;     // (12)
    std::uint64_t utime = 0;      // (14) clock ticks
    std::uint64_t stime = 0;      // (15) clock ticks
    std::int64_t priority = 0;    // (18) kernel prio - 100: 0..39 normal, -2..-100 real-time
    std::int64_t nice = 0;        // (19)
    std::uint64_t starttime = 0;  // (22) clock ticks after boot
    std::uint64_t argStart = 0;   // (48) 0 where the kernel hides it or is older than 3.5
    std::uint64_t exitCode = 0;   // (52) waitpid(2) form; 0 where hidden or absent
};

// nullopt: not the layout of a stat file (no "(comm)" or too few fields).
std::optional<ProcStat> ParseStat(std::string_view text);

// /proc/<pid>/status, the lines the backend shows. Sizes are converted from kB to bytes;
// an absent line leaves 0 (kernel threads have no Vm* lines).
struct ProcStatus {
    // The task's name (comm) as "Name:" gives it, unescaped: any bytes, at most 64 for a
    // kernel thread (see TaskNameOfStatus).
    std::string name;
    std::uint64_t tracerPid = 0;
    std::uint64_t vmPeak = 0;
    std::uint64_t vmSize = 0;
    std::uint64_t vmHwm = 0;
    std::uint64_t vmRss = 0;
    std::uint64_t vmData = 0;
    std::uint64_t vmStk = 0;
    std::uint64_t vmPte = 0;
    std::uint64_t vmSwap = 0;
    std::uint64_t cpusAllowed = 0;  // the first 64 CPUs of Cpus_allowed
};

ProcStatus ParseStatus(std::string_view text);

// The value of a "Name:\t..." line of status without its key and tab, unescaped.
// fs/proc/array.c (proc_task_name) writes the name through seq_escape_str with
// ESCAPE_SPACE | ESCAPE_SPECIAL limited to "\n\\": a line feed as the two characters "\n",
// a backslash as "\\", every other byte as it is (blanks, tabs, control bytes, bytes of
// no encoding); so the line ends at the first real line feed and nothing is trimmed.
std::string UnescapeTaskName(std::string_view value);

// The lowest 64 bits of a kernel CPU mask ("ffffffff,ffffffff,00000003": 32-bit groups in
// hexadecimal, most significant first). nullopt: not such a mask.
std::optional<std::uint64_t> ParseCpuMask(std::string_view text);

// The suffix the kernel appends to the path of a file that was unlinked while mapped or
// executed (fs/d_path.c).
inline constexpr std::string_view kDeletedSuffix = " (deleted)";

// A file-backed module of a process: every file (by path) with at least one executable
// mapping, from its lowest mapped address to its highest mapped end, in address order.
// Pseudo files ("[vdso]") and anonymous memory are no modules.
struct MappedModule {
    std::uint64_t base = 0;
    std::uint64_t end = 0;
    std::uint64_t inode = 0;
    std::string path;
    std::uint64_t lowestMapOffset = 0;  // file offset of the mapping at `base`
    std::uint64_t lowestMapEnd = 0;     // end of the mapping at `base`
    std::uint64_t device = 0;           // the device maps names, as DeviceNumber gives it
};

// A device's major and minor number as one value, (major << 32) | minor: the same for the
// "fd:01" of maps and the st_dev of stat(2) (major(3), minor(3)).
constexpr std::uint64_t DeviceNumber(std::uint32_t major, std::uint32_t minor) {
    return (std::uint64_t{major} << 32) | minor;
}

std::vector<MappedModule> ModulesOfMaps(std::string_view mapsText);

// Whether `mapsText` ends with the x86-64 vsyscall page, which maps lists after every area
// of the process (fs/proc/task_mmu.c, m_next and get_gate_vma;
// arch/x86/entry/vsyscall/vsyscall_64.c): then the text is whole, and no read is made only to
// learn that it has ended. No area of a process lies at that kernel address, so no other
// line starts so; where the page is absent (another architecture, vsyscall=none) the text
// is read to its end as any other.
bool EndsWithTheGateArea(std::string_view mapsText);

// One limit of /proc/<pid>/limits; "unlimited" is RLIM_INFINITY (2^64 - 1), the value
// getrlimit(2) reports for it.
struct ResourceLimit {
    std::uint64_t soft = 0;
    std::uint64_t hard = 0;
};

inline constexpr std::uint64_t kUnlimited = ~std::uint64_t{0};

// `name` is the limit's text in the first column, such as "Max resident set".
std::optional<ResourceLimit> ParseLimit(std::string_view text, std::string_view name);

// One line of /proc/modules (kernel/module/procfs.c).
struct KernelModule {
    std::string name;
    std::uint64_t size = 0;
    std::uint64_t address = 0;  // 0 where kptr_restrict hides it
};

std::vector<KernelModule> ParseModules(std::string_view text);

// The module files of modules.dep (man 5 modules.dep), each the path before the ':',
// as written (relative to the modules directory, or absolute).
std::vector<std::string> ParseModulesDep(std::string_view text);

// The module files of modules.builtin (man 5 modules.builtin): the drivers built into the
// kernel image, one file a line as a loadable build would have named it, relative to the
// modules directory ("kernel/fs/ext4/ext4.ko").
std::vector<std::string> ParseModulesBuiltin(std::string_view text);

// The names of /proc/filesystems (fs/filesystems.c, filesystems_proc_show): one file
// system a line, "nodev" before the tab where it needs no block device.
std::vector<std::string> ParseFileSystems(std::string_view text);

// What follows the last '/' of a path (all of it where there is none): the module a sysfs
// `module` link leads to ("../../../../module/virtio_blk" is "virtio_blk").
std::string LastPathComponent(std::string_view path);

// The address of `_text` in /proc/kallsyms ("ffffffff81000000 T _text"): the start of
// the kernel image's code, where the kernel is loaded (arch/*/kernel/vmlinux.lds.S).
// kptr_restrict makes the kernel print zeros (kernel/kallsyms.c), which reads as 0;
// nullopt: no such line in the text.
std::optional<std::uint64_t> ParseKernelTextAddress(std::string_view kallsymsText);

// The module name a module file provides: the file name without ".ko" and a compression
// suffix, with '-' read as '_' as the kernel does (kernel/params.c, kmod).
std::string ModuleNameOfFile(std::string_view path);

// "btime" of /proc/stat: the boot time in seconds since the epoch.
std::optional<std::uint64_t> ParseBootTime(std::string_view text);

// The kernel release "6.1.0-18-amd64" as major 6, minor 1, patch 0; missing numbers are 0.
struct KernelRelease {
    std::uint64_t major = 0;
    std::uint64_t minor = 0;
    std::uint64_t patch = 0;
};

KernelRelease ParseKernelRelease(std::string_view text);

// True for a /proc entry that names a process: decimal digits only.
bool IsProcessIdName(std::string_view name);

}  // namespace ruroviz::linux
