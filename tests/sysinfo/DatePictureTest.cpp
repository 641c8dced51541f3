/*
 * Checks the two formatters that expand a picture such as "dd.MM.yyyy" from the fields of a
 * SYSTEMTIME, one for dates and one for times of day. Small helpers build the fields, each row
 * pairs them with a picture and the wanted text, and one parameterized test for each formatter
 * compares the results.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "sysinfo/DatePicture.h"

namespace ruroviz {
namespace {

// The rows that print a weekday expect Tuesday or Monday, so a formatter that trusted the 6
// (Saturday) would fail them.
SYSTEMTIME Date(std::uint16_t year, std::uint16_t month, std::uint16_t day) {
    SYSTEMTIME fields;
    fields.wYear = year;
    fields.wMonth = month;
    fields.wDay = day;
    fields.wDayOfWeek = 6;  // deliberately wrong: the formatter works it out itself
    return fields;
}

// The date fields stay zero, which is no valid date, so the time formatter must not check them.
SYSTEMTIME Time(std::uint16_t hour, std::uint16_t minute, std::uint16_t second,
                std::uint16_t milliseconds = 0) {
    SYSTEMTIME fields;
    fields.wHour = hour;
    fields.wMinute = minute;
    fields.wSecond = second;
    fields.wMilliseconds = milliseconds;
    return fields;
}

struct PictureCase {
    const char* picture;
    SYSTEMTIME fields;
    // nullopt means that the fields were refused; an empty picture with a valid date gives an
    // empty string instead.
    std::optional<std::string> expected;
};

class FormatDatePictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(FormatDatePictureTest, ExpandsThePicture) {
    EXPECT_EQ(FormatDatePicture(GetParam().picture, GetParam().fields), GetParam().expected);
}

// The number of repeated letters selects the form: for 7 March 2005, "dd" gives 07 and "d" 7, "yy"
// gives 05 and "y" 5. Case matters as well, since "MM" is the month but "mm" is copied as text.
// Some range rows ask for "dd" alone and still expect a refusal for the year or month, so the
// whole date is checked, not just the parts printed.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FormatDatePictureTest,
    testing::Values(PictureCase{"dd.MM.yyyy", Date(2026, 12, 22), "22.12.2026"},
                    PictureCase{"dd.MM.yyyy", Date(2005, 3, 7), "07.03.2005"},
                    PictureCase{"d.M.yy", Date(2005, 3, 7), "7.3.05"},
                    PictureCase{"y", Date(2005, 3, 7), "5"},
                    PictureCase{"dddd, d. MMMM yyyy", Date(2026, 12, 22),
                                "Tuesday, 22. December 2026"},
                    PictureCase{"ddd MMM", Date(1601, 1, 1), "Mon Jan"},
                    // Literals: quoted text, '' for a quote inside and outside quotes, unknown
                    // letters, time elements, and an unclosed quote that runs to the end.
                    PictureCase{"'Day' dd 'of' MMMM", Date(2026, 12, 22), "Day 22 of December"},
                    PictureCase{"'it''s' yyyy", Date(2026, 12, 22), "it's 2026"},
                    PictureCase{"dd''MM", Date(2026, 12, 22), "22'12"},
                    PictureCase{"yyyy-MM-dd HH:mm gg", Date(2026, 12, 22), "2026-12-22 HH:mm gg"},
                    PictureCase{"yyyy 'dd", Date(2026, 12, 22), "2026 dd"},
                    PictureCase{"", Date(2026, 1, 1), ""},
                    // The range of dates.
                    PictureCase{"yyyy-MM-dd", Date(1601, 1, 1), "1601-01-01"},
                    PictureCase{"yyyy-MM-dd", Date(30827, 12, 31), "30827-12-31"},
                    PictureCase{"yyyy-MM-dd", Date(2024, 2, 29), "2024-02-29"},
                    PictureCase{"dd", Date(1600, 12, 31), std::nullopt},
                    PictureCase{"dd", Date(30828, 1, 1), std::nullopt},
                    PictureCase{"dd", Date(2026, 0, 1), std::nullopt},
                    PictureCase{"dd", Date(2026, 13, 1), std::nullopt},
                    PictureCase{"dd", Date(2026, 1, 0), std::nullopt},
                    PictureCase{"dd", Date(2023, 2, 29), std::nullopt},
                    PictureCase{"dd", Date(1900, 2, 29), std::nullopt},
                    PictureCase{"dd", Date(2026, 4, 31), std::nullopt},
                    PictureCase{"dd", SYSTEMTIME{}, std::nullopt}));

class FormatTimePictureTest : public testing::TestWithParam<PictureCase> {};

TEST_P(FormatTimePictureTest, ExpandsThePicture) {
    EXPECT_EQ(FormatTimePicture(GetParam().picture, GetParam().fields), GetParam().expected);
}

// On the 12-hour clock hours 0 and 12 both print as 12, and 14 prints as 2. Milliseconds do not
// round the time up: 23:59:59.999 stays 23:59. Each refused row sets one field just past its last
// value (24, 60, 60, 1000), even though the picture asks for the hour alone.
INSTANTIATE_TEST_SUITE_P(
    Pictures, FormatTimePictureTest,
    testing::Values(PictureCase{"HH:mm:ss", Time(14, 5, 9, 250), "14:05:09"},
                    PictureCase{"H:m:s t", Time(9, 5, 3), "9:5:3 A"},
                    PictureCase{"h:mm tt", Time(14, 5, 0), "2:05 PM"},
                    PictureCase{"hh:mm tt", Time(0, 5, 0), "12:05 AM"},
                    PictureCase{"h tt", Time(12, 0, 0), "12 PM"},
                    PictureCase{"hh 'h' 'o''clock'", Time(14, 0, 0), "02 h o'clock"},
                    PictureCase{"HH:mm dd.MM", Time(23, 59, 59, 999), "23:59 dd.MM"},
                    PictureCase{"HH", SYSTEMTIME{}, "00"},
                    PictureCase{"HH", Time(24, 0, 0), std::nullopt},
                    PictureCase{"HH", Time(0, 60, 0), std::nullopt},
                    PictureCase{"HH", Time(0, 0, 60), std::nullopt},
                    PictureCase{"HH", Time(0, 0, 0, 1000), std::nullopt}));

}  // namespace
}  // namespace ruroviz
