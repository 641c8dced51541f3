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
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

namespace ruroviz {

// Appends `text` as a JSON string (quotes included), repaired and escaped as above.
void AppendJsonString(std::string& out, std::string_view text);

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

    std::ostream& out_;
    std::size_t indent_;
    std::string buffer_;
    std::vector<Level> levels_;
    std::vector<std::string> separators_;  // by depth: ",\n", indentation, '"'
    bool afterKey_ = false;
};

}  // namespace ruroviz
