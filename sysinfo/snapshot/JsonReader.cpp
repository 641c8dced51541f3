/*
 * Turns JSON text into a stream of tokens that a caller pulls one at a time, holding one slice of
 * the source and the text being read, not the whole document. Bytes pass from the source through
 * Refill, Peek and Get to Lex, which recognises single tokens; Value, NextMember, NextElement and
 * End check those tokens against the grammar and the stack of open containers. A caller takes
 * Value first, then loops on NextMember or NextElement for the container it opened, taking one
 * Value after every true, and finishes with End. Errors leave as exceptions: JsonSyntaxError for
 * malformed text, JsonLimitError for text or tokens that are too large.
 */
#include "sysinfo/snapshot/JsonReader.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <limits>
#include <system_error>
#include <utility>

namespace ruroviz::snapshot {

namespace {

// What RFC 8259, section 7, asks of a control character in a text, in the words of the
// messages: its name, and the short escape where there is one.
struct ControlCharacter {
    // Shown in brackets after the code point, as in "U+000A (LF)".
    const char* name;
    const char* shortEscape;
};

// Indexed by the byte itself, so the order of the entries is their meaning: entry 0x0A has to be
// LF.
constexpr ControlCharacter kControlCharacters[0x20] = {
    {"NUL", nullptr}, {"SOH", nullptr}, {"STX", nullptr}, {"ETX", nullptr}, {"EOT", nullptr},
    {"ENQ", nullptr}, {"ACK", nullptr}, {"BEL", nullptr}, {"BS", "\\b"},    {"HT", "\\t"},
    {"LF", "\\n"},    {"VT", nullptr},  {"FF", "\\f"},    {"CR", "\\r"},    {"SO", nullptr},
    {"SI", nullptr},  {"DLE", nullptr}, {"DC1", nullptr}, {"DC2", nullptr}, {"DC3", nullptr},
    {"DC4", nullptr}, {"NAK", nullptr}, {"SYN", nullptr}, {"ETB", nullptr}, {"CAN", nullptr},
    {"EM", nullptr},  {"SUB", nullptr}, {"ESC", nullptr}, {"FS", nullptr},  {"GS", nullptr},
    {"RS", nullptr},  {"US", nullptr},
};

std::string ControlMessage(int c) {
    char code[8];
    std::snprintf(code, sizeof code, "%04X", c);
    std::string text = std::string("invalid string: control character U+") + code + " (" +
                       kControlCharacters[c].name + ") must be escaped to \\u" + code;
    if (kControlCharacters[c].shortEscape != nullptr) {
        text += std::string(" or ") + kControlCharacters[c].shortEscape;
    }
    return text;
}

constexpr std::size_t kShownBytes = 256;  // of a token in a message

bool IsBlank(int c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }
bool IsDigit(int c) { return c >= '0' && c <= '9'; }
bool InRange(int c, int low, int high) { return c >= low && c <= high; }

// Whether a number the grammar accepts is too large for a double: what is read as a
// floating-point number must be one (RFC 8259, section 6, lets a reader limit the range).
bool OverflowsDouble(const std::string& number) {
    // Only the error code is used; from_chars leaves value unchanged when the number is out of
    // range.
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    (void)end;
    if (error != std::errc::result_out_of_range) {
        return false;
    }
    // Out of range either way: too large, or too small (which is read as 0). The decimal
    // exponent of the first significant digit tells them apart.
    const std::size_t e = number.find_first_of("eE");
    // The part before the exponent, sign and point included; with no exponent, e is npos and this
    // is the whole number.
    const std::string_view digits = std::string_view(number).substr(0, e);
    long long exponent = 0;
    if (e != std::string::npos) {
        const std::string_view written = std::string_view(number).substr(e + 1);
        const bool negative = !written.empty() && written.front() == '-';
        for (const char c : written) {
            // Growth stops once the exponent reaches a thousand million, so a very long run of
            // exponent digits cannot overflow the long long. The '+' or '-' is skipped here
            // because it is no digit.
            if (IsDigit(c) && exponent < 1'000'000'000) {
                exponent = exponent * 10 + (c - '0');
            }
        }
        exponent = negative ? -exponent : exponent;
    }
    // Without a point, the end of the digits counts as its place.
    const std::size_t point = std::min(digits.find('.'), digits.size());
    const std::size_t first = digits.find_first_of("123456789");
    // All digits are zero, so the number is 0 whatever its exponent says.
    if (first == std::string_view::npos) {
        return false;
    }
    // The power of ten of the first significant digit. In 12.5 the point is at 2 and the digit at
    // 0, giving 1; in 0.001 they are at 1 and 4, giving -3.
    const long long position = first < point ? static_cast<long long>(point - first) - 1
                                             : -static_cast<long long>(first - point);
    // The sign is enough, because a number that is out of range lies far from 1 on one side or the
    // other. 0.001e400 gives 400 - 3 = 397, too large; 1e-400 gives -400, too small.
    return exponent + position > 0;
}

}  // namespace

// Hands out the text piece by piece, dropping what was copied from the front. Once nothing is left
// it returns 0, which Refill takes as the end.
std::size_t TextSource::Read(char* buffer, std::size_t size) {
    const std::size_t count = std::min(size, text_.size());
    std::memcpy(buffer, text_.data(), count);
    text_.remove_prefix(count);
    return count;
}

JsonReader::JsonReader(ByteSource& source) : source_(source), buffer_(kSliceBytes) {}

// Replaces the buffer with the next slice. Callers come here only when next_ has reached end_,
// since unread bytes would be lost.
bool JsonReader::Refill() {
    // The end is remembered, so the source is not asked again after it has once returned 0.
    if (atEnd_) {
        return false;
    }
    // Has to come before end_ is cleared: the slice just used up moves the buffer's offset forward
    // by its length. At the end of the text offsetOfBuffer_ + next_ is then still the count of
    // bytes read.
    offsetOfBuffer_ += end_;
    next_ = end_ = 0;
    const std::size_t got = source_.Read(buffer_.data(), buffer_.size());
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    if (offsetOfBuffer_ + got > kMaxTextBytes) {
        throw JsonLimitError{JsonLimitError::Kind::TextTooLarge};
    }
    end_ = got;
    return true;
}

// Looks at the next byte without taking it, reading a new slice if needed; -1 is the end of the
// text.
int JsonReader::Peek() {
    if (next_ == end_ && !Refill()) {
        return -1;
    }
    // Through unsigned char, so that byte 0xFF comes out as 255 and cannot be taken for the -1 of
    // the end.
    return static_cast<unsigned char>(buffer_[next_]);
}

// Takes one byte, and records it for error messages and its offset as the last of the token. At
// the end of the text it returns -1 and takes nothing, so calling it again is harmless.
int JsonReader::Get() {
    const int c = Peek();
    if (c >= 0) {
        tokenLast_ = offsetOfBuffer_ + next_;
        ++next_;
        Keep(c);
    } else {
        tokenLast_ = offsetOfBuffer_ + next_;  // one past the last byte
    }
    return c;
}

void JsonReader::Keep(int byte) {
    // Lets shown_ grow to one byte more than is ever printed; that extra byte is how Unexpected
    // knows to write "..." after a cut token.
    if (shown_.size() <= kShownBytes) {
        shown_ += static_cast<char>(byte);
    }
}

void JsonReader::CountToken() {
    // Both offsets are inclusive, so a token of n bytes has a difference of n - 1, and >= refuses
    // the first byte past the limit.
    if (tokenLast_ - tokenStart_ >= kMaxTokenBytes) {
        throw JsonLimitError{JsonLimitError::Kind::TokenTooLong};
    }
}

// Moves next_ to the first byte that is not blank, or to the end of the text. Lines are counted
// here alone: outside blanks a line feed is an error, in a string too, so no token that is
// accepted can span lines.
void JsonReader::SkipBlanks() {
    // The start is kept because line_ and lineStart_ move on while the run is being skipped.
    const std::uint64_t start = offsetOfBuffer_ + next_;
    const std::size_t startLine = line_;
    const std::uint64_t startLineStart = lineStart_;
    for (;;) {
        while (next_ < end_) {
            const char c = buffer_[next_];
            if (c == '\n') {
                ++line_;
                lineStart_ = offsetOfBuffer_ + next_ + 1;
            } else if (!IsBlank(c)) {
                return;
            }
            ++next_;
        }
        // Tested only when a slice is used up, so a run may pass the limit by less than a slice
        // before it is refused.
        if (offsetOfBuffer_ + next_ - start > kMaxTokenBytes) {
            // Said where the run begins.
            throw JsonSyntaxError{
                startLine, static_cast<std::size_t>(start - startLineStart) + 1,
                "more than " + std::to_string(kMaxTokenBytes) + " blank bytes in a row"};
        }
        if (!Refill()) {
            return;
        }
    }
}

// RFC 8259, section 8.1: a reader may ignore a byte order mark before the text.
JsonReader::Lexed JsonReader::SkipByteOrderMark() {
    // EndOfInput here means just "no error"; Lex compares the result with Error and goes on to the
    // first token.
    if (Peek() != 0xEF) {
        return Lexed::EndOfInput;  // none
    }
    tokenStart_ = offsetOfBuffer_ + next_;
    shown_.clear();
    // Evaluated left to right and stopped at the first mismatch, so tokenLast_ points at the wrong
    // byte for the message.
    if (Get() != 0xEF || Get() != 0xBB || Get() != 0xBF) {
        return LexError("invalid BOM; must be 0xEF 0xBB 0xBF if given");
    }
    return Lexed::EndOfInput;
}

// Stores the reason and returns Error instead of throwing, because only the grammar methods know
// the context, such as "object key", that Unexpected puts before it.
JsonReader::Lexed JsonReader::LexError(std::string message) {
    problem_ = std::move(message);
    return Lexed::Error;
}

// Reads one token with no regard to whether it fits where it stands. A text goes to text_ and an
// integer to unsigned_ or negative_, so each is overwritten by the next token of its kind.
JsonReader::Lexed JsonReader::Lex() {
    if (!started_) {
        started_ = true;
        if (SkipByteOrderMark() == Lexed::Error) {
            return Lexed::Error;
        }
    }
    SkipBlanks();
    // Set after the blanks, so they count neither towards the token's length nor in the bytes
    // shown with an error.
    tokenStart_ = offsetOfBuffer_ + next_;
    shown_.clear();
    const int c = Get();
    switch (c) {
        case -1:
            return Lexed::EndOfInput;
        case '{':
            return Lexed::BeginObject;
        case '[':
            return Lexed::BeginArray;
        case '}':
            return Lexed::EndObject;
        case ']':
            return Lexed::EndArray;
        case ':':
            return Lexed::NameSeparator;
        case ',':
            return Lexed::ValueSeparator;
        case '"':
            return LexText(text_);
        case 't':
            return LexLiteral("true", Lexed::True);
        case 'f':
            return LexLiteral("false", Lexed::False);
        case 'n':
            return LexLiteral("null", Lexed::Null);
        default:
            if (c == '-' || IsDigit(c)) {
                return LexNumber(static_cast<char>(c));
            }
            return LexError("invalid literal");
    }
}

// The first letter was already matched by Lex, so comparison starts at index 1. What follows the
// word is not looked at: in "truex" the x is left to fail as the next token.
JsonReader::Lexed JsonReader::LexLiteral(std::string_view word, Lexed token) {
    for (std::size_t i = 1; i < word.size(); ++i) {
        if (Get() != static_cast<unsigned char>(word[i])) {
            return LexError("invalid literal");
        }
    }
    return token;
}

// Reads the longest number the grammar allows, and stores it as an integer when it is written as
// one and fits 64 bits. The byte after the number is only peeked at, since it may be the ',' or
// '}' of the next token.
JsonReader::Lexed JsonReader::LexNumber(char first) {
    std::string number(1, first);
    // At the end of the text this appends a stray byte for the -1, which does no harm: the digit
    // test of the caller fails and the number is dropped.
    const auto take = [&] {
        const int c = Get();
        number += static_cast<char>(c);
        CountToken();
        return c;
    };
    const auto digits = [&] {
        while (IsDigit(Peek())) {
            take();
        }
    };
    if (first == '-') {
        const int c = take();
        if (!IsDigit(c)) {
            return LexError("invalid number; expected digit after '-'");
        }
        // From here first is the leading digit, while number keeps the sign.
        first = static_cast<char>(c);
    }
    // A leading zero stands alone: "01" gives the token 0, and the 1 is then refused by the
    // grammar methods as a second number.
    if (first != '0') {
        digits();
    }
    bool integer = true;
    if (Peek() == '.') {
        integer = false;
        take();
        if (!IsDigit(take())) {
            return LexError("invalid number; expected digit after '.'");
        }
        digits();
    }
    if (Peek() == 'e' || Peek() == 'E') {
        integer = false;
        take();
        int c = take();
        if (c == '+' || c == '-') {
            if (!IsDigit(take())) {
                return LexError("invalid number; expected digit after exponent sign");
            }
        } else if (!IsDigit(c)) {
            return LexError("invalid number; expected '+', '-', or digit after exponent");
        }
        digits();
    }
    if (integer) {
        // The sign is split off because the digits are parsed as unsigned, which covers 0 to
        // 18446744073709551615 as well as the magnitude of the lowest int64.
        const bool negative = number.front() == '-';
        const char* const begin = number.data() + (negative ? 1 : 0);
        std::uint64_t magnitude = 0;
        const auto [end, error] = std::from_chars(begin, number.data() + number.size(), magnitude);
        (void)end;
        if (error == std::errc{}) {
            if (!negative) {
                unsigned_ = magnitude;
                return Lexed::Unsigned;
            }
            constexpr auto kLowest = std::uint64_t{1} << 63;
            // 2^63 is allowed only with a minus sign, and is set by name because it does not fit a
            // positive int64 that could be negated. "-0" also ends here, as a Negative of value 0.
            if (magnitude <= kLowest) {
                negative_ = magnitude == kLowest ? std::numeric_limits<std::int64_t>::min()
                                                 : -static_cast<std::int64_t>(magnitude);
                return Lexed::Negative;
            }
        }
    }
    // Reached by numbers with a fraction or exponent and by integers too large for 64 bits, such
    // as 18446744073709551616, which become Float. The value itself is not stored; only the kind
    // is reported.
    if (OverflowsDouble(number)) {
        throw JsonSyntaxError{0, 0, "number overflow parsing '" + number + "'"};
    }
    return Lexed::Float;
}

bool JsonReader::HexQuad(std::uint32_t& value) {
    value = 0;
    for (int i = 0; i < 4; ++i) {
        const int c = Get();
        int digit = 0;
        if (IsDigit(c)) {
            digit = c - '0';
        } else if (InRange(c, 'a', 'f')) {
            digit = c - 'a' + 10;
        } else if (InRange(c, 'A', 'F')) {
            digit = c - 'A' + 10;
        } else {
            return false;
        }
        value = value * 16 + static_cast<std::uint32_t>(digit);
    }
    return true;
}

// Appends the UTF-8 form in one to four bytes, six bits to each byte after the first. U+20AC
// becomes E2 82 AC. LexText passes no surrogates; U+0000 is appended as a zero byte, so a text may
// hold NUL.
void JsonReader::AppendCodePoint(std::uint32_t codePoint, std::string& into) {
    if (codePoint < 0x80) {
        into += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        into += static_cast<char>(0xC0 | (codePoint >> 6));
        into += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        into += static_cast<char>(0xE0 | (codePoint >> 12));
        into += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        into += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        into += static_cast<char>(0xF0 | (codePoint >> 18));
        into += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        into += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        into += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// The bytes after a UTF-8 lead byte, as RFC 3629, section 4, allows them (no overlong
// form, no surrogate, nothing above U+10FFFF).
bool JsonReader::ValidUtf8Tail(unsigned char lead, std::string& into) {
    // The range for the next byte, narrowed below only for leads whose second byte is restricted.
    // E0 80 would be an overlong form and ED A0 a surrogate, so both are refused.
    int low = 0x80;
    int high = 0xBF;
    int count = 0;
    if (InRange(lead, 0xC2, 0xDF)) {
        count = 1;
    } else if (lead == 0xE0) {
        count = 2;
        low = 0xA0;
    } else if (InRange(lead, 0xE1, 0xEC) || InRange(lead, 0xEE, 0xEF)) {
        count = 2;
    } else if (lead == 0xED) {
        count = 2;
        high = 0x9F;
    } else if (lead == 0xF0) {
        count = 3;
        low = 0x90;
    } else if (InRange(lead, 0xF1, 0xF3)) {
        count = 3;
    } else if (lead == 0xF4) {
        count = 3;
        high = 0x8F;
    } else {
        // Not a lead byte: a continuation byte without a lead, C0, C1, or F5 and above.
        return false;
    }
    into += static_cast<char>(lead);
    for (int i = 0; i < count; ++i) {
        const int c = Get();
        if (!InRange(c, low, high)) {
            return false;
        }
        into += static_cast<char>(c);
        // The narrower range applies to the second byte only; the others may be anything from 80
        // to BF.
        low = 0x80;
        high = 0xBF;
    }
    return true;
}

// Reads up to the closing quote, the opening one being already taken, and leaves the unescaped
// UTF-8 in into. After an error into holds a partial text.
JsonReader::Lexed JsonReader::LexText(std::string& into) {
    into.clear();
    for (;;) {
        // The plain bytes of the slice at once.
        std::size_t run = next_;
        // Stays within the slice; a text that goes on past it is continued by Get below, which
        // refills the buffer, and by the next round of the loop.
        while (run < end_) {
            const auto c = static_cast<unsigned char>(buffer_[run]);
            if (c < 0x20 || c == '"' || c == '\\' || c >= 0x80) {
                break;
            }
            ++run;
        }
        if (run > next_) {
            into.append(buffer_.data() + next_, run - next_);
            // The bulk form of Keep, with the same bound of kShownBytes + 1, as these bytes do not
            // pass through Get. tokenLast_ is set by hand below for the same reason.
            if (shown_.size() <= kShownBytes) {
                shown_.append(buffer_.data() + next_,
                              std::min(run - next_, kShownBytes + 1 - shown_.size()));
            }
            tokenLast_ = offsetOfBuffer_ + run - 1;
            next_ = run;
            CountToken();
        }
        const int c = Get();
        CountToken();
        if (c == '"') {
            return Lexed::Text;
        }
        // Has to come before the test for control characters: -1 is also below 0x20 and would
        // index the table out of bounds.
        if (c < 0) {
            return LexError("invalid string: missing closing quote");
        }
        if (c < 0x20) {
            return LexError(ControlMessage(c));
        }
        if (c >= 0x80) {
            if (!ValidUtf8Tail(static_cast<unsigned char>(c), into)) {
                return LexError("invalid string: ill-formed UTF-8 byte");
            }
            continue;
        }
        // A plain byte gets here only when the run above ended with the slice and Get fetched the
        // first byte of the next one.
        if (c != '\\') {
            into += static_cast<char>(c);
            continue;
        }
        const int escaped = Get();
        switch (escaped) {
            case '"':
            case '\\':
            case '/':
                into += static_cast<char>(escaped);
                break;
            case 'b':
                into += '\b';
                break;
            case 'f':
                into += '\f';
                break;
            case 'n':
                into += '\n';
                break;
            case 'r':
                into += '\r';
                break;
            case 't':
                into += '\t';
                break;
            case 'u': {
                std::uint32_t unit = 0;
                if (!HexQuad(unit)) {
                    return LexError("invalid string: '\\u' must be followed by 4 hex digits");
                }
                // A low surrogate is valid only as the second half of a pair, and that half is
                // consumed below, so one found here stands alone.
                if (InRange(static_cast<int>(unit), 0xDC00, 0xDFFF)) {
                    return LexError(
                        "invalid string: surrogate U+DC00..U+DFFF must follow U+D800..U+DBFF");
                }
                if (InRange(static_cast<int>(unit), 0xD800, 0xDBFF)) {
                    std::uint32_t low = 0;
                    // The two calls run in order, and the second only if the first matched, so the
                    // error is placed at the first byte that is wrong.
                    if (Get() != '\\' || Get() != 'u') {
                        return LexError(
                            "invalid string: surrogate U+D800..U+DBFF must be followed by "
                            "U+DC00..U+DFFF");
                    }
                    if (!HexQuad(low)) {
                        return LexError("invalid string: '\\u' must be followed by 4 hex digits");
                    }
                    if (!InRange(static_cast<int>(low), 0xDC00, 0xDFFF)) {
                        return LexError(
                            "invalid string: surrogate U+D800..U+DBFF must be followed by "
                            "U+DC00..U+DFFF");
                    }
                    unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                }
                AppendCodePoint(unit, into);
                break;
            }
            default:
                return LexError("invalid string: forbidden character after backslash");
        }
    }
}

const char* JsonReader::NameOf(Lexed token) {
    switch (token) {
        case Lexed::BeginObject:
            return "'{'";
        case Lexed::BeginArray:
            return "'['";
        case Lexed::EndObject:
            return "'}'";
        case Lexed::EndArray:
            return "']'";
        case Lexed::NameSeparator:
            return "':'";
        case Lexed::ValueSeparator:
            return "','";
        case Lexed::Text:
            return "string literal";
        case Lexed::Unsigned:
        case Lexed::Negative:
        case Lexed::Float:
            return "number literal";
        case Lexed::True:
            return "true literal";
        case Lexed::False:
            return "false literal";
        case Lexed::Null:
            return "null literal";
        case Lexed::EndOfInput:
            return "end of input";
        case Lexed::Error:
            // Unexpected prints problem_ for an Error, so this name does not appear in its
            // messages.
            break;
    }
    return "<parse error>";
}

// The offset must lie on the current line. The column is counted in bytes from 1, not in
// characters.
void JsonReader::FailAt(std::uint64_t offset, std::string problem) const {
    throw JsonSyntaxError{line_, static_cast<std::size_t>(offset - lineStart_) + 1,
                          std::move(problem)};
}

// Builds the message and throws through FailAt, so no caller goes on after it. The position is the
// last byte of the token: an unexpected true in columns 5 to 8 is reported at column 8.
void JsonReader::Unexpected(Lexed token, std::string_view context, const char* expected) {
    std::string problem = "syntax error while parsing " + std::string(context) + " - ";
    if (token == Lexed::Error) {
        problem += problem_;
        problem += "; last read: '";
        const std::size_t shown = std::min(shown_.size(), kShownBytes);
        for (std::size_t i = 0; i < shown; ++i) {
            const auto c = static_cast<unsigned char>(shown_[i]);
            // Control bytes are spelled out, a line feed as <U+000A>, to keep the message on one
            // line.
            if (c < 0x20) {
                char code[12];
                std::snprintf(code, sizeof code, "<U+%04X>", c);
                problem += code;
            } else {
                problem += static_cast<char>(c);
            }
        }
        problem += shown_.size() > kShownBytes ? "...'" : "'";
    } else {
        problem += "unexpected ";
        problem += NameOf(token);
    }
    if (expected != nullptr) {
        problem += "; expected ";
        problem += expected;
    }
    FailAt(tokenLast_, std::move(problem));
}

JsonToken JsonReader::Opened(Lexed token) {
    // Tested before the push, so exactly kMaxDepth containers may be open at once.
    if (open_.size() >= kMaxDepth) {
        FailAt(tokenLast_, "nesting deeper than " + std::to_string(kMaxDepth) + " levels");
    }
    // The second field marks the container as still empty; NextMember and NextElement use it to
    // know whether a comma is due.
    open_.push_back({token == Lexed::BeginObject, true});
    return token == Lexed::BeginObject ? JsonToken::BeginObject : JsonToken::BeginArray;
}

// Reads one value, or just the opening bracket of a container, whose content the caller then walks
// with NextMember or NextElement.
JsonToken JsonReader::Value() {
    // Uses up the token that NextElement had to read ahead, if there is one, so that it is not
    // lost or taken twice.
    const Lexed token = pending_ ? *std::exchange(pending_, std::nullopt) : Lex();
    switch (token) {
        case Lexed::BeginObject:
        case Lexed::BeginArray:
            return Opened(token);
        case Lexed::Text:
            return JsonToken::Text;
        case Lexed::Unsigned:
            return JsonToken::Unsigned;
        case Lexed::Negative:
            return JsonToken::Negative;
        case Lexed::Float:
            return JsonToken::Float;
        case Lexed::True:
            return JsonToken::True;
        case Lexed::False:
            return JsonToken::False;
        case Lexed::Null:
            return JsonToken::Null;
        case Lexed::Error:
            Unexpected(token, "value", nullptr);
        default:
            // Separators, closing brackets and the end of the text land here, and so does the ']'
            // of "[1,]".
            Unexpected(token, "value", "'[', '{', or a literal");
    }
}

// Requires the innermost open container to be an object, and the value of the member before to
// have been read whole. On true the name and its ':' are taken and Value is next; on false the
// object is closed.
bool JsonReader::NextMember() {
    // The reference holds because Lex does not touch open_; after pop_back it is no longer used.
    Open& open = open_.back();
    Lexed token = Lex();
    if (token == Lexed::EndObject) {
        open_.pop_back();
        return false;
    }
    if (!open.empty) {
        if (token != Lexed::ValueSeparator) {
            Unexpected(token, "object", "'}'");
        }
        token = Lex();
    }
    open.empty = false;
    // This also refuses a comma before the closing brace: in {"a":1,} the token after the comma is
    // '}', not a name.
    if (token != Lexed::Text) {
        Unexpected(token, "object key", "string literal");
    }
    // Moves the name out of text_, which a text value would overwrite, and reuses both buffers.
    // The next member read, even in a nested object, replaces name_.
    name_.swap(text_);
    token = Lex();
    if (token != Lexed::NameSeparator) {
        Unexpected(token, "object separator", "':'");
    }
    return true;
}

// The counterpart for arrays: true means that Value must be called before this is called again.
bool JsonReader::NextElement() {
    Open& open = open_.back();
    const Lexed token = Lex();
    if (token == Lexed::EndArray) {
        open_.pop_back();
        return false;
    }
    if (open.empty) {
        open.empty = false;
        // Telling an empty array from a first element takes reading one token, which is kept for
        // Value. Nothing is checked here, so "[,1]" returns true and fails in Value.
        pending_ = token;  // the first element's first token
        return true;
    }
    if (token != Lexed::ValueSeparator) {
        Unexpected(token, "array", "']'");
    }
    return true;
}

// Called after the outermost value has been read whole; blanks may follow it, but any further
// token is an error.
void JsonReader::End() {
    const Lexed token = Lex();
    if (token != Lexed::EndOfInput) {
        Unexpected(token, "value", "end of input");
    }
}

}  // namespace ruroviz::snapshot
