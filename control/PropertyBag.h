#pragma once

// The host's property bag: typed entries under case-insensitive keys, the store a control
// saves its properties into and restores them from, and the text form in which a host
// keeps a bag (a saved design compiled into the program, a file).
//
// Text form: one entry per line, `Key = Type Value`, in the bag's order.
//
//   Enabled = Boolean False
//   BorderStyle = Long 1
//   Appearance = Integer 0
//   Indentation = Single 566.9291
//   PathSeparator = String "@"
//   Font = Font "MS Sans Serif" 8.25 400 0 0 0 0
//
// - Types: Boolean (True/False), Integer (16-bit), Long (32-bit), Single (shortest
//   decimal that reads back to the same float; also inf, -inf, nan), String, Font.
// - A String is quoted; \" \\ \r \n \t and \xHH stand for a quote, a backslash, the
//   control bytes and any other byte below 0x20 or 0x7F. All other bytes stand for
//   themselves, so any byte sequence round-trips.
// - A Font is its name (quoted as a String), size in points (Single), weight, character
//   set, then 1/0 for italic, underline and strike-through.
// - Keys are letters, digits and underscores. Blank lines and lines starting with '#' are
//   ignored; a line may end in "\r\n".

#include <cstddef>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "tree/Font.h"

namespace ruroviz {

enum class PropertyType { Boolean, Integer, Long, Single, String, Font };

// Alternatives in the order of PropertyType.
using PropertyValue =
    std::variant<bool, std::int16_t, std::int32_t, float, std::string, FontDescription>;

PropertyType TypeOf(const PropertyValue& value);
std::string_view TypeName(PropertyType type);  // "Boolean", "Integer", ...

// Equality as the bag decides whether a value equals its default: numbers by value across
// widths (a Long 1 equals an Integer 1 and a Single 1), texts byte by byte, fonts by
// description with the name compared without regard to letter case; different kinds never.
bool SameValue(const PropertyValue& a, const PropertyValue& b);
bool SameFont(const FontDescription& a, const FontDescription& b);

// A malformed bag text (Line() is the 1-based line) or an entry that cannot take the type
// asked for (Line() is 0). what() names the place and the reason.
class PropertyBagError : public std::runtime_error {
  public:
    PropertyBagError(std::size_t line, std::string reason);
    explicit PropertyBagError(std::string reason);
    std::size_t Line() const { return line_; }
    const std::string& Reason() const { return reason_; }

  private:
    std::size_t line_;
    std::string reason_;
};

class PropertyBag {
  public:
    struct Entry {
        std::string key;  // as first written
        PropertyValue value;
    };

    // The value stored under `Name` (any letter case), or DefaultValue where there is none.
    PropertyValue ReadProperty(std::string_view Name, const PropertyValue& DefaultValue) const;
    // Stores Value under Name unless it equals DefaultValue (SameValue); then the bag holds
    // no entry for Name afterwards. A key already present (any letter case) keeps its
    // place and spelling and takes the new value. A key that is empty or holds anything but
    // letters, digits and underscores throws PropertyBagError.
    void WriteProperty(std::string_view Name, const PropertyValue& Value,
                       const PropertyValue& DefaultValue);

    // The stored value, or nullptr.
    const PropertyValue* Find(std::string_view Name) const;
    const std::vector<Entry>& Entries() const { return entries_; }
    bool Empty() const { return entries_.empty(); }

    std::string ToText() const;
    // Throws PropertyBagError naming the line and the reason; a key given twice (any
    // letter case) is an error too.
    static PropertyBag FromText(std::string_view text);

  private:
    std::size_t IndexOf(std::string_view Name) const;  // entries_.size(): absent

    std::vector<Entry> entries_;
};

// Conversions of a read value to a property's type, as the container converts between
// value kinds. Numbers convert by value (a Single to a whole number rounds half to even, as
// the host language's CLng and CInt do); a number becomes a Boolean as CBool makes it (0 is
// False, anything else True) and a Boolean a number as CInt makes it (True is -1, False 0).
// A number out of the target's range and any other kind throw PropertyBagError naming
// `key`.
bool ToBoolean(const PropertyValue& value, std::string_view key);
std::int16_t ToInteger(const PropertyValue& value, std::string_view key);
std::int32_t ToLong(const PropertyValue& value, std::string_view key);
float ToSingle(const PropertyValue& value, std::string_view key);
std::string ToString(const PropertyValue& value, std::string_view key);
FontDescription ToFont(const PropertyValue& value, std::string_view key);

}  // namespace ruroviz
