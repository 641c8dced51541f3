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
    return "Usage: ruroviz-print [--snapshot FILE | --capture FILE] [--format text|json]\n"
           "\n"
           "Prints the process tree: the live system, or the system recorded in a snapshot.\n"
           "\n"
           "  --snapshot FILE   build the tree from a snapshot file instead of the live system\n"
           "  --capture FILE    write a snapshot of the live system to FILE ('-': standard\n"
           "                    output) instead of printing the tree\n"
           "  --format FORMAT   'text' (default): an indented tree, two spaces a level;\n"
           "                    'json': the ruroviz-tree document\n"
           "  --help            show this text\n"
           "\n"
           "Exit status: 0 success, 1 the snapshot cannot be read or written, 2 usage error.\n";
}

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
        } else if (flag.name == "--snapshot" || flag.name == "--capture" ||
                   flag.name == "--format") {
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
                auto& target = flag.name == "--snapshot" ? options.snapshot : options.capture;
                if (target) {
                    return UsageError{std::string(flag.name) + " given twice"};
                }
                target = std::string(*given);
            }
        } else {
            return UsageError{"unknown argument '" + std::string(args[i]) + "'"};
        }
    }
    if (options.snapshot && options.capture) {
        return UsageError{"--snapshot and --capture exclude each other"};
    }
    if (options.capture && formatGiven) {
        return UsageError{"--format does not apply to --capture"};
    }
    return options;
}

}  // namespace ruroviz
