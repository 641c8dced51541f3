#pragma once

// The host's error reporting: the box that shows a command's failure, titled as the window,
// with the control's error text (control/ErrorReport.h).

#include <string_view>

#include "control/ErrorReport.h"

namespace ruroviz {

inline constexpr std::string_view kErrorTitle = "Ruroviz";

}  // namespace ruroviz
