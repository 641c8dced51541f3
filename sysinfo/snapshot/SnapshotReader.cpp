#include "sysinfo/snapshot/SnapshotReader.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "sysinfo/snapshot/Base64.h"
#include "sysinfo/snapshot/SnapshotFields.h"

namespace ruroviz::snapshot {

namespace {

using Json = nlohmann::json;

// Turns the JSON document into a Snapshot, stopping at the first member that is wrong.
class SnapshotParser {
  public:
    explicit SnapshotParser(std::string_view fileName) : fileName_(fileName) {}

    Snapshot Parse(const Json& document) const;

  private:
    [[noreturn]] void Fail(const std::string& path, std::string_view problem) const {
        std::string message(fileName_);
        message += ": ";
        if (!path.empty()) {
            message += path;
            message += ": ";
        }
        message += problem;
        throw SnapshotError(message);
    }

    static std::string MemberPath(const std::string& path, std::string_view name) {
        return path.empty() ? std::string(name) : path + "." + std::string(name);
    }
    static std::string ElementPath(const std::string& path, std::size_t index) {
        return path + "[" + std::to_string(index) + "]";
    }

    // The member's value, or nullptr where it is absent or null (the two mean the same).
    static const Json* Member(const Json& object, std::string_view name) {
        const auto it = object.find(name);
        return it == object.end() || it->is_null() ? nullptr : &*it;
    }

    void ExpectObject(const Json& value, const std::string& path) const {
        if (!value.is_object()) {
            Fail(path, "expected an object");
        }
    }
    void ExpectArray(const Json& value, const std::string& path) const {
        if (!value.is_array()) {
            Fail(path, "expected an array");
        }
    }

    std::uint64_t Unsigned(const Json& value, const std::string& path) const {
        // Negative integers, fractions, exponents and values above 2^64 - 1 are never
        // number_unsigned in nlohmann::json.
        if (!value.is_number_unsigned()) {
            Fail(path, "expected an unsigned integer");
        }
        return value.get<std::uint64_t>();
    }
    std::string Text(const Json& value, const std::string& path) const {
        if (!value.is_string()) {
            Fail(path, "expected a string");
        }
        return value.get<std::string>();
    }

    std::uint64_t RequiredUnsigned(const Json& object, std::string_view name,
                                   const std::string& path) const {
        const Json* value = Member(object, name);
        const std::string memberPath = MemberPath(path, name);
        if (value == nullptr) {
            Fail(memberPath, "expected an unsigned integer");
        }
        return Unsigned(*value, memberPath);
    }
    std::optional<std::string> OptionalText(const Json& object, std::string_view name,
                                            const std::string& path) const {
        const Json* value = Member(object, name);
        if (value == nullptr) {
            return std::nullopt;
        }
        return Text(*value, MemberPath(path, name));
    }

    // A record of unsigned fields; missing fields are 0.
    template <typename Record, std::size_t N>
    Record Fields(const Json& value, const std::string& path,
                  const std::array<fields::Field<Record>, N>& table) const {
        ExpectObject(value, path);
        Record record;
        for (const auto& field : table) {
            if (const Json* member = Member(value, field.name)) {
                record.*field.member = Unsigned(*member, MemberPath(path, field.name));
            }
        }
        return record;
    }
    template <typename Record, std::size_t N>
    std::optional<Record> OptionalFields(const Json& object, std::string_view name,
                                         const std::string& path,
                                         const std::array<fields::Field<Record>, N>& table) const {
        const Json* value = Member(object, name);
        if (value == nullptr) {
            return std::nullopt;
        }
        return Fields(*value, MemberPath(path, name), table);
    }

    void CheckFormat(const Json& document) const;
    SystemRecord System(const Json& value, const std::string& path) const;
    std::optional<OSVERSIONINFOA> OsVersion(const Json& value, const std::string& path) const;
    std::optional<std::string> WindowsDirectory(const Json& value, const std::string& path) const;
    std::int32_t UtcOffset(const Json& value, const std::string& path) const;
    std::vector<ProcessRecord> Processes(const Json& value, const std::string& path) const;
    ProcessRecord Process(const Json& value, const std::string& path) const;
    ModuleRecord Module(const Json& value, const std::string& path) const;
    NativeRecord Native(const Json& value, const std::string& path) const;
    std::vector<DriverRecord> Drivers(const Json& value, const std::string& path) const;
    std::map<std::string, FileRecord> Files(const Json& value, const std::string& path) const;
    FileRecord File(const Json& value, const std::string& path) const;

    std::string_view fileName_;
};

Snapshot SnapshotParser::Parse(const Json& document) const {
    if (!document.is_object()) {
        Fail({}, "expected a JSON object at the top level");
    }
    CheckFormat(document);
    Snapshot snapshot;
    snapshot.capturedAt = OptionalText(document, "capturedAt", {}).value_or(std::string());
    if (const Json* system = Member(document, "system")) {
        snapshot.system = System(*system, "system");
    }
    if (const Json* processes = Member(document, "processes")) {
        snapshot.processes = Processes(*processes, "processes");
    }
    if (const Json* drivers = Member(document, "drivers")) {
        snapshot.drivers = Drivers(*drivers, "drivers");
    }
    if (const Json* files = Member(document, "files")) {
        snapshot.files = Files(*files, "files");
    }
    return snapshot;
}

void SnapshotParser::CheckFormat(const Json& document) const {
    const Json* format = Member(document, "format");
    const std::string expected = "expected \"" + std::string(fields::kFormat) + "\"";
    if (format == nullptr || !format->is_string()) {
        Fail("format", expected);
    }
    if (format->get_ref<const std::string&>() != fields::kFormat) {
        Fail("format",
             expected + ", not " + format->dump(-1, ' ', false, Json::error_handler_t::replace));
    }
    const std::uint64_t version = RequiredUnsigned(document, "version", {});
    if (version != fields::kVersion) {
        Fail("version", "version " + std::to_string(version) + " is not supported (expected " +
                            std::to_string(fields::kVersion) + ")");
    }
}

SystemRecord SnapshotParser::System(const Json& value, const std::string& path) const {
    ExpectObject(value, path);
    SystemRecord system;
    if (const Json* os = Member(value, "osVersion")) {
        system.osVersion = OsVersion(*os, MemberPath(path, "osVersion"));
    }
    if (const Json* directory = Member(value, "windowsDirectory")) {
        system.windowsDirectory =
            WindowsDirectory(*directory, MemberPath(path, "windowsDirectory"));
    }
    system.pathSeparator =
        OptionalText(value, "pathSeparator", path).value_or(system.pathSeparator);
    if (const Json* offset = Member(value, "utcOffsetMinutes")) {
        system.utcOffsetMinutes = UtcOffset(*offset, MemberPath(path, "utcOffsetMinutes"));
    }
    system.dateFormat = OptionalText(value, "dateFormat", path).value_or(system.dateFormat);
    system.timeFormat = OptionalText(value, "timeFormat", path).value_or(system.timeFormat);
    return system;
}

std::optional<OSVERSIONINFOA> SnapshotParser::OsVersion(const Json& value,
                                                        const std::string& path) const {
    if (value.is_boolean() && !value.get<bool>()) {
        return std::nullopt;  // the call fails
    }
    if (!value.is_object()) {
        Fail(path, "expected an object or false");
    }
    OSVERSIONINFOA info = Fields(value, path, fields::kOsVersion);
    info.szCSDVersion = OptionalText(value, fields::kCsdVersion, path).value_or(std::string());
    return info;
}

std::optional<std::string> SnapshotParser::WindowsDirectory(const Json& value,
                                                            const std::string& path) const {
    if (value.is_boolean() && !value.get<bool>()) {
        return std::nullopt;  // the call fails
    }
    if (!value.is_string()) {
        Fail(path, "expected a string or false");
    }
    return value.get<std::string>();
}

std::int32_t SnapshotParser::UtcOffset(const Json& value, const std::string& path) const {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    const bool inRange =
        (value.is_number_unsigned() && value.get<std::uint64_t>() <= std::uint64_t{kMax}) ||
        (value.is_number_integer() && !value.is_number_unsigned() &&
         value.get<std::int64_t>() >= kMin);
    if (!inRange) {
        Fail(path, "expected an integer from -2147483648 to 2147483647");
    }
    return static_cast<std::int32_t>(value.get<std::int64_t>());
}

std::vector<ProcessRecord> SnapshotParser::Processes(const Json& value,
                                                     const std::string& path) const {
    ExpectArray(value, path);
    std::vector<ProcessRecord> processes;
    processes.reserve(value.size());
    std::unordered_map<ProcessId, std::size_t> firstIndex;
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string elementPath = ElementPath(path, i);
        ProcessRecord process = Process(value[i], elementPath);
        const auto [it, inserted] = firstIndex.emplace(process.id, i);
        if (!inserted) {
            Fail(MemberPath(elementPath, "id"), "process id " + std::to_string(process.id) +
                                                    " repeats " + ElementPath(path, it->second) +
                                                    ".id");
        }
        processes.push_back(std::move(process));
    }
    return processes;
}

ProcessRecord SnapshotParser::Process(const Json& value, const std::string& path) const {
    ExpectObject(value, path);
    ProcessRecord process;
    process.id = RequiredUnsigned(value, "id", path);
    if (const Json* handle = Member(value, "handle")) {
        process.handle = Unsigned(*handle, MemberPath(path, "handle"));
    }
    if (const Json* modules = Member(value, "modules")) {
        const std::string modulesPath = MemberPath(path, "modules");
        ExpectArray(*modules, modulesPath);
        process.modules.emplace();
        process.modules->reserve(modules->size());
        for (std::size_t i = 0; i < modules->size(); ++i) {
            process.modules->push_back(Module((*modules)[i], ElementPath(modulesPath, i)));
        }
    }
    process.memoryCounters = OptionalFields(value, "memoryCounters", path, fields::kMemoryCounters);
    if (process.memoryCounters) {
        process.memoryCounters->cb = fields::kMemoryCountersSize;
    }
    process.workingSetSize = OptionalFields(value, "workingSetSize", path, fields::kWorkingSetSize);
    process.times = OptionalFields(value, "times", path, fields::kTimes);
    if (const Json* native = Member(value, "native")) {
        process.native = Native(*native, MemberPath(path, "native"));
    }
    return process;
}

ModuleRecord SnapshotParser::Module(const Json& value, const std::string& path) const {
    ExpectObject(value, path);
    ModuleRecord module;
    module.handle = RequiredUnsigned(value, "handle", path);
    module.fileName = OptionalText(value, "fileName", path);
    module.info = OptionalFields(value, "info", path, fields::kModuleInfo);
    return module;
}

NativeRecord SnapshotParser::Native(const Json& value, const std::string& path) const {
    ExpectObject(value, path);
    NativeRecord native;
    native.basicInformation =
        OptionalFields(value, "basicInformation", path, fields::kBasicInformation);
    native.vmCounters = OptionalFields(value, "vmCounters", path, fields::kVmCounters);
    native.pooledUsageAndLimits =
        OptionalFields(value, "pooledUsageAndLimits", path, fields::kPooledUsageAndLimits);
    for (const auto& single : fields::kSingleValues) {
        if (const Json* member = Member(value, single.name)) {
            native.*single.member = Unsigned(*member, MemberPath(path, single.name));
        }
    }
    return native;
}

std::vector<DriverRecord> SnapshotParser::Drivers(const Json& value,
                                                  const std::string& path) const {
    ExpectArray(value, path);
    std::vector<DriverRecord> drivers;
    drivers.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        const std::string elementPath = ElementPath(path, i);
        const Json& element = value[i];
        ExpectObject(element, elementPath);
        DriverRecord driver;
        driver.imageBase = RequiredUnsigned(element, "imageBase", elementPath);
        driver.baseName = OptionalText(element, "baseName", elementPath);
        driver.fileName = OptionalText(element, "fileName", elementPath);
        drivers.push_back(std::move(driver));
    }
    return drivers;
}

std::map<std::string, FileRecord> SnapshotParser::Files(const Json& value,
                                                        const std::string& path) const {
    ExpectObject(value, path);
    std::map<std::string, FileRecord> files;
    for (const auto& [filePath, entry] : value.items()) {
        if (entry.is_null()) {
            continue;  // null is absent: the path is not listed
        }
        const std::string entryPath = path + "[" + Json(filePath).dump() + "]";
        files.emplace(filePath, File(entry, entryPath));
    }
    return files;
}

FileRecord SnapshotParser::File(const Json& value, const std::string& path) const {
    ExpectObject(value, path);
    FileRecord file;
    if (const auto kind = OptionalText(value, "kind", path)) {
        if (*kind == "fifo") {
            file.kind = FileRecord::Kind::Fifo;
        } else if (*kind == "directory") {
            file.kind = FileRecord::Kind::Directory;
        } else {
            Fail(MemberPath(path, "kind"), "expected \"fifo\" or \"directory\"");
        }
    }
    if (const auto base64 = OptionalText(value, "base64", path)) {
        auto decoded = DecodeBase64(*base64);
        if (const auto* problem = std::get_if<Base64Problem>(&decoded)) {
            Fail(MemberPath(path, "base64"), "invalid base64: " + problem->message);
        }
        file.bytes = std::move(std::get<std::string>(decoded));
    }
    return file;
}

struct TextPosition {
    std::size_t line = 1;
    std::size_t column = 1;
};

// nlohmann::json reports the count of bytes read; the offending byte is the last of them.
TextPosition PositionOf(std::string_view text, std::size_t bytesRead) {
    TextPosition position;
    const std::size_t end = std::min(bytesRead == 0 ? 0 : bytesRead - 1, text.size());
    for (std::size_t i = 0; i < end; ++i) {
        if (text[i] == '\n') {
            ++position.line;
            position.column = 1;
        } else {
            ++position.column;
        }
    }
    return position;
}

// The library's explanation without its "[json.exception.<name>.<id>] " prefix.
std::string LibraryProblem(const nlohmann::json::exception& error) {
    const std::string_view what = error.what();
    const auto end = what.find("] ");
    return std::string(end == std::string_view::npos ? what : what.substr(end + 2));
}

// The library's explanation without its "[json.exception...] parse error at ...: " prefix.
std::string ParseProblem(const nlohmann::json::parse_error& error) {
    const std::string_view what = error.what();
    const auto column = what.find("column ");
    const auto colon = what.find(": ", column == std::string_view::npos ? 0 : column);
    return std::string(colon == std::string_view::npos ? what : what.substr(colon + 2));
}

}  // namespace

Snapshot ParseSnapshot(std::string_view jsonText, std::string_view fileName) {
    Json document;
    try {
        document = Json::parse(jsonText);
    } catch (const Json::parse_error& error) {
        const TextPosition position = PositionOf(jsonText, error.byte);
        throw SnapshotError(std::string(fileName) + ": invalid JSON at line " +
                            std::to_string(position.line) + ", column " +
                            std::to_string(position.column) + ": " + ParseProblem(error));
    } catch (const Json::exception& error) {
        // A number too large for any type (out_of_range.406) has no position.
        throw SnapshotError(std::string(fileName) + ": invalid JSON: " + LibraryProblem(error));
    }
    return SnapshotParser(fileName).Parse(document);
}

Snapshot ReadSnapshotFile(const std::string& path) {
    const auto cannotRead = [&path](int error) {
        return SnapshotError(path + ": cannot read: " + std::strerror(error));
    };
    // Said before opening: the C runtimes disagree on what opening a directory reports
    // (Windows' says "Permission denied").
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw SnapshotError(path + ": cannot read: Is a directory");
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        throw cannotRead(errno);
    }
    std::string text;
    char buffer[64 * 1024];
    std::size_t got = 0;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        text.append(buffer, got);
    }
    if (std::ferror(file.get())) {
        throw cannotRead(errno);
    }
    return ParseSnapshot(text, path);
}

}  // namespace ruroviz::snapshot
