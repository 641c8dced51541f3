#include "sysinfo/snapshot/SnapshotWriter.h"

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/Base64.h"
#include "sysinfo/snapshot/SnapshotFields.h"

namespace ruroviz::snapshot {

namespace {

// Keeps the members in the order the file format lists them.
using Json = nlohmann::ordered_json;

constexpr int kIndent = 1;

template <typename Record, std::size_t N>
Json Fields(const Record& record, const std::array<fields::Field<Record>, N>& table) {
    Json object = Json::object();
    for (const auto& field : table) {
        object[std::string(field.name)] = record.*field.member;
    }
    return object;
}

template <typename Record, std::size_t N>
void PutFields(Json& object, std::string_view name, const std::optional<Record>& record,
               const std::array<fields::Field<Record>, N>& table) {
    if (record) {
        object[std::string(name)] = Fields(*record, table);
    }
}

void PutText(Json& object, std::string_view name, const std::optional<std::string>& text) {
    if (text) {
        object[std::string(name)] = ReplaceInvalidUtf8(*text);
    }
}

Json SystemJson(const SystemRecord& system) {
    Json json = Json::object();
    if (system.osVersion) {
        Json os = Fields(*system.osVersion, fields::kOsVersion);
        os[std::string(fields::kCsdVersion)] = ReplaceInvalidUtf8(system.osVersion->szCSDVersion);
        json["osVersion"] = std::move(os);
    } else {
        json["osVersion"] = false;
    }
    if (system.windowsDirectory) {
        json["windowsDirectory"] = ReplaceInvalidUtf8(*system.windowsDirectory);
    } else {
        json["windowsDirectory"] = false;
    }
    json["pathSeparator"] = ReplaceInvalidUtf8(system.pathSeparator);
    json["utcOffsetMinutes"] = system.utcOffsetMinutes;
    json["dateFormat"] = ReplaceInvalidUtf8(system.dateFormat);
    json["timeFormat"] = ReplaceInvalidUtf8(system.timeFormat);
    return json;
}

Json NativeJson(const NativeRecord& native) {
    Json json = Json::object();
    PutFields(json, "basicInformation", native.basicInformation, fields::kBasicInformation);
    PutFields(json, "vmCounters", native.vmCounters, fields::kVmCounters);
    PutFields(json, "pooledUsageAndLimits", native.pooledUsageAndLimits,
              fields::kPooledUsageAndLimits);
    for (const auto& single : fields::kSingleValues) {
        if (const auto& value = native.*single.member) {
            json[std::string(single.name)] = *value;
        }
    }
    return json;
}

Json ModuleJson(const ModuleRecord& module) {
    Json json = Json::object();
    json["handle"] = module.handle;
    PutText(json, "fileName", module.fileName);
    PutFields(json, "info", module.info, fields::kModuleInfo);
    return json;
}

Json ProcessJson(const ProcessRecord& process) {
    Json json = Json::object();
    json["id"] = process.id;
    if (process.handle != 0) {
        json["handle"] = process.handle;
    }
    if (process.modules) {
        Json modules = Json::array();
        for (const auto& module : *process.modules) {
            modules.push_back(ModuleJson(module));
        }
        json["modules"] = std::move(modules);
    }
    PutFields(json, "memoryCounters", process.memoryCounters, fields::kMemoryCounters);
    PutFields(json, "workingSetSize", process.workingSetSize, fields::kWorkingSetSize);
    PutFields(json, "times", process.times, fields::kTimes);
    Json native = NativeJson(process.native);
    if (!native.empty()) {
        json["native"] = std::move(native);
    }
    return json;
}

Json DriverJson(const DriverRecord& driver) {
    Json json = Json::object();
    json["imageBase"] = driver.imageBase;
    PutText(json, "baseName", driver.baseName);
    PutText(json, "fileName", driver.fileName);
    return json;
}

Json FileJson(const FileRecord& file) {
    Json json = Json::object();
    switch (file.kind) {
        case FileRecord::Kind::Fifo:
            json["kind"] = "fifo";
            break;
        case FileRecord::Kind::Directory:
            json["kind"] = "directory";
            break;
        case FileRecord::Kind::Regular:
            json["base64"] = EncodeBase64(file.bytes);
            break;
    }
    return json;
}

}  // namespace

std::string WriteSnapshot(const Snapshot& snapshot) {
    Json json = Json::object();
    json["format"] = fields::kFormat;
    json["version"] = fields::kVersion;
    json["capturedAt"] = ReplaceInvalidUtf8(snapshot.capturedAt);
    json["system"] = SystemJson(snapshot.system);
    if (snapshot.processes) {
        Json processes = Json::array();
        for (const auto& process : *snapshot.processes) {
            processes.push_back(ProcessJson(process));
        }
        json["processes"] = std::move(processes);
    }
    if (snapshot.drivers) {
        Json drivers = Json::array();
        for (const auto& driver : *snapshot.drivers) {
            drivers.push_back(DriverJson(driver));
        }
        json["drivers"] = std::move(drivers);
    }
    Json files = Json::object();
    for (const auto& [path, file] : snapshot.files) {
        files[ReplaceInvalidUtf8(path)] = FileJson(file);
    }
    json["files"] = std::move(files);
    // Every text is valid UTF-8 by now; strict serialisation guards that. A capture may be
    // written to a terminal: no control character stays raw.
    return EscapeJsonControls(json.dump(kIndent)) + "\n";
}

}  // namespace ruroviz::snapshot
