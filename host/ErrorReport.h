#pragma once

// The host's error reporting: the text of the box that shows a command's failure. The
// control's own errors carry their number alone ("Laufzeitfehler '382'"); the tree
// view's carry a number and a description; anything else shows its description.

#include <exception>
#include <string>
#include <string_view>

namespace ruroviz {

inline constexpr std::string_view kErrorTitle = "Ruroviz";

std::string ErrorReportText(const std::exception& error);

}  // namespace ruroviz
