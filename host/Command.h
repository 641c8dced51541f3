#pragma once

// A program the window runs for its tree: the program (found on PATH where it names no
// folder) and its arguments, passed to it as they are, without a shell.

#include <string>
#include <vector>

namespace ruroviz {

struct Command {
    std::string program;
    std::vector<std::string> arguments;
};

// The program's file name without its folder ("/usr/bin/ssh" and "ssh" give "ssh"; on
// Windows "C:\Tools\ssh.exe" gives "ssh.exe"): how titles and messages name it.
std::string ProgramName(const Command& command);

// The command as one Windows command line, each part quoted so that the C runtime's
// parser (CommandLineToArgvW's rules, "Parsing C++ command-line arguments", Microsoft
// Learn) gives the very parts back: a part with a blank or a quote, or an empty one, is
// put in quotes, a quote in it escaped with a backslash, and the backslashes before a
// quote (or before the closing quote) doubled. The program's part is never escaped, only
// quoted: its parser takes no escapes.
std::string WindowsCommandLine(const Command& command);

}  // namespace ruroviz
