#include "sysinfo/Calendar.h"

#include <chrono>
#include <limits>

namespace ruroviz {

namespace {

namespace chr = std::chrono;

constexpr std::uint64_t kTicksPerMillisecond = 10'000;
constexpr std::uint64_t kTicksPerMinute = 60 * 1000 * kTicksPerMillisecond;
constexpr std::uint64_t kTicksPerDay = 24 * 60 * kTicksPerMinute;
constexpr std::uint64_t kFirstInvalidTicks = std::uint64_t{1} << 63;

// The day file times count from.
constexpr chr::sys_days kFileTimeEpoch = chr::year(1601) / chr::January / 1;

// The Gregorian calendar repeats every 400 years, leap days and weekdays alike (146,097
// days, 20,871 weeks), so a year of that cycle stands for any year, also one beyond
// chrono's (a 16-bit SYSTEMTIME year reaches 65535, std::chrono::year 32767).
chr::year CycleYear(std::int64_t year) {
    return chr::year(static_cast<int>((year % 400 + 400) % 400) + 2000);
}

}  // namespace

bool FileTimeToSystemTimeUtc(const FILETIME& fileTime, SYSTEMTIME& systemTime) {
    const std::uint64_t ticks = fileTime.Ticks();
    if (ticks >= kFirstInvalidTicks) {
        return false;
    }
    // Below 2^63 ticks the last day is in 30828, well within std::chrono::year.
    const chr::sys_days day =
        kFileTimeEpoch + chr::days(static_cast<std::int64_t>(ticks / kTicksPerDay));
    const std::uint64_t millisecondsOfDay = ticks % kTicksPerDay / kTicksPerMillisecond;
    const chr::year_month_day date(day);

    systemTime.wYear = static_cast<std::uint16_t>(static_cast<int>(date.year()));
    systemTime.wMonth = static_cast<std::uint16_t>(static_cast<unsigned>(date.month()));
    systemTime.wDayOfWeek = static_cast<std::uint16_t>(chr::weekday(day).c_encoding());
    systemTime.wDay = static_cast<std::uint16_t>(static_cast<unsigned>(date.day()));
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
    if (month < 1 || month > 12) {
        return 0;
    }
    const chr::year_month_day_last last(
        CycleYear(year), chr::month_day_last(chr::month(static_cast<unsigned>(month))));
    return static_cast<int>(static_cast<unsigned>(last.day()));
}

int DayOfWeek(std::int64_t year, int month, int day) {
    const chr::sys_days date = CycleYear(year) / month / day;
    return static_cast<int>(chr::weekday(date).c_encoding());
}

}  // namespace ruroviz
