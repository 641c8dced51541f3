#pragma once

// Texts and queries that must and must not match with letter case ignored: the one rule
// both finders follow (the window's "Suchen", ruroviz-print --find -i).

namespace ruroviz::test {

struct LetterCasePair {
    const char* text;
    const char* query;
    bool matches;
};

inline constexpr LetterCasePair kLetterCasePairs[] = {
    {"NoTePaD.EXE", "notepad.exe", true},
    {"notepad.exe", "NOTEPAD", true},
    {"C:\\WINNT\\System32", "c:\\winnt\\", true},
    {"\xC3\x9C"
     "bersicht",
     "\xC3\xBC"
     "bersicht",
     true},  // Ü finds ü
    {"\xC3\xBC"
     "ber",
     "\xC3\x9C"
     "BER",
     true},                                          // and ü Ü
    {"caf\xC3\xA9.exe", "CAF\xC3\x89", true},        // "É" finds "é"
    {"\xC3\xA0\xC3\xBE", "\xC3\x80\xC3\x9E", true},  // À Þ: the ends of Latin-1's range
    {"\xC5\xA1koda", "\xC5\xA0KODA", true},          // Š š, code page 1252's 0x8A
    {"\xC5\x93uvre", "\xC5\x92UVRE", true},          // Œ œ
    {"\xC3\xBF", "\xC5\xB8", true},                  // Ÿ ÿ: another lead byte
    {"A\xC3", "a\xC3", true},                        // a cut sequence at the end
    {"\xC3\xB7", "\xC3\x97", false},                 // × is no ÷: no letters
    {"stra\xC3\x9F"
     "e",
     "STRASSE", false},               // ß is one letter, not two
    {"\xD0\xB4", "\xD0\x94", false},  // Cyrillic д Д: beyond the code page
    {"\xC4\x81", "\xC4\x80", false},  // ā Ā: beyond the code page
    {"\xC4rger", "\xE4rger", false},  // ANSI bytes, no UTF-8: as they are
    {"[Z]", "{z}", false},            // '[' and '{' are no letters
    {"@", "`", false},
    {"notepad.exe", "", false},  // an empty query finds nothing
};

}  // namespace ruroviz::test
