#pragma once

// Date and time texts from a picture in the Windows picture language, as GetDateFormatA and
// GetTimeFormatA apply them (MSDN: "Day, Month, Year, and Era Format Pictures", "Hour,
// Minute, and Second Format Pictures"). Day and month names are English, the time
// designators "AM" and "PM". Text in single quotes is copied as it stands, '' gives one
// quote, and any other character that is no picture element is copied too.

#include <optional>
#include <string>
#include <string_view>

#include "sysinfo/Records.h"

namespace ruroviz {

// Elements: d dd ddd dddd, M MM MMM MMMM, y yy yyyy. nullopt unless the year is 1601 ..
// 30827, the month 1 .. 12 and the day valid for that month. The day of the week comes from
// the date; wDayOfWeek is not read.
std::optional<std::string> FormatDatePicture(std::string_view picture, const SYSTEMTIME& date);

// Elements: h hh (12-hour), H HH (24-hour), m mm, s ss, t tt. nullopt unless hour <= 23,
// minute <= 59, second <= 59 and milliseconds <= 999.
std::optional<std::string> FormatTimePicture(std::string_view picture, const SYSTEMTIME& time);

}  // namespace ruroviz
