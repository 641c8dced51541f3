#include "sysinfo/snapshot/SnapshotServices.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/Calendar.h"
#include "sysinfo/DatePicture.h"
#include "sysinfo/snapshot/SnapshotFields.h"

namespace ruroviz::snapshot {

SnapshotServices::SnapshotServices(Snapshot snapshot) : snapshot_(std::move(snapshot)) {
    fileByPath_.reserve(snapshot_.files.size());
    for (const auto& [path, file] : snapshot_.files) {
        fileByPath_.emplace(path, &file);
    }
    if (snapshot_.processes) {
        const auto& processes = *snapshot_.processes;
        places_.reserve(processes.size());
        for (std::size_t i = 0; i < processes.size(); ++i) {
            places_.emplace_back(processes[i].id, i);
        }
        // By id, then by place: a repeated id is refused by the reader; should one come in
        // another way, the first entry answers.
        std::sort(places_.begin(), places_.end());
        idsUnique_ = std::adjacent_find(places_.begin(), places_.end(), [](auto& a, auto& b) {
                         return a.first == b.first;
                     }) == places_.end();
        moduleByHandle_.resize(processes.size());
        for (std::size_t i = 0; i < processes.size(); ++i) {
            if (!processes[i].modules || processes[i].modules->size() <= kModulesLookedThrough) {
                continue;
            }
            const auto& modules = *processes[i].modules;
            auto& byHandle =
                *(moduleByHandle_[i] = std::make_unique<std::unordered_map<Handle, std::size_t>>());
            byHandle.reserve(modules.size());
            for (std::size_t m = 0; m < modules.size(); ++m) {
                byHandle.emplace(modules[m].handle, m);  // where a handle stands twice, the first
            }
        }
    }
}

std::optional<std::size_t> SnapshotServices::PlaceOf(ProcessId id) {
    const auto& processes = *snapshot_.processes;
    if (idsUnique_ && nextPlace_ < processes.size() && processes[nextPlace_].id == id) {
        return nextPlace_++;
    }
    const auto first =
        std::lower_bound(places_.begin(), places_.end(), std::pair<ProcessId, std::size_t>(id, 0));
    if (first == places_.end() || first->first != id) {
        return std::nullopt;
    }
    nextPlace_ = first->second + 1;
    return first->second;
}

const ProcessRecord* SnapshotServices::Owner(Handle handle, std::size_t* index) const {
    const auto owner = open_.OwnerOf(handle);
    if (!owner) {
        return nullptr;
    }
    if (index != nullptr) {
        *index = *owner;
    }
    return &(*snapshot_.processes)[*owner];
}

const ModuleRecord* SnapshotServices::FindModule(Handle process, Handle module) const {
    std::size_t index = 0;
    const ProcessRecord* owner = Owner(process, &index);
    if (owner == nullptr || !owner->modules) {
        return nullptr;
    }
    const auto& modules = *owner->modules;
    if (!moduleByHandle_[index]) {
        const auto it =
            std::find_if(modules.begin(), modules.end(),
                         [module](const ModuleRecord& m) { return m.handle == module; });
        return it == modules.end() ? nullptr : &*it;
    }
    const auto& byHandle = *moduleByHandle_[index];
    const auto it = byHandle.find(module);
    return it == byHandle.end() ? nullptr : &modules[it->second];
}

const DriverRecord* SnapshotServices::Driver(std::size_t position) const {
    if (!snapshot_.drivers || position >= snapshot_.drivers->size()) {
        return nullptr;
    }
    return &(*snapshot_.drivers)[position];
}

bool SnapshotServices::GetVersionExA(OSVERSIONINFOA& info) {
    if (!snapshot_.system.osVersion) {
        return false;
    }
    // The caller's size field stays: it tells the real call which record it passed.
    const std::uint64_t size = info.dwOSVersionInfoSize;
    info = *snapshot_.system.osVersion;
    info.dwOSVersionInfoSize = size;
    return true;
}

std::string SnapshotServices::GetWindowsDirectoryA() {
    return snapshot_.system.windowsDirectory.value_or(std::string());
}

bool SnapshotServices::CloseHandle(Handle handle) { return open_.Close(handle); }

bool SnapshotServices::FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) {
    return AddUtcOffset(fileTime, snapshot_.system.utcOffsetMinutes, localFileTime);
}

bool SnapshotServices::FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) {
    return FileTimeToSystemTimeUtc(fileTime, systemTime);
}

std::optional<std::string> SnapshotServices::GetDateFormatA(const SYSTEMTIME& date) {
    return FormatDatePicture(snapshot_.system.dateFormat, date);
}

std::optional<std::string> SnapshotServices::GetTimeFormatA(const SYSTEMTIME& time) {
    return FormatTimePicture(snapshot_.system.timeFormat, time);
}

Handle SnapshotServices::OpenProcess(std::uint32_t /*desiredAccess*/, bool /*inheritHandle*/,
                                     ProcessId processId) {
    if (!snapshot_.processes) {
        return 0;
    }
    const auto found = PlaceOf(processId);
    if (!found) {
        return 0;
    }
    const std::size_t index = *found;
    const Handle handle = (*snapshot_.processes)[index].handle;
    if (handle == 0) {
        return 0;
    }
    open_.Open(handle, index);
    return handle;
}

bool SnapshotServices::GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                                       FILETIME& kernelTime, FILETIME& userTime) {
    const ProcessRecord* owner = Owner(process);
    if (owner == nullptr || !owner->times) {
        return false;
    }
    creationTime = FILETIME::FromTicks(owner->times->creation);
    exitTime = FILETIME::FromTicks(owner->times->exit);
    kernelTime = FILETIME::FromTicks(owner->times->kernel);
    userTime = FILETIME::FromTicks(owner->times->user);
    return true;
}

bool SnapshotServices::GetProcessWorkingSetSize(Handle process,
                                                std::uint64_t& minimumWorkingSetSize,
                                                std::uint64_t& maximumWorkingSetSize) {
    const ProcessRecord* owner = Owner(process);
    if (owner == nullptr || !owner->workingSetSize) {
        return false;
    }
    minimumWorkingSetSize = owner->workingSetSize->minimum;
    maximumWorkingSetSize = owner->workingSetSize->maximum;
    return true;
}

bool SnapshotServices::EnumProcesses(std::vector<ProcessId>& processIds) {
    if (!snapshot_.processes) {
        return false;
    }
    processIds.clear();
    processIds.reserve(snapshot_.processes->size());
    for (const auto& process : *snapshot_.processes) {
        processIds.push_back(process.id);
    }
    return true;
}

bool SnapshotServices::EnumProcessModules(Handle process, std::vector<Handle>& modules) {
    const ProcessRecord* owner = Owner(process);
    if (owner == nullptr || !owner->modules) {
        return false;
    }
    modules.clear();
    modules.reserve(owner->modules->size());
    for (const auto& module : *owner->modules) {
        modules.push_back(module.handle);
    }
    return true;
}

std::string SnapshotServices::GetModuleFileNameExA(Handle process, Handle module) {
    const ModuleRecord* record = FindModule(process, module);
    return record == nullptr ? std::string() : record->fileName.value_or(std::string());
}

std::string SnapshotServices::GetProcessImageFileNameA(Handle process) {
    const ProcessRecord* owner = Owner(process);
    return owner == nullptr ? std::string() : owner->imageName.value_or(std::string());
}

bool SnapshotServices::GetModuleInformation(Handle process, Handle module, MODULEINFO& info) {
    const ModuleRecord* record = FindModule(process, module);
    if (record == nullptr || !record->info) {
        return false;
    }
    info = *record->info;
    return true;
}

bool SnapshotServices::GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) {
    const ProcessRecord* owner = Owner(process);
    if (owner == nullptr || !owner->memoryCounters) {
        return false;
    }
    counters = *owner->memoryCounters;
    counters.cb = fields::kMemoryCountersSize;
    return true;
}

bool SnapshotServices::EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) {
    if (!snapshot_.drivers) {
        return false;
    }
    imageBases.clear();
    imageBases.reserve(snapshot_.drivers->size());
    for (const auto& driver : *snapshot_.drivers) {
        imageBases.push_back(driver.imageBase);
    }
    return true;
}

std::string SnapshotServices::GetDeviceDriverBaseNameA(std::size_t position,
                                                       std::uint64_t /*imageBase*/) {
    const DriverRecord* driver = Driver(position);
    return driver == nullptr ? std::string() : driver->baseName.value_or(std::string());
}

std::string SnapshotServices::GetDeviceDriverFileNameA(std::size_t position,
                                                       std::uint64_t /*imageBase*/) {
    const DriverRecord* driver = Driver(position);
    return driver == nullptr ? std::string() : driver->fileName.value_or(std::string());
}

template <typename Record>
NTSTATUS SnapshotServices::AnswerNative(Handle process, std::optional<Record> NativeRecord::*member,
                                        Record& information) const {
    const ProcessRecord* owner = Owner(process);
    if (owner == nullptr) {
        return kStatusInvalidHandle;
    }
    if (!owner->native || !((*owner->native).*member)) {
        return kStatusInvalidInfoClass;
    }
    information = *((*owner->native).*member);
    return kStatusSuccess;
}

NTSTATUS SnapshotServices::NtQueryInformationProcess(Handle process,
                                                     PROCESS_BASIC_INFORMATION& information) {
    return AnswerNative(process, &NativeRecord::basicInformation, information);
}

NTSTATUS SnapshotServices::NtQueryInformationProcess(Handle process, VM_COUNTERS& information) {
    return AnswerNative(process, &NativeRecord::vmCounters, information);
}

NTSTATUS SnapshotServices::NtQueryInformationProcess(Handle process,
                                                     POOLED_USAGE_AND_LIMITS& information) {
    return AnswerNative(process, &NativeRecord::pooledUsageAndLimits, information);
}

NTSTATUS SnapshotServices::NtQueryInformationProcess(Handle process,
                                                     PROCESSINFOCLASS singleValueClass,
                                                     std::uint64_t& value) {
    const auto member = fields::SingleValueMember(singleValueClass);
    if (member == nullptr) {
        return Owner(process) == nullptr ? kStatusInvalidHandle : kStatusInvalidInfoClass;
    }
    return AnswerNative(process, member, value);
}

// A snapshot records files by path, as the processes named them.
std::optional<std::string> SnapshotServices::ReadFileBytes(const FileOwner& /*owner*/,
                                                           const std::string& path,
                                                           std::uint64_t offset,
                                                           std::size_t count) {
    const auto it = fileByPath_.find(path);
    if (it == fileByPath_.end() || it->second->kind != FileRecord::Kind::Regular) {
        return std::nullopt;
    }
    const std::string& bytes = it->second->bytes;
    if (offset >= bytes.size()) {
        return std::string();
    }
    return bytes.substr(static_cast<std::size_t>(offset), count);
}

std::string SnapshotServices::FileNameSeparator() const { return snapshot_.system.pathSeparator; }

std::int32_t SnapshotServices::UtcOffsetMinutes() const {
    return snapshot_.system.utcOffsetMinutes;
}

std::string SnapshotServices::DefaultDatePicture() const { return snapshot_.system.dateFormat; }

std::string SnapshotServices::DefaultTimePicture() const { return snapshot_.system.timeFormat; }

}  // namespace ruroviz::snapshot
