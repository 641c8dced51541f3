#include "sysinfo/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>
#include <utility>

#include "sysinfo/HexDigits.h"
#include "sysinfo/SafeText.h"

namespace ruroviz {

namespace {

// Written to the stream in pieces of about this size: few, large writes.
constexpr std::size_t kChunkBytes = 64 * 1024;

// The most bytes a byte of a text takes in a JSON string: "\\u00hh" for a C0 control
// character (a repaired byte takes three, an escaped character of two or three bytes six).
constexpr std::size_t kEscapedBytesPerByte = 6;

// A text up to this size is escaped in place, room made for its most; a larger one (a
// file's bytes) goes through a copy of the size it takes, so that the buffer never holds six
// times a large text.
constexpr std::size_t kInPlaceTextBytes = kChunkBytes / 16;

// The most characters a 64-bit integer takes in decimal, its sign included.
constexpr std::size_t kIntegerBytes = 20;

bool NeedsCare(unsigned char byte) {
    return byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x7F;
}

// Whether any of the eight bytes of `word` needs care, tested all at once (the "has zero
// byte" and "has less than" bit tricks: a byte's high bit is set where the test holds).
bool WordNeedsCare(std::uint64_t word) {
    constexpr std::uint64_t kOnes = 0x0101010101010101u;
    constexpr std::uint64_t kHighs = 0x8080808080808080u;
    const auto hasZero = [](std::uint64_t v) { return (v - kOnes) & ~v & kHighs; };
    const std::uint64_t below = (word - kOnes * 0x20) & ~word & kHighs;
    return ((word & kHighs) | below | hasZero(word ^ (kOnes * '"')) |
            hasZero(word ^ (kOnes * '\\')) | hasZero(word ^ (kOnes * 0x7F))) != 0;
}

// The position of the first byte that needs care, or the text's size.
std::size_t FirstToCareFor(std::string_view text) {
    std::size_t i = 0;
    for (; i + 8 <= text.size(); i += 8) {
        std::uint64_t word;
        std::memcpy(&word, text.data() + i, sizeof word);
        if (WordNeedsCare(word)) {
            break;
        }
    }
    while (i < text.size() && !NeedsCare(static_cast<unsigned char>(text[i]))) {
        ++i;
    }
    return i;
}

void AppendUnicodeEscape(std::string& out, char32_t codePoint) {
    out += "\\u";
    for (int shift = 12; shift >= 0; shift -= 4) {
        out += kUpperHexDigits[(codePoint >> shift) & 0x0F];
    }
}

// The escape of an ASCII byte that needs one (a C0 control character, '"', '\\', DEL) from
// `at`; the end.
char* PutAsciiEscape(char* at, unsigned char byte) {
    char shortForm = 0;
    switch (byte) {
        case '"':
            shortForm = '"';
            break;
        case '\\':
            shortForm = '\\';
            break;
        case '\b':
            shortForm = 'b';
            break;
        case '\t':
            shortForm = 't';
            break;
        case '\n':
            shortForm = 'n';
            break;
        case '\f':
            shortForm = 'f';
            break;
        case '\r':
            shortForm = 'r';
            break;
        default:
            break;
    }
    *at++ = '\\';
    if (shortForm != 0) {
        *at++ = shortForm;
        return at;
    }
    const std::string_view digits = byte == 0x7F ? kUpperHexDigits : kLowerHexDigits;
    *at++ = 'u';
    *at++ = '0';
    *at++ = '0';
    *at++ = digits[byte >> 4];
    *at++ = digits[byte & 0x0F];
    return at;
}

// The escapes of nlohmann::json's serializer (ensure_ascii off): the short forms, other C0
// characters as \u00xx in lower case; then DEL, C1 and the bidirectional formatting
// characters as \u007F, \u009B, \u202E, in upper case. Runs of bytes that need none are
// appended whole. `text` is valid UTF-8.
void AppendEscaped(std::string& out, std::string_view text) {
    std::size_t run = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte >= 0x20 && byte != '"' && byte != '\\' && byte < 0x7F) {
            continue;
        }
        std::optional<EscapedCharacter> escaped;
        if (byte > 0x7F && !(escaped = EscapedCharacterAt(text, i))) {
            continue;
        }
        out.append(text.data() + run, i - run);
        run = i + 1;
        if (escaped) {
            AppendUnicodeEscape(out, escaped->codePoint);
            i += escaped->length - 1;
            run = i + 1;
            continue;
        }
        char escape[6];
        out.append(escape, PutAsciiEscape(escape, byte));
    }
    out.append(text.data() + run, text.size() - run);
}

}  // namespace

void AppendJsonString(std::string& out, std::string_view text) {
    out += '"';
    const std::size_t care = FirstToCareFor(text);
    if (care == text.size()) {
        out += text;
    } else if (std::none_of(text.begin() + static_cast<std::ptrdiff_t>(care), text.end(),
                            [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        AppendEscaped(out, text);  // nothing to repair
    } else {
        AppendEscaped(out, ReplaceInvalidUtf8(text));
    }
    out += '"';
}

// A piece of a layout of at most this many bytes is copied as a whole slot of them: one
// copy of a size the compiler knows, the bytes past the piece overwritten by what follows.
constexpr std::size_t kSlotBytes = 32;

JsonObjectLayout::JsonObjectLayout(std::span<const std::string_view> names) {
    for (const std::string_view name : names) {
        names_.emplace_back(name);
    }
}

void JsonObjectLayout::LayOut(std::size_t depth, std::size_t indent) {
    if (laidOut_ && depth == depth_ && indent == indent_) {
        return;
    }
    laidOut_ = true;
    depth_ = depth;
    indent_ = indent;
    pieces_.clear();
    layout_.clear();
    const std::string members(indent * (depth + 1), ' ');
    const auto add = [this](const std::string& piece) {
        layout_.push_back({pieces_.size(), piece.size()});
        pieces_ += piece;
    };
    for (std::size_t i = 0; i < names_.size(); ++i) {
        add((i == 0 ? "{\n" : ",\n") + members + '"' + names_[i] + "\": ");
    }
    add('\n' + std::string(indent * depth, ' ') + '}');
    bytes_ = pieces_.size();
    pieces_.append(kSlotBytes, '\0');
}

JsonWriter::JsonWriter(std::ostream& out, int indent)
    : out_(out),
      indent_(static_cast<std::size_t>(indent)),
      buffer_(std::make_unique_for_overwrite<char[]>(kChunkBytes + kChunkBytes / 4)),
      capacity_(kChunkBytes + kChunkBytes / 4) {}

JsonWriter::~JsonWriter() { Flush(); }

void JsonWriter::Flush() {
    if (used_ != 0) {
        out_.write(buffer_.get(), static_cast<std::streamsize>(used_));
        used_ = 0;
    }
}

void JsonWriter::FlushIfFull() {
    if (used_ >= kChunkBytes) {
        Flush();
    }
}

char* JsonWriter::Room(std::size_t bytes) {
    if (bytes > capacity_ - used_) {
        // A text larger than a chunk: the buffer grows to hold it, and shrinks never.
        const std::size_t capacity = std::max(2 * capacity_, used_ + bytes);
        auto grown = std::make_unique_for_overwrite<char[]>(capacity);
        std::memcpy(grown.get(), buffer_.get(), used_);
        buffer_ = std::move(grown);
        capacity_ = capacity;
    }
    return buffer_.get() + used_;
}

void JsonWriter::Put(std::string_view bytes) {
    if (!bytes.empty()) {
        std::memcpy(Room(bytes.size()), bytes.data(), bytes.size());
        used_ += bytes.size();
    }
}

char* JsonWriter::PutAsciiString(char* at, std::string_view text) {
    std::size_t care = FirstToCareFor(text);
    if (care != text.size() &&
        std::any_of(text.begin() + static_cast<std::ptrdiff_t>(care), text.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        return nullptr;
    }
    *at++ = '"';
    while (true) {
        if (care != 0) {  // an empty text may have no bytes at all
            std::memcpy(at, text.data(), care);
            at += care;
        }
        if (care == text.size()) {
            break;
        }
        at = PutAsciiEscape(at, static_cast<unsigned char>(text[care]));
        text.remove_prefix(care + 1);
        care = FirstToCareFor(text);
    }
    *at++ = '"';
    return at;
}

void JsonWriter::PutString(std::string_view text) {
    if (text.size() <= kInPlaceTextBytes) {
        if (char* end = PutAsciiString(Room(kEscapedBytesPerByte * text.size() + 2), text)) {
            used_ = static_cast<std::size_t>(end - buffer_.get());
            return;
        }
    }
    escaped_.clear();
    AppendJsonString(escaped_, text);
    Put(escaped_);
}

// ",\n" and the indentation of `depth`, then a quote where a member's name follows;
// without the comma for a level's first entry. Kept per depth, so that each entry starts
// with one append.
const std::string& JsonWriter::SeparatorOf(std::size_t depth) {
    while (separators_.size() <= depth) {
        separators_.push_back(",\n" + std::string(separators_.size() * indent_, ' ') + '"');
    }
    return separators_[depth];
}

void JsonWriter::StartEntry(std::size_t depth, bool first, bool named) {
    const std::string& separator = SeparatorOf(depth);
    const std::size_t from = first ? 1 : 0;
    Put(std::string_view(separator).substr(from, separator.size() - from - (named ? 0 : 1)));
}

void JsonWriter::BeforeValue() {
    if (afterKey_) {
        afterKey_ = false;
        return;
    }
    if (levels_.empty()) {
        return;
    }
    Level& level = levels_.back();
    StartEntry(levels_.size(), level.empty, false);
    level.empty = false;
}

void JsonWriter::Key(std::string_view name) {
    Level& level = levels_.back();
    StartEntry(levels_.size(), level.empty, false);
    level.empty = false;
    PutString(name);
    Put(": ");
    afterKey_ = true;
}

void JsonWriter::PlainKey(std::string_view name) {
    Level& level = levels_.back();
    StartEntry(levels_.size(), level.empty, true);
    level.empty = false;
    Put(name);
    Put("\": ");
    afterKey_ = true;
}

void JsonWriter::Begin(char open) {
    BeforeValue();
    Put(std::string_view(&open, 1));
    levels_.push_back({true});
}

void JsonWriter::End(char close) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        const std::string& separator = SeparatorOf(levels_.size());
        Put(std::string_view(separator).substr(1, separator.size() - 2));
    }
    Put(std::string_view(&close, 1));
    if (levels_.empty()) {
        Put("\n");  // the document is whole
    }
    FlushIfFull();
}

void JsonWriter::BeginObject() { Begin('{'); }
void JsonWriter::EndObject() { End('}'); }
void JsonWriter::BeginArray() { Begin('['); }
void JsonWriter::EndArray() { End(']'); }

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    PutString(text);
    FlushIfFull();
}

void JsonWriter::Unsigned(std::uint64_t value) {
    BeforeValue();
    char* at = Room(kIntegerBytes);
    used_ =
        static_cast<std::size_t>(std::to_chars(at, at + kIntegerBytes, value).ptr - buffer_.get());
}

void JsonWriter::Signed(std::int64_t value) {
    BeforeValue();
    char* at = Room(kIntegerBytes);
    used_ =
        static_cast<std::size_t>(std::to_chars(at, at + kIntegerBytes, value).ptr - buffer_.get());
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    Put(value ? "true" : "false");
}

void JsonWriter::Null() {
    BeforeValue();
    Put("null");
}

void JsonWriter::Object(JsonObjectLayout& layout, std::span<const JsonValue> values) {
    if (layout.Size() == 0) {
        BeginObject();
        EndObject();
        return;
    }
    BeforeValue();
    layout.LayOut(levels_.size(), indent_);
    // Room for the pieces and every value as it stands; a text that needs repair or escape
    // is written through the buffer's own path, and the room asked for again after it.
    std::size_t bytes = layout.bytes_ + kSlotBytes;
    for (const JsonValue& value : values) {
        const bool inPlace =
            value.kind == JsonValue::Kind::Text && value.text.size() <= kInPlaceTextBytes;
        bytes += inPlace ? kEscapedBytesPerByte * value.text.size() + 2 : kIntegerBytes;
    }
    char* at = Room(bytes);
    const char* pieces = layout.pieces_.data();
    const auto copyPiece = [&at, pieces](const JsonObjectLayout::Piece& piece) {
        if (piece.length <= kSlotBytes) {
            std::memcpy(at, pieces + piece.offset, kSlotBytes);
        } else {
            std::memcpy(at, pieces + piece.offset, piece.length);
        }
        at += piece.length;
    };
    for (std::size_t i = 0; i < values.size(); ++i) {
        copyPiece(layout.layout_[i]);
        const JsonValue& value = values[i];
        switch (value.kind) {
            case JsonValue::Kind::Unsigned:
                at = std::to_chars(at, at + kIntegerBytes, value.number).ptr;
                break;
            case JsonValue::Kind::Signed:
                at = std::to_chars(at, at + kIntegerBytes, static_cast<std::int64_t>(value.number))
                         .ptr;
                break;
            case JsonValue::Kind::Null:
                std::memcpy(at, "null", 4);
                at += 4;
                break;
            case JsonValue::Kind::Text:
                if (char* end = value.text.size() <= kInPlaceTextBytes
                                    ? PutAsciiString(at, value.text)
                                    : nullptr) {
                    at = end;
                } else {
                    used_ = static_cast<std::size_t>(at - buffer_.get());
                    PutString(value.text);
                    at = Room(bytes);
                }
                break;
        }
    }
    copyPiece(layout.layout_.back());
    used_ = static_cast<std::size_t>(at - buffer_.get());
    if (levels_.empty()) {
        Put("\n");  // the document is whole
    }
    FlushIfFull();
}

}  // namespace ruroviz
