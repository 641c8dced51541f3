#pragma once

// Calendar arithmetic on file times, as the kernel32 conversions do it: the proleptic
// Gregorian calendar, counted in 100-nanosecond ticks from 1601-01-01 00:00 UTC.

#include <cstdint>

#include "sysinfo/Records.h"

namespace ruroviz {

// The calendar fields of a file time, wDayOfWeek 0 = Sunday. Fails, leaving `systemTime`
// untouched, for values of 2^63 and above (FileTimeToSystemTime on MSDN: "the value of the
// FILETIME structure must be less than 0x8000000000000000").
bool FileTimeToSystemTimeUtc(const FILETIME& fileTime, SYSTEMTIME& systemTime);

// `in` moved by `offsetMinutes` (negative: earlier). Fails, leaving `out` untouched, where
// the result would fall outside 0 .. 2^64 - 1.
bool AddUtcOffset(const FILETIME& in, std::int64_t offsetMinutes, FILETIME& out);

// 28 .. 31 for a month 1 .. 12 of a Gregorian year; 0 for any other month.
int DaysInMonth(std::int64_t year, int month);

// 0 = Sunday .. 6 = Saturday for a Gregorian date; the date must be valid.
int DayOfWeek(std::int64_t year, int month, int day);

}  // namespace ruroviz
