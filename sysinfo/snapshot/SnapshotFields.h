#pragma once

// The snapshot file's members, one table per record kind: each entry names the member,
// what it must hold, and the field it fills (its member pointer), from which the entry's
// read and write are made. The streaming reader and the writer both walk these tables, so
// that a member is said once and the two cannot drift apart. Private to the snapshot
// backend.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

#include "sysinfo/JsonWriter.h"
#include "sysinfo/Records.h"
#include "sysinfo/SafeText.h"
#include "sysinfo/snapshot/Base64.h"
#include "sysinfo/snapshot/Snapshot.h"

namespace ruroviz::snapshot::fields {

inline constexpr std::string_view kFormat = "ruroviz-snapshot";
inline constexpr std::uint64_t kVersion = 1;

// psapi.h: the size of PROCESS_MEMORY_COUNTERS on Win32, which GetProcessMemoryInfo
// reports in `cb`.
inline constexpr std::uint64_t kMemoryCountersSize = 40;

// What a member must hold, and so what the message says when it holds something else.
enum class Kind : std::uint8_t {
    Unsigned,
    Text,
    Object,
    Array,
    ObjectOrFalse,
    TextOrFalse,
    Offset,  // a signed 32-bit integer
    Format,  // the text kFormat
};

inline std::string Expectation(Kind kind) {
    switch (kind) {
        case Kind::Unsigned:
            return "expected an unsigned integer";
        case Kind::Text:
            return "expected a string";
        case Kind::Object:
            return "expected an object";
        case Kind::Array:
            return "expected an array";
        case Kind::ObjectOrFalse:
            return "expected an object or false";
        case Kind::TextOrFalse:
            return "expected a string or false";
        case Kind::Offset:
            return "expected an integer from -2147483648 to 2147483647";
        case Kind::Format:
            return "expected \"" + std::string(kFormat) + "\"";
    }
    return {};
}

class ObjectBody;
class ArrayBody;

// What the reader offers the reading of a member: the value's first token is read, it is
// not null, and it is of the member's kind (the reader has checked).
class ValueInput {
  public:
    virtual std::uint64_t Unsigned() = 0;
    virtual std::int32_t Offset() = 0;
    virtual std::string Text() = 0;
    virtual bool IsFalse() const = 0;
    virtual void Object(ObjectBody& body) = 0;
    virtual void Array(ArrayBody& body) = 0;
    // Stops reading with `problem` at the member being read.
    [[noreturn]] virtual void Fail(std::string_view problem) = 0;
    // Stops reading with `problem` at `path`, a path from the top of the document.
    [[noreturn]] virtual void FailAt(std::string_view path, std::string_view problem) = 0;
    // Stops reading: the object just read lacks its member `name`.
    [[noreturn]] virtual void Missing(std::string_view name, Kind kind) = 0;

  protected:
    ~ValueInput() = default;
};

// An object the reader walks: its members by name.
class ObjectBody {
  public:
    static constexpr std::size_t kUnknown = static_cast<std::size_t>(-1);

    // The member called `name`, or kUnknown for one the reader skips.
    virtual std::size_t Find(std::string_view name) = 0;
    virtual Kind KindOf(std::size_t member) const = 0;
    virtual void Read(std::size_t member, ValueInput& in) = 0;
    // After the object: `given` has bit i set where member i held a value.
    virtual void Finish(std::uint64_t given, ValueInput& in) = 0;
    // True where any name is a member (a map by name): the names are no fixed set, a
    // path writes them as ["name"], and the body itself refuses a repeat.
    virtual bool Keyed() const { return false; }

  protected:
    ~ObjectBody() = default;
};

// An array the reader walks: each element is an object.
class ArrayBody {
  public:
    virtual void Element(ValueInput& in) = 0;
    virtual void Finish(ValueInput& in) = 0;

  protected:
    ~ArrayBody() = default;
};

// One member of a record kind `Record`.
template <typename Record>
struct Member {
    std::string_view name;
    Kind kind;
    bool required;
    void (*read)(ValueInput& in, Record& record);
    // Writes the member (name and value) where the record holds one.
    void (*write)(JsonWriter& json, std::string_view name, const Record& record);
};

template <typename Record>
using Table = std::span<const Member<Record>>;

template <typename Record>
void WriteRecord(JsonWriter& json, Table<Record> table, const Record& record) {
    json.BeginObject();
    for (const Member<Record>& member : table) {
        member.write(json, member.name, record);
    }
    json.EndObject();
}

// A record read through its table.
template <typename Record>
class RecordBody final : public ObjectBody {
  public:
    RecordBody(Table<Record> table, Record& record) : table_(table), record_(record) {}

    std::size_t Find(std::string_view name) override {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            if (table_[i].name == name) {
                return i;
            }
        }
        return kUnknown;
    }
    Kind KindOf(std::size_t member) const override { return table_[member].kind; }
    void Read(std::size_t member, ValueInput& in) override { table_[member].read(in, record_); }
    void Finish(std::uint64_t given, ValueInput& in) override {
        for (std::size_t i = 0; i < table_.size(); ++i) {
            if (table_[i].required && (given & (std::uint64_t{1} << i)) == 0) {
                in.Missing(table_[i].name, table_[i].kind);
            }
        }
    }

  private:
    Table<Record> table_;
    Record& record_;
};

// --- The entries' reads and writes, by the type of the field they fill. ---

template <typename Record, typename Value>
Record RecordOf(Value Record::*);

// Where an unsigned field is written: always, or only where it is not 0 (0 then means
// what leaving it out means).
enum class Written : std::uint8_t { Always, NonZero };

template <auto kField, Written kWritten = Written::Always>
constexpr auto UnsignedMember(std::string_view name, bool required = false) {
    using Record = decltype(RecordOf(kField));
    return Member<Record>{name, Kind::Unsigned, required,
                          [](ValueInput& in, Record& record) { record.*kField = in.Unsigned(); },
                          [](JsonWriter& json, std::string_view key, const Record& record) {
                              const auto& value = record.*kField;
                              if constexpr (requires { value.has_value(); }) {
                                  if (value) {
                                      json.PlainKey(key);
                                      json.Unsigned(*value);
                                  }
                              } else if (kWritten == Written::Always || value != 0) {
                                  json.PlainKey(key);
                                  json.Unsigned(value);
                              }
                          }};
}

template <auto kField>
constexpr auto TextMember(std::string_view name) {
    using Record = decltype(RecordOf(kField));
    return Member<Record>{name, Kind::Text, false,
                          [](ValueInput& in, Record& record) { record.*kField = in.Text(); },
                          [](JsonWriter& json, std::string_view key, const Record& record) {
                              const auto& value = record.*kField;
                              if constexpr (requires { value.has_value(); }) {
                                  if (value) {
                                      json.PlainKey(key);
                                      json.String(*value);
                                  }
                              } else {
                                  json.PlainKey(key);
                                  json.String(value);
                              }
                          }};
}

// A text, or `false` where the call it answers fails.
template <auto kField>
constexpr auto TextOrFalseMember(std::string_view name) {
    using Record = decltype(RecordOf(kField));
    return Member<Record>{name, Kind::TextOrFalse, false,
                          [](ValueInput& in, Record& record) {
                              if (in.IsFalse()) {
                                  (record.*kField).reset();
                              } else {
                                  record.*kField = in.Text();
                              }
                          },
                          [](JsonWriter& json, std::string_view key, const Record& record) {
                              json.PlainKey(key);
                              if (const auto& value = record.*kField) {
                                  json.String(*value);
                              } else {
                                  json.Bool(false);
                              }
                          }};
}

template <auto kField>
constexpr auto OffsetMember(std::string_view name) {
    using Record = decltype(RecordOf(kField));
    return Member<Record>{name, Kind::Offset, false,
                          [](ValueInput& in, Record& record) { record.*kField = in.Offset(); },
                          [](JsonWriter& json, std::string_view key, const Record& record) {
                              json.PlainKey(key);
                              json.Signed(record.*kField);
                          }};
}

// What a record holds before its members are read: the answer's size field, where the
// call reports one.
template <typename Record>
void Prepare(Record&) {}
inline void Prepare(PROCESS_MEMORY_COUNTERS& counters) { counters.cb = kMemoryCountersSize; }

// The field's record, made afresh where the field is optional.
template <typename Slot>
auto& Fresh(Slot& slot) {
    if constexpr (requires { slot.emplace(); }) {
        return slot.emplace();
    } else {
        return slot;
    }
}

// A record of its own table; `kOrFalse`: `false` stands for a call that fails.
template <auto kField, const auto& kTable, bool kOrFalse = false>
constexpr auto RecordMember(std::string_view name) {
    using Record = decltype(RecordOf(kField));
    return Member<Record>{
        name, kOrFalse ? Kind::ObjectOrFalse : Kind::Object, false,
        [](ValueInput& in, Record& record) {
            auto& slot = record.*kField;
            if constexpr (kOrFalse) {
                if (in.IsFalse()) {
                    slot.reset();
                    return;
                }
            }
            auto& inner = Fresh(slot);
            Prepare(inner);
            RecordBody body(Table<std::remove_reference_t<decltype(inner)>>{kTable}, inner);
            in.Object(body);
        },
        [](JsonWriter& json, std::string_view key, const Record& record) {
            const auto& slot = record.*kField;
            if constexpr (requires { slot.has_value(); }) {
                if (slot) {
                    json.PlainKey(key);
                    WriteRecord(json,
                                Table<typename std::decay_t<decltype(slot)>::value_type>(kTable),
                                *slot);
                } else if (kOrFalse) {
                    json.PlainKey(key);
                    json.Bool(false);
                }
            } else {
                json.PlainKey(key);
                WriteRecord(json, Table<std::decay_t<decltype(slot)>>(kTable), slot);
            }
        }};
}

// What a list must hold beyond its elements' own members.
template <typename List>
void CheckList(const List&, ValueInput&) {}

// An id stands at most once in `processes`; the message names the first repeat in the order
// of the text and the element it repeats. Checked once the list is read, from a sorted copy
// of the ids and their places (16 bytes a process, for a moment; a table of ids kept while
// reading would cost more than a process that holds nothing but its id).
inline void CheckList(const ProcessList& processes, ValueInput& in) {
    std::vector<std::pair<ProcessId, std::size_t>> ids;
    ids.reserve(processes.size());
    for (std::size_t i = 0; i < processes.size(); ++i) {
        ids.emplace_back(processes[i].id, i);
    }
    std::sort(ids.begin(), ids.end());
    // Sorted by id, then by place: the second of each run of one id is its first repeat.
    std::optional<std::pair<std::size_t, std::size_t>> first;  // the repeat, what it repeats
    for (std::size_t i = 1; i < ids.size(); ++i) {
        const bool secondOfRun =
            ids[i].first == ids[i - 1].first && (i < 2 || ids[i - 2].first != ids[i].first);
        if (secondOfRun && (!first || ids[i].second < first->first)) {
            first = {ids[i].second, ids[i - 1].second};
        }
    }
    if (first) {
        in.FailAt("processes[" + std::to_string(first->first) + "].id",
                  "process id " + std::to_string(processes[first->first].id) +
                      " repeats processes[" + std::to_string(first->second) + "].id");
    }
}

// A list of records of one table.
template <auto kField, const auto& kTable>
constexpr auto ListMember(std::string_view name) {
    using Record = decltype(RecordOf(kField));
    using List = typename std::decay_t<decltype(std::declval<Record&>().*kField)>::value_type;
    using Item = typename List::value_type;
    return Member<Record>{name, Kind::Array, false,
                          [](ValueInput& in, Record& record) {
                              struct Body final : ArrayBody {
                                  explicit Body(List& list) : list(list) {}
                                  void Element(ValueInput& in) override {
                                      RecordBody body(Table<Item>{kTable}, list.emplace_back());
                                      in.Object(body);
                                  }
                                  void Finish(ValueInput& in) override { CheckList(list, in); }
                                  List& list;
                              };
                              Body body((record.*kField).emplace());
                              in.Array(body);
                          },
                          [](JsonWriter& json, std::string_view key, const Record& record) {
                              if (const auto& list = record.*kField) {
                                  json.PlainKey(key);
                                  json.BeginArray();
                                  for (const Item& element : *list) {
                                      WriteRecord(json, Table<Item>(kTable), element);
                                  }
                                  json.EndArray();
                              }
                          }};
}

// --- The tables. ---

inline constexpr std::array<Member<OSVERSIONINFOA>, 5> kOsVersion = {{
    UnsignedMember<&OSVERSIONINFOA::dwPlatformId>("platformId"),
    UnsignedMember<&OSVERSIONINFOA::dwMajorVersion>("majorVersion"),
    UnsignedMember<&OSVERSIONINFOA::dwMinorVersion>("minorVersion"),
    UnsignedMember<&OSVERSIONINFOA::dwBuildNumber>("buildNumber"),
    TextMember<&OSVERSIONINFOA::szCSDVersion>("csdVersion"),
}};

inline constexpr std::array<Member<SystemRecord>, 6> kSystem = {{
    RecordMember<&SystemRecord::osVersion, kOsVersion, true>("osVersion"),
    TextOrFalseMember<&SystemRecord::windowsDirectory>("windowsDirectory"),
    TextMember<&SystemRecord::pathSeparator>("pathSeparator"),
    OffsetMember<&SystemRecord::utcOffsetMinutes>("utcOffsetMinutes"),
    TextMember<&SystemRecord::dateFormat>("dateFormat"),
    TextMember<&SystemRecord::timeFormat>("timeFormat"),
}};

inline constexpr std::array<Member<MODULEINFO>, 3> kModuleInfo = {{
    UnsignedMember<&MODULEINFO::lpBaseOfDll>("lpBaseOfDll"),
    UnsignedMember<&MODULEINFO::SizeOfImage>("SizeOfImage"),
    UnsignedMember<&MODULEINFO::EntryPoint>("EntryPoint"),
}};

inline constexpr std::array<Member<ModuleRecord>, 3> kModule = {{
    UnsignedMember<&ModuleRecord::handle>("handle", true),
    TextMember<&ModuleRecord::fileName>("fileName"),
    RecordMember<&ModuleRecord::info, kModuleInfo>("info"),
}};

inline constexpr std::array<Member<PROCESS_MEMORY_COUNTERS>, 9> kMemoryCounters = {{
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::PageFaultCount>("PageFaultCount"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::PeakWorkingSetSize>("PeakWorkingSetSize"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::WorkingSetSize>("WorkingSetSize"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::QuotaPeakPagedPoolUsage>("QuotaPeakPagedPoolUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::QuotaPagedPoolUsage>("QuotaPagedPoolUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::QuotaPeakNonPagedPoolUsage>(
        "QuotaPeakNonPagedPoolUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::QuotaNonPagedPoolUsage>("QuotaNonPagedPoolUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::PagefileUsage>("PagefileUsage"),
    UnsignedMember<&PROCESS_MEMORY_COUNTERS::PeakPagefileUsage>("PeakPagefileUsage"),
}};

inline constexpr std::array<Member<WorkingSetSize>, 2> kWorkingSetSize = {{
    UnsignedMember<&WorkingSetSize::minimum>("minimum"),
    UnsignedMember<&WorkingSetSize::maximum>("maximum"),
}};

inline constexpr std::array<Member<Times>, 4> kTimes = {{
    UnsignedMember<&Times::creation>("creation"),
    UnsignedMember<&Times::exit>("exit"),
    UnsignedMember<&Times::kernel>("kernel"),
    UnsignedMember<&Times::user>("user"),
}};

inline constexpr std::array<Member<Identity>, 1> kIdentity = {{
    UnsignedMember<&Identity::creation>("creation"),
}};

inline constexpr std::array<Member<PROCESS_BASIC_INFORMATION>, 6> kBasicInformation = {{
    UnsignedMember<&PROCESS_BASIC_INFORMATION::ExitStatus>("ExitStatus"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::PebBaseAddress>("PebBaseAddress"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::AffinityMask>("AffinityMask"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::BasePriority>("BasePriority"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::UniqueProcessId>("UniqueProcessId"),
    UnsignedMember<&PROCESS_BASIC_INFORMATION::InheritedFromUniqueProcessId>(
        "InheritedFromUniqueProcessId"),
}};

inline constexpr std::array<Member<VM_COUNTERS>, 11> kVmCounters = {{
    UnsignedMember<&VM_COUNTERS::PeakVirtualSize>("PeakVirtualSize"),
    UnsignedMember<&VM_COUNTERS::VirtualSize>("VirtualSize"),
    UnsignedMember<&VM_COUNTERS::PageFaultCount>("PageFaultCount"),
    UnsignedMember<&VM_COUNTERS::PeakWorkingSetSize>("PeakWorkingSetSize"),
    UnsignedMember<&VM_COUNTERS::WorkingSetSize>("WorkingSetSize"),
    UnsignedMember<&VM_COUNTERS::QuotaPeakPagedPoolUsage>("QuotaPeakPagedPoolUsage"),
    UnsignedMember<&VM_COUNTERS::QuotaPagedPoolUsage>("QuotaPagedPoolUsage"),
    UnsignedMember<&VM_COUNTERS::QuotaPeakNonPagedPoolUsage>("QuotaPeakNonPagedPoolUsage"),
    UnsignedMember<&VM_COUNTERS::QuotaNonPagedPoolUsage>("QuotaNonPagedPoolUsage"),
    UnsignedMember<&VM_COUNTERS::PagefileUsage>("PagefileUsage"),
    UnsignedMember<&VM_COUNTERS::PeakPagefileUsage>("PeakPagefileUsage"),
}};

inline constexpr std::array<Member<POOLED_USAGE_AND_LIMITS>, 9> kPooledUsageAndLimits = {{
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PeakPagedPoolUsage>("PeakPagedPoolUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PagedPoolUsage>("PagedPoolUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PagedPoolLimit>("PagedPoolLimit"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PeakNonPagedPoolUsage>("PeakNonPagedPoolUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::NonPagedPoolUsage>("NonPagedPoolUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::NonPagedPoolLimit>("NonPagedPoolLimit"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PeakPagefileUsage>("PeakPagefileUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PagefileUsage>("PagefileUsage"),
    UnsignedMember<&POOLED_USAGE_AND_LIMITS::PagefileLimit>("PagefileLimit"),
}};

// The single-value classes of NtQueryInformationProcess and their snapshot members.
struct SingleValueField {
    std::string_view name;
    PROCESSINFOCLASS infoClass;
    std::optional<std::uint64_t> NativeRecord::*member;
};

inline constexpr std::array<SingleValueField, 6> kSingleValues = {{
    {"debugPort", PROCESSINFOCLASS::ProcessDebugPort, &NativeRecord::debugPort},
    {"exceptionPort", PROCESSINFOCLASS::ProcessExceptionPort, &NativeRecord::exceptionPort},
    {"defaultHardErrorMode", PROCESSINFOCLASS::ProcessDefaultHardErrorMode,
     &NativeRecord::defaultHardErrorMode},
    {"wx86Information", PROCESSINFOCLASS::ProcessWx86Information, &NativeRecord::wx86Information},
    {"handleCount", PROCESSINFOCLASS::ProcessHandleCount, &NativeRecord::handleCount},
    {"priorityBoost", PROCESSINFOCLASS::ProcessPriorityBoost, &NativeRecord::priorityBoost},
}};

// The member of a single-value class, or nullptr for a class that is none of them.
inline std::optional<std::uint64_t> NativeRecord::*SingleValueMember(PROCESSINFOCLASS infoClass) {
    for (const auto& field : kSingleValues) {
        if (field.infoClass == infoClass) {
            return field.member;
        }
    }
    return nullptr;
}

// The three record classes, then the single values in the order of their table.
inline constexpr std::array<Member<NativeRecord>, 3> kNativeRecords = {{
    RecordMember<&NativeRecord::basicInformation, kBasicInformation>("basicInformation"),
    RecordMember<&NativeRecord::vmCounters, kVmCounters>("vmCounters"),
    RecordMember<&NativeRecord::pooledUsageAndLimits, kPooledUsageAndLimits>(
        "pooledUsageAndLimits"),
}};

template <std::size_t... I>
constexpr auto NativeMembers(std::index_sequence<I...>) {
    return std::array<Member<NativeRecord>, kNativeRecords.size() + sizeof...(I)>{
        kNativeRecords[0], kNativeRecords[1], kNativeRecords[2],
        UnsignedMember<kSingleValues[I].member>(kSingleValues[I].name)...};
}

inline constexpr auto kNative = NativeMembers(std::make_index_sequence<kSingleValues.size()>());

inline constexpr std::array<Member<ProcessRecord>, 9> kProcess = {{
    UnsignedMember<&ProcessRecord::id>("id", true),
    UnsignedMember<&ProcessRecord::handle, Written::NonZero>("handle"),
    TextMember<&ProcessRecord::imageName>("imageName"),
    RecordMember<&ProcessRecord::identity, kIdentity>("identity"),
    ListMember<&ProcessRecord::modules, kModule>("modules"),
    RecordMember<&ProcessRecord::memoryCounters, kMemoryCounters>("memoryCounters"),
    RecordMember<&ProcessRecord::workingSetSize, kWorkingSetSize>("workingSetSize"),
    RecordMember<&ProcessRecord::times, kTimes>("times"),
    RecordMember<&ProcessRecord::native, kNative>("native"),
}};

inline constexpr std::array<Member<DriverRecord>, 3> kDriver = {{
    UnsignedMember<&DriverRecord::imageBase>("imageBase", true),
    TextMember<&DriverRecord::baseName>("baseName"),
    TextMember<&DriverRecord::fileName>("fileName"),
}};

// A file's "kind" stands only for what is no regular file; a regular file's bytes are
// its "base64".
inline constexpr std::array<std::pair<std::string_view, FileRecord::Kind>, 2> kFileKinds = {{
    {"fifo", FileRecord::Kind::Fifo},
    {"directory", FileRecord::Kind::Directory},
}};

inline constexpr std::array<Member<FileRecord>, 2> kFile = {{
    {"kind", Kind::Text, false,
     [](ValueInput& in, FileRecord& file) {
         const std::string text = in.Text();
         for (const auto& [name, kind] : kFileKinds) {
             if (text == name) {
                 file.kind = kind;
                 return;
             }
         }
         in.Fail("expected \"fifo\" or \"directory\"");
     },
     [](JsonWriter& json, std::string_view key, const FileRecord& file) {
         for (const auto& [name, kind] : kFileKinds) {
             if (file.kind == kind) {
                 json.PlainKey(key);
                 json.String(name);
             }
         }
     }},
    {"base64", Kind::Text, false,
     [](ValueInput& in, FileRecord& file) {
         auto decoded = DecodeBase64(in.Text());
         if (const auto* problem = std::get_if<Base64Problem>(&decoded)) {
             in.Fail("invalid base64: " + problem->message);
         }
         file.bytes = std::move(std::get<std::string>(decoded));
     },
     [](JsonWriter& json, std::string_view key, const FileRecord& file) {
         if (file.kind == FileRecord::Kind::Regular) {
             json.PlainKey(key);
             json.String(EncodeBase64(file.bytes));
         }
     }},
}};

// The files by path: every name is a member, and a path stands once.
class FilesBody final : public ObjectBody {
  public:
    explicit FilesBody(std::map<std::string, FileRecord>& files) : files_(files) {}

    std::size_t Find(std::string_view name) override {
        name_ = name;
        return 0;
    }
    Kind KindOf(std::size_t) const override { return Kind::Object; }
    void Read(std::size_t, ValueInput& in) override {
        // A snapshot lists its files in order: each path after the last goes at the end at
        // once, without a search down the tree of a large system's files.
        const bool last = files_.empty() || files_.rbegin()->first < name_;
        const std::size_t before = files_.size();
        const auto at =
            last ? files_.try_emplace(files_.end(), name_) : files_.try_emplace(name_).first;
        if (files_.size() == before) {
            in.Fail("duplicate member name");
        }
        RecordBody body(Table<FileRecord>{kFile}, at->second);
        in.Object(body);
    }
    void Finish(std::uint64_t, ValueInput&) override {}
    bool Keyed() const override { return true; }

  private:
    std::map<std::string, FileRecord>& files_;
    std::string name_;
};

// Two paths that differ only in invalid bytes are one name once repaired: the name stands
// once, where it first appears, with the file of the last such path.
inline void WriteFiles(JsonWriter& json, const std::map<std::string, FileRecord>& files) {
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
        WriteRecord(json, Table<FileRecord>(kFile), *file);
    }
    json.EndObject();
}

inline constexpr std::array<Member<Snapshot>, 7> kSnapshot = {{
    {"format", Kind::Format, true,
     [](ValueInput& in, Snapshot&) {
         const std::string format = in.Text();
         if (format != kFormat) {
             std::string problem = Expectation(Kind::Format) + ", not ";
             AppendJsonString(problem, format);
             in.Fail(problem);
         }
     },
     [](JsonWriter& json, std::string_view key, const Snapshot&) {
         json.PlainKey(key);
         json.String(kFormat);
     }},
    {"version", Kind::Unsigned, true,
     [](ValueInput& in, Snapshot&) {
         const std::uint64_t version = in.Unsigned();
         if (version != kVersion) {
             in.Fail("version " + std::to_string(version) + " is not supported (expected " +
                     std::to_string(kVersion) + ")");
         }
     },
     [](JsonWriter& json, std::string_view key, const Snapshot&) {
         json.PlainKey(key);
         json.Unsigned(kVersion);
     }},
    TextMember<&Snapshot::capturedAt>("capturedAt"),
    RecordMember<&Snapshot::system, kSystem>("system"),
    ListMember<&Snapshot::processes, kProcess>("processes"),
    ListMember<&Snapshot::drivers, kDriver>("drivers"),
    {"files", Kind::Object, false,
     [](ValueInput& in, Snapshot& snapshot) {
         FilesBody body(snapshot.files);
         in.Object(body);
     },
     [](JsonWriter& json, std::string_view key, const Snapshot& snapshot) {
         json.PlainKey(key);
         WriteFiles(json, snapshot.files);
     }},
}};

}  // namespace ruroviz::snapshot::fields
