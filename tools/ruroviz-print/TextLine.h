#pragma once

// One line of the printer's text output. Node texts come from the examined system (file
// and process names are whatever their owners chose), so the line goes through here on
// its way to a terminal.

#include <string>
#include <string_view>

namespace ruroviz {

// Appends `line` and a line feed to `out`, escaped as EscapeForTerminal does, so that no
// name moves the cursor, clears the screen or rings the bell.
void AppendTextLine(std::string& out, std::string_view line);

}  // namespace ruroviz
