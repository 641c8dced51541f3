#pragma once

// Runs one of the project's programs as a user would, without a shell: the arguments go to
// the program as they are, standard input is empty, and standard output and standard error
// are caught whole. Each platform's folder provides it.

#include <string>
#include <string_view>
#include <vector>

namespace ruroviz::test {

struct ProgramResult {
    int status = -1;  // the exit status; -1 where the program did not end normally
    std::string out;  // standard output, byte for byte
    std::string err;  // standard error, byte for byte
};

ProgramResult RunProgram(const std::string& program, const std::vector<std::string>& args);

// How this platform's console programs end a line of text output ("\n", or "\r\n" on
// Windows).
extern const std::string_view kTextLineEnd;

// `text` with this platform's line ends turned into "\n".
std::string WithNewlines(std::string_view text);

}  // namespace ruroviz::test
