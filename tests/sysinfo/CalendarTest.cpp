/*
 * Checks the conversion of 64-bit tick counts to calendar fields, the shift of a tick count by an
 * offset in minutes, and the helpers for month length and weekday. Two parameterized tests take
 * their rows from the lists instantiated below them, while the others hold their values
 * themselves. For both the conversion and the shift, a failed call must leave the caller's output
 * as it was.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>

#include "sysinfo/Calendar.h"

namespace ruroviz {
namespace {

constexpr std::uint64_t kMaxTicks = std::numeric_limits<std::uint64_t>::max();
constexpr std::int64_t kMinutesPerDay = 24 * 60;

// The expected fields put the weekday before the day: {1970, 1, 4, 1, ...} is Thursday (4), 1
// January, not 4 January.
struct Conversion {
    std::uint64_t ticks;
    SYSTEMTIME expected;  // year, month, day of week, day, hour, minute, second, ms
};

class FileTimeToSystemTimeUtcTest : public testing::TestWithParam<Conversion> {};

TEST_P(FileTimeToSystemTimeUtcTest, GivesTheCalendarFields) {
    SYSTEMTIME fields;
    // A failed conversion ends the test here, as the fields would hold only their defaults.
    ASSERT_TRUE(FileTimeToSystemTimeUtc(FILETIME::FromTicks(GetParam().ticks), fields));
    const SYSTEMTIME& e = GetParam().expected;
    EXPECT_EQ(fields.wYear, e.wYear);
    EXPECT_EQ(fields.wMonth, e.wMonth);
    EXPECT_EQ(fields.wDayOfWeek, e.wDayOfWeek);
    EXPECT_EQ(fields.wDay, e.wDay);
    EXPECT_EQ(fields.wHour, e.wHour);
    EXPECT_EQ(fields.wMinute, e.wMinute);
    EXPECT_EQ(fields.wSecond, e.wSecond);
    EXPECT_EQ(fields.wMilliseconds, e.wMilliseconds);
}

// A tick is 100 ns, so 10,000 make a millisecond. The leap-day row ends in 7'891'234 ticks past
// the whole second: 789 ms, with 1'234 ticks left over.
INSTANTIATE_TEST_SUITE_P(Dates, FileTimeToSystemTimeUtcTest,
                         testing::Values(
                             // The first tick: a Monday.
                             Conversion{0, {1601, 1, 1, 1, 0, 0, 0, 0}},
                             // The Unix epoch, a Thursday.
                             Conversion{116'444'736'000'000'000, {1970, 1, 4, 1, 0, 0, 0, 0}},
                             // A leap day; the sub-millisecond ticks are dropped.
                             Conversion{125'963'012'967'891'234, {2000, 2, 2, 29, 12, 34, 56, 789}},
                             // 1900 is no leap year: 1 March follows 28 February.
                             Conversion{94'405'824'000'000'000, {1900, 3, 4, 1, 0, 0, 0, 0}},
                             // The last tick of a year.
                             Conversion{133'801'631'999'999'999,
                                        {2024, 12, 2, 31, 23, 59, 59, 999}},
                             // The last convertible value, 2^63 - 1.
                             Conversion{0x7FFF'FFFF'FFFF'FFFF, {30828, 9, 4, 14, 2, 48, 5, 477}}));

TEST(FileTimeToSystemTimeUtc, FailsFromTwoToTheSixtyThreeOnAndLeavesTheFieldsAlone) {
    for (const std::uint64_t ticks : {std::uint64_t{1} << 63, kMaxTicks}) {
        SYSTEMTIME fields;
        // Marks in the first and last fields, so that a partial write before the failure would
        // show.
        fields.wYear = 7;
        fields.wMilliseconds = 9;
        EXPECT_FALSE(FileTimeToSystemTimeUtc(FILETIME::FromTicks(ticks), fields)) << ticks;
        EXPECT_EQ(fields.wYear, 7);
        EXPECT_EQ(fields.wMilliseconds, 9);
        EXPECT_EQ(fields.wMonth, 0);
    }
}

struct Shift {
    std::uint64_t in;
    std::int64_t offsetMinutes;
    std::optional<std::uint64_t> out;  // nullopt: the call fails
};

class AddUtcOffsetTest : public testing::TestWithParam<Shift> {};

TEST_P(AddUtcOffsetTest, MovesWithinTheRangeOrFails) {
    const Shift& shift = GetParam();
    // No row expects this value as a result, so it stands for an output that was not written.
    constexpr std::uint64_t kUntouched = 42;
    FILETIME out = FILETIME::FromTicks(kUntouched);
    const bool ok = AddUtcOffset(FILETIME::FromTicks(shift.in), shift.offsetMinutes, out);
    EXPECT_EQ(ok, shift.out.has_value());
    EXPECT_EQ(out.Ticks(), shift.out.value_or(kUntouched));
}

// 3,600 seconds of 10,000,000 ticks each.
constexpr std::uint64_t kHour = 36'000'000'000;
constexpr std::int64_t kMinInt64 = std::numeric_limits<std::int64_t>::min();
constexpr std::int64_t kMaxInt64 = std::numeric_limits<std::int64_t>::max();

INSTANTIATE_TEST_SUITE_P(
    Offsets, AddUtcOffsetTest,
    testing::Values(Shift{5 * kHour, 60, 6 * kHour}, Shift{5 * kHour, -120, 3 * kHour},
                    Shift{kMaxTicks, 0, kMaxTicks},
                    // Exactly onto either end of the range, and one tick past it.
                    Shift{kHour, -60, 0}, Shift{kHour - 1, -60, std::nullopt},
                    Shift{kMaxTicks - kHour, 60, kMaxTicks},
                    Shift{kMaxTicks - kHour + 1, 60, std::nullopt}, Shift{0, -1, std::nullopt},
                    Shift{0, 14 * 60, 14 * kHour},
                    // Offsets whose tick count alone exceeds 64 bits.
                    Shift{0, kMaxInt64, std::nullopt}, Shift{kMaxTicks, kMinInt64, std::nullopt},
                    Shift{kMaxTicks / 2, 400'000 * 365 * kMinutesPerDay, std::nullopt}));

TEST(Calendar, DaysInMonthFollowsTheGregorianLeapRule) {
    EXPECT_EQ(DaysInMonth(2024, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 2), 28);
    EXPECT_EQ(DaysInMonth(1900, 2), 28);
    EXPECT_EQ(DaysInMonth(2000, 2), 29);
    EXPECT_EQ(DaysInMonth(2023, 4), 30);
    EXPECT_EQ(DaysInMonth(2023, 12), 31);
    // A month outside 1 to 12 gives 0 days instead of an error, so no day from 1 up fits in it.
    EXPECT_EQ(DaysInMonth(2023, 0), 0);
    EXPECT_EQ(DaysInMonth(2023, 13), 0);
    // A 16-bit year goes beyond 32767, where std::chrono::year ends: 32900 is no leap year
    // (a multiple of 100, not of 400), 40000 is one.
    EXPECT_EQ(DaysInMonth(32900, 2), 28);
    EXPECT_EQ(DaysInMonth(40000, 2), 29);
    EXPECT_EQ(DaysInMonth(65535, 12), 31);
}

TEST(Calendar, DayOfWeekCountsFromSunday) {
    // Expected days by Zeller's congruence.
    struct Case {
        std::int64_t year;
        int month;
        int day;
        int weekday;
    };
    // The Gregorian calendar repeats every 400 years, which is a whole number of weeks, so the far
    // years can be checked against near ones: 1 March 32900 falls on the weekday of 1 March 2100,
    // a Monday (1).
    for (const Case& c : {Case{1601, 1, 1, 1}, Case{2024, 2, 29, 4}, Case{2024, 12, 25, 3},
                          Case{32900, 3, 1, 1}, Case{65535, 12, 31, 2}}) {
        EXPECT_EQ(DayOfWeek(c.year, c.month, c.day), c.weekday)
            << c.year << "-" << c.month << "-" << c.day;
    }
}

}  // namespace
}  // namespace ruroviz
