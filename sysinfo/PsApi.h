#pragma once

// The small routines that turn the services' answers into what the tree shows: the
// platform check, the last-character search, the executable type check, file time
// formatting and the two value-text rules of the info leaves.

#include <cstdint>
#include <string>
#include <string_view>

#include "sysinfo/Records.h"
#include "sysinfo/SystemServices.h"

namespace ruroviz {

// True exactly when GetVersionExA reports the NT platform (2); a failed call gives false.
bool IsWindowsNT(SystemServices& services);

// 1-based position of the last occurrence of Zeichen's first character in Gesamt, or 0.
// Case-sensitive; an empty Gesamt or Zeichen gives 0.
std::int32_t RInstr(std::string_view Gesamt, std::string_view Zeichen);

// What follows the last `separator` in `path` (the whole path where there is none).
std::string FileNameOf(std::string_view path, std::string_view separator);

// "64-Bit" for a PE32+ image (optional-header magic 0x20B) and an ELF file of class 2,
// "32-Bit" for any other portable executable and an ELF file of class 1, "16-Bit" for any
// other MS-DOS-headed image, and "unknown" where the file cannot be opened, is not a regular
// file or is too short for the reads. A path that begins with "\SystemRoot\" is read from
// the Windows directory; the caller's text is not changed. The file is read for `owner`,
// through its view of it (ReadFileBytes).
std::string GetExeType(SystemServices& services, const FileOwner& owner, const std::string& path);

struct FormattedFileTime {
    std::string date;  // empty where the date cannot be formatted
    std::string time;  // empty where the time cannot be formatted
    std::int32_t milliseconds = 0;
};

// The file time in local time, as the user's default date and time texts and the
// milliseconds field.
FormattedFileTime FormatFileTime(SystemServices& services, const FILETIME& fileTime);

// Hexadecimal value text: unsigned, upper case, no leading zeros ("0" for zero).
std::string HexText(std::uint64_t value);

// Decimal value text: unsigned, no sign or blanks.
std::string DecimalText(std::uint64_t value);

// Whole milliseconds of a duration given in 100-nanosecond units.
constexpr std::uint64_t DurationMilliseconds(const FILETIME& duration) {
    return duration.Ticks() / 10'000;
}

}  // namespace ruroviz
