#include "sysinfo/linux/KernelDrivers.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <string_view>
#include <unordered_set>

#include "sysinfo/linux/PosixFiles.h"

namespace ruroviz::linux {

namespace {

using posix::kReadFlags;
using posix::ReadAll;
using posix::UniqueFd;

// The kernel image's name, as the kernel's build names it (the top-level Makefile's vmlinux).
constexpr std::string_view kKernelImageName = "vmlinux";
// /sys/module/kernel holds the parameters of the kernel proper, which kernel/params.c files
// under "kernel": the image, not a driver.
constexpr std::string_view kKernelParameters = "kernel";
constexpr std::size_t kKallsymsPiece = 64 * 1024;
constexpr int kFileFlags = O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY;

}  // namespace

std::string ReadOsRelease(int procFd, const std::string& procPath, CallFailure& failure) {
    if (procFd < 0) {
        return {};
    }
    UniqueFd file(::openat(procFd, "sys/kernel/osrelease", kReadFlags));
    std::string buffer;
    std::optional<std::string_view> text;
    if (!file || !(text = posix::ReadWholeRecord(file.Get(), buffer))) {
        failure = MakeFailure("read", procPath + "/sys/kernel/osrelease", errno);
        return {};
    }
    std::string release(*text);
    while (!release.empty() && (release.back() == '\n' || release.back() == ' ')) {
        release.pop_back();
    }
    return release;
}

KernelDrivers::KernelDrivers(const LinuxRoots& roots, int procFd, CallFailure& lastFailure)
    : roots_(roots), procFd_(procFd), lastFailure_(lastFailure) {}

bool KernelDrivers::Enumerate(std::vector<std::uint64_t>& imageBases) {
    std::vector<KernelModule> loadable;
    if (procFd_ < 0 || !ReadLoadableModules(loadable)) {
        return false;
    }
    moduleFilesLoaded_ = false;
    moduleFiles_.clear();
    drivers_.clear();
    drivers_.push_back({std::string(kKernelImageName), KernelLoadAddress(), KernelImageFile()});
    for (std::string& name : BuiltinModules()) {
        // A built-in driver's file is its line of modules.builtin as written there
        // (relative: it has no file of its own; the path tells where in the kernel's tree
        // it comes from), else unknown.
        const auto file = builtinFiles_.find(name);
        drivers_.push_back(
            {std::move(name), 0, file == builtinFiles_.end() ? std::string() : file->second});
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

bool KernelDrivers::ReadLoadableModules(std::vector<KernelModule>& modules) {
    UniqueFd file(::openat(procFd_, "modules", kReadFlags));
    if (!file && errno == ENOENT) {
        // A kernel built without loadable modules has no /proc/modules.
        modules.clear();
        return true;
    }
    std::string buffer;
    std::optional<std::string_view> text;
    if (!file || !(text = ReadAll(file.Get(), buffer))) {
        lastFailure_ = MakeFailure("read", roots_.proc + "/modules", errno);
        return false;
    }
    modules = ParseModules(*text);
    return true;
}

// kallsyms is long (every symbol of the kernel and its modules) and `_text` stands among
// its first lines, so it is read a piece at a time until that line has been seen.
std::uint64_t KernelDrivers::KernelLoadAddress() {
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

std::string KernelDrivers::ModulesDirectory() {
    if (!roots_.modules.empty()) {
        return roots_.modules;
    }
    const std::string release = ReadOsRelease(procFd_, roots_.proc, lastFailure_);
    return release.empty() ? std::string() : "/lib/modules/" + release;
}

// Where distributions install the running kernel's image: Debian and most others as
// /boot/vmlinuz-<release>, Fedora and Arch also beside its modules.
std::string KernelDrivers::KernelImageFile() {
    const std::string release = ReadOsRelease(procFd_, roots_.proc, lastFailure_);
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
    return {};  // not installed where distributions put it: unknown
}

// The drivers built into the kernel. Where the kernel's build installed modules.builtin,
// exactly the modules it names: what the build compiled into the image (modules.builtin(5)).
// Without it (kernels installed without their modules directory, containers), /sys/module
// alone would list every parameter group of the kernel's own code (printk, workqueue,
// rcupdate: kernel/params.c files each built-in source's parameters under its name), so an
// entry counts only where it drives something the kernel shows: a file system it has
// registered (a name of /proc/filesystems) or a bus driver that names it as its module
// (/sys/bus/*/drivers/*/module, which drivers/base/module.c links for built-in drivers
// too). A loaded module (with `initstate`, kernel/module/sysfs.c) is no built-in one.
// In name order, as ls lists them.
std::vector<std::string> KernelDrivers::BuiltinModules() {
    std::vector<std::string> names;
    if (ReadBuiltinFiles()) {
        for (const auto& [name, file] : builtinFiles_) {
            names.push_back(name);
        }
    } else {
        names = BuiltinModulesThatDrive();
    }
    std::sort(names.begin(), names.end());
    return names;
}

bool KernelDrivers::ReadBuiltinFiles() {
    builtinFiles_.clear();
    const std::string root = ModulesDirectory();
    const auto builtin = root.empty() ? std::nullopt : ReadModulesFile(root + "/modules.builtin");
    if (!builtin) {
        return false;
    }
    for (std::string& path : ParseModulesBuiltin(*builtin)) {
        builtinFiles_.try_emplace(ModuleNameOfFile(path), std::move(path));
    }
    return true;
}

std::vector<std::string> KernelDrivers::BuiltinModulesThatDrive() {
    std::vector<std::string> names;
    const std::string path = roots_.sys + "/module";
    UniqueFd modules(::open(path.c_str(), O_DIRECTORY | kReadFlags));
    if (!modules) {
        return names;  // no sysfs (some containers): no built-in drivers to tell
    }
    const std::unordered_set<std::string> driving = NamesThatDrive();
    const int error = posix::ListDirectory(modules.Get(), ".", [&](std::string_view name) {
        if (name == "." || name == ".." || name == kKernelParameters ||
            !driving.contains(std::string(name))) {
            return;
        }
        struct stat about {};
        const std::string initstate = std::string(name) + "/initstate";
        if (::fstatat(modules.Get(), initstate.c_str(), &about, AT_SYMLINK_NOFOLLOW) != 0) {
            names.emplace_back(name);
        }
    });
    if (error != 0) {
        lastFailure_ = MakeFailure("list", path, error);
    }
    return names;
}

// The registered file systems and the modules that bus drivers name.
std::unordered_set<std::string> KernelDrivers::NamesThatDrive() {
    std::unordered_set<std::string> names;
    UniqueFd fileSystems(::openat(procFd_, "filesystems", kReadFlags));
    std::string buffer;
    if (const auto text = fileSystems ? ReadAll(fileSystems.Get(), buffer) : std::nullopt) {
        for (std::string& name : ParseFileSystems(*text)) {
            names.insert(std::move(name));
        }
    }
    const std::string busPath = roots_.sys + "/bus";
    UniqueFd buses(::open(busPath.c_str(), O_DIRECTORY | kReadFlags));
    if (!buses) {
        return names;
    }
    posix::ListDirectory(buses.Get(), ".", [&](std::string_view bus) {
        if (bus == "." || bus == "..") {
            return;
        }
        const std::string drivers = std::string(bus) + "/drivers";
        UniqueFd driversDir(::openat(buses.Get(), drivers.c_str(), O_DIRECTORY | kReadFlags));
        if (!driversDir) {
            return;
        }
        posix::ListDirectory(driversDir.Get(), ".", [&](std::string_view driver) {
            const std::string link = std::string(driver) + "/module";
            if (const auto target = posix::ReadLinkAt(driversDir.Get(), link.c_str())) {
                names.insert(LastPathComponent(*target));
            }
        });
    });
    return names;
}

const KernelDrivers::Driver* KernelDrivers::At(std::size_t position,
                                               std::uint64_t imageBase) const {
    if (position >= drivers_.size() || drivers_[position].address != imageBase) {
        return nullptr;
    }
    return &drivers_[position];
}

std::optional<std::string> KernelDrivers::BaseName(std::size_t position,
                                                   std::uint64_t imageBase) const {
    const Driver* driver = At(position, imageBase);
    return driver ? std::optional<std::string>(driver->name) : std::nullopt;
}

// The files of the loadable modules by name, from modules.dep (made absolute).
void KernelDrivers::LoadModuleFiles() {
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
}

// modules.dep and modules.builtin are large and read once a build: not kept.
std::optional<std::string> KernelDrivers::ReadModulesFile(const std::string& path) {
    UniqueFd file(::open(path.c_str(), kFileFlags));
    struct stat about {};
    std::string buffer;
    std::optional<std::string_view> text;
    if (!file || ::fstat(file.Get(), &about) != 0 || !S_ISREG(about.st_mode) ||
        !(text = ReadAll(file.Get(), buffer))) {
        lastFailure_ = MakeFailure("read", path, errno);
        return std::nullopt;
    }
    return std::string(*text);
}

std::optional<std::string> KernelDrivers::FileName(std::size_t position, std::uint64_t imageBase) {
    const Driver* driver = At(position, imageBase);
    if (!driver) {
        return std::nullopt;
    }
    if (driver->file) {
        return driver->file;
    }
    // A driver whose file is not known has none to show: the text is empty.
    LoadModuleFiles();
    const auto it = moduleFiles_.find(ModuleNameOfFile(driver->name));
    return it == moduleFiles_.end() ? std::string() : it->second;
}

}  // namespace ruroviz::linux
