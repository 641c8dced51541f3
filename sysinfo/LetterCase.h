#pragma once

// Finding text without regard to letter case, as both finders do (the window's "Suchen" and
// ruroviz-print --find -i): the letters of code page 1252, the Western European ANSI code
// page, in UTF-8, the tree's texts on every platform. These are the ASCII letters, the
// Latin-1 ones (À to Þ, without ×, and ÿ) and Š, Œ, Ž, Ÿ: every letter a Western ANSI name
// can hold, so that "É" finds "é" whether the name came from Windows or Linux. Other letters
// (Greek, Cyrillic, ...) match only themselves: folding all of Unicode needs tables this
// system does not carry. Bytes that are no valid UTF-8 (an old NT snapshot's ANSI bytes)
// stay as they are, and so does every other character; the folding keeps each character's
// length and makes whole characters of whole characters, so a query of whole characters
// never matches inside one.

#include <string>
#include <string_view>

namespace ruroviz {

// `text` with each of those capital letters made small.
std::string FoldLetterCase(std::string_view text);

// Whether `text` contains `part`, letter case aside. An empty part is contained nowhere.
bool ContainsIgnoringLetterCase(std::string_view text, std::string_view part);

}  // namespace ruroviz
