#include "sysinfo/snapshot/SnapshotWriter.h"

#include <array>
#include <cstddef>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <utility>

#include "sysinfo/snapshot/Base64.h"
#include "sysinfo/snapshot/SnapshotFields.h"

namespace ruroviz::snapshot {

namespace {

// Keeps the members in the order the file format lists them.
using Json = nlohmann::ordered_json;

constexpr std::string_view kReplacementCharacter = "\xEF\xBF\xBD";
constexpr int kIndent = 1;

// The length of the valid UTF-8 sequence at the start of `text`, or 0 (Unicode 15,
// table 3-7: no overlong forms, no surrogates, nothing above U+10FFFF).
std::size_t ValidSequenceLength(std::string_view text) {
    const auto byte = [&text](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    if (lead < 0x80) {
        return 1;
    }
    std::size_t length = 0;
    unsigned char low = 0x80;  // the range of the second byte
    unsigned char high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        low = lead == 0xE0 ? 0xA0 : 0x80;
        high = lead == 0xED ? 0x9F : 0xBF;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        low = lead == 0xF0 ? 0x90 : 0x80;
        high = lead == 0xF4 ? 0x8F : 0xBF;
    } else {
        return 0;
    }
    if (text.size() < length || byte(1) < low || byte(1) > high) {
        return 0;
    }
    for (std::size_t i = 2; i < length; ++i) {
        if (byte(i) < 0x80 || byte(i) > 0xBF) {
            return 0;
        }
    }
    return length;
}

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

std::string ReplaceInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    std::size_t i = 0;
    while (i < text.size()) {
        const std::size_t length = ValidSequenceLength(text.substr(i));
        if (length == 0) {
            out += kReplacementCharacter;
            ++i;
        } else {
            out.append(text.substr(i, length));
            i += length;
        }
    }
    return out;
}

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
    // Every text is valid UTF-8 by now; strict serialisation guards that.
    return json.dump(kIndent) + "\n";
}

}  // namespace ruroviz::snapshot
