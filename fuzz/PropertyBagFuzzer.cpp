// The property-bag text on any bytes: it is refused with a PropertyBagError naming the line,
// or read to a bag whose text reads back to the same text; each entry converts to every
// property type or is refused with a PropertyBagError.

#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "control/PropertyBag.h"

using namespace ruroviz;

namespace {

template <typename Convert>
void ConvertsOrRefuses(Convert convert, const PropertyValue& value) {
    try {
        (void)convert(value, "fuzz");
    } catch (const PropertyBagError& error) {
        fuzz::Check(error.Line() == 0, "a conversion failure names no line");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    PropertyBag bag;
    try {
        bag = PropertyBag::FromText(text);
    } catch (const PropertyBagError& error) {
        fuzz::Check(error.Line() >= 1, "a malformed text names its line");
        return 0;
    }
    const std::string written = bag.ToText();
    PropertyBag again;
    try {
        again = PropertyBag::FromText(written);
    } catch (const PropertyBagError& error) {
        std::fprintf(stderr, "%s\n", error.what());
        fuzz::Check(false, "a written bag reads back");
    }
    fuzz::Check(again.ToText() == written, "a bag round-trips through its text");
    fuzz::Check(again.Entries().size() == bag.Entries().size(), "every entry comes back");
    for (const auto& entry : bag.Entries()) {
        ConvertsOrRefuses(ToBoolean, entry.value);
        ConvertsOrRefuses(ToInteger, entry.value);
        ConvertsOrRefuses(ToLong, entry.value);
        ConvertsOrRefuses(ToSingle, entry.value);
        ConvertsOrRefuses(ToString, entry.value);
        ConvertsOrRefuses(ToFont, entry.value);
        fuzz::Check(SameValue(entry.value, *again.Find(entry.key)) ||
                        (TypeOf(entry.value) == PropertyType::Single &&
                         std::get<float>(entry.value) != std::get<float>(entry.value)),
                    "each value comes back the same (NaN equals nothing)");
    }
    return 0;
}
