#pragma once

// The command line of ruroviz-print.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ruroviz {

enum class OutputFormat { Text, Json };

// The two sides of --diff: snapshot files, or kLiveSystem.
struct DiffSides {
    std::string older;
    std::string newer;
};

inline constexpr std::string_view kLiveSystem = "-";

// The separator of the full paths --find and --diff print: the window's, as its stored
// design sets the tree's PathSeparator.
inline constexpr std::string_view kPrintPathSeparator = "@";

// What --diff lists: every changed fact, or (--changes structure) only the processes,
// modules and drivers that came and went.
enum class DiffChanges { All, Structure };

struct PrintOptions {
    std::optional<std::string> snapshot;  // replay this file; absent: the live system
    std::optional<std::string> capture;   // write a snapshot of the live system here ("-": stdout)
    std::optional<std::string> find;      // print only the nodes whose text holds this
    std::optional<DiffSides> diff;        // compare two systems instead of printing one
    DiffChanges changes = DiffChanges::All;
    OutputFormat format = OutputFormat::Text;
    bool help = false;
    bool version = false;
};

struct UsageError {
    std::string message;
};

std::variant<PrintOptions, UsageError> ParsePrintOptions(std::span<const std::string_view> args);

std::string_view PrintUsage();

// "ruroviz-print <version>\n".
std::string_view PrintVersion();

}  // namespace ruroviz
