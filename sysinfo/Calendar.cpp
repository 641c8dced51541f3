#include "sysinfo/Calendar.h"

#include <limits>

namespace ruroviz {

namespace {

constexpr std::uint64_t kTicksPerMillisecond = 10'000;
constexpr std::uint64_t kTicksPerMinute = 60 * 1000 * kTicksPerMillisecond;
constexpr std::uint64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;
constexpr std::uint64_t kFirstInvalidTicks = std::uint64_t{1} << 63;

// Days from 1601-01-01 to 1970-01-01, the epoch of the civil-date algorithms below.
constexpr std::int64_t kDays1601To1970 = 134'774;
// 1601-01-01 was a Monday.
constexpr int kWeekdayOf1601 = 1;

struct CivilDate {
    std::int64_t year;
    int month;
    int day;
};

// Days since 1970-01-01 of a proleptic Gregorian date (H. Hinnant, "chrono-Compatible
// Low-Level Date Algorithms", days_from_civil).
std::int64_t DaysFromCivil(std::int64_t year, int month, int day) {
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    const std::int64_t dayOfYear = (153 * (month > 2 ? month - 3 : month + 9) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146'097 + dayOfEra - 719'468;
}

// The inverse of DaysFromCivil (civil_from_days).
CivilDate CivilFromDays(std::int64_t days) {
    days += 719'468;
    const std::int64_t era = (days >= 0 ? days : days - 146'096) / 146'097;
    const std::int64_t dayOfEra = days - era * 146'097;
    const std::int64_t yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36'524 - dayOfEra / 146'096) / 365;
    const std::int64_t dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const std::int64_t shiftedMonth = (5 * dayOfYear + 2) / 153;
    const int day = static_cast<int>(dayOfYear - (153 * shiftedMonth + 2) / 5 + 1);
    const int month = static_cast<int>(shiftedMonth < 10 ? shiftedMonth + 3 : shiftedMonth - 9);
    return {yearOfEra + era * 400 + (month <= 2 ? 1 : 0), month, day};
}

bool IsLeapYear(std::int64_t year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

bool FileTimeToSystemTimeUtc(const FILETIME& fileTime, SYSTEMTIME& systemTime) {
    const std::uint64_t ticks = fileTime.Ticks();
    if (ticks >= kFirstInvalidTicks) {
        return false;
    }
    const auto days = static_cast<std::int64_t>(ticks / kTicksPerDay);
    const std::uint64_t ticksOfDay = ticks % kTicksPerDay;
    const std::uint64_t millisecondsOfDay = ticksOfDay / kTicksPerMillisecond;
    const CivilDate date = CivilFromDays(days - kDays1601To1970);

    systemTime.wYear = static_cast<std::uint16_t>(date.year);
    systemTime.wMonth = static_cast<std::uint16_t>(date.month);
    systemTime.wDayOfWeek = static_cast<std::uint16_t>((days + kWeekdayOf1601) % 7);
    systemTime.wDay = static_cast<std::uint16_t>(date.day);
    systemTime.wHour = static_cast<std::uint16_t>(millisecondsOfDay / 3'600'000);
    systemTime.wMinute = static_cast<std::uint16_t>(millisecondsOfDay / 60'000 % 60);
    systemTime.wSecond = static_cast<std::uint16_t>(millisecondsOfDay / 1000 % 60);
    systemTime.wMilliseconds = static_cast<std::uint16_t>(millisecondsOfDay % 1000);
    return true;
}

bool AddUtcOffset(const FILETIME& in, std::int64_t offsetMinutes, FILETIME& out) {
    constexpr std::uint64_t kMax = std::numeric_limits<std::uint64_t>::max();
    // The magnitude in unsigned arithmetic, so that the most negative offset negates too.
    const std::uint64_t minutes = offsetMinutes < 0 ? 0 - static_cast<std::uint64_t>(offsetMinutes)
                                                    : static_cast<std::uint64_t>(offsetMinutes);
    if (minutes > kMax / kTicksPerMinute) {
        return false;  // a shift of more than 2^64 - 1 ticks leaves the range from anywhere
    }
    const std::uint64_t shift = minutes * kTicksPerMinute;
    const std::uint64_t ticks = in.Ticks();
    if (offsetMinutes >= 0 ? ticks > kMax - shift : ticks < shift) {
        return false;
    }
    out = FILETIME::FromTicks(offsetMinutes >= 0 ? ticks + shift : ticks - shift);
    return true;
}

int DaysInMonth(std::int64_t year, int month) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && IsLeapYear(year) ? 29 : kDays[month - 1];
}

int DayOfWeek(std::int64_t year, int month, int day) {
    // 1970-01-01 was a Thursday (4).
    const std::int64_t days = DaysFromCivil(year, month, day);
    return static_cast<int>(((days % 7) + 7 + 4) % 7);
}

}  // namespace ruroviz
