#include "host/Command.h"

namespace ruroviz {

std::string ProgramName(const Command& command) {
    // Both separators: a Windows path may use either, and '\' in a POSIX file name is rare
    // enough that cutting there only shortens a title.
    const auto cut = command.program.find_last_of("/\\");
    return cut == std::string::npos ? command.program : command.program.substr(cut + 1);
}

namespace {

bool NeedsQuotes(const std::string& part) {
    return part.empty() || part.find_first_of(" \t\n\v\"") != std::string::npos;
}

void AppendQuoted(std::string& line, const std::string& part) {
    if (!NeedsQuotes(part)) {
        line += part;
        return;
    }
    line += '"';
    std::size_t backslashes = 0;
    for (const char c : part) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes count only before a quote: there each stands doubled.
        line.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        line += c;
    }
    line.append(2 * backslashes, '\\');  // before the closing quote
    line += '"';
}

}  // namespace

std::string WindowsCommandLine(const Command& command) {
    std::string line = '"' + command.program + '"';
    for (const auto& argument : command.arguments) {
        line += ' ';
        AppendQuoted(line, argument);
    }
    return line;
}

}  // namespace ruroviz
