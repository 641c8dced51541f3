#include "sysinfo/JsonWriter.h"

#include <charconv>

#include "sysinfo/SafeText.h"

namespace ruroviz {

namespace {

// Written to the stream in pieces of about this size: few, large writes.
constexpr std::size_t kChunkBytes = 64 * 1024;

constexpr char kLowerHex[] = "0123456789abcdef";
constexpr char kUpperHex[] = "0123456789ABCDEF";

bool NeedsCare(unsigned char byte) {
    return byte < 0x20 || byte == '"' || byte == '\\' || byte >= 0x7F;
}

// The escapes of nlohmann::json's serializer (ensure_ascii off): the short forms, other C0
// characters as \u00xx in lower case; then DEL and C1 as EscapeJsonControls writes them.
void AppendEscaped(std::string& out, std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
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
            default:
                break;
        }
        if (byte < 0x20) {
            out += "\\u00";
            out += kLowerHex[byte >> 4];
            out += kLowerHex[byte & 0x0F];
        } else if (byte == 0x7F) {
            out += "\\u007F";
        } else if (byte == 0xC2 && i + 1 < text.size() &&
                   static_cast<unsigned char>(text[i + 1]) <= 0x9F) {
            // C2 80 to C2 9F: U+0080 to U+009F (the text is valid UTF-8 by now).
            const auto low = static_cast<unsigned char>(text[++i]);
            out += "\\u00";
            out += kUpperHex[low >> 4];
            out += kUpperHex[low & 0x0F];
        } else {
            out += text[i];
        }
    }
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
    bool plain = true;
    for (const char c : text) {
        if (NeedsCare(static_cast<unsigned char>(c))) {
            plain = false;
            break;
        }
    }
    if (plain) {
        out += text;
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

void JsonWriter::NewLine(std::size_t depth) {
    buffer_ += '\n';
    buffer_.append(depth * indent_, ' ');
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
    if (!level.empty) {
        buffer_ += ',';
    }
    level.empty = false;
    NewLine(levels_.size());
}

void JsonWriter::Key(std::string_view name) {
    Level& level = levels_.back();
    if (!level.empty) {
        buffer_ += ',';
    }
    level.empty = false;
    NewLine(levels_.size());
    AppendJsonString(buffer_, name);
    buffer_ += ": ";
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
        NewLine(levels_.size());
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
