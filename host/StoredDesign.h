#pragma once

// The saved design of the window's control Zevudar1, in the property bag's text form,
// compiled into the program and restored after the control is created.

#include <string_view>

namespace ruroviz::form1 {

std::string_view StoredDesign();

}  // namespace ruroviz::form1
