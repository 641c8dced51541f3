#include "host/WindowOptions.h"

namespace ruroviz {

namespace {

void OneSourceOnly(const WindowOptions& options) {
    if (options.source != WindowSourceKind::Live) {
        throw WindowUsageError("only one of FILE, --snapshot, --command and --all may be given");
    }
}

}  // namespace

WindowOptions ParseWindowOptions(const std::vector<std::string>& arguments) {
    WindowOptions options;
    bool optionsEnd = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        const bool option = !optionsEnd && argument.size() > 1 && argument[0] == '-';
        if (!option) {
            OneSourceOnly(options);
            options.source = WindowSourceKind::Snapshot;
            options.path = argument;
        } else if (argument == "--") {
            optionsEnd = true;
        } else if (argument == "--help" || argument == "-h") {
            options.action = WindowAction::Help;
            return options;
        } else if (argument == "--version") {
            options.action = WindowAction::Version;
            return options;
        } else if (argument == "--snapshot") {
            if (at + 1 >= arguments.size()) {
                throw WindowUsageError("--snapshot needs a FILE");
            }
            OneSourceOnly(options);
            options.source = WindowSourceKind::Snapshot;
            options.path = arguments[++at];
        } else if (argument == "--command") {
            if (at + 1 >= arguments.size() || arguments[at + 1].empty()) {
                throw WindowUsageError("--command needs a PROGRAM");
            }
            OneSourceOnly(options);
            options.source = WindowSourceKind::Command;
            options.command.program = arguments[at + 1];
            // Everything after the program is the program's.
            options.command.arguments.assign(arguments.begin() + static_cast<long>(at) + 2,
                                             arguments.end());
            break;
        } else if (argument == "--all") {
            OneSourceOnly(options);
            options.source = WindowSourceKind::AllProcesses;
        } else {
            throw WindowUsageError("unknown option '" + argument + "'");
        }
    }
    return options;
}

Command AllProcessesCommand(const std::string& capturePath) { return {"pkexec", {capturePath}}; }

std::string WindowHelpText() {
    return "Usage: ruroviz [FILE | --snapshot FILE | --command PROGRAM [ARG...] | --all]\n"
           "Shows the running processes and the kernel's drivers as a tree.\n"
           "\n"
           "  FILE, --snapshot FILE     the tree of a snapshot (ruroviz-print --capture)\n"
           "  --command PROGRAM ARG...  the tree of the snapshot PROGRAM writes to its\n"
           "                            standard output, run without a shell; e.g.\n"
           "                            --command ssh HOST ruroviz-print --capture -\n"
           "  --all                     every process, captured as administrator through\n"
           "                            pkexec (ruroviz-capture)\n"
           "  --help                    print this help and exit\n"
           "  --version                 print the version and exit\n"
           "  --                        end the options: FILE may then begin with '-'\n"
           "\n"
           "Without a display, ruroviz-print prints the same tree.\n";
}

std::string WindowVersionText(std::string_view version) {
    return "ruroviz " + std::string(version) +
           "\n"
           "Copyright (C) 2026 the Ruroviz developers\n"
           "Licensed under the MIT licence.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

}  // namespace ruroviz
