#pragma once

// The text a failure is shown with, by the host's windows and by a view whose host gave it
// no other place: the control's own errors carry their number alone ("Laufzeitfehler
// '382'"); the tree view's carry a number and a description; anything else shows its
// description.

#include <exception>
#include <string>

namespace ruroviz {

std::string ErrorReportText(const std::exception& error);

}  // namespace ruroviz
