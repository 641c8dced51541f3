#include "sysinfo/snapshot/SnapshotReader.h"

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
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "sysinfo/snapshot/Base64.h"
#include "sysinfo/snapshot/JsonInput.h"
#include "sysinfo/snapshot/SnapshotFields.h"

namespace ruroviz::snapshot {

namespace {

using Json = nlohmann::json;

// RFC 8259, section 9, lets a parser limit nesting; the snapshot's records are five deep.
constexpr std::size_t kMaxDepth = 512;

// What a member must hold, and so what the message says when it holds something else.
enum class Expect : std::uint8_t {
    Unsigned,
    Text,
    Object,
    Array,
    ObjectOrFalse,
    TextOrFalse,
    Offset,
    Format,
};

std::string Expectation(Expect expect) {
    switch (expect) {
        case Expect::Unsigned:
            return "expected an unsigned integer";
        case Expect::Text:
            return "expected a string";
        case Expect::Object:
            return "expected an object";
        case Expect::Array:
            return "expected an array";
        case Expect::ObjectOrFalse:
            return "expected an object or false";
        case Expect::TextOrFalse:
            return "expected a string or false";
        case Expect::Offset:
            return "expected an integer from -2147483648 to 2147483647";
        case Expect::Format:
            return "expected \"" + std::string(fields::kFormat) + "\"";
    }
    return {};
}

struct Member {
    std::string_view name;
    Expect expect = Expect::Unsigned;
};

// The members of each record, in the order of the indexes the reader switches on.
constexpr std::array<Member, 7> kRootMembers = {{
    {"format", Expect::Format},
    {"version", Expect::Unsigned},
    {"capturedAt", Expect::Text},
    {"system", Expect::Object},
    {"processes", Expect::Array},
    {"drivers", Expect::Array},
    {"files", Expect::Object},
}};
enum RootMember {
    kRootFormat,
    kRootVersion,
    kRootCapturedAt,
    kRootSystem,
    kRootProcesses,
    kRootDrivers,
    kRootFiles,
};

constexpr std::array<Member, 6> kSystemMembers = {{
    {"osVersion", Expect::ObjectOrFalse},
    {"windowsDirectory", Expect::TextOrFalse},
    {"pathSeparator", Expect::Text},
    {"utcOffsetMinutes", Expect::Offset},
    {"dateFormat", Expect::Text},
    {"timeFormat", Expect::Text},
}};
enum SystemMember {
    kSystemOsVersion,
    kSystemWindowsDirectory,
    kSystemPathSeparator,
    kSystemUtcOffset,
    kSystemDateFormat,
    kSystemTimeFormat,
};

constexpr std::array<Member, 7> kProcessMembers = {{
    {"id", Expect::Unsigned},
    {"handle", Expect::Unsigned},
    {"modules", Expect::Array},
    {"memoryCounters", Expect::Object},
    {"workingSetSize", Expect::Object},
    {"times", Expect::Object},
    {"native", Expect::Object},
}};
enum ProcessMember {
    kProcessId,
    kProcessHandle,
    kProcessModules,
    kProcessMemoryCounters,
    kProcessWorkingSetSize,
    kProcessTimes,
    kProcessNative,
};

constexpr std::array<Member, 3> kModuleMembers = {{
    {"handle", Expect::Unsigned},
    {"fileName", Expect::Text},
    {"info", Expect::Object},
}};
enum ModuleMember { kModuleHandle, kModuleFileName, kModuleInformation };

constexpr std::array<Member, 3> kDriverMembers = {{
    {"imageBase", Expect::Unsigned},
    {"baseName", Expect::Text},
    {"fileName", Expect::Text},
}};
enum DriverMember { kImageBase, kBaseName, kDriverFileName };

constexpr std::array<Member, 2> kFileMembers = {{{"kind", Expect::Text}, {"base64", Expect::Text}}};
enum FileMember { kKind, kBase64 };

// The three record classes of NtQueryInformationProcess, then its single values.
constexpr std::size_t kNativeRecords = 3;
constexpr auto kNativeMembers = [] {
    std::array<Member, kNativeRecords + fields::kSingleValues.size()> members{{
        {"basicInformation", Expect::Object},
        {"vmCounters", Expect::Object},
        {"pooledUsageAndLimits", Expect::Object},
    }};
    for (std::size_t i = 0; i < fields::kSingleValues.size(); ++i) {
        members[kNativeRecords + i] = {fields::kSingleValues[i].name, Expect::Unsigned};
    }
    return members;
}();
enum NativeMember { kNativeBasicInformation, kNativeVmCounters, kNativePooledUsageAndLimits };

// The version record's numbers, then its text.
constexpr auto kOsVersionMembers = [] {
    std::array<Member, fields::kOsVersion.size() + 1> members{};
    for (std::size_t i = 0; i < fields::kOsVersion.size(); ++i) {
        members[i] = {fields::kOsVersion[i].name, Expect::Unsigned};
    }
    members.back() = {fields::kCsdVersion, Expect::Text};
    return members;
}();

// A record of unsigned fields, from its table in SnapshotFields.h.
struct FieldSet {
    std::span<const Member> members;
    void (*set)(void* record, std::size_t field, std::uint64_t value);
};

template <typename Record, std::size_t N>
Record RecordOf(const std::array<fields::Field<Record>, N>&);

template <const auto& kTable>
constexpr auto kUnsignedMembers = [] {
    std::array<Member, kTable.size()> members{};
    for (std::size_t i = 0; i < kTable.size(); ++i) {
        members[i] = {kTable[i].name, Expect::Unsigned};
    }
    return members;
}();

template <const auto& kTable>
void SetField(void* record, std::size_t field, std::uint64_t value) {
    using Record = decltype(RecordOf(kTable));
    static_cast<Record*>(record)->*kTable[field].member = value;
}

template <const auto& kTable>
constexpr FieldSet kFieldSet{kUnsignedMembers<kTable>, &SetField<kTable>};

// What the object or array being read is.
enum class Shape : std::uint8_t {
    Root,
    System,
    OsVersion,
    Fields,
    Processes,
    Process,
    Modules,
    Module,
    Native,
    Drivers,
    Driver,
    Files,
    File,
};

bool IsArray(Shape shape) {
    return shape == Shape::Processes || shape == Shape::Modules || shape == Shape::Drivers;
}

// One open object or array of the snapshot's own structure.
struct Frame {
    Shape shape = Shape::Root;
    void* record = nullptr;            // what it fills: Snapshot, SystemRecord, ...
    std::span<const Member> members;   // objects with fixed members
    const FieldSet* fields = nullptr;  // Shape::Fields
    std::uint32_t seen = 0;            // members named so far, by index
    std::uint32_t given = 0;           // members given a value other than null
    int member = -1;                   // the member being read; -1: one the reader ignores
    std::size_t elements = 0;          // arrays: the elements begun
    std::string key;                   // a member not in `members`, or a path in `files`
};

struct Scalar {
    enum class Kind { Null, Boolean, Unsigned, Negative, Float, Text };
    Kind kind = Kind::Null;
    std::uint64_t number = 0;
    std::int64_t negative = 0;
    bool boolean = false;
    std::string* text = nullptr;
};

// The SAX handler: builds the Snapshot's records as the parser reports the text, keeps
// nothing of what it ignores, and stops with one SnapshotError at the first problem.
class SnapshotBuilder {
  public:
    SnapshotBuilder(JsonInput& input, std::string_view fileName)
        : input_(input), fileName_(fileName) {}

    Snapshot Take() { return std::move(snapshot_); }

    // The member or element being read, e.g. "processes[3].modules[0].handle".
    std::string Path() const { return PathThrough(frames_.size()); }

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

    // nlohmann::json's SAX interface.
    bool null() { return OnScalar(Scalar{}); }
    bool boolean(bool value) { return OnScalar(Scalar{Scalar::Kind::Boolean, 0, 0, value}); }
    bool number_integer(std::int64_t value) {
        // Only a negative number (or -0) is reported here.
        return OnScalar(Scalar{Scalar::Kind::Negative, 0, value});
    }
    bool number_unsigned(std::uint64_t value) {
        return OnScalar(Scalar{Scalar::Kind::Unsigned, value});
    }
    bool number_float(double, const std::string&) { return OnScalar({Scalar::Kind::Float}); }
    bool string(std::string& value) {
        return OnScalar(Scalar{Scalar::Kind::Text, 0, 0, false, &value});
    }
    bool binary(Json::binary_t&) { return OnScalar({Scalar::Kind::Float}); }
    bool start_object(std::size_t) { return OnStart(true); }
    bool start_array(std::size_t) { return OnStart(false); }
    bool end_object() { return OnEnd(); }
    bool end_array() { return OnEnd(); }
    bool key(std::string& name);
    bool parse_error(std::size_t bytesRead, const std::string&,
                     const nlohmann::detail::exception& error) const;

  private:
    std::string PathThrough(std::size_t frames) const;
    std::string MemberPath(std::string_view name) const {
        std::string path = PathThrough(frames_.size() - 1);
        return path.empty() ? std::string(name) : path + "." + std::string(name);
    }

    bool OnScalar(const Scalar& value);
    bool OnStart(bool object);
    bool OnEnd();
    void Skip();
    void Push(Shape shape, void* record, std::span<const Member> members,
              const FieldSet* fields = nullptr) {
        Frame& frame = frames_.emplace_back();
        frame.shape = shape;
        frame.record = record;
        frame.members = members;
        frame.fields = fields;
    }
    template <const auto& kTable, typename Record>
    void PushFields(std::optional<Record>& slot) {
        Push(Shape::Fields, &slot.emplace(), kFieldSet<kTable>.members, &kFieldSet<kTable>);
    }
    void PushElement(Frame& array);
    void PushMember(Frame& object);
    void Finish(const Frame& frame);

    void Assign(Frame& frame, const Scalar& value);
    void AssignRoot(int member, const Scalar& value);
    void AssignSystem(SystemRecord& system, int member, const Scalar& value);
    void AssignFile(FileRecord& file, int member, const Scalar& value);

    std::uint64_t UnsignedOf(const Scalar& value) const {
        if (value.kind != Scalar::Kind::Unsigned) {
            Fail(Path(), Expectation(Expect::Unsigned));
        }
        return value.number;
    }
    std::string TextOf(const Scalar& value) const {
        if (value.kind != Scalar::Kind::Text) {
            Fail(Path(), Expectation(Expect::Text));
        }
        return std::move(*value.text);
    }
    std::int32_t OffsetOf(const Scalar& value) const;

    JsonInput& input_;
    std::string_view fileName_;
    Snapshot snapshot_;
    std::vector<Frame> frames_;
    std::size_t skipDepth_ = 0;  // levels open inside a value the reader ignores
    std::unordered_map<ProcessId, std::size_t> firstIndex_;
};

std::string SnapshotBuilder::PathThrough(std::size_t frames) const {
    std::string path;
    for (std::size_t i = 0; i < frames; ++i) {
        const Frame& frame = frames_[i];
        if (IsArray(frame.shape) || frame.shape == Shape::Files) {
            path += '[';
            path +=
                IsArray(frame.shape) ? std::to_string(frame.elements - 1) : Json(frame.key).dump();
            path += ']';
        } else {
            if (!path.empty()) {
                path += '.';
            }
            path +=
                frame.member < 0 ? std::string_view(frame.key) : frame.members[frame.member].name;
        }
    }
    return path;
}

bool SnapshotBuilder::key(std::string& name) {
    input_.MarkToken();
    if (skipDepth_ > 0) {
        return true;
    }
    Frame& frame = frames_.back();
    if (frame.shape == Shape::Files) {
        frame.key = name;
        if (snapshot_.files.contains(frame.key)) {
            Fail(Path(), "duplicate member name");
        }
        return true;
    }
    frame.member = -1;
    for (std::size_t i = 0; i < frame.members.size(); ++i) {
        if (frame.members[i].name == name) {
            frame.member = static_cast<int>(i);
            break;
        }
    }
    if (frame.member < 0) {
        frame.key = name;  // for a message about what follows
        return true;
    }
    const std::uint32_t bit = 1u << frame.member;
    if ((frame.seen & bit) != 0) {
        Fail(Path(), "duplicate member name");
    }
    frame.seen |= bit;
    return true;
}

bool SnapshotBuilder::OnScalar(const Scalar& value) {
    input_.MarkToken();
    if (skipDepth_ > 0) {
        return true;
    }
    if (frames_.empty()) {
        Fail({}, "expected a JSON object at the top level");
    }
    Frame& frame = frames_.back();
    if (IsArray(frame.shape)) {
        ++frame.elements;
        Fail(Path(), Expectation(Expect::Object));
    }
    if (value.kind == Scalar::Kind::Null) {
        return true;  // null is absent; in `files` the path is not listed
    }
    if (frame.shape == Shape::Files) {
        Fail(Path(), Expectation(Expect::Object));
    }
    if (frame.member < 0) {
        return true;
    }
    const Expect expect = frame.members[frame.member].expect;
    if (expect == Expect::Object || expect == Expect::Array) {
        Fail(Path(), Expectation(expect));
    }
    frame.given |= 1u << frame.member;
    Assign(frame, value);
    return true;
}

bool SnapshotBuilder::OnStart(bool object) {
    input_.MarkToken();
    if (skipDepth_ > 0) {
        Skip();
        return true;
    }
    if (frames_.empty()) {
        if (!object) {
            Fail({}, "expected a JSON object at the top level");
        }
        Push(Shape::Root, &snapshot_, kRootMembers);
        return true;
    }
    Frame& frame = frames_.back();
    if (IsArray(frame.shape) || frame.shape == Shape::Files) {
        if (IsArray(frame.shape)) {
            ++frame.elements;
        }
        if (!object) {
            Fail(Path(), Expectation(Expect::Object));
        }
        PushElement(frame);
        return true;
    }
    if (frame.member < 0) {
        Skip();
        return true;
    }
    const Expect expect = frame.members[frame.member].expect;
    const bool fits = object ? expect == Expect::Object || expect == Expect::ObjectOrFalse
                             : expect == Expect::Array;
    if (!fits) {
        Fail(Path(), Expectation(expect));
    }
    frame.given |= 1u << frame.member;
    PushMember(frame);
    return true;
}

// Enters one more level of a value that is ignored; only its depth is kept.
void SnapshotBuilder::Skip() {
    if (frames_.size() + ++skipDepth_ > kMaxDepth) {
        const TextPosition position = input_.PositionOf(input_.BytesRead());
        Fail({}, "invalid JSON at line " + std::to_string(position.line) + ", column " +
                     std::to_string(position.column) + ": nesting deeper than " +
                     std::to_string(kMaxDepth) + " levels");
    }
}

bool SnapshotBuilder::OnEnd() {
    input_.MarkToken();
    if (skipDepth_ > 0) {
        --skipDepth_;
        return true;
    }
    Finish(frames_.back());
    frames_.pop_back();
    return true;
}

void SnapshotBuilder::PushElement(Frame& container) {
    switch (container.shape) {
        case Shape::Processes: {
            auto& processes = *static_cast<std::vector<ProcessRecord>*>(container.record);
            Push(Shape::Process, &processes.emplace_back(), kProcessMembers);
            break;
        }
        case Shape::Modules: {
            auto& modules = *static_cast<std::vector<ModuleRecord>*>(container.record);
            Push(Shape::Module, &modules.emplace_back(), kModuleMembers);
            break;
        }
        case Shape::Drivers: {
            auto& drivers = *static_cast<std::vector<DriverRecord>*>(container.record);
            Push(Shape::Driver, &drivers.emplace_back(), kDriverMembers);
            break;
        }
        case Shape::Files: {
            FileRecord& file = snapshot_.files[container.key];
            Push(Shape::File, &file, kFileMembers);
            break;
        }
        default:
            break;
    }
}

void SnapshotBuilder::PushMember(Frame& frame) {
    const int member = frame.member;
    switch (frame.shape) {
        case Shape::Root:
            if (member == kRootSystem) {
                Push(Shape::System, &snapshot_.system, kSystemMembers);
            } else if (member == kRootProcesses) {
                Push(Shape::Processes, &snapshot_.processes.emplace(), {});
            } else if (member == kRootDrivers) {
                Push(Shape::Drivers, &snapshot_.drivers.emplace(), {});
            } else if (member == kRootFiles) {
                Push(Shape::Files, &snapshot_.files, {});
            }
            break;
        case Shape::System:
            Push(Shape::OsVersion, &snapshot_.system.osVersion.emplace(), kOsVersionMembers);
            break;
        case Shape::Process: {
            auto& process = *static_cast<ProcessRecord*>(frame.record);
            if (member == kProcessModules) {
                Push(Shape::Modules, &process.modules.emplace(), {});
            } else if (member == kProcessMemoryCounters) {
                PushFields<fields::kMemoryCounters>(process.memoryCounters);
                process.memoryCounters->cb = fields::kMemoryCountersSize;
            } else if (member == kProcessWorkingSetSize) {
                PushFields<fields::kWorkingSetSize>(process.workingSetSize);
            } else if (member == kProcessTimes) {
                PushFields<fields::kTimes>(process.times);
            } else if (member == kProcessNative) {
                Push(Shape::Native, &process.native, kNativeMembers);
            }
            break;
        }
        case Shape::Module:
            PushFields<fields::kModuleInfo>(static_cast<ModuleRecord*>(frame.record)->info);
            break;
        case Shape::Native: {
            auto& native = *static_cast<NativeRecord*>(frame.record);
            if (member == kNativeBasicInformation) {
                PushFields<fields::kBasicInformation>(native.basicInformation);
            } else if (member == kNativeVmCounters) {
                PushFields<fields::kVmCounters>(native.vmCounters);
            } else if (member == kNativePooledUsageAndLimits) {
                PushFields<fields::kPooledUsageAndLimits>(native.pooledUsageAndLimits);
            }
            break;
        }
        default:
            break;
    }
}

// The checks that need the whole record: required members and repeated ids.
void SnapshotBuilder::Finish(const Frame& frame) {
    const auto require = [&](int member) {
        if ((frame.given & (1u << member)) == 0) {
            const Member& required = frame.members[member];
            Fail(MemberPath(required.name), Expectation(required.expect));
        }
    };
    switch (frame.shape) {
        case Shape::Root:
            require(kRootFormat);
            require(kRootVersion);
            break;
        case Shape::Process: {
            require(kProcessId);
            const ProcessId id = static_cast<const ProcessRecord*>(frame.record)->id;
            const std::size_t index = frames_[frames_.size() - 2].elements - 1;
            const auto [first, inserted] = firstIndex_.emplace(id, index);
            if (!inserted) {
                Fail(MemberPath("id"), "process id " + std::to_string(id) + " repeats processes[" +
                                           std::to_string(first->second) + "].id");
            }
            break;
        }
        case Shape::Module:
            require(kModuleHandle);
            break;
        case Shape::Driver:
            require(kImageBase);
            break;
        default:
            break;
    }
}

void SnapshotBuilder::Assign(Frame& frame, const Scalar& value) {
    const int member = frame.member;
    switch (frame.shape) {
        case Shape::Root:
            AssignRoot(member, value);
            break;
        case Shape::System:
            AssignSystem(*static_cast<SystemRecord*>(frame.record), member, value);
            break;
        case Shape::OsVersion: {
            auto& info = *static_cast<OSVERSIONINFOA*>(frame.record);
            if (static_cast<std::size_t>(member) < fields::kOsVersion.size()) {
                info.*fields::kOsVersion[member].member = UnsignedOf(value);
            } else {
                info.szCSDVersion = TextOf(value);
            }
            break;
        }
        case Shape::Fields:
            frame.fields->set(frame.record, static_cast<std::size_t>(member), UnsignedOf(value));
            break;
        case Shape::Process: {
            auto& process = *static_cast<ProcessRecord*>(frame.record);
            (member == kProcessId ? process.id : process.handle) = UnsignedOf(value);
            break;
        }
        case Shape::Module: {
            auto& module = *static_cast<ModuleRecord*>(frame.record);
            if (member == kModuleHandle) {
                module.handle = UnsignedOf(value);
            } else {
                module.fileName = TextOf(value);
            }
            break;
        }
        case Shape::Native: {
            const auto& single =
                fields::kSingleValues[static_cast<std::size_t>(member) - kNativeRecords];
            static_cast<NativeRecord*>(frame.record)->*single.member = UnsignedOf(value);
            break;
        }
        case Shape::Driver: {
            auto& driver = *static_cast<DriverRecord*>(frame.record);
            if (member == kImageBase) {
                driver.imageBase = UnsignedOf(value);
            } else {
                (member == kBaseName ? driver.baseName : driver.fileName) = TextOf(value);
            }
            break;
        }
        case Shape::File:
            AssignFile(*static_cast<FileRecord*>(frame.record), member, value);
            break;
        default:
            break;
    }
}

void SnapshotBuilder::AssignRoot(int member, const Scalar& value) {
    switch (member) {
        case kRootFormat: {
            const std::string expected = Expectation(Expect::Format);
            if (value.kind != Scalar::Kind::Text) {
                Fail(Path(), expected);
            }
            if (*value.text != fields::kFormat) {
                Fail(Path(),
                     expected + ", not " +
                         Json(*value.text).dump(-1, ' ', false, Json::error_handler_t::replace));
            }
            break;
        }
        case kRootVersion: {
            const std::uint64_t version = UnsignedOf(value);
            if (version != fields::kVersion) {
                Fail(Path(), "version " + std::to_string(version) + " is not supported (expected " +
                                 std::to_string(fields::kVersion) + ")");
            }
            break;
        }
        case kRootCapturedAt:
            snapshot_.capturedAt = TextOf(value);
            break;
        default:
            break;
    }
}

void SnapshotBuilder::AssignSystem(SystemRecord& system, int member, const Scalar& value) {
    const bool isFalse = value.kind == Scalar::Kind::Boolean && !value.boolean;
    switch (member) {
        case kSystemOsVersion:
            if (!isFalse) {
                Fail(Path(), Expectation(Expect::ObjectOrFalse));
            }
            system.osVersion.reset();  // the call fails
            break;
        case kSystemWindowsDirectory:
            if (isFalse) {
                system.windowsDirectory.reset();  // the call fails
            } else if (value.kind == Scalar::Kind::Text) {
                system.windowsDirectory = std::move(*value.text);
            } else {
                Fail(Path(), Expectation(Expect::TextOrFalse));
            }
            break;
        case kSystemPathSeparator:
            system.pathSeparator = TextOf(value);
            break;
        case kSystemUtcOffset:
            system.utcOffsetMinutes = OffsetOf(value);
            break;
        case kSystemDateFormat:
            system.dateFormat = TextOf(value);
            break;
        case kSystemTimeFormat:
            system.timeFormat = TextOf(value);
            break;
        default:
            break;
    }
}

std::int32_t SnapshotBuilder::OffsetOf(const Scalar& value) const {
    constexpr auto kMin = std::numeric_limits<std::int32_t>::min();
    constexpr auto kMax = std::numeric_limits<std::int32_t>::max();
    if (value.kind == Scalar::Kind::Unsigned && value.number <= std::uint64_t{kMax}) {
        return static_cast<std::int32_t>(value.number);
    }
    if (value.kind == Scalar::Kind::Negative && value.negative >= kMin) {
        return static_cast<std::int32_t>(value.negative);
    }
    Fail(Path(), Expectation(Expect::Offset));
}

void SnapshotBuilder::AssignFile(FileRecord& file, int member, const Scalar& value) {
    const std::string text = TextOf(value);
    if (member == kKind) {
        if (text == "fifo") {
            file.kind = FileRecord::Kind::Fifo;
        } else if (text == "directory") {
            file.kind = FileRecord::Kind::Directory;
        } else {
            Fail(Path(), "expected \"fifo\" or \"directory\"");
        }
        return;
    }
    auto decoded = DecodeBase64(text);
    if (const auto* problem = std::get_if<Base64Problem>(&decoded)) {
        Fail(Path(), "invalid base64: " + problem->message);
    }
    file.bytes = std::move(std::get<std::string>(decoded));
}

bool SnapshotBuilder::parse_error(std::size_t bytesRead, const std::string&,
                                  const nlohmann::detail::exception& error) const {
    const std::string_view what = error.what();
    if (dynamic_cast<const nlohmann::detail::parse_error*>(&error) == nullptr) {
        // A number too large for any type (out_of_range.406) has no position; the
        // library's explanation without its "[json.exception.<name>.<id>] " prefix.
        const auto end = what.find("] ");
        Fail({}, "invalid JSON: " +
                     std::string(end == std::string_view::npos ? what : what.substr(end + 2)));
    }
    // Without the prefix "[json.exception.parse_error.101] parse error at line 1, column 2: ".
    const auto column = what.find("column ");
    const auto colon = what.find(": ", column == std::string_view::npos ? 0 : column);
    const TextPosition position = input_.PositionOf(bytesRead);
    Fail({}, "invalid JSON at line " + std::to_string(position.line) + ", column " +
                 std::to_string(position.column) + ": " +
                 std::string(colon == std::string_view::npos ? what : what.substr(colon + 2)));
}

Snapshot Parse(JsonInput& input, std::string_view fileName) {
    SnapshotBuilder builder(input, fileName);
    try {
        Json::sax_parse(input.begin(), input.end(), &builder);
    } catch (const JsonInputError& error) {
        switch (error.kind) {
            case JsonInputError::Kind::TooLarge:
                builder.Fail({}, "cannot read: larger than " +
                                     std::to_string(JsonInput::kMaxTextBytes) + " bytes");
            case JsonInputError::Kind::TokenTooLong:
                builder.Fail(builder.Path(), "a single JSON token longer than " +
                                                 std::to_string(JsonInput::kMaxTokenBytes) +
                                                 " bytes");
            case JsonInputError::Kind::ReadFailed:
                builder.Fail({}, std::string("cannot read: ") + std::strerror(error.error));
        }
    }
    return builder.Take();
}

}  // namespace

Snapshot ParseSnapshot(std::string_view jsonText, std::string_view fileName) {
    JsonInput input(jsonText);
    return Parse(input, fileName);
}

Snapshot ReadSnapshotFile(const std::string& path) {
    // Said before opening: the C runtimes disagree on what opening a directory reports
    // (Windows' says "Permission denied").
    std::error_code ignored;
    if (std::filesystem::is_directory(path, ignored)) {
        throw SnapshotError(path + ": cannot read: Is a directory");
    }
    const std::unique_ptr<std::FILE, int (*)(std::FILE*)> file(std::fopen(path.c_str(), "rb"),
                                                               &std::fclose);
    if (!file) {
        throw SnapshotError(path + ": cannot read: " + std::strerror(errno));
    }
    JsonInput input(file.get());
    return Parse(input, path);
}

}  // namespace ruroviz::snapshot
