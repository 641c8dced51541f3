#include "host/WindowOptions.h"

#include "sysinfo/AsciiCase.h"

namespace ruroviz {

namespace {

void OneSourceOnly(const WindowOptions& options) {
    if (options.source != WindowSourceKind::Live) {
        throw WindowUsageError(
            "only one of FILE, URL, --snapshot, --command and --all may be given");
    }
}

bool StartsWithNoCase(std::string_view text, std::string_view start) {
    return EqualIgnoringAsciiCase(text.substr(0, start.size()), start);
}

// --cacert checks a server's certificate: it belongs with a URL and nothing else.
void CheckCaCertificates(const WindowOptions& options) {
    if (!options.caCertificates.empty() && options.source != WindowSourceKind::Url) {
        throw WindowUsageError("--cacert needs a URL (https://HOST:PORT/capture)");
    }
}

}  // namespace

WindowOptions ParseWindowOptions(const std::vector<std::string>& arguments) {
    WindowOptions options;
    bool optionsEnd = false;
    for (std::size_t at = 0; at < arguments.size(); ++at) {
        const std::string& argument = arguments[at];
        const bool option = !optionsEnd && argument.size() > 1 && argument[0] == '-';
        if (!option && IsWindowUrl(argument)) {
            OneSourceOnly(options);
            options.source = WindowSourceKind::Url;
            options.url = argument;
        } else if (!option) {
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
        } else if (argument == "--cacert") {
            if (at + 1 >= arguments.size() || arguments[at + 1].empty()) {
                throw WindowUsageError("--cacert needs a FILE");
            }
            options.caCertificates = arguments[++at];
        } else if (argument == "--all") {
            OneSourceOnly(options);
            options.source = WindowSourceKind::AllProcesses;
        } else {
            throw WindowUsageError("unknown option '" + argument + "'");
        }
    }
    CheckCaCertificates(options);
    return options;
}

bool IsWindowUrl(std::string_view argument) {
    return StartsWithNoCase(argument, "http://") || StartsWithNoCase(argument, "https://");
}

Command AllProcessesCommand(const std::string& capturePath) { return {"pkexec", {capturePath}}; }

std::string WindowHelpText() {
    return "Usage: ruroviz [FILE | --snapshot FILE | --command PROGRAM [ARG...] | --all |\n"
           "               [--cacert FILE] URL]\n"
           "Shows the running processes and the kernel's drivers as a tree.\n"
           "\n"
           "  FILE, --snapshot FILE     the tree of a snapshot (ruroviz-print --capture);\n"
           "                            - reads it from standard input, once\n"
           "  --command PROGRAM ARG...  the tree of the snapshot PROGRAM writes to its\n"
           "                            standard output, run without a shell; e.g.\n"
           "                            --command ssh HOST ruroviz-print --capture -\n"
           "  --all                     every process, captured as administrator through\n"
           "                            pkexec (ruroviz-capture)\n"
           "  URL                       the tree of the snapshot a server answers, e.g.\n"
           "                            https://HOST:PORT/capture (or http://); asks for\n"
           "                            a user and password where the server wants them\n"
           "  --cacert FILE             trust the certificates in FILE (PEM) for URL,\n"
           "                            instead of the system's\n"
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
