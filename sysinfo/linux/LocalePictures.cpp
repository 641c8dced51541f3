#include "sysinfo/linux/LocalePictures.h"

#include <langinfo.h>
#include <locale.h>

#include <algorithm>
#include <optional>

namespace ruroviz::linux {

namespace {

// The Windows picture of one strftime conversion, or nullopt where it has none.
std::optional<std::string_view> PictureOfConversion(char conversion) {
    switch (conversion) {
        case 'd':
            return "dd";
        case 'e':
            return "d";
        case 'm':
            return "MM";
        case 'y':
            return "yy";
        case 'Y':
            return "yyyy";
        case 'b':
        case 'h':
            return "MMM";
        case 'B':
            return "MMMM";
        case 'a':
            return "ddd";
        case 'A':
            return "dddd";
        case 'H':
            return "HH";
        case 'k':
            return "H";
        case 'I':
            return "hh";
        case 'l':
            return "h";
        case 'M':
            return "mm";
        case 'S':
            return "ss";
        case 'p':
        case 'P':
            return "tt";
        case 'D':
            return "MM/dd/yy";
        case 'F':
            return "yyyy-MM-dd";
        case 'T':
            return "HH:mm:ss";
        case 'R':
            return "HH:mm";
        case 'r':
            return "hh:mm:ss tt";
        case 'n':
            return "\n";
        case 't':
            return "\t";
        default:
            return std::nullopt;
    }
}

bool NeedsQuotes(std::string_view literal) {
    return std::any_of(literal.begin(), literal.end(), [](char c) {
        return c == '\'' || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    });
}

void AppendLiteral(std::string& picture, std::string_view literal) {
    if (!NeedsQuotes(literal)) {
        picture += literal;
        return;
    }
    picture += '\'';
    for (char c : literal) {
        if (c == '\'') {
            picture += '\'';  // a quote inside quotes is written twice
        }
        picture += c;
    }
    picture += '\'';
}

}  // namespace

std::string StrftimeToPicture(std::string_view format) {
    std::string picture;
    std::string literal;
    auto flushLiteral = [&] {
        AppendLiteral(picture, literal);
        literal.clear();
    };
    for (std::size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%' || i + 1 == format.size()) {
            literal += format[i];
            continue;
        }
        ++i;
        // Flags, widths and the E and O modifiers change no field of the picture.
        while (i + 1 < format.size() &&
               (format[i] == 'E' || format[i] == 'O' || format[i] == '_' || format[i] == '-' ||
                format[i] == '0' || format[i] == '^' || format[i] == '#' ||
                (format[i] >= '1' && format[i] <= '9'))) {
            ++i;
        }
        if (format[i] == '%') {
            literal += '%';
            continue;
        }
        if (auto conversion = PictureOfConversion(format[i])) {
            flushLiteral();
            picture += *conversion;
        }
    }
    flushLiteral();
    return picture;
}

Pictures UserPictures() {
    locale_t user = ::newlocale(LC_TIME_MASK, "", static_cast<locale_t>(0));
    if (user == static_cast<locale_t>(0)) {
        user = ::newlocale(LC_TIME_MASK, "C", static_cast<locale_t>(0));
    }
    Pictures pictures{"MM/dd/yy", "HH:mm:ss"};  // the C locale's D_FMT and T_FMT
    if (user != static_cast<locale_t>(0)) {
        pictures.date = StrftimeToPicture(::nl_langinfo_l(D_FMT, user));
        pictures.time = StrftimeToPicture(::nl_langinfo_l(T_FMT, user));
        ::freelocale(user);
    }
    return pictures;
}

}  // namespace ruroviz::linux
