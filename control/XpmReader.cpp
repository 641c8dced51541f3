/*
 * Turns XPM text into 0xAARRGGBB pixels in one pass over its quoted strings, ignoring the C code
 * around them. The strings are collected first, then read by position: the values line, as many
 * colour entries as it announces, then the pixel rows. Colour entries fill a table that the rows
 * are looked up in, so the table must be complete before the first row. A fault found on the way
 * ends the read with a PictureError naming the picture.
 */
#include "control/XpmReader.h"

#include <charconv>
#include <map>
#include <sstream>

#include "sysinfo/AsciiCase.h"

namespace ruroviz {

namespace {

// Marked noreturn because ColourOf ends in a call to it without returning a value.
[[noreturn]] void Fail(std::string_view name, const std::string& what) {
    throw PictureError("reading picture " + std::string(name) + ": " + what);
}

// The quoted strings of the text, in order, outside comments. XPM's strings hold no
// escapes; a string that does not end on its line is an error.
std::vector<std::string_view> QuotedStrings(std::string_view text, std::string_view name) {
    // These are views into `text`, not copies, so they hold only while the caller's text lives.
    std::vector<std::string_view> strings;
    std::size_t at = 0;
    while (at < text.size()) {
        if (text.compare(at, 2, "/*") == 0) {
            const std::size_t end = text.find("*/", at + 2);
            if (end == std::string_view::npos) {
                Fail(name, "a comment does not end");
            }
            at = end + 2;
        } else if (text[at] == '"') {
            // Stops at whichever comes first, quote or newline. For "ab" with its opening quote at
            // 0, end is 3, the view takes 2 characters from 1, and scanning resumes at 4.
            const std::size_t end = text.find_first_of("\"\n", at + 1);
            if (end == std::string_view::npos || text[end] != '"') {
                Fail(name, "a string does not end on its line");
            }
            strings.push_back(text.substr(at + 1, end - at - 1));
            at = end + 1;
        } else {
            ++at;
        }
    }
    return strings;
}

std::vector<int> Numbers(std::string_view line) {
    std::vector<int> numbers;
    std::istringstream in{std::string(line)};
    // Reading stops at the first word that is not an int, so "16 16 2 1 XPMEXT" gives four
    // numbers.
    for (int value = 0; in >> value;) {
        numbers.push_back(value);
    }
    return numbers;
}

// The colour of the "c" (colour visual) key of a colour-table entry.
std::uint32_t ColourOf(std::string_view entry, std::string_view name) {
    std::istringstream in{std::string(entry)};
    std::string key;
    std::string value;
    // Words are taken in pairs, so in "m white c #FF0000" the pair "m white" is skipped and red is
    // returned.
    while (in >> key >> value) {
        if (key != "c") {
            continue;
        }
        if (EqualIgnoringAsciiCase(value, "None")) {
            return 0;
        }
        std::uint32_t rgb = 0;
        const char* first = value.data() + 1;
        const char* last = value.data() + value.size();
        // The end pointer must reach `last`, or "#12G456" would pass as 0x12. "#FF8000" gives
        // 0xFFFF8000.
        if (value.size() == 7 && value[0] == '#' &&
            std::from_chars(first, last, rgb, 16).ptr == last) {
            return kOpaque | rgb;
        }
        Fail(name, "colour \"" + value + "\" is neither #RRGGBB nor None");
    }
    Fail(name, "the colour entry \"" + std::string(entry) + "\" has no \"c\" colour");
}

}  // namespace

RgbaPicture ReadXpm(std::string_view text, std::string_view name) {
    const auto strings = QuotedStrings(text, name);
    if (strings.empty()) {
        Fail(name, "no values line");
    }
    const auto values = Numbers(strings[0]);
    // Rejecting zero and negative numbers here keeps the casts to size_t below from wrapping.
    // Numbers after the fourth are accepted and ignored.
    if (values.size() < 4 || values[0] <= 0 || values[1] <= 0 || values[2] <= 0 || values[3] <= 0 ||
        values[3] > 2) {
        Fail(name, "the values line \"" + std::string(strings[0]) +
                       "\" is not \"width height colours characters-per-pixel\"");
    }
    RgbaPicture picture;
    picture.width = values[0];
    picture.height = values[1];
    const auto colours = static_cast<std::size_t>(values[2]);
    const auto perPixel = static_cast<std::size_t>(values[3]);
    // Surplus strings are tolerated; only a shortage would make the indexing below run past the
    // end.
    if (strings.size() < 1 + colours + static_cast<std::size_t>(picture.height)) {
        Fail(name, "fewer colour or pixel lines than the values line says");
    }

    std::map<std::string_view, std::uint32_t> table;
    for (std::size_t i = 1; i <= colours; ++i) {
        const std::string_view entry = strings[i];
        if (entry.size() < perPixel) {
            Fail(name, "colour entry " + std::to_string(i) + " is too short");
        }
        // With two characters per pixel, the first two are the key and the rest goes to ColourOf.
        // A repeated key takes its last colour.
        table[entry.substr(0, perPixel)] = ColourOf(entry.substr(perPixel), name);
    }

    const auto width = static_cast<std::size_t>(picture.width);
    picture.pixels.reserve(width * static_cast<std::size_t>(picture.height));
    for (int y = 0; y < picture.height; ++y) {
        // Rows follow the values line and the colours: with 2 colours, row 0 is strings[3].
        const std::string_view row = strings[1 + colours + static_cast<std::size_t>(y)];
        if (row.size() != width * perPixel) {
            Fail(name, "pixel row " + std::to_string(y + 1) + " is not " +
                           std::to_string(picture.width) + " pixels wide");
        }
        for (std::size_t x = 0; x < width; ++x) {
            // The exact row length checked above guarantees a full key here; at two characters per
            // pixel, x = 3 reads characters 6 and 7.
            const auto found = table.find(row.substr(x * perPixel, perPixel));
            if (found == table.end()) {
                Fail(name,
                     "pixel row " + std::to_string(y + 1) + " uses a colour not in the table");
            }
            picture.pixels.push_back(found->second);
        }
    }
    return picture;
}

}  // namespace ruroviz
