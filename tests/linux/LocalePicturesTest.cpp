#include <gtest/gtest.h>

#include <string_view>

#include "sysinfo/linux/LocalePictures.h"

namespace ruroviz::linux {
namespace {

TEST(StrftimeToPicture, SaysTheLocaleFormatsInThePictureLanguage) {
    struct Case {
        std::string_view format;
        std::string_view picture;
    };
    const Case cases[] = {
        {"%d.%m.%Y", "dd.MM.yyyy"},  // de_DE D_FMT
        {"%H:%M:%S", "HH:mm:ss"},    // C and de_DE T_FMT
        {"%m/%d/%y", "MM/dd/yy"},    // C D_FMT
        {"%r", "hh:mm:ss tt"},       // en_US T_FMT
        {"%I:%M:%S %p", "hh:mm:ss tt"},
        {"%T", "HH:mm:ss"},
        {"%D", "MM/dd/yy"},
        {"%F", "yyyy-MM-dd"},
        {"%Y年%m月%d日", "yyyy年MM月dd日"},  // bytes that are no letters stay as they are
        {"%e %B %Y", "d MMMM yyyy"},
        {"%a %d %b %Y", "ddd dd MMM yyyy"},
        {"%Hh%M", "HH'h'mm"},             // a letter is quoted
        {"%H o'clock", "HH' o''clock'"},  // a quote inside quotes is doubled
        {"%EH:%OM", "HH:mm"},             // modifiers change nothing
        {"%-d.%-m.%Y", "dd.MM.yyyy"},
        {"100%%", "100%"},
        {"%Z %j", " "},  // no picture for time zone or day of the year
        {"", ""},
        {"%", "%"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StrftimeToPicture(c.format), c.picture) << c.format;
    }
}

}  // namespace
}  // namespace ruroviz::linux
