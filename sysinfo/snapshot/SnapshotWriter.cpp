#include "sysinfo/snapshot/SnapshotWriter.h"

#include <array>
#include <cstddef>
#include <optional>
#include <sstream>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "sysinfo/JsonWriter.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/Base64.h"
#include "sysinfo/snapshot/SnapshotFields.h"

namespace ruroviz::snapshot {

namespace {

// One space a level, every member on a line of its own: readable, and small.
constexpr int kIndent = 1;

template <typename Record, std::size_t N>
void WriteFields(JsonWriter& json, const Record& record,
                 const std::array<fields::Field<Record>, N>& table) {
    json.BeginObject();
    for (const auto& field : table) {
        json.PlainKey(field.name);
        json.Unsigned(record.*field.member);
    }
    json.EndObject();
}

template <typename Record, std::size_t N>
void PutFields(JsonWriter& json, std::string_view name, const std::optional<Record>& record,
               const std::array<fields::Field<Record>, N>& table) {
    if (record) {
        json.PlainKey(name);
        WriteFields(json, *record, table);
    }
}

void PutText(JsonWriter& json, std::string_view name, const std::optional<std::string>& text) {
    if (text) {
        json.PlainKey(name);
        json.String(*text);
    }
}

// A text, or `false` where the call it answers fails.
void PutTextOrFailure(JsonWriter& json, std::string_view name,
                      const std::optional<std::string>& text) {
    json.PlainKey(name);
    if (text) {
        json.String(*text);
    } else {
        json.Bool(false);
    }
}

void WriteSystem(JsonWriter& json, const SystemRecord& system) {
    json.BeginObject();
    json.PlainKey("osVersion");
    if (system.osVersion) {
        json.BeginObject();
        for (const auto& field : fields::kOsVersion) {
            json.PlainKey(field.name);
            json.Unsigned((*system.osVersion).*field.member);
        }
        json.PlainKey(fields::kCsdVersion);
        json.String(system.osVersion->szCSDVersion);
        json.EndObject();
    } else {
        json.Bool(false);
    }
    PutTextOrFailure(json, "windowsDirectory", system.windowsDirectory);
    json.PlainKey("pathSeparator");
    json.String(system.pathSeparator);
    json.PlainKey("utcOffsetMinutes");
    json.Signed(system.utcOffsetMinutes);
    json.PlainKey("dateFormat");
    json.String(system.dateFormat);
    json.PlainKey("timeFormat");
    json.String(system.timeFormat);
    json.EndObject();
}

bool HasNative(const NativeRecord& native) {
    if (native.basicInformation || native.vmCounters || native.pooledUsageAndLimits) {
        return true;
    }
    for (const auto& single : fields::kSingleValues) {
        if (native.*single.member) {
            return true;
        }
    }
    return false;
}

void WriteNative(JsonWriter& json, const NativeRecord& native) {
    json.BeginObject();
    PutFields(json, "basicInformation", native.basicInformation, fields::kBasicInformation);
    PutFields(json, "vmCounters", native.vmCounters, fields::kVmCounters);
    PutFields(json, "pooledUsageAndLimits", native.pooledUsageAndLimits,
              fields::kPooledUsageAndLimits);
    for (const auto& single : fields::kSingleValues) {
        if (const auto& value = native.*single.member) {
            json.PlainKey(single.name);
            json.Unsigned(*value);
        }
    }
    json.EndObject();
}

void WriteModule(JsonWriter& json, const ModuleRecord& module) {
    json.BeginObject();
    json.PlainKey("handle");
    json.Unsigned(module.handle);
    PutText(json, "fileName", module.fileName);
    PutFields(json, "info", module.info, fields::kModuleInfo);
    json.EndObject();
}

void WriteProcess(JsonWriter& json, const ProcessRecord& process) {
    json.BeginObject();
    json.PlainKey("id");
    json.Unsigned(process.id);
    if (process.handle != 0) {
        json.PlainKey("handle");
        json.Unsigned(process.handle);
    }
    if (process.modules) {
        json.PlainKey("modules");
        json.BeginArray();
        for (const auto& module : *process.modules) {
            WriteModule(json, module);
        }
        json.EndArray();
    }
    PutFields(json, "memoryCounters", process.memoryCounters, fields::kMemoryCounters);
    PutFields(json, "workingSetSize", process.workingSetSize, fields::kWorkingSetSize);
    PutFields(json, "times", process.times, fields::kTimes);
    if (HasNative(process.native)) {
        json.PlainKey("native");
        WriteNative(json, process.native);
    }
    json.EndObject();
}

void WriteDriver(JsonWriter& json, const DriverRecord& driver) {
    json.BeginObject();
    json.PlainKey("imageBase");
    json.Unsigned(driver.imageBase);
    PutText(json, "baseName", driver.baseName);
    PutText(json, "fileName", driver.fileName);
    json.EndObject();
}

void WriteFile(JsonWriter& json, const FileRecord& file) {
    json.BeginObject();
    switch (file.kind) {
        case FileRecord::Kind::Fifo:
            json.PlainKey("kind");
            json.String("fifo");
            break;
        case FileRecord::Kind::Directory:
            json.PlainKey("kind");
            json.String("directory");
            break;
        case FileRecord::Kind::Regular:
            json.PlainKey("base64");
            json.String(EncodeBase64(file.bytes));
            break;
    }
    json.EndObject();
}

// Two paths that differ only in invalid bytes are one name once repaired: the name stands
// once, where it first appears, with the file of the last such path.
void WriteFiles(JsonWriter& json, const std::map<std::string, FileRecord>& files) {
    std::vector<std::pair<std::string, const FileRecord*>> entries;
    std::unordered_map<std::string, std::size_t> positions;
    entries.reserve(files.size());
    for (const auto& [path, file] : files) {
        std::string name = ReplaceInvalidUtf8(path);
        const auto [at, added] = positions.try_emplace(name, entries.size());
        if (added) {
            entries.emplace_back(std::move(name), &file);
        } else {
            entries[at->second].second = &file;
        }
    }
    json.BeginObject();
    for (const auto& [name, file] : entries) {
        json.Key(name);
        WriteFile(json, *file);
    }
    json.EndObject();
}

}  // namespace

void WriteSnapshot(const Snapshot& snapshot, std::ostream& out) {
    JsonWriter json(out, kIndent);
    json.BeginObject();
    json.PlainKey("format");
    json.String(fields::kFormat);
    json.PlainKey("version");
    json.Unsigned(fields::kVersion);
    json.PlainKey("capturedAt");
    json.String(snapshot.capturedAt);
    json.PlainKey("system");
    WriteSystem(json, snapshot.system);
    if (snapshot.processes) {
        json.PlainKey("processes");
        json.BeginArray();
        for (const auto& process : *snapshot.processes) {
            WriteProcess(json, process);
        }
        json.EndArray();
    }
    if (snapshot.drivers) {
        json.PlainKey("drivers");
        json.BeginArray();
        for (const auto& driver : *snapshot.drivers) {
            WriteDriver(json, driver);
        }
        json.EndArray();
    }
    json.PlainKey("files");
    WriteFiles(json, snapshot.files);
    json.EndObject();
}

std::string WriteSnapshot(const Snapshot& snapshot) {
    std::ostringstream out;
    WriteSnapshot(snapshot, out);
    return std::move(out).str();
}

}  // namespace ruroviz::snapshot
