#pragma once

// Texts at the boundaries to Windows, the one place they change code page. The system holds
// UTF-8 (our own literals, the Linux backend, what this backend converts); the ANSI services
// answer in the ANSI code page (CP_ACP); windows and paths take UTF-16 (the wide calls), so a
// name with "ü" survives every way. A snapshot of an NT system may still hold ANSI bytes
// that are no valid UTF-8: those are read in the ANSI code page, byte for byte, so nothing
// is lost.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace ruroviz::win32 {

// An ANSI text as UTF-8. ASCII is both and comes back unchanged.
std::string AnsiToUtf8(std::string_view ansi);

// A text of the tree as UTF-16: UTF-8, or where it is none, the ANSI code page's.
std::wstring WideOf(std::string_view text);
// UTF-16 as UTF-8.
std::string TextOf(std::wstring_view wide);

// A typed character's code in the code page `codePage` (CP_ACP: the system's ANSI code
// page), as a key's character code carries it: a single-byte character's byte (0 to 255),
// a double-byte character's lead byte and trail byte as one 16-bit value. nullopt: the code
// page has no character for it (no best-fit substitute is taken).
std::optional<std::uint16_t> AnsiCodeOf(wchar_t character, unsigned codePage);
// The UTF-16 character of such a code; nullopt: it is none of the code page's characters.
std::optional<wchar_t> CharacterOfAnsiCode(std::uint16_t code, unsigned codePage);

}  // namespace ruroviz::win32
