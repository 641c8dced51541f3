#include "tools/ruroviz-print/PrintOptions.h"

#include <algorithm>
#include <charconv>
#include <vector>

namespace ruroviz {

std::string_view PrintUsage() {
    return "Usage: ruroviz-print [--snapshot FILE] [--pid N] [--find TEXT [-i]] [--format "
           "text|json]\n"
           "       ruroviz-print --capture FILE\n"
           "       ruroviz-print --diff OLD [NEW] [--pid N] [--changes structure]\n"
           "                     [--format text|json]\n"
           "\n"
           "Prints the process tree: the live system, or the system recorded in a snapshot.\n"
           "FILE, OLD and NEW may be '-': standard input.\n"
           "\n"
           "  --snapshot FILE   build the tree from a snapshot file instead of the live system\n"
           "  --capture FILE    write a snapshot of the live system to FILE ('-': standard\n"
           "                    output) instead of printing the tree; FILE is written as a\n"
           "                    new file (mode 0600) renamed into place when complete\n"
           "  --find TEXT       print the full path (parts joined by '@') of every node\n"
           "                    whose text contains TEXT, one a line, in tree order, each\n"
           "                    with its process's ProcessID; json: a ruroviz-find document\n"
           "  -i, --ignore-case --find compares letters regardless of case, as the window's\n"
           "                    \"Suchen\" does: the letters of code page 1252\n"
           "  --pid N           only the branch of the process N (decimal, or &H and hex\n"
           "                    digits as the tree shows it): printed, searched or compared\n"
           "  --diff OLD [NEW]  compare two snapshots (no NEW: the live system, captured\n"
           "                    now): '+' and '-' for what started, ended, loaded or\n"
           "                    unloaded, '~' for a value that changed; json: a ruroviz-diff\n"
           "                    document\n"
           "  --changes WHAT    with --diff: 'all' (default), or 'structure': only the\n"
           "                    processes, modules and drivers that came and went\n"
           "  --format FORMAT   'text' (default): an indented tree, two spaces a level;\n"
           "                    'json': the ruroviz-tree document\n"
           "  --version         show the version\n"
           "  --help            show this text\n"
           "\n"
           "'--' ends the options: what follows is a value or NEW, even where it starts\n"
           "with '-' (--find -- -x).\n"
           "\n"
           "Exit status: 0 success (--find: something matched; --diff: no difference),\n"
           "1 --find matched nothing or --diff found differences, 2 trouble: an input that\n"
           "cannot be read or is no snapshot, a --pid that names no process in the tree, an\n"
           "output that cannot be written, or a usage error. Processes the live system\n"
           "does not let this user open are left out, counted on standard error.\n"
           "The JSON documents are described by JSON Schemas, which the packages install\n"
           "in /usr/share/ruroviz/.\n";
}

std::string_view PrintVersion() {
    return "ruroviz-print " RUROVIZ_VERSION
           "\n"
           "Copyright (C) 2026 the Ruroviz developers\n"
           "Licensed under the MIT licence.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<ProcessId> ParseProcessId(std::string_view text) {
    int base = 10;
    if (text.starts_with("&H") || text.starts_with("&h")) {
        text.remove_prefix(2);
        base = 16;
    }
    ProcessId id = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id, base);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return id;
}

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

enum class Takes { Nothing, Value, DiffSides };

using Apply = std::optional<UsageError> (*)(PrintOptions&, std::string_view value);

// Sets an option that may be given once.
std::optional<UsageError> SetOnce(std::optional<std::string>& option, std::string_view name,
                                  std::string_view value) {
    if (option) {
        return UsageError{std::string(name) + " given twice"};
    }
    option = std::string(value);
    return std::nullopt;
}

struct OptionSpec {
    std::string_view name;
    std::string_view shortName;  // empty: none
    Takes takes;
    Apply apply;  // for Takes::DiffSides: given the older side
};

// Every option, said once: what it takes and what it sets.
const OptionSpec kOptions[] = {
    {"--snapshot", "", Takes::Value,
     [](PrintOptions& o, std::string_view v) { return SetOnce(o.snapshot, "--snapshot", v); }},
    {"--capture", "", Takes::Value,
     [](PrintOptions& o, std::string_view v) { return SetOnce(o.capture, "--capture", v); }},
    {"--find", "", Takes::Value,
     [](PrintOptions& o, std::string_view v) { return SetOnce(o.find, "--find", v); }},
    {"--ignore-case", "-i", Takes::Nothing,
     [](PrintOptions& o, std::string_view) -> std::optional<UsageError> {
         o.ignoreCase = true;
         return std::nullopt;
     }},
    {"--pid", "", Takes::Value,
     [](PrintOptions& o, std::string_view v) -> std::optional<UsageError> {
         if (o.pid) {
             return UsageError{"--pid given twice"};
         }
         if (!(o.pid = ParseProcessId(v))) {
             return UsageError{"--pid: '" + std::string(v) +
                               "' is no process id (decimal, or &H and hexadecimal digits)"};
         }
         return std::nullopt;
     }},
    {"--diff", "", Takes::DiffSides,
     [](PrintOptions& o, std::string_view v) -> std::optional<UsageError> {
         if (o.diff) {
             return UsageError{"--diff given twice"};
         }
         o.diff = DiffSides{std::string(v), std::nullopt};
         return std::nullopt;
     }},
    {"--changes", "", Takes::Value,
     [](PrintOptions& o, std::string_view v) -> std::optional<UsageError> {
         if (v != "structure" && v != "all") {
             return UsageError{"--changes: '" + std::string(v) + "' (expected structure or all)"};
         }
         o.changes = v == "structure" ? DiffChanges::Structure : DiffChanges::All;
         return std::nullopt;
     }},
    {"--format", "", Takes::Value,
     [](PrintOptions& o, std::string_view v) -> std::optional<UsageError> {
         if (v != "text" && v != "json") {
             return UsageError{"unknown format '" + std::string(v) + "' (expected text or json)"};
         }
         o.format = v == "json" ? OutputFormat::Json : OutputFormat::Text;
         return std::nullopt;
     }},
    {"--version", "", Takes::Nothing,
     [](PrintOptions& o, std::string_view) -> std::optional<UsageError> {
         o.version = true;
         return std::nullopt;
     }},
    {"--help", "-h", Takes::Nothing,
     [](PrintOptions& o, std::string_view) -> std::optional<UsageError> {
         o.help = true;
         return std::nullopt;
     }},
};

// Pairs of options that cannot be given together.
const std::pair<std::string_view, std::string_view> kExclusive[] = {
    {"--snapshot", "--capture"}, {"--capture", "--format"}, {"--capture", "--find"},
    {"--capture", "--pid"},      {"--diff", "--snapshot"},  {"--diff", "--capture"},
    {"--diff", "--find"},
};

// Options that only mean something beside another.
const std::pair<std::string_view, std::string_view> kRequires[] = {
    {"--ignore-case", "--find"},
    {"--changes", "--diff"},
};

const OptionSpec* SpecOf(std::string_view name) {
    for (const OptionSpec& spec : kOptions) {
        if (name == spec.name || (!spec.shortName.empty() && name == spec.shortName)) {
            return &spec;
        }
    }
    return nullptr;
}

// An argument that can be --diff's NEW: "-" (standard input) or no option.
bool IsOperand(std::string_view arg) { return arg == kStandardStream || !arg.starts_with('-'); }

std::optional<UsageError> CheckCombination(const PrintOptions& options,
                                           const std::vector<std::string_view>& given) {
    const auto has = [&](std::string_view name) {
        return std::find(given.begin(), given.end(), name) != given.end();
    };
    for (const auto& [first, second] : kExclusive) {
        if (has(first) && has(second)) {
            return UsageError{std::string(first) + " and " + std::string(second) +
                              " exclude each other"};
        }
    }
    for (const auto& [option, needed] : kRequires) {
        if (has(option) && !has(needed)) {
            return UsageError{std::string(option) + " applies to " + std::string(needed) + " only"};
        }
    }
    if (options.diff && options.diff->older == kStandardStream &&
        options.diff->newer == kStandardStream) {
        return UsageError{"--diff: standard input can be only one side"};
    }
    return std::nullopt;
}

}  // namespace

namespace {

// The arguments in order; "--" ends the options: every argument after it is a value or an
// operand, never an option, so that `--find -- -x` looks for "-x" and
// `--diff old.json -- -new.json` compares a file whose name starts with '-'.
class ArgumentReader {
  public:
    explicit ArgumentReader(std::span<const std::string_view> args) : args_(args) {}

    bool OptionsEnded() const { return optionsEnded_; }

    // The next argument, stepping over the "--" that ends the options.
    std::string_view Take() {
        SkipOptionsEnd();
        return at_ < args_.size() ? args_[at_++] : std::string_view();
    }
    // True where a value or operand follows (after "--", whatever it looks like).
    bool OperandFollows() {
        SkipOptionsEnd();
        return at_ < args_.size() && (optionsEnded_ || IsOperand(args_[at_]));
    }
    bool ValueFollows() {
        SkipOptionsEnd();
        return at_ < args_.size();
    }

  private:
    void SkipOptionsEnd() {
        if (!optionsEnded_ && at_ < args_.size() && args_[at_] == "--") {
            optionsEnded_ = true;
            ++at_;
        }
    }

    std::span<const std::string_view> args_;
    std::size_t at_ = 0;
    bool optionsEnded_ = false;
};

// An argument after "--" that no option takes: --diff's NEW where it is missing.
std::optional<UsageError> TakeOperand(PrintOptions& options, std::string_view operand) {
    if (options.diff && !options.diff->newer && !operand.empty()) {
        options.diff->newer = std::string(operand);
        return std::nullopt;
    }
    return UsageError{"unknown argument '" + std::string(operand) + "'"};
}

}  // namespace

std::variant<PrintOptions, UsageError> ParsePrintOptions(std::span<const std::string_view> args) {
    PrintOptions options;
    std::vector<std::string_view> given;
    ArgumentReader reader(args);
    while (reader.ValueFollows()) {
        const bool operand = reader.OptionsEnded();
        const std::string_view arg = reader.Take();
        if (operand) {
            if (auto error = TakeOperand(options, arg)) {
                return *error;
            }
            continue;
        }
        const Flag flag = SplitFlag(arg);
        const OptionSpec* spec = SpecOf(flag.name);
        if (!spec) {
            return UsageError{"unknown argument '" + std::string(arg) + "'"};
        }
        given.push_back(spec->name);
        std::string_view value;
        if (spec->takes == Takes::Nothing && flag.inlineValue) {
            return UsageError{std::string(spec->name) + " takes no value"};
        }
        if (spec->takes == Takes::DiffSides && flag.inlineValue) {
            return UsageError{"--diff takes OLD [NEW] as arguments of their own"};
        }
        if (spec->takes != Takes::Nothing) {
            if (flag.inlineValue) {
                value = *flag.inlineValue;
            } else if (reader.ValueFollows()) {
                value = reader.Take();
            }
            if (value.empty()) {
                return UsageError{std::string(spec->name) + (spec->takes == Takes::DiffSides
                                                                 ? " needs OLD [NEW]"
                                                                 : " needs a value")};
            }
        }
        if (auto error = spec->apply(options, value)) {
            return *error;
        }
        if (spec->takes == Takes::DiffSides && reader.OperandFollows()) {
            options.diff->newer = std::string(reader.Take());
            if (options.diff->newer->empty()) {
                return UsageError{"--diff needs OLD [NEW]"};
            }
        }
    }
    if (auto error = CheckCombination(options, given)) {
        return *error;
    }
    return options;
}

}  // namespace ruroviz
