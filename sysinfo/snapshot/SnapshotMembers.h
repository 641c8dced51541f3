#pragma once

// How a snapshot member is read and written: what a member must hold, the bodies the
// streaming reader walks, and the entries made from a field's member pointer (unsigned,
// text, record, list), from which SnapshotFields.h's tables are written. Private to the
// snapshot backend.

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
#include <vector>

#include "sysinfo/JsonWriter.h"
#include "sysinfo/Records.h"
#include "sysinfo/SafeText.h"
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

// The files by path: every name is a member, and a path stands once.
class FilesBody final : public ObjectBody {
  public:
    FilesBody(Table<FileRecord> table, std::map<std::string, FileRecord>& files)
        : table_(table), files_(files) {}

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
        RecordBody body(table_, at->second);
        in.Object(body);
    }
    void Finish(std::uint64_t, ValueInput&) override {}
    bool Keyed() const override { return true; }

  private:
    Table<FileRecord> table_;
    std::map<std::string, FileRecord>& files_;
    std::string name_;
};

// Two paths that differ only in invalid bytes are one name once repaired: the name stands
// once, where it first appears, with the file of the last such path.
inline void WriteFiles(JsonWriter& json, Table<FileRecord> table,
                       const std::map<std::string, FileRecord>& files) {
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
        WriteRecord(json, table, *file);
    }
    json.EndObject();
}

}  // namespace ruroviz::snapshot::fields
