#include "tools/ruroviz-print/PrintOptions.h"

namespace ruroviz {

namespace {

// "--name=value" or "--name value".
struct Flag {
    std::string_view name;
    std::optional<std::string_view> inlineValue;
};

Flag SplitFlag(std::string_view arg) {
    const auto equals = arg.find('=');
    if (arg.starts_with("--") && equals != std::string_view::npos) {
        return {arg.substr(0, equals), arg.substr(equals + 1)};
    }
    return {arg, std::nullopt};
}

}  // namespace

std::string_view PrintUsage() {
    return "Usage: ruroviz-print [--snapshot FILE] [--find TEXT] [--format text|json]\n"
           "       ruroviz-print --capture FILE\n"
           "       ruroviz-print --diff OLD NEW [--format text|json]\n"
           "\n"
           "Prints the process tree: the live system, or the system recorded in a snapshot.\n"
           "\n"
           "  --snapshot FILE   build the tree from a snapshot file instead of the live system\n"
           "  --capture FILE    write a snapshot of the live system to FILE ('-': standard\n"
           "                    output) instead of printing the tree\n"
           "  --find TEXT       print the full path (parts joined by '@') of every node\n"
           "                    whose text contains TEXT (case-sensitive), one a line, in\n"
           "                    tree order; json: those nodes of the ruroviz-tree document\n"
           "  --diff OLD NEW    compare two snapshots ('-': the live system): '+' and '-'\n"
           "                    for the processes that started and ended (same id and\n"
           "                    creation time: the same process); for processes in both,\n"
           "                    the modules loaded and unloaded, and '~' for the leaves\n"
           "                    whose values changed; '+' and '-' for the drivers; json:\n"
           "                    the ruroviz-diff document\n"
           "  --changes structure  with --diff: only the processes, modules and drivers\n"
           "                    that started, ended, loaded or unloaded, no leaves\n"
           "  --format FORMAT   'text' (default): an indented tree, two spaces a level;\n"
           "                    'json': the ruroviz-tree document\n"
           "  --version         show the version\n"
           "  --help            show this text\n"
           "\n"
           "Exit status: 0 success (--find: something matched), 1 a snapshot cannot be\n"
           "read or written, or --find matched nothing, 2 usage error.\n";
}

std::string_view PrintVersion() { return "ruroviz-print " RUROVIZ_VERSION "\n"; }

namespace {

// What each mode may be combined with; a pair not allowed here is a usage error.
std::optional<UsageError> ConflictOf(const PrintOptions& options, bool formatGiven) {
    if (options.snapshot && options.capture) {
        return UsageError{"--snapshot and --capture exclude each other"};
    }
    if (options.capture && (formatGiven || options.find)) {
        return UsageError{formatGiven ? "--format does not apply to --capture"
                                      : "--find does not apply to --capture"};
    }
    if (options.changes != DiffChanges::All && !options.diff) {
        return UsageError{"--changes applies to --diff only"};
    }
    if (options.diff && (options.snapshot || options.capture || options.find)) {
        return UsageError{"--diff compares two systems: no --snapshot, --capture or --find"};
    }
    return std::nullopt;
}

}  // namespace

std::variant<PrintOptions, UsageError> ParsePrintOptions(std::span<const std::string_view> args) {
    PrintOptions options;
    bool formatGiven = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const Flag flag = SplitFlag(args[i]);
        const auto value = [&]() -> std::optional<std::string_view> {
            if (flag.inlineValue) {
                return flag.inlineValue;
            }
            if (i + 1 < args.size()) {
                return args[++i];
            }
            return std::nullopt;
        };
        if (flag.name == "--help" || flag.name == "-h") {
            options.help = true;
        } else if (flag.name == "--version") {
            options.version = true;
        } else if (flag.name == "--diff") {
            // Two values, so only "--diff OLD NEW"; "-" is the live system there.
            if (flag.inlineValue || i + 2 >= args.size()) {
                return UsageError{"--diff needs two values: OLD NEW"};
            }
            if (options.diff) {
                return UsageError{"--diff given twice"};
            }
            options.diff = DiffSides{std::string(args[i + 1]), std::string(args[i + 2])};
            if (options.diff->older.empty() || options.diff->newer.empty()) {
                return UsageError{"--diff needs two values: OLD NEW"};
            }
            i += 2;
        } else if (flag.name == "--changes") {
            const auto given = value();
            if (!given || (*given != "structure" && *given != "all")) {
                return UsageError{"--changes needs a value: structure or all"};
            }
            options.changes = *given == "structure" ? DiffChanges::Structure : DiffChanges::All;
        } else if (flag.name == "--snapshot" || flag.name == "--capture" ||
                   flag.name == "--format" || flag.name == "--find") {
            const auto given = value();
            if (!given || given->empty()) {
                return UsageError{std::string(flag.name) + " needs a value"};
            }
            if (flag.name == "--format") {
                if (*given == "text") {
                    options.format = OutputFormat::Text;
                } else if (*given == "json") {
                    options.format = OutputFormat::Json;
                } else {
                    return UsageError{"unknown format '" + std::string(*given) +
                                      "' (expected text or json)"};
                }
                formatGiven = true;
            } else {
                auto& target = flag.name == "--snapshot"  ? options.snapshot
                               : flag.name == "--capture" ? options.capture
                                                          : options.find;
                if (target) {
                    return UsageError{std::string(flag.name) + " given twice"};
                }
                target = std::string(*given);
            }
        } else {
            return UsageError{"unknown argument '" + std::string(args[i]) + "'"};
        }
    }
    if (auto conflict = ConflictOf(options, formatGiven)) {
        return *conflict;
    }
    return options;
}

}  // namespace ruroviz
