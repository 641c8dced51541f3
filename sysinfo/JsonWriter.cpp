#include "sysinfo/JsonWriter.h"

#include <algorithm>
#include <charconv>
#include <cstring>
#include <optional>

#include "sysinfo/HexDigits.h"
#include "sysinfo/SafeText.h"

namespace ruroviz {

namespace {

// Written to the stream in pieces of about this size: few, large writes.
constexpr std::size_t kChunkBytes = 64 * 1024;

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
        switch (byte) {
            case '"':
                out += "\\\"";
                continue;
            case '\\':
                out += "\\\\";
                continue;
            case '\b':
                out += "\\b";
                continue;
            case '\t':
                out += "\\t";
                continue;
            case '\n':
                out += "\\n";
                continue;
            case '\f':
                out += "\\f";
                continue;
            case '\r':
                out += "\\r";
                continue;
            case 0x7F:
                AppendUnicodeEscape(out, 0x7F);
                continue;
            default:
                break;
        }
        out += "\\u00";
        AppendHexByte(out, byte, kLowerHexDigits);
    }
    out.append(text.data() + run, text.size() - run);
}

template <typename Integer>
void AppendInteger(std::string& out, Integer value) {
    char digits[24];
    const auto end = std::to_chars(digits, digits + sizeof digits, value).ptr;
    out.append(digits, end);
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

JsonWriter::JsonWriter(std::ostream& out, int indent)
    : out_(out), indent_(static_cast<std::size_t>(indent)) {
    buffer_.reserve(kChunkBytes + kChunkBytes / 4);
}

JsonWriter::~JsonWriter() { Flush(); }

void JsonWriter::Flush() {
    if (!buffer_.empty()) {
        out_.write(buffer_.data(), static_cast<std::streamsize>(buffer_.size()));
        buffer_.clear();
    }
}

void JsonWriter::FlushIfFull() {
    if (buffer_.size() >= kChunkBytes) {
        Flush();
    }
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
    buffer_.append(separator.data() + from, separator.size() - from - (named ? 0 : 1));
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
    AppendJsonString(buffer_, name);
    buffer_.append(": ", 2);
    afterKey_ = true;
}

void JsonWriter::PlainKey(std::string_view name) {
    Level& level = levels_.back();
    StartEntry(levels_.size(), level.empty, true);
    level.empty = false;
    buffer_.append(name.data(), name.size());
    buffer_.append("\": ", 3);
    afterKey_ = true;
}

void JsonWriter::Begin(char open) {
    BeforeValue();
    buffer_ += open;
    levels_.push_back({true});
}

void JsonWriter::End(char close) {
    const bool empty = levels_.back().empty;
    levels_.pop_back();
    if (!empty) {
        const std::string& separator = separators_[levels_.size()];
        buffer_.append(separator.data() + 1, separator.size() - 2);
    }
    buffer_ += close;
    if (levels_.empty()) {
        buffer_ += '\n';  // the document is whole
    }
    FlushIfFull();
}

void JsonWriter::BeginObject() { Begin('{'); }
void JsonWriter::EndObject() { End('}'); }
void JsonWriter::BeginArray() { Begin('['); }
void JsonWriter::EndArray() { End(']'); }

void JsonWriter::String(std::string_view text) {
    BeforeValue();
    AppendJsonString(buffer_, text);
    FlushIfFull();
}

void JsonWriter::Unsigned(std::uint64_t value) {
    BeforeValue();
    AppendInteger(buffer_, value);
}

void JsonWriter::Signed(std::int64_t value) {
    BeforeValue();
    AppendInteger(buffer_, value);
}

void JsonWriter::Bool(bool value) {
    BeforeValue();
    buffer_ += value ? "true" : "false";
}

void JsonWriter::Null() {
    BeforeValue();
    buffer_ += "null";
}

}  // namespace ruroviz
