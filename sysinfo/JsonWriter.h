#pragma once

// JSON written as it is produced, laid out as nlohmann::json's dump(indent) lays out a
// document (so a streamed document and a dumped one are the same bytes), into a stream in
// large chunks, ending with a newline once the outermost object or array is closed. Every
// JSON document the project writes (the tree, the snapshot, --find's matches, the diff)
// goes through here, so that all of them repair and escape a text alike: invalid UTF-8 is
// repaired (ReplaceInvalidUtf8), texts are escaped as the library escapes them, and DEL,
// the C1 control characters and the bidirectional formatting characters are escaped too
// (EscapedCharacterAt finds them): JSON allows them raw, a terminal would act on them.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace ruroviz {

// Appends `text` as a JSON string (quotes included), repaired and escaped as above.
void AppendJsonString(std::string& out, std::string_view text);

// The member names of objects written again and again (a tree document's nodes), all
// plain as PlainKey takes them, in the order written. JsonWriter::Object lays them out once
// for the depth the objects stand at: what stands before each value (the separator, the
// quoted name and ": ") and the close, so that an object is a few copies.
class JsonObjectLayout {
  public:
    explicit JsonObjectLayout(std::initializer_list<std::string_view> names)
        : JsonObjectLayout(std::span<const std::string_view>(names.begin(), names.size())) {}
    explicit JsonObjectLayout(std::span<const std::string_view> names);
    std::size_t Size() const { return names_.size(); }

  private:
    friend class JsonWriter;
    struct Piece {
        std::size_t offset;
        std::size_t length;
    };
    void LayOut(std::size_t depth, std::size_t indent);

    std::vector<std::string> names_;
    std::size_t depth_ = 0;
    std::size_t indent_ = 0;
    bool laidOut_ = false;
    std::string pieces_;         // every piece, then room to copy a whole slot past the last
    std::vector<Piece> layout_;  // before each member's value, then the close
    std::size_t bytes_ = 0;      // of every piece
};

// A member's value for JsonWriter::Object: an integer, a text (repaired and escaped as
// String does) or null.
struct JsonValue {
    enum class Kind : std::uint8_t { Unsigned, Signed, Text, Null };
    static JsonValue Unsigned(std::uint64_t value) { return {Kind::Unsigned, value, {}}; }
    static JsonValue Signed(std::int64_t value) {
        return {Kind::Signed, static_cast<std::uint64_t>(value), {}};
    }
    static JsonValue Text(std::string_view text) { return {Kind::Text, 0, text}; }
    static JsonValue Null() { return {Kind::Null, 0, {}}; }

    Kind kind;
    std::uint64_t number;  // a signed value as its two's complement
    std::string_view text;
};

class JsonWriter {
  public:
    // `indent`: spaces a level; every member and element stands on a line of its own.
    JsonWriter(std::ostream& out, int indent);
    ~JsonWriter();
    JsonWriter(const JsonWriter&) = delete;
    JsonWriter& operator=(const JsonWriter&) = delete;

    void BeginObject();
    void EndObject();
    void BeginArray();
    void EndArray();
    // A member's name; its value follows.
    void Key(std::string_view name);
    // A name known to need no repair or escape (printable ASCII without '"' and '\\'),
    // such as a format's own member names: written as it stands.
    void PlainKey(std::string_view name);
    void String(std::string_view text);
    void Unsigned(std::uint64_t value);
    void Signed(std::int64_t value);
    void Bool(bool value);
    void Null();
    // An object of the members `layout` names, with `values` in the same order: the same
    // bytes as BeginObject, PlainKey and a value for each, EndObject, in a few copies.
    void Object(JsonObjectLayout& layout, std::span<const JsonValue> values);
    // Hands what is buffered to the stream.
    void Flush();

  private:
    struct Level {
        bool empty;  // no member or element written yet
    };

    void BeforeValue();
    const std::string& SeparatorOf(std::size_t depth);
    void StartEntry(std::size_t depth, bool first, bool named);
    void Begin(char open);
    void End(char close);
    void FlushIfFull();
    // At least `bytes` free at the end of the buffer; where they start.
    char* Room(std::size_t bytes);
    void Put(std::string_view bytes);
    void PutString(std::string_view text);
    // The text as a JSON string from `at`, where it is ASCII (so that it needs no repair
    // and escapes no character of more than one byte) and `at` has room for six bytes a
    // byte and the quotes; else nullptr, and nothing is written.
    static char* PutAsciiString(char* at, std::string_view text);

    std::ostream& out_;
    std::size_t indent_;
    std::unique_ptr<char[]> buffer_;
    std::size_t used_ = 0;
    std::size_t capacity_ = 0;
    std::string escaped_;  // a text that needs repair or escape, before it is copied
    std::vector<Level> levels_;
    std::vector<std::string> separators_;  // by depth: ",\n", indentation, '"'
    bool afterKey_ = false;
};

}  // namespace ruroviz
