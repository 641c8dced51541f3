// The date and time pictures on any picture and any calendar fields: a date or time that
// may be formatted gives a text, one that may not gives none, and a picture without
// elements or quotes is copied as it stands.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "FuzzCheck.h"
#include "sysinfo/Calendar.h"
#include "sysinfo/DatePicture.h"

using namespace ruroviz;

namespace {

bool ValidTime(const SYSTEMTIME& time) {
    return time.wHour <= 23 && time.wMinute <= 59 && time.wSecond <= 59 &&
           time.wMilliseconds <= 999;
}

bool ValidDate(const SYSTEMTIME& date) {
    return date.wYear >= 1601 && date.wYear <= 30827 && date.wMonth >= 1 && date.wMonth <= 12 &&
           date.wDay >= 1 && date.wDay <= DaysInMonth(date.wYear, date.wMonth);
}

bool HasElements(std::string_view picture) {
    return picture.find_first_of("dMyhHmst'") != std::string_view::npos;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    SYSTEMTIME fields;
    if (size < sizeof fields) {
        return 0;
    }
    std::memcpy(&fields, data, sizeof fields);
    const std::string_view picture(reinterpret_cast<const char*>(data) + sizeof fields,
                                   size - sizeof fields);
    const auto time = FormatTimePicture(picture, fields);
    fuzz::Check(time.has_value() == ValidTime(fields), "a time is formatted exactly when valid");
    const auto date = FormatDatePicture(picture, fields);
    fuzz::Check(date.has_value() == ValidDate(fields), "a date is formatted exactly when valid");
    if (!HasElements(picture)) {
        fuzz::Check(!time || *time == picture, "a time picture without elements is copied");
        fuzz::Check(!date || *date == picture, "a date picture without elements is copied");
    }
    return 0;
}
