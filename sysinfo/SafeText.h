#pragma once

// Texts as the system's writers hand them on: every writer (the tree document, the
// snapshot, the printed tree) repairs invalid UTF-8 the same way, and nothing that reaches
// a terminal carries a control character raw. Paths are bytes on Linux and names are a
// process's own choice, so neither can be trusted to be either.

#include <string>
#include <string_view>

namespace ruroviz {

// `text` with each byte that is no part of a valid UTF-8 sequence replaced by U+FFFD, one
// replacement per byte (a truncated sequence of two bytes gives two); nothing else changes.
std::string ReplaceInvalidUtf8(std::string_view text);

// `text` repaired as ReplaceInvalidUtf8 does, for a terminal: a C0 control character or
// DEL is shown as \xHH (two upper-case hexadecimal digits), a C1 control character
// (U+0080 to U+009F) as \u00HH, and a backslash is doubled where it stands before another
// backslash, an "x", a "u" or a control character, so that every text reads back
// unambiguously. All other characters stand as they are ("C:\WINNT" stays "C:\WINNT").
std::string EscapeForTerminal(std::string_view text);

// EscapeForTerminal's text appended to `out`.
void AppendForTerminal(std::string& out, std::string_view text);

// A JSON document (UTF-8, control characters already escaped where JSON requires it) with
// DEL and the C1 control characters inside its strings escaped too, as \u007F ... \u009F.
// JSON allows them raw; a terminal would act on them.
std::string EscapeJsonControls(std::string_view json);

}  // namespace ruroviz
