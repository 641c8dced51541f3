#pragma once

// The options Qt takes from a program's command line, told apart from the window's own
// before anything else runs, so that a usage error is found (and exit status 2 given) with
// or without a display, and Qt is handed only what is Qt's.

#include <string>
#include <vector>

namespace ruroviz::qt {

struct SplitArguments {
    std::vector<std::string> qt;    // Qt's options with their values, in order
    std::vector<std::string> ours;  // everything else, for ParseWindowOptions
};

// `arguments` without the program's name. Nothing after "--" or after "--command" is Qt's:
// those are a file's name or another program's arguments.
SplitArguments SplitQtArguments(const std::vector<std::string>& arguments);

}  // namespace ruroviz::qt
