#pragma once

// The command line of ruroviz-print.

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace ruroviz {

enum class OutputFormat { Text, Json };

struct PrintOptions {
    std::optional<std::string> snapshot;  // replay this file; absent: the live system
    std::optional<std::string> capture;   // write a snapshot of the live system here ("-": stdout)
    OutputFormat format = OutputFormat::Text;
    bool help = false;
};

struct UsageError {
    std::string message;
};

std::variant<PrintOptions, UsageError> ParsePrintOptions(std::span<const std::string_view> args);

std::string_view PrintUsage();

}  // namespace ruroviz
