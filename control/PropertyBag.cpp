#include "control/PropertyBag.h"

#include <array>
#include <cmath>
#include <limits>
#include <utility>

#include "control/PropertyBagText.h"
#include "sysinfo/AsciiCase.h"

namespace ruroviz {

namespace {

constexpr std::array<std::string_view, 6> kTypeNames{"Boolean", "Integer", "Long",
                                                     "Single",  "String",  "Font"};

std::optional<double> NumberOf(const PropertyValue& value) {
    switch (TypeOf(value)) {
        case PropertyType::Integer:
            return std::get<std::int16_t>(value);
        case PropertyType::Long:
            return std::get<std::int32_t>(value);
        case PropertyType::Single:
            return std::get<float>(value);
        default:
            return std::nullopt;
    }
}

// A value as the container converts it to a number: numbers by value, a Boolean as the
// host language's CInt does (True is -1, False 0).
std::optional<double> ConvertedNumber(const PropertyValue& value) {
    if (TypeOf(value) == PropertyType::Boolean) {
        return std::get<bool>(value) ? -1.0 : 0.0;
    }
    return NumberOf(value);
}

[[noreturn]] void ThrowWrongType(const PropertyValue& value, std::string_view key,
                                 std::string_view wanted) {
    const std::string_view type = TypeName(TypeOf(value));
    const std::string_view article = type.front() == 'I' ? "an " : "a ";
    throw PropertyBagError("entry \"" + std::string(key) + "\": " + std::string(article) +
                           std::string(type) + " value cannot be read as " + std::string(wanted));
}

// A number converted to a whole-number type: a Single rounds half to even; out of range
// or not finite is an error.
template <typename Int>
Int WholeNumber(const PropertyValue& value, std::string_view key, std::string_view wanted) {
    const auto number = ConvertedNumber(value);
    if (!number) {
        ThrowWrongType(value, key, wanted);
    }
    const double rounded = std::nearbyint(*number);
    if (!std::isfinite(rounded) || rounded < std::numeric_limits<Int>::min() ||
        rounded > std::numeric_limits<Int>::max()) {
        throw PropertyBagError("entry \"" + std::string(key) +
                               "\": the value is out of the range of " + std::string(wanted));
    }
    return static_cast<Int>(rounded);
}

}  // namespace

PropertyType TypeOf(const PropertyValue& value) { return static_cast<PropertyType>(value.index()); }

std::string_view TypeName(PropertyType type) { return kTypeNames[static_cast<std::size_t>(type)]; }

bool SameFont(const FontDescription& a, const FontDescription& b) {
    return EqualIgnoringAsciiCase(a.name, b.name) && a.size == b.size && a.weight == b.weight &&
           a.charset == b.charset && a.italic == b.italic && a.underline == b.underline &&
           a.strikethrough == b.strikethrough;
}

bool SameValue(const PropertyValue& a, const PropertyValue& b) {
    const auto numberA = NumberOf(a);
    const auto numberB = NumberOf(b);
    if (numberA && numberB) {
        return *numberA == *numberB;
    }
    if (a.index() != b.index()) {
        return false;
    }
    if (TypeOf(a) == PropertyType::Font) {
        return SameFont(std::get<FontDescription>(a), std::get<FontDescription>(b));
    }
    return a == b;
}

PropertyBagError::PropertyBagError(std::size_t line, std::string reason)
    : std::runtime_error("property bag text, line " + std::to_string(line) + ": " + reason),
      line_(line),
      reason_(std::move(reason)) {}

PropertyBagError::PropertyBagError(std::string reason)
    : std::runtime_error("property bag: " + reason), line_(0), reason_(std::move(reason)) {}

std::size_t PropertyBag::IndexOf(std::string_view Name) const {
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (EqualIgnoringAsciiCase(entries_[i].key, Name)) {
            return i;
        }
    }
    return entries_.size();
}

const PropertyValue* PropertyBag::Find(std::string_view Name) const {
    const std::size_t at = IndexOf(Name);
    return at < entries_.size() ? &entries_[at].value : nullptr;
}

PropertyValue PropertyBag::ReadProperty(std::string_view Name,
                                        const PropertyValue& DefaultValue) const {
    const PropertyValue* stored = Find(Name);
    return stored ? *stored : DefaultValue;
}

void PropertyBag::WriteProperty(std::string_view Name, const PropertyValue& Value,
                                const PropertyValue& DefaultValue) {
    // Only keys the text form can hold: a bag that cannot be read back loses the state.
    if (!IsTextFormKey(Name)) {
        throw PropertyBagError("the key \"" + std::string(Name) +
                               "\" may hold only letters, digits and underscores");
    }
    const std::size_t at = IndexOf(Name);
    if (SameValue(Value, DefaultValue)) {
        if (at < entries_.size()) {
            entries_.erase(entries_.begin() + static_cast<std::ptrdiff_t>(at));
        }
        return;
    }
    if (at < entries_.size()) {
        entries_[at].value = Value;
    } else {
        entries_.push_back({std::string(Name), Value});
    }
}

bool ToBoolean(const PropertyValue& value, std::string_view key) {
    if (TypeOf(value) == PropertyType::Boolean) {
        return std::get<bool>(value);
    }
    // A number as CBool converts it: 0 is False, anything else True.
    const auto number = NumberOf(value);
    if (!number) {
        ThrowWrongType(value, key, "a Boolean");
    }
    return *number != 0.0;
}

std::int16_t ToInteger(const PropertyValue& value, std::string_view key) {
    return WholeNumber<std::int16_t>(value, key, "a 16-bit integer");
}

std::int32_t ToLong(const PropertyValue& value, std::string_view key) {
    return WholeNumber<std::int32_t>(value, key, "a 32-bit integer");
}

float ToSingle(const PropertyValue& value, std::string_view key) {
    const auto number = ConvertedNumber(value);
    if (!number) {
        ThrowWrongType(value, key, "a single-precision number");
    }
    return static_cast<float>(*number);
}

std::string ToString(const PropertyValue& value, std::string_view key) {
    if (TypeOf(value) != PropertyType::String) {
        ThrowWrongType(value, key, "a text");
    }
    return std::get<std::string>(value);
}

FontDescription ToFont(const PropertyValue& value, std::string_view key) {
    if (TypeOf(value) != PropertyType::Font) {
        ThrowWrongType(value, key, "a font");
    }
    return std::get<FontDescription>(value);
}

}  // namespace ruroviz
