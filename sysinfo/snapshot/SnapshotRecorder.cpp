/*
 * Stands between a caller and the live services: calls are passed on, and the answers a snapshot
 * needs are kept on the way back. Process answers are filed in two steps: OpenProcess notes which
 * id a handle belongs to, and EnumProcesses builds the list and the index from id to record. An
 * answer is kept when both lead to a record and is otherwise just returned. Processes, modules and
 * drivers therefore have to be enumerated before the details asked about them can be recorded.
 */
#include "sysinfo/snapshot/SnapshotRecorder.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sysinfo/snapshot/SnapshotFields.h"

namespace ruroviz::snapshot {

namespace {

// The type check reads the MS-DOS header and the signature that e_lfanew points to; 4096
// bytes hold both for any ordinary image. Reads that reach further are kept up to 64 KiB,
// so that a hostile e_lfanew cannot make the snapshot hold a whole file.
constexpr std::size_t kFileHeadBytes = 4096;
constexpr std::size_t kFileHeadLimit = 64 * 1024;

// The last answer counts: a failure clears what an earlier success left, so the slot is empty
// whenever the latest call failed.
template <typename Slot, typename Record>
void RecordAnswer(Slot& slot, bool succeeded, const Record& answer) {
    if (succeeded) {
        slot = answer;
    } else {
        slot.reset();
    }
}

// A class of NtQueryInformationProcess: a process gets a native record with its first
// answer, so that one that answers none writes none.
template <typename Record>
void RecordNative(ProcessRecord& process, std::optional<Record> NativeRecord::*member,
                  bool succeeded, const Record& answer) {
    // A failure after a success empties the one member but leaves the native record in place,
    // since other classes may have answered into it.
    if (succeeded) {
        process.native.Ensure().*member = answer;
    } else if (process.native) {
        ((*process.native).*member).reset();
    }
}

// For services that report failure as an empty string: the snapshot then holds no answer instead
// of an empty name.
std::optional<std::string> NonEmpty(const std::string& text) {
    return text.empty() ? std::nullopt : std::optional<std::string>(text);
}

}  // namespace

// The version and the directory are asked through this class's own methods, for the recording they
// do; the results are not needed here. The four settings below are read once, and the accessors at
// the end answer from these copies.
SnapshotRecorder::SnapshotRecorder(SystemServices& live) : live_(live) {
    OSVERSIONINFOA info;
    info.dwOSVersionInfoSize = 148;  // sizeof(OSVERSIONINFOA) on Win32
    GetVersionExA(info);
    GetWindowsDirectoryA();
    snapshot_.system.pathSeparator = live_.FileNameSeparator();
    snapshot_.system.utcOffsetMinutes = live_.UtcOffsetMinutes();
    snapshot_.system.dateFormat = live_.DefaultDatePicture();
    snapshot_.system.timeFormat = live_.DefaultTimePicture();
}

// Hands out a copy, so recording can go on and a later snapshot can be taken from the same
// recorder. The capture time is set on the copy alone.
Snapshot SnapshotRecorder::TakeSnapshot(std::string capturedAt) const {
    Snapshot snapshot = snapshot_;
    snapshot.capturedAt = std::move(capturedAt);
    return snapshot;
}

// Goes from the handle to its process id and from there to the record. Null means the handle has
// no known owner, no list is recorded, or the id is not in it. The pointer points into the list,
// so it must not be kept across EnumProcesses.
ProcessRecord* SnapshotRecorder::Holding(Handle handle) {
    const auto holder = holders_.OwnerOf(handle);
    if (!holder || !snapshot_.processes) {
        return nullptr;
    }
    const auto index = processById_.find(*holder);
    return index == processById_.end() ? nullptr : &(*snapshot_.processes)[index->second];
}

ModuleRecord* SnapshotRecorder::Module(Handle process, Handle module) {
    ProcessRecord* record = Holding(process);
    if (record == nullptr || !record->modules) {
        return nullptr;  // a module outside the recorded list has no place in a snapshot
    }
    // EnumProcesses does not clear this index, so it can hold entries for a process that has left
    // the list. A fresh record for the same id has no modules yet and was turned away above.
    const auto byHandle = moduleByHandle_.find(record->id);
    if (byHandle == moduleByHandle_.end()) {
        return nullptr;
    }
    // The index belongs to the list EnumProcessModules recorded last for this id.
    const auto it = byHandle->second.find(module);
    if (it == byHandle->second.end() || it->second >= record->modules->size()) {
        return nullptr;
    }
    // The handle is compared once more, so an index entry that no longer matches the list cannot
    // file an answer under another module.
    ModuleRecord& entry = (*record->modules)[it->second];
    return entry.handle == module ? &entry : nullptr;
}

// Null when no driver list is recorded or the position lies past its end; a position equal to the
// size is already outside.
DriverRecord* SnapshotRecorder::Driver(std::size_t position) {
    if (!snapshot_.drivers || position >= snapshot_.drivers->size()) {
        return nullptr;
    }
    return &(*snapshot_.drivers)[position];
}

// On failure the caller still gets `info` as the live side left it, but the snapshot keeps no
// version.
bool SnapshotRecorder::GetVersionExA(OSVERSIONINFOA& info) {
    const bool ok = live_.GetVersionExA(info);
    RecordAnswer(snapshot_.system.osVersion, ok, info);
    return ok;
}

std::string SnapshotRecorder::GetWindowsDirectoryA() {
    std::string directory = live_.GetWindowsDirectoryA();
    snapshot_.system.windowsDirectory = NonEmpty(directory);
    return directory;
}

bool SnapshotRecorder::CloseHandle(Handle handle) {
    // Must come before the close: the query needs the handle open, and storing its result needs
    // the owner that holders_ forgets below. A handle whose times were already asked is no longer
    // in the set and is not asked again.
    if (identityUnasked_.erase(handle) != 0) {
        RecordIdentity(handle);
    }
    const bool ok = live_.CloseHandle(handle);
    holders_.Close(handle);
    return ok;
}

// This conversion and the three calls after it are passed on without recording. What the snapshot
// holds for them is the UTC offset and the date and time pictures read in the constructor.
bool SnapshotRecorder::FileTimeToLocalFileTime(const FILETIME& fileTime, FILETIME& localFileTime) {
    return live_.FileTimeToLocalFileTime(fileTime, localFileTime);
}

bool SnapshotRecorder::FileTimeToSystemTime(const FILETIME& fileTime, SYSTEMTIME& systemTime) {
    return live_.FileTimeToSystemTime(fileTime, systemTime);
}

std::optional<std::string> SnapshotRecorder::GetDateFormatA(const SYSTEMTIME& date) {
    return live_.GetDateFormatA(date);
}

std::optional<std::string> SnapshotRecorder::GetTimeFormatA(const SYSTEMTIME& time) {
    return live_.GetTimeFormatA(time);
}

Handle SnapshotRecorder::OpenProcess(std::uint32_t desiredAccess, bool inheritHandle,
                                     ProcessId processId) {
    const Handle handle = live_.OpenProcess(desiredAccess, inheritHandle, processId);
    const auto index = processById_.find(processId);
    // A failed open is recorded too, as handle 0, and replaces the handle of an earlier open of
    // the same id.
    if (index != processById_.end()) {
        (*snapshot_.processes)[index->second].handle = handle;
    }
    // Just a real handle gets an owner and a pending identity; 0 would otherwise stand for every
    // process that refused to open.
    if (handle != 0) {
        holders_.Open(handle, processId);
        identityUnasked_.insert(handle);
    }
    return handle;
}

// What tells the process from a later one with its id is asked for every process the
// builder opens, also where the tree does not show its times: once, before its handle closes.
void SnapshotRecorder::RecordIdentity(Handle handle) {
    FILETIME creation;
    FILETIME exit;
    FILETIME kernel;
    FILETIME user;
    // Stores the creation time alone and leaves `times` empty, since the caller did not ask for
    // them. If the query fails, the identity stays as it was.
    if (live_.GetProcessTimes(handle, creation, exit, kernel, user)) {
        if (ProcessRecord* record = Holding(handle)) {
            record->identity = Identity{creation.Ticks()};
        }
    }
}

bool SnapshotRecorder::GetProcessTimes(Handle process, FILETIME& creationTime, FILETIME& exitTime,
                                       FILETIME& kernelTime, FILETIME& userTime) {
    const bool ok = live_.GetProcessTimes(process, creationTime, exitTime, kernelTime, userTime);
    // Done whether or not the call succeeded, so that CloseHandle does not repeat the query for
    // this handle.
    identityUnasked_.erase(process);
    if (ProcessRecord* record = Holding(process)) {
        // A failure clears `times` below but not the identity: a creation time learned earlier
        // still tells the process apart.
        if (ok) {
            record->identity = Identity{creationTime.Ticks()};
        }
        RecordAnswer(
            record->times, ok,
            Times{creationTime.Ticks(), exitTime.Ticks(), kernelTime.Ticks(), userTime.Ticks()});
    }
    return ok;
}

bool SnapshotRecorder::GetProcessWorkingSetSize(Handle process,
                                                std::uint64_t& minimumWorkingSetSize,
                                                std::uint64_t& maximumWorkingSetSize) {
    const bool ok =
        live_.GetProcessWorkingSetSize(process, minimumWorkingSetSize, maximumWorkingSetSize);
    // The pair is stored as one answer, so a snapshot has both limits or neither.
    if (ProcessRecord* record = Holding(process)) {
        RecordAnswer(record->workingSetSize, ok,
                     WorkingSetSize{minimumWorkingSetSize, maximumWorkingSetSize});
    }
    return ok;
}

bool SnapshotRecorder::EnumProcesses(std::vector<ProcessId>& processIds) {
    const bool ok = live_.EnumProcesses(processIds);
    // The old list and its index are set aside together, because the index holds positions in that
    // list.
    std::optional<ProcessList> previous = std::move(snapshot_.processes);
    std::unordered_map<ProcessId, std::size_t> previousById = std::move(processById_);
    // Moving from an optional leaves it engaged, so it is reset explicitly; after a failed call
    // the snapshot must show no list at all. The index is emptied with it, which keeps the rule
    // that it has entries only while a list exists.
    snapshot_.processes.reset();
    processById_.clear();
    if (!ok) {
        return ok;
    }
    // What is known of a process from an earlier enumeration stays with it. An id the live
    // side reports twice is recorded once: a snapshot holds each id at most once.
    auto& processes = snapshot_.processes.emplace();
    for (const ProcessId id : processIds) {
        // The size before the push is the position the record will get. For ids 4, 8, 4 the index
        // becomes 4 to 0 and 8 to 1, and the second 4 is passed over. It also means that an old
        // record is moved from at most once.
        if (!processById_.emplace(id, processes.size()).second) {
            continue;
        }
        const auto old = previousById.find(id);
        if (old != previousById.end()) {
            processes.push_back(std::move((*previous)[old->second]));
        } else {
            ProcessRecord fresh;
            fresh.id = id;
            processes.push_back(std::move(fresh));
        }
    }
    return ok;
}

bool SnapshotRecorder::EnumProcessModules(Handle process, std::vector<Handle>& modules) {
    const bool ok = live_.EnumProcessModules(process, modules);
    ProcessRecord* record = Holding(process);
    if (record == nullptr) {
        return ok;
    }
    // The list and its index go together, so that Module finds nothing for this process until an
    // enumeration succeeds.
    if (!ok) {
        record->modules.reset();
        moduleByHandle_.erase(record->id);
        return ok;
    }
    // The names and layouts asked for so far stay with their module handles.
    std::vector<ModuleRecord> known =
        std::move(record->modules).value_or(std::vector<ModuleRecord>());
    std::unordered_map<Handle, std::size_t> knownByHandle;
    knownByHandle.reserve(known.size());
    // emplace keeps the first entry of a handle that stands twice, the same one Module files
    // answers under.
    for (std::size_t i = 0; i < known.size(); ++i) {
        knownByHandle.emplace(known[i].handle, i);
    }
    auto& byHandle = moduleByHandle_[record->id];
    // Old positions are dropped before the new list is filled; a handle that is no longer loaded
    // must not lead to another module's record.
    byHandle.clear();
    byHandle.reserve(modules.size());
    auto& recorded = record->modules.emplace();
    recorded.reserve(modules.size());
    for (const Handle module : modules) {
        const auto it = knownByHandle.find(module);
        ModuleRecord entry;
        entry.handle = module;
        byHandle.emplace(module, recorded.size());  // where a handle stands twice, the first
        // A known record is copied and not moved, because the same handle may come up again in
        // this list and needs it a second time.
        recorded.push_back(it != knownByHandle.end() ? known[it->second] : std::move(entry));
    }
    return ok;
}

std::string SnapshotRecorder::GetModuleFileNameExA(Handle process, Handle module) {
    std::string name = live_.GetModuleFileNameExA(process, module);
    // Looked up after the live call, and by both handles: the same module handle can occur in
    // several processes, each with its own record.
    if (ModuleRecord* record = Module(process, module)) {
        record->fileName = NonEmpty(name);
    }
    return name;
}

std::string SnapshotRecorder::GetProcessImageFileNameA(Handle process) {
    std::string name = live_.GetProcessImageFileNameA(process);
    // Belongs to the process itself, so unlike the module names it is kept even when no module
    // list was recorded.
    if (ProcessRecord* record = Holding(process)) {
        record->imageName = NonEmpty(name);
    }
    return name;
}

bool SnapshotRecorder::GetModuleInformation(Handle process, Handle module, MODULEINFO& info) {
    const bool ok = live_.GetModuleInformation(process, module, info);
    // The layout is kept under the module's entry, so a handle missing from the recorded list
    // still gets its answer but leaves no trace.
    if (ModuleRecord* record = Module(process, module)) {
        RecordAnswer(record->info, ok, info);
    }
    return ok;
}

bool SnapshotRecorder::GetProcessMemoryInfo(Handle process, PROCESS_MEMORY_COUNTERS& counters) {
    const bool ok = live_.GetProcessMemoryInfo(process, counters);
    if (ProcessRecord* record = Holding(process)) {
        RecordAnswer(record->memoryCounters, ok, counters);
    }
    return ok;
}

bool SnapshotRecorder::EnumDeviceDrivers(std::vector<std::uint64_t>& imageBases) {
    const bool ok = live_.EnumDeviceDrivers(imageBases);
    // Set aside so that names asked earlier can be carried over. If the call fails, the snapshot
    // has no driver list and the old names are dropped with it.
    std::optional<std::vector<DriverRecord>> previous = std::move(snapshot_.drivers);
    snapshot_.drivers.reset();
    if (!ok) {
        return ok;
    }
    auto& drivers = snapshot_.drivers.emplace();
    drivers.reserve(imageBases.size());
    for (std::size_t position = 0; position < imageBases.size(); ++position) {
        // Names belong to a position; they stay where the same base stands there again.
        const bool same = previous && position < previous->size() &&
                          (*previous)[position].imageBase == imageBases[position];
        DriverRecord fresh;
        fresh.imageBase = imageBases[position];
        drivers.push_back(same ? std::move((*previous)[position]) : std::move(fresh));
    }
    return ok;
}

std::string SnapshotRecorder::GetDeviceDriverBaseNameA(std::size_t position,
                                                       std::uint64_t imageBase) {
    std::string name = live_.GetDeviceDriverBaseNameA(position, imageBase);
    // The record is chosen by position, as the list was filled; a position outside it is answered
    // but not recorded.
    if (DriverRecord* driver = Driver(position)) {
        driver->baseName = NonEmpty(name);
    }
    return name;
}

std::string SnapshotRecorder::GetDeviceDriverFileNameA(std::size_t position,
                                                       std::uint64_t imageBase) {
    std::string name = live_.GetDeviceDriverFileNameA(position, imageBase);
    if (DriverRecord* driver = Driver(position)) {
        driver->fileName = NonEmpty(name);
    }
    return name;
}

NTSTATUS SnapshotRecorder::NtQueryInformationProcess(Handle process,
                                                     PROCESS_BASIC_INFORMATION& information) {
    const NTSTATUS status = live_.NtQueryInformationProcess(process, information);
    // Only kStatusSuccess counts as an answer; under another status the structure's contents are
    // not recorded, and an earlier answer of this class is cleared.
    if (ProcessRecord* record = Holding(process)) {
        RecordNative(*record, &NativeRecord::basicInformation, status == kStatusSuccess,
                     information);
    }
    return status;
}

NTSTATUS SnapshotRecorder::NtQueryInformationProcess(Handle process, VM_COUNTERS& information) {
    const NTSTATUS status = live_.NtQueryInformationProcess(process, information);
    if (ProcessRecord* record = Holding(process)) {
        RecordNative(*record, &NativeRecord::vmCounters, status == kStatusSuccess, information);
    }
    return status;
}

NTSTATUS SnapshotRecorder::NtQueryInformationProcess(Handle process,
                                                     POOLED_USAGE_AND_LIMITS& information) {
    const NTSTATUS status = live_.NtQueryInformationProcess(process, information);
    if (ProcessRecord* record = Holding(process)) {
        RecordNative(*record, &NativeRecord::pooledUsageAndLimits, status == kStatusSuccess,
                     information);
    }
    return status;
}

NTSTATUS SnapshotRecorder::NtQueryInformationProcess(Handle process,
                                                     PROCESSINFOCLASS singleValueClass,
                                                     std::uint64_t& value) {
    const NTSTATUS status = live_.NtQueryInformationProcess(process, singleValueClass, value);
    // Gives the member of the native record that stores this class, or null for a class the
    // snapshot has no place for; the value then goes to the caller alone.
    const auto member = fields::SingleValueMember(singleValueClass);
    ProcessRecord* record = Holding(process);
    if (record != nullptr && member != nullptr) {
        RecordNative(*record, member, status == kStatusSuccess, value);
    }
    return status;
}

std::optional<std::string> SnapshotRecorder::ReadFileBytes(const FileOwner& owner,
                                                           const std::string& path,
                                                           std::uint64_t offset,
                                                           std::size_t count) {
    std::optional<std::string> bytes = live_.ReadFileBytes(owner, path, offset, count);
    if (bytes) {
        // Tests for overflow without adding: the sum is formed only when it fits in 64 bits. A
        // range that would wrap counts as reaching the limit, since a wrapped end would look like
        // a short read.
        const std::uint64_t end = count > std::numeric_limits<std::uint64_t>::max() - offset
                                      ? kFileHeadLimit
                                      : offset + count;
        RecordFileHead(owner, path, end);
    }
    return bytes;
}

void SnapshotRecorder::RecordFileHead(const FileOwner& owner, const std::string& path,
                                      std::uint64_t end) {
    // A read of 4 bytes at 240 ends at 244 and is raised to 4096; 248 bytes at 5000 give 5248; a
    // read ending at 100000 is cut to 65536.
    const std::size_t wanted =
        static_cast<std::size_t>(std::clamp<std::uint64_t>(end, kFileHeadBytes, kFileHeadLimit));
    // The longest head asked for so far, 0 for a new path. It holds the length wanted and not the
    // bytes obtained, so a file shorter than that is not read again for each small request.
    std::size_t& recorded = fileHeadLength_[path];
    if (recorded >= wanted) {
        return;
    }
    // The head is read anew from offset 0, because the caller's bytes may start anywhere. If this
    // read fails, an earlier, shorter head stays and the length is not raised, so a later call
    // tries again.
    if (auto head = live_.ReadFileBytes(owner, path, 0, wanted)) {
        snapshot_.files[path] = FileRecord{FileRecord::Kind::Regular, std::move(*head)};
        recorded = wanted;
    }
}

// This and the three accessors below answer from the values taken in the constructor and not from
// the live side, so the caller works with exactly the settings the snapshot holds, even if the
// system's change meanwhile.
std::string SnapshotRecorder::FileNameSeparator() const { return snapshot_.system.pathSeparator; }

std::int32_t SnapshotRecorder::UtcOffsetMinutes() const {
    return snapshot_.system.utcOffsetMinutes;
}

std::string SnapshotRecorder::DefaultDatePicture() const { return snapshot_.system.dateFormat; }

std::string SnapshotRecorder::DefaultTimePicture() const { return snapshot_.system.timeFormat; }

}  // namespace ruroviz::snapshot
