// The bag's text form, as PropertyBag.h describes it: PropertyBag::ToText writes it and
// PropertyBag::FromText reads it, line by line.

#include "control/PropertyBagText.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <string>
#include <system_error>
#include <utility>

#include "control/PropertyBag.h"
#include "sysinfo/AsciiCase.h"
#include "sysinfo/HexDigits.h"

namespace ruroviz {

namespace {

bool IsKeyChar(char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

// `text` in double quotes, for messages. (Built by appending: GCC 12's -Wrestrict misreads
// chains of operator+ that start with a short literal.)
std::string InQuotes(std::string_view text) {
    std::string quoted;
    quoted.reserve(text.size() + 2);
    quoted += '"';
    quoted += text;
    quoted += '"';
    return quoted;
}

// --- Writing the text form ---

void AppendQuoted(std::string& out, std::string_view text) {
    out += '"';
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
            case '"':
                out += "\\\"";
                break;
            case '\\':
                out += "\\\\";
                break;
            case '\r':
                out += "\\r";
                break;
            case '\n':
                out += "\\n";
                break;
            case '\t':
                out += "\\t";
                break;
            default:
                if (byte < 0x20 || byte == 0x7F) {
                    out += "\\x";
                    AppendHexByte(out, byte);
                } else {
                    out += c;
                }
        }
    }
    out += '"';
}

void AppendSingle(std::string& out, float value) {
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    out.append(buffer.data(), result.ptr);
}

template <typename Int>
void AppendWhole(std::string& out, Int value) {
    out += std::to_string(value);
}

void AppendValue(std::string& out, const PropertyValue& value) {
    switch (TypeOf(value)) {
        case PropertyType::Boolean:
            out += std::get<bool>(value) ? "True" : "False";
            break;
        case PropertyType::Integer:
            AppendWhole(out, std::get<std::int16_t>(value));
            break;
        case PropertyType::Long:
            AppendWhole(out, std::get<std::int32_t>(value));
            break;
        case PropertyType::Single:
            AppendSingle(out, std::get<float>(value));
            break;
        case PropertyType::String:
            AppendQuoted(out, std::get<std::string>(value));
            break;
        case PropertyType::Font: {
            const auto& font = std::get<FontDescription>(value);
            AppendQuoted(out, font.name);
            out += ' ';
            AppendSingle(out, font.size);
            out += ' ';
            AppendWhole(out, font.weight);
            out += ' ';
            AppendWhole(out, font.charset);
            out += font.italic ? " 1" : " 0";
            out += font.underline ? " 1" : " 0";
            out += font.strikethrough ? " 1" : " 0";
            break;
        }
    }
}

// --- Reading the text form ---

// One line of the text, read left to right.
class LineReader {
  public:
    LineReader(std::string_view line, std::size_t number) : line_(line), number_(number) {}

    [[noreturn]] void Fail(const std::string& reason) const {
        throw PropertyBagError(number_, reason);
    }

    void SkipBlanks() {
        while (pos_ < line_.size() && IsBlank(line_[pos_])) {
            ++pos_;
        }
    }
    bool AtEnd() const { return pos_ >= line_.size(); }
    char Peek() const { return AtEnd() ? '\0' : line_[pos_]; }

    // The bytes up to the next blank (or the end).
    std::string_view Word() {
        const std::size_t start = pos_;
        while (pos_ < line_.size() && !IsBlank(line_[pos_])) {
            ++pos_;
        }
        return line_.substr(start, pos_ - start);
    }

    std::string_view Key() {
        const std::size_t start = pos_;
        while (pos_ < line_.size() && IsKeyChar(line_[pos_])) {
            ++pos_;
        }
        return line_.substr(start, pos_ - start);
    }

    void Expect(char c, std::string_view what) {
        if (Peek() != c) {
            Fail("expected " + std::string(what) + describeHere());
        }
        ++pos_;
    }

    // Blanks that must separate two fields of a value.
    void Separator(std::string_view next) {
        if (AtEnd() || !IsBlank(Peek())) {
            Fail("expected " + std::string(next) + describeHere());
        }
        SkipBlanks();
    }

    std::string Quoted() {
        Expect('"', "a quoted text");
        std::string text;
        while (true) {
            if (AtEnd()) {
                Fail("the quoted text is not closed");
            }
            const char c = line_[pos_++];
            if (c == '"') {
                return text;
            }
            if (c != '\\') {
                text += c;
                continue;
            }
            text += Escape();
        }
    }

    template <typename Int>
    Int Whole(std::string_view what) {
        const std::string_view word = Word();
        Int value{};
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (word.empty() || error == std::errc::invalid_argument ||
            end != word.data() + word.size()) {
            Fail(InQuotes(word) + " is not " + std::string(what));
        }
        if (error == std::errc::result_out_of_range) {
            Fail(InQuotes(word) + " is out of the range of " + std::string(what));
        }
        return value;
    }

    float Single() {
        const std::string_view word = Word();
        float value = 0.0f;
        const auto [end, error] = std::from_chars(word.data(), word.data() + word.size(), value);
        if (word.empty() || error == std::errc::invalid_argument ||
            end != word.data() + word.size()) {
            Fail(InQuotes(word) + " is not a single-precision number");
        }
        if (error == std::errc::result_out_of_range) {
            Fail(InQuotes(word) + " is out of the range of a single-precision number");
        }
        return value;
    }

    bool Flag(std::string_view what) {
        const std::string_view word = Word();
        if (word == "0" || word == "1") {
            return word == "1";
        }
        Fail(InQuotes(word) + " is not 0 or 1 for " + std::string(what));
    }

    bool Boolean() {
        const std::string_view word = Word();
        if (EqualIgnoringAsciiCase(word, "True")) {
            return true;
        }
        if (EqualIgnoringAsciiCase(word, "False")) {
            return false;
        }
        Fail(InQuotes(word) + " is not True or False");
    }

  private:
    std::string describeHere() const {
        if (AtEnd()) {
            return " at the end of the line";
        }
        return " at column " + std::to_string(pos_ + 1);
    }

    int HexDigit() {
        const char c = Peek();
        if (c >= '0' && c <= '9') {
            return c - '0';
        }
        if (c >= 'A' && c <= 'F') {
            return c - 'A' + 10;
        }
        if (c >= 'a' && c <= 'f') {
            return c - 'a' + 10;
        }
        Fail("\\x needs two hexadecimal digits" + describeHere());
    }

    char Escape() {
        if (AtEnd()) {
            Fail("the quoted text ends in a lone backslash");
        }
        const char c = line_[pos_++];
        switch (c) {
            case '"':
            case '\\':
                return c;
            case 'r':
                return '\r';
            case 'n':
                return '\n';
            case 't':
                return '\t';
            case 'x': {
                const int high = HexDigit();
                ++pos_;
                const int low = HexDigit();
                ++pos_;
                return static_cast<char>(high * 16 + low);
            }
            default:
                --pos_;
                Fail(std::string("unknown escape \\") + c + describeHere());
        }
    }

    std::string_view line_;
    std::size_t number_;
    std::size_t pos_ = 0;
};

PropertyValue ReadFont(LineReader& reader) {
    FontDescription font;
    font.name = reader.Quoted();
    reader.Separator("the font size");
    font.size = reader.Single();
    reader.Separator("the font weight");
    font.weight = reader.Whole<int>("a font weight");
    reader.Separator("the character set");
    font.charset = reader.Whole<int>("a character set");
    reader.Separator("the italic flag");
    font.italic = reader.Flag("italic");
    reader.Separator("the underline flag");
    font.underline = reader.Flag("underline");
    reader.Separator("the strike-through flag");
    font.strikethrough = reader.Flag("strike-through");
    return font;
}

PropertyValue ReadValue(LineReader& reader, std::string_view type) {
    if (type == "Boolean") {
        return reader.Boolean();
    }
    if (type == "Integer") {
        return reader.Whole<std::int16_t>("a 16-bit integer");
    }
    if (type == "Long") {
        return reader.Whole<std::int32_t>("a 32-bit integer");
    }
    if (type == "Single") {
        return reader.Single();
    }
    if (type == "String") {
        return reader.Quoted();
    }
    if (type == "Font") {
        return ReadFont(reader);
    }
    reader.Fail("unknown type \"" + std::string(type) +
                "\" (Boolean, Integer, Long, Single, String or Font)");
}

bool IsIgnored(std::string_view line) {
    for (const char c : line) {
        if (!IsBlank(c)) {
            return c == '#';
        }
    }
    return true;
}

}  // namespace

bool IsTextFormKey(std::string_view key) {
    return !key.empty() && std::all_of(key.begin(), key.end(), IsKeyChar);
}

std::string PropertyBag::ToText() const {
    std::string text;
    for (const auto& entry : entries_) {
        text += entry.key;
        text += " = ";
        text += TypeName(TypeOf(entry.value));
        text += ' ';
        AppendValue(text, entry.value);
        text += '\n';
    }
    return text;
}

PropertyBag PropertyBag::FromText(std::string_view text) {
    PropertyBag bag;
    std::size_t number = 0;
    while (!text.empty()) {
        ++number;
        const std::size_t newline = text.find('\n');
        std::string_view line = text.substr(0, newline);
        text = newline == std::string_view::npos ? std::string_view() : text.substr(newline + 1);
        if (!line.empty() && line.back() == '\r') {
            line.remove_suffix(1);
        }
        if (IsIgnored(line)) {
            continue;
        }
        LineReader reader(line, number);
        reader.SkipBlanks();
        const std::string_view key = reader.Key();
        if (key.empty()) {
            reader.Fail("expected a key (letters, digits, underscores)");
        }
        reader.SkipBlanks();
        reader.Expect('=', "'=' after the key " + InQuotes(key));
        reader.SkipBlanks();
        const std::string_view type = reader.Word();
        if (type.empty()) {
            reader.Fail("expected a type after '='");
        }
        reader.Separator("a value after the type");
        PropertyValue value = ReadValue(reader, type);
        reader.SkipBlanks();
        if (!reader.AtEnd()) {
            reader.Fail("unexpected text after the value of " + InQuotes(key));
        }
        if (bag.Find(key) != nullptr) {
            reader.Fail("the key \"" + std::string(key) + "\" is given twice");
        }
        bag.entries_.push_back({std::string(key), std::move(value)});
    }
    return bag;
}

}  // namespace ruroviz
