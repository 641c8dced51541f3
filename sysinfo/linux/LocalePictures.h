#pragma once

// The user's date and time formats as the pictures the shared formatter takes: the locale's
// strftime formats (LC_TIME's D_FMT and T_FMT), said in the Windows picture language.

#include <string>
#include <string_view>

namespace ruroviz::linux {

// A strftime format (as nl_langinfo gives D_FMT and T_FMT) as a Windows date or time
// picture: "%d.%m.%Y" is "dd.MM.yyyy", "%r" is "hh:mm:ss tt"; literal text that holds
// letters or quotes goes into single quotes. Conversions the picture language cannot say
// (week numbers, time zones, day of the year) are left out.
std::string StrftimeToPicture(std::string_view format);

struct Pictures {
    std::string date;
    std::string time;
};

// The pictures of the user's LC_TIME (newlocale and nl_langinfo_l: the global locale is not
// touched); those of the C locale ("MM/dd/yy", "HH:mm:ss") where the user's is unknown.
Pictures UserPictures();

}  // namespace ruroviz::linux
