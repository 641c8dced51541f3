/*
 * Checks the property bag from three sides: its text form, its rules for storing and finding
 * entries, and the conversions between value kinds. Values written with WriteProperty go through
 * ToText and FromText and are compared by kind and exact bits, so a change of width or a lost sign
 * of zero fails a test. Malformed text, unusable keys and impossible conversions must throw
 * PropertyBagError, and tables of cases pin the wording and line number of many of them. Each test
 * builds its own bags, so the tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <variant>

#include "control/PropertyBag.h"

namespace ruroviz {
namespace {

// Exact equality, floats by bit pattern (so -0 and NaN payloads count).
bool Identical(const PropertyValue& a, const PropertyValue& b) {
    // A Long 1 and an Integer 1 are different here, although WriteProperty treats them as equal
    // when it compares a value with its default. The check also makes the std::get calls below
    // valid for b.
    if (a.index() != b.index()) {
        return false;
    }
    // Plain == would call -0.0f and 0.0f equal and a NaN different from itself; comparing the bits
    // avoids both.
    if (TypeOf(a) == PropertyType::Single) {
        return std::bit_cast<std::uint32_t>(std::get<float>(a)) ==
               std::bit_cast<std::uint32_t>(std::get<float>(b));
    }
    return a == b;
}

std::string AllBytes() {
    std::string bytes;
    // The counter is an int because an 8-bit one could never reach 256 and the loop would not end.
    // The result includes the null byte, the quote, the backslash and both line-break characters,
    // all of which the text form has to carry.
    for (int i = 0; i < 256; ++i) {
        bytes += static_cast<char>(i);
    }
    return bytes;
}

TEST(PropertyBagText, EveryTypeRoundTripsExactly) {
    const PropertyValue values[] = {
        true,
        false,
        std::int16_t{-32768},
        std::int16_t{32767},
        std::numeric_limits<std::int32_t>::min(),
        std::numeric_limits<std::int32_t>::max(),
        566.9291f,
        0.1f,
        -0.0f,
        std::numeric_limits<float>::denorm_min(),
        std::numeric_limits<float>::max(),
        std::numeric_limits<float>::infinity(),
        -std::numeric_limits<float>::infinity(),
        std::string(),
        AllBytes(),
        std::string("Ü \"quoted\" \\ back\\slash # not a comment = 1"),
        FontDescription{"Name \"with\" quotes\n", 8.25f, 700, 161, true, false, true},
    };
    PropertyBag bag;
    int key = 0;
    // A value equal to its default is not stored, so the default is a String that none of the
    // values equals. Without that, entries would be missing from the text and escape the check.
    for (const auto& value : values) {
        bag.WriteProperty("Key" + std::to_string(key++), value, PropertyValue(std::string("x")));
    }
    const PropertyBag back = PropertyBag::FromText(bag.ToText());
    // Stops the test on a different count, since the loop indexes both lists by the same position.
    ASSERT_EQ(back.Entries().size(), bag.Entries().size());
    for (std::size_t i = 0; i < bag.Entries().size(); ++i) {
        EXPECT_EQ(back.Entries()[i].key, bag.Entries()[i].key);
        EXPECT_TRUE(Identical(back.Entries()[i].value, bag.Entries()[i].value))
            << "entry " << i << " of " << bag.ToText();
    }
}

TEST(PropertyBagText, WritesOneReadableLinePerEntry) {
    PropertyBag bag;
    bag.WriteProperty("Font", FontDescription{}, FontDescription{"Arial"});
    bag.WriteProperty("BorderStyle", std::int32_t{1}, std::int16_t{0});
    bag.WriteProperty("Indentation", 566.9291f, std::int16_t{600});
    bag.WriteProperty("PathSeparator", std::string("@\r\n\x01"), std::string("|"));
    bag.WriteProperty("Enabled", false, true);
    bag.WriteProperty("Level", std::int16_t{-3}, std::int16_t{0});
    // Entries appear in the order written, each with its type name. The line breaks and the
    // control character in PathSeparator come out as escapes, which keeps the entry on one line.
    // The Single is written as 566.9291, few digits but enough to read back the same float.
    EXPECT_EQ(bag.ToText(),
              "Font = Font \"MS Sans Serif\" 8.25 400 0 0 0 0\n"
              "BorderStyle = Long 1\n"
              "Indentation = Single 566.9291\n"
              "PathSeparator = String \"@\\r\\n\\x01\"\n"
              "Enabled = Boolean False\n"
              "Level = Integer -3\n");
}

TEST(PropertyBagText, IgnoresCommentsBlankLinesAndCarriageReturns) {
    // The input also shows what the reader tolerates: no spaces around the equals sign, extra
    // spaces around the value, "true" in lower case although the writer puts a capital, and a last
    // line without a line break.
    const auto bag = PropertyBag::FromText(
        "# saved design\r\n\r\n   \n  Sorted=Boolean   true  \r\nNaN = Single nan");
    ASSERT_EQ(bag.Entries().size(), 2u);
    EXPECT_TRUE(Identical(bag.ReadProperty("Sorted", false), true));
    // Checked with isnan because the text "nan" does not say which of the many NaN bit patterns is
    // meant.
    EXPECT_TRUE(std::isnan(std::get<float>(bag.ReadProperty("NaN", 0.0f))));
}

TEST(PropertyBagText, MalformedTextNamesTheLineAndTheReason) {
    struct Case {
        std::string text;
        std::size_t line;
        std::string reason;
    };
    const Case cases[] = {
        {"= Long 1", 1, "expected a key"},
        {"A = Long 1\nB Long 1", 2, "expected '=' after the key \"B\""},
        {"Key-1 = Long 1", 1, "expected '='"},
        {"A =", 1, "expected a type"},
        {"A = Long", 1, "expected a value after the type"},
        {"A = Double 1", 1, "unknown type \"Double\""},
        {"A = long 1", 1, "unknown type \"long\""},
        {"A = Boolean yes", 1, "\"yes\" is not True or False"},
        {"A = Integer 32768", 1, "out of the range of a 16-bit integer"},
        {"A = Long 2147483648", 1, "out of the range of a 32-bit integer"},
        {"A = Long 1.5", 1, "\"1.5\" is not a 32-bit integer"},
        {"A = Long +1", 1, "\"+1\" is not a 32-bit integer"},
        {"A = Single 1e39", 1, "out of the range of a single-precision number"},
        {"A = Single 1,5", 1, "\"1,5\" is not a single-precision number"},
        {"A = String @", 1, "expected a quoted text"},
        {"A = String \"open", 1, "the quoted text is not closed"},
        {"A = String \"a\\q\"", 1, "unknown escape \\q"},
        {"A = String \"\\x4\"", 1, "\\x needs two hexadecimal digits"},
        {"A = String \"a\\", 1, "lone backslash"},
        {"A = String \"a\" b", 1, "unexpected text after the value of \"A\""},
        {"A = Font \"Arial\" 8 400 0 0 0", 1, "expected the strike-through flag"},
        {"A = Font \"Arial\" 8 400 0 0 2 0", 1, "\"2\" is not 0 or 1 for underline"},
        {"Key = Long 1\n\nkey = Long 2", 3, "the key \"key\" is given twice"},
    };
    for (const auto& c : cases) {
        try {
            PropertyBag::FromText(c.text);
            ADD_FAILURE() << "accepted: " << c.text;
        } catch (const PropertyBagError& error) {
            EXPECT_EQ(error.Line(), c.line) << c.text;
            EXPECT_NE(error.Reason().find(c.reason), std::string::npos)
                << c.text << " gave: " << error.what();
            // The line number has to be in the message text as well as in Line(), for callers that
            // show only what().
            EXPECT_NE(std::string(error.what()).find("line " + std::to_string(c.line)),
                      std::string::npos);
        }
    }
}

TEST(PropertyBag, ReadsWithDefaultAndKeysInAnyLetterCase) {
    auto bag = PropertyBag::FromText("borderstyle = Long 1\n");
    // The stored Long comes back as a Long; the Integer default does not decide the type of the
    // result. Only when the key is absent, as with LineStyle below, is the default itself
    // returned, with its own type.
    EXPECT_TRUE(Identical(bag.ReadProperty("BorderStyle", std::int16_t{0}), std::int32_t{1}));
    EXPECT_TRUE(Identical(bag.ReadProperty("BORDERSTYLE", std::int16_t{0}), std::int32_t{1}));
    EXPECT_TRUE(Identical(bag.ReadProperty("LineStyle", std::int16_t{0}), std::int16_t{0}));

    // A write under another letter case replaces the entry in place.
    bag.WriteProperty("BorderStyle", std::int32_t{2}, std::int16_t{0});
    // The replaced entry keeps the spelling of its key from the first time, not that of the later
    // write.
    EXPECT_EQ(bag.ToText(), "borderstyle = Long 2\n");
}

TEST(PropertyBag, SkipsValuesEqualToTheirDefault) {
    struct Case {
        PropertyValue value;
        PropertyValue fallback;
        bool stored;
    };
    // Cut to 16 bits, 70000 would become 70000 - 65536 = 4464 and look like its default, so the
    // value would be lost. Texts are compared with regard to letter case, font names without it.
    // For fonts, a difference in size, weight or a style flag alone is enough to store the value.
    const Case cases[] = {
        {std::int32_t{1}, std::int16_t{1}, false},  // numbers compare across widths
        {600.0f, std::int16_t{600}, false},
        {600.5f, std::int16_t{600}, true},
        {std::int32_t{70000}, std::int16_t{4464}, true},  // no wrap-around
        {true, true, false},
        {true, std::int16_t{1}, true},  // a Boolean is no number
        {std::string("|"), std::string("|"), false},
        {std::string("a"), std::string("A"), true},
        {std::string("1"), std::int16_t{1}, true},
        {FontDescription{"ms sans serif"}, FontDescription{"MS Sans Serif"}, false},
        {FontDescription{"MS Sans Serif", 9.0f}, FontDescription{}, true},
        {FontDescription{"MS Sans Serif", 8.25f, 700}, FontDescription{}, true},
        {FontDescription{"MS Sans Serif", 8.25f, 400, 0, false, true}, FontDescription{}, true},
    };
    for (const auto& c : cases) {
        PropertyBag bag;
        bag.WriteProperty("Key", c.value, c.fallback);
        EXPECT_EQ(bag.Find("Key") != nullptr, c.stored) << bag.ToText();
    }
}

TEST(PropertyBag, RefusesKeysTheTextCannotHold) {
    // Written as text, "A=B" would split at its own equals sign, "#Comment" would be skipped as a
    // comment, and a key with a line break would become two lines. The value differs from its
    // default, so it is the key that causes the refusal.
    for (const std::string key : {"", "Two words", "A=B", "Line\nBreak", "#Comment", "Ümlaut"}) {
        PropertyBag bag;
        EXPECT_THROW(bag.WriteProperty(key, true, false), PropertyBagError) << key;
        // A refused write must leave nothing behind in the bag.
        EXPECT_TRUE(bag.Empty());
    }
}

TEST(PropertyBag, WritingTheDefaultRemovesAnEarlierValue) {
    PropertyBag bag;
    bag.WriteProperty("Sorted", true, false);
    // Skipping the write because the value equals the default would not be enough: the earlier
    // True would stay and be read back. The other letter case shows that removal finds the key as
    // reading does.
    bag.WriteProperty("sorted", false, false);
    EXPECT_TRUE(bag.Empty());
}

// A conversion with its result as a property value, so that all of them fit one table.
template <auto Convert>
PropertyValue As(const PropertyValue& value, std::string_view key) {
    // The conversions return different types; wrapping each result in a PropertyValue gives them
    // all one signature, so plain function pointers can hold them.
    return Convert(value, key);
}

// What each conversion makes of each kind of value: the converted value, or the reason it
// fails with.
TEST(PropertyBagConversion, ConvertsBetweenValueKindsAsTheContainerDoes) {
    using Result = std::variant<PropertyValue, std::string>;
    // A std::string in a result column selects the second alternative of Result, so it is always a
    // failure reason and never an expected String value.
    struct Case {
        PropertyValue in;
        Result boolean, integer, whole, single;
    };
    const std::string notANumber = "value cannot be read as";
    const FontDescription font{"Arial", 9.0f, 400, 0, false, false, false};
    // True becomes -1 as a number, and any number other than 0 becomes True, NaN included. Range
    // is checked per target: 32768 fails as an Integer but passes as a Long, and 3e9 is beyond
    // both, since a Long ends at 2147483647, yet stays valid as a Single.
    const Case cases[] = {
        {true, true, std::int16_t{-1}, std::int32_t{-1}, -1.0f},
        {false, false, std::int16_t{0}, std::int32_t{0}, 0.0f},
        {std::int16_t{0}, false, std::int16_t{0}, std::int32_t{0}, 0.0f},
        {std::int16_t{-5}, true, std::int16_t{-5}, std::int32_t{-5}, -5.0f},
        {std::int32_t{-32768}, true, std::int16_t{-32768}, std::int32_t{-32768}, -32768.0f},
        {std::int32_t{32768}, true, std::string("\"K\": the value is out of the range"),
         std::int32_t{32768}, 32768.0f},
        {2.5f, true, std::int16_t{2}, std::int32_t{2}, 2.5f},  // half to even
        {3.5f, true, std::int16_t{4}, std::int32_t{4}, 3.5f},
        {0.0f, false, std::int16_t{0}, std::int32_t{0}, 0.0f},
        {3e9f, true, std::string("out of the range of a 16-bit integer"),
         std::string("out of the range of a 32-bit integer"), 3e9f},
        {std::numeric_limits<float>::quiet_NaN(), true, std::string("out of the range"),
         std::string("out of the range"), std::numeric_limits<float>::quiet_NaN()},
        {std::string("1"), std::string("\"K\": a String " + notANumber + " a Boolean"),
         std::string(notANumber + " a 16-bit integer"),
         std::string(notANumber + " a 32-bit integer"),
         std::string(notANumber + " a single-precision number")},
        {font, std::string("a Font " + notANumber + " a Boolean"),
         std::string("a Font " + notANumber), std::string("a Font " + notANumber),
         std::string("a Font " + notANumber)},
    };
    const auto check = [](const auto& convert, const PropertyValue& in, const Result& expected,
                          const char* what) {
        SCOPED_TRACE(what);
        try {
            const PropertyValue got = convert(in, "K");
            if (const auto* value = std::get_if<PropertyValue>(&expected)) {
                EXPECT_TRUE(Identical(got, *value)) << "a different value";
            } else {
                ADD_FAILURE() << "converted, expected: " << std::get<std::string>(expected);
            }
        } catch (const PropertyBagError& error) {
            // Ends the check here if a value was expected; std::get below would otherwise throw
            // out of the handler. ASSERT leaves only this lambda, so the remaining conversions
            // still run.
            ASSERT_TRUE(std::holds_alternative<std::string>(expected)) << error.what();
            EXPECT_EQ(error.Line(), 0u);
            EXPECT_NE(std::string(error.what()).find(std::get<std::string>(expected)),
                      std::string::npos)
                << error.what();
        }
    };
    // Pairs each conversion with the column of Case that holds its expected results. The member
    // pointer lets one loop run the whole table; a new conversion needs a column and a row here.
    const struct {
        PropertyValue (*convert)(const PropertyValue&, std::string_view);
        Result Case::*expected;
        const char* name;
    } conversions[] = {
        {&As<ToBoolean>, &Case::boolean, "ToBoolean"},
        {&As<ToInteger>, &Case::integer, "ToInteger"},
        {&As<ToLong>, &Case::whole, "ToLong"},
        {&As<ToSingle>, &Case::single, "ToSingle"},
    };
    for (const Case& c : cases) {
        // The case number is the distance from the start of the array, which works only because
        // the loop takes c by reference.
        SCOPED_TRACE(std::string(TypeName(TypeOf(c.in))) + " case " + std::to_string(&c - cases));
        for (const auto& conversion : conversions) {
            check(conversion.convert, c.in, c.*conversion.expected, conversion.name);
        }
    }
    // Texts and fonts are not converted from other kinds at all: a Long is not turned into its
    // digits, and a String is not taken as a font name.
    EXPECT_THROW(ToString(std::int32_t{1}, "PathSeparator"), PropertyBagError);
    EXPECT_THROW(ToFont(std::string("Arial"), "Font"), PropertyBagError);
}

}  // namespace
}  // namespace ruroviz
