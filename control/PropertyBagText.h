#pragma once

// The bag's text form (PropertyBag.h describes it); PropertyBag::ToText and FromText are
// defined with it, in PropertyBagText.cpp.

#include <string_view>

namespace ruroviz {

// Whether the text form can hold `key`: one or more letters, digits and underscores.
bool IsTextFormKey(std::string_view key);

}  // namespace ruroviz
