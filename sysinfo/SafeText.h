#pragma once

// Texts as the system's writers hand them on: every writer (the tree document, the
// snapshot, the printed tree) repairs invalid UTF-8 the same way, and nothing that reaches
// a terminal carries a control character raw. Paths are bytes on Linux and names are a
// process's own choice, so neither can be trusted to be either.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace ruroviz {

// `text` with each byte that is no part of a valid UTF-8 sequence replaced by U+FFFD, one
// replacement per byte (a truncated sequence of two bytes gives two); nothing else changes.
std::string ReplaceInvalidUtf8(std::string_view text);

// A character of more than one byte that no writer passes on raw: a C1 control character
// (U+0080 to U+009F), which a terminal acts on, or a bidirectional formatting character
// (U+061C, U+200E, U+200F, U+202A to U+202E, U+2066 to U+2069: Unicode's UAX #9, "Explicit
// Directional Formatting Characters"), which makes a terminal show the text around it in
// another order, so that a name can pass for another.
struct EscapedCharacter {
    std::size_t length;  // its bytes in UTF-8
    char32_t codePoint;
};

// The character of that kind at `i` of the valid UTF-8 text `text`, if one starts there.
std::optional<EscapedCharacter> EscapedCharacterAt(std::string_view text, std::size_t i);

// `text` repaired as ReplaceInvalidUtf8 does, for a terminal: a C0 control character or
// DEL is shown as \xHH (two upper-case hexadecimal digits), a character EscapedCharacterAt
// finds as \uHHHH (four: "\u009B", "\u202E"). Every other character stands as it is, a
// backslash included ("C:\WINNT\system32\ucrtbase.dll" stays exactly that): a text is
// printed unchanged wherever it holds nothing a terminal would act on.
std::string EscapeForTerminal(std::string_view text);

// EscapeForTerminal's text appended to `out`.
void AppendForTerminal(std::string& out, std::string_view text);

}  // namespace ruroviz
