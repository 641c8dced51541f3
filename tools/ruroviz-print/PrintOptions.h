#pragma once

// The command line of ruroviz-print.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "sysinfo/Records.h"

namespace ruroviz {

enum class OutputFormat { Text, Json };

// Where an input comes from: "-" is standard input, anything else a snapshot file.
inline constexpr std::string_view kStandardStream = "-";

// The two sides of --diff: snapshot files ("-": standard input); no newer side: the live
// system, captured now.
struct DiffSides {
    std::string older;
    std::optional<std::string> newer;
};

// The separator of the full paths --find and --diff print: the window's, as its stored
// design sets the tree's PathSeparator.
inline constexpr std::string_view kPrintPathSeparator = "@";

// What --diff lists: every changed fact, or (--changes structure) only the processes,
// modules and drivers that came and went.
enum class DiffChanges { All, Structure };

struct PrintOptions {
    std::optional<std::string> snapshot;  // replay this file ("-": standard input)
    std::optional<std::string> capture;   // write a snapshot of the live system here ("-": stdout)
    std::optional<std::string> find;      // print only the nodes whose text holds this
    bool ignoreCase = false;              // --find compares ASCII letters case-insensitively
    std::optional<DiffSides> diff;        // compare two systems instead of printing one
    std::optional<ProcessId> pid;         // only this process's branch
    DiffChanges changes = DiffChanges::All;
    OutputFormat format = OutputFormat::Text;
    bool help = false;
    bool version = false;
};

// One line, said after "ruroviz-print: ".
struct UsageError {
    std::string message;
};

std::variant<PrintOptions, UsageError> ParsePrintOptions(std::span<const std::string_view> args);

// A process id as --pid takes it: decimal ("456") or the tree's hexadecimal ("&H1C8").
std::optional<ProcessId> ParseProcessId(std::string_view text);

std::string_view PrintUsage();

// The name and version, the copyright and the licence, as GNU programs say them.
std::string_view PrintVersion();

}  // namespace ruroviz
