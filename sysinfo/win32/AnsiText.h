#pragma once

// Texts at the boundary to the ANSI services: what they return is in the ANSI code page
// (CP_ACP); the rest of the system holds UTF-8. Paths go back to the system through the wide
// (UTF-16) calls, so a name with "ü" survives both ways.

#include <string>
#include <string_view>

namespace ruroviz::win32 {

// An ANSI text as UTF-8. ASCII is both and comes back unchanged.
std::string AnsiToUtf8(std::string_view ansi);

// A UTF-8 text as UTF-16; an invalid byte becomes U+FFFD.
std::wstring Utf8ToWide(std::string_view utf8);

}  // namespace ruroviz::win32
