#pragma once

// A JSON text read token by token as it streams in, in slices of 64 KiB: nothing of it is
// kept but the token being read, the open containers and, for each open object, what the
// caller keeps. Private to the snapshot backend.
//
// The reader checks the grammar itself and says what is wrong in its own words, with the
// line and column of the byte where it stopped. Limits keep the memory and the time of
// reading bounded whatever the text holds:
// - the whole text is at most 1 GiB: a stream that never ends stops within seconds, while
//   a server of 20,000 processes with 40 modules each takes 290 MB;
// - no single token (a text, a number, a member name) is longer than 16 MiB, and no run of
//   blanks either: a snapshot's longest legitimate text, a file head of 64 KiB in base64,
//   is 87,384 bytes;
// - nesting is at most 512 levels (RFC 8259, section 9, lets a parser limit it): the
//   snapshot's own records are five deep.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/snapshot/ByteSource.h"

namespace ruroviz::snapshot {

class TextSource : public ByteSource {
  public:
    explicit TextSource(std::string_view text) : text_(text) {}
    std::size_t Read(char* buffer, std::size_t size) override;

  private:
    std::string_view text_;
};

// The text broke the grammar: `problem` at a line and column (both from 1; line 0: a
// number too large for any type, which has no place worth naming).
struct JsonSyntaxError {
    std::size_t line;
    std::size_t column;
    std::string problem;
};

// The text passed a limit where the grammar still held.
struct JsonLimitError {
    enum class Kind { TextTooLarge, TokenTooLong };
    Kind kind;
};

enum class JsonToken : std::uint8_t {
    BeginObject,
    BeginArray,
    Text,
    Unsigned,  // 0 to 2^64 - 1, written without fraction or exponent
    Negative,  // -2^63 to -1, and -0, written without fraction or exponent
    Float,     // any other number
    True,
    False,
    Null,
};

class JsonReader {
  public:
    static constexpr std::uint64_t kMaxTextBytes = std::uint64_t{1} << 30;
    static constexpr std::uint64_t kMaxTokenBytes = std::uint64_t{16} << 20;
    static constexpr std::size_t kMaxDepth = 512;
    static constexpr std::size_t kSliceBytes = 64 * 1024;

    explicit JsonReader(ByteSource& source);

    // Reads a value's first token. An object or array is then open: read its members with
    // NextMember, its elements with NextElement.
    JsonToken Value();
    // In an open object: true with the next member's name in Name() (the value follows),
    // false where the object closes.
    bool NextMember();
    // In an open array: true where an element follows, false where the array closes.
    bool NextElement();
    // After the outermost value: nothing but blanks may follow.
    void End();

    // The last text or member name read (valid UTF-8), and the last number.
    std::string& Text() { return text_; }
    const std::string& Name() const { return name_; }
    std::uint64_t UnsignedValue() const { return unsigned_; }
    std::int64_t NegativeValue() const { return negative_; }

    // The count of open objects and arrays.
    std::size_t Depth() const { return open_.size(); }

  private:
    enum class Lexed : std::uint8_t {
        BeginObject,
        BeginArray,
        EndObject,
        EndArray,
        NameSeparator,
        ValueSeparator,
        Text,
        Unsigned,
        Negative,
        Float,
        True,
        False,
        Null,
        EndOfInput,
        Error,
    };
    struct Open {
        bool object;
        bool empty;  // nothing read in it yet
    };

    Lexed Lex();
    Lexed LexText(std::string& into);
    Lexed LexNumber(char first);
    Lexed LexLiteral(std::string_view word, Lexed token);
    Lexed LexError(std::string message);
    bool ValidUtf8Tail(unsigned char lead, std::string& into);
    bool HexQuad(std::uint32_t& value);
    void AppendCodePoint(std::uint32_t codePoint, std::string& into);

    int Get();  // the next byte, or -1 at the end
    int Peek();
    bool Refill();
    void SkipBlanks();
    Lexed SkipByteOrderMark();
    void Keep(int byte);
    void CountToken();

    JsonToken Opened(Lexed token);
    [[noreturn]] void Unexpected(Lexed token, std::string_view context, const char* expected);
    [[noreturn]] void FailAt(std::uint64_t offset, std::string problem) const;
    static const char* NameOf(Lexed token);

    ByteSource& source_;
    std::vector<char> buffer_;
    std::size_t next_ = 0;  // buffer_[next_, end_) is still to read
    std::size_t end_ = 0;
    std::uint64_t offsetOfBuffer_ = 0;  // offset in the text of buffer_[0]
    bool atEnd_ = false;
    bool started_ = false;  // past a byte order mark

    std::size_t line_ = 1;
    std::uint64_t lineStart_ = 0;  // offset of the first byte of the line

    std::uint64_t tokenStart_ = 0;
    std::uint64_t tokenLast_ = 0;   // offset of the byte the token (or its fault) ends at
    std::string shown_;             // the token's first bytes, for messages
    std::string problem_;           // Lexed::Error: what is wrong
    std::optional<Lexed> pending_;  // lexed ahead: an array's first element

    std::vector<Open> open_;
    std::string text_;
    std::string name_;
    std::uint64_t unsigned_ = 0;
    std::int64_t negative_ = 0;
};

}  // namespace ruroviz::snapshot
