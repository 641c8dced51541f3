#pragma once

// Windows-1252, the ANSI code page of Western European Windows and the one KeyPress codes
// are in where the platform has no ANSI code page of its own (the Qt view): the Unicode
// Consortium's table (MAPPINGS/VENDORS/MICSFT/WINDOWS/CP1252.TXT). 0x00 to 0x7F and 0xA0 to
// 0xFF are Latin-1; 0x80 to 0x9F hold the euro sign, typographic quotes and a few letters,
// and 0x81, 0x8D, 0x8F, 0x90 and 0x9D are no character.

#include <cstdint>
#include <optional>

namespace ruroviz {

// The code of `character` in code page 1252; none where the code page lacks it.
std::optional<std::uint8_t> Cp1252CodeOf(char32_t character);
// The character of `code` in code page 1252; none for a code that is no character of it.
std::optional<char32_t> CharacterOfCp1252Code(std::uint8_t code);

}  // namespace ruroviz
