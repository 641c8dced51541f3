/*
 * Expands date and time pictures in two layers: one scanner walks the picture and handles quotes,
 * runs of equal letters and literal characters, while a callback for dates or for times turns a
 * run into text. Both public functions check their fields first, so the callbacks index the name
 * tables without checks of their own. The result grows in a string the scanner owns and lends to
 * the callback. A callback that returns false must have appended nothing, because the scanner then
 * copies the letter itself.
 */
#include "sysinfo/DatePicture.h"

#include <array>
#include <cstddef>
#include <functional>

#include "sysinfo/Calendar.h"

namespace ruroviz {

namespace {

constexpr char kQuote = '\'';

// The range of SYSTEMTIME years GetDateFormatA accepts.
constexpr int kFirstYear = 1601;
constexpr int kLastYear = 30827;

// Indexed directly by DayOfWeek's result, so the order must match its numbering.
constexpr std::array<std::string_view, 7> kDayNames = {"Sunday",   "Monday", "Tuesday", "Wednesday",
                                                       "Thursday", "Friday", "Saturday"};
constexpr std::array<std::string_view, 12> kMonthNames = {
    "January", "February", "March",     "April",   "May",      "June",
    "July",    "August",   "September", "October", "November", "December"};
constexpr std::size_t kAbbreviationLength = 3;

// Appends the text of one picture element: `letter` repeated `count` times. False where the
// letter is no element of this picture language (the caller copies it then).
using ElementWriter = std::function<bool(char letter, std::size_t count, std::string& out)>;

// Pads but never cuts: 7 with two digits gives "07", 2024 with none gives "2024".
void AppendNumber(std::string& out, unsigned value, std::size_t minimumDigits) {
    std::string digits = std::to_string(value);
    if (digits.size() < minimumDigits) {
        out.append(minimumDigits - digits.size(), '0');
    }
    out += digits;
}

// Returns the index just past the quoted text that starts at `quote`, appending that text.
std::size_t AppendQuoted(std::string_view picture, std::size_t quote, std::string& out) {
    std::size_t i = quote + 1;
    while (i < picture.size()) {
        if (picture[i] != kQuote) {
            out += picture[i++];
        } else if (i + 1 < picture.size() && picture[i + 1] == kQuote) {
            // A doubled quote stands for one and does not close the text: 'o''clock' gives
            // o'clock.
            out += kQuote;
            i += 2;
        } else {
            return i + 1;
        }
    }
    return i;  // an unclosed quote runs to the end of the picture
}

std::string ExpandPicture(std::string_view picture, const ElementWriter& writeElement) {
    std::string out;
    std::size_t i = 0;
    while (i < picture.size()) {
        const char c = picture[i];
        if (c == kQuote) {
            // Tested before AppendQuoted, which would take the second quote as the closing one and
            // write nothing.
            if (i + 1 < picture.size() && picture[i + 1] == kQuote) {
                out += kQuote;
                i += 2;
            } else {
                i = AppendQuoted(picture, i, out);
            }
            continue;
        }
        std::size_t run = 1;
        while (i + run < picture.size() && picture[i + run] == c) {
            ++run;
        }
        if (writeElement(c, run, out)) {
            i += run;
        } else {
            // Copies one character, not the run; the rest is offered again on the next passes,
            // with the same outcome.
            out += c;
            ++i;
        }
    }
    return out;
}

// Called for runs of three or more letters, so anything longer than three gives the full name.
void AppendName(std::string& out, std::string_view name, std::size_t count) {
    out += count == 3 ? name.substr(0, kAbbreviationLength) : name;
}

// The month is tested before DaysInMonth is called, so that call only sees 1 to 12.
bool IsValidDate(const SYSTEMTIME& date) {
    return date.wYear >= kFirstYear && date.wYear <= kLastYear && date.wMonth >= 1 &&
           date.wMonth <= 12 && date.wDay >= 1 && date.wDay <= DaysInMonth(date.wYear, date.wMonth);
}

bool IsValidTime(const SYSTEMTIME& time) {
    return time.wHour <= 23 && time.wMinute <= 59 && time.wSecond <= 59 &&
           time.wMilliseconds <= 999;
}

}  // namespace

std::optional<std::string> FormatDatePicture(std::string_view picture, const SYSTEMTIME& date) {
    if (!IsValidDate(date)) {
        return std::nullopt;
    }
    const int weekday = DayOfWeek(date.wYear, date.wMonth, date.wDay);
    return ExpandPicture(picture, [&](char letter, std::size_t count, std::string& out) {
        switch (letter) {
            case 'd':
                // The run length doubles as the minimum digits: day 5 is "5" for d and "05" for
                // dd.
                if (count <= 2) {
                    AppendNumber(out, date.wDay, count);
                } else {
                    AppendName(out, kDayNames[static_cast<std::size_t>(weekday)], count);
                }
                return true;
            case 'M':
                if (count <= 2) {
                    AppendNumber(out, date.wMonth, count);
                } else {
                    AppendName(out, kMonthNames[date.wMonth - 1u], count);
                }
                return true;
            case 'y':
                // y: the last two digits without a leading zero; yy: with it; longer: the
                // whole year.
                if (count <= 2) {
                    AppendNumber(out, date.wYear % 100u, count);
                } else {
                    // No padding is needed, since the range check leaves only years of four or
                    // five digits.
                    AppendNumber(out, date.wYear, 0);
                }
                return true;
            default:
                return false;
        }
    });
}

std::optional<std::string> FormatTimePicture(std::string_view picture, const SYSTEMTIME& time) {
    if (!IsValidTime(time)) {
        return std::nullopt;
    }
    const bool afternoon = time.wHour >= 12;
    // Hours 0 and 12 both read 12, and 13 reads 1; only the designator tells midnight from noon.
    const unsigned hour12 = time.wHour % 12u == 0 ? 12u : time.wHour % 12u;
    return ExpandPicture(picture, [&](char letter, std::size_t count, std::string& out) {
        // Runs longer than two count as two, so hhh at nine o'clock gives "09".
        const std::size_t digits = count >= 2 ? 2 : 1;
        switch (letter) {
            case 'h':
                AppendNumber(out, hour12, digits);
                return true;
            case 'H':
                AppendNumber(out, time.wHour, digits);
                return true;
            case 'm':
                AppendNumber(out, time.wMinute, digits);
                return true;
            case 's':
                AppendNumber(out, time.wSecond, digits);
                return true;
            case 't': {
                const std::string_view designator = afternoon ? "PM" : "AM";
                out += count >= 2 ? designator : designator.substr(0, 1);
                return true;
            }
            default:
                // Date letters such as d or M land here and are copied as literals.
                return false;
        }
    });
}

}  // namespace ruroviz
