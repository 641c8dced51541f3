#include "tools/ruroviz-exporter/ExporterOptions.h"

#include <charconv>
#include <cstdint>
#include <functional>
#include <regex>
#include <utility>

namespace ruroviz::exporter {

std::string_view ExporterUsage() {
    return "Usage: ruroviz-exporter [FLAG...]\n"
           "\n"
           "Serves the process tree's figures to Prometheus: the live system, or a capture.\n"
           "\n"
           "  --web.listen-address=ADDRESS   where to listen, HOST:PORT or :PORT (every\n"
           "                                 interface); default 127.0.0.1:19100\n"
           "  --web.telemetry-path=PATH      the metrics' path; default /metrics\n"
           "  --web.config.file=FILE         TLS and basic authentication (the Prometheus\n"
           "                                 exporter toolkit's YAML web configuration)\n"
           "  --snapshot=FILE                serve the system a capture holds (any\n"
           "                                 platform's, as ruroviz-print --capture writes\n"
           "                                 it); read again whenever the file changes\n"
           "  --[no-]collector.groups        per executable name (default on)\n"
           "  --[no-]collector.drivers       the loaded drivers (default on)\n"
           "  --[no-]collector.modules       per module, the processes that map it\n"
           "                                 (default off)\n"
           "  --collector.modules.include=RE only the modules whose path RE matches whole\n"
           "  --collector.process.include=RE series of their own for the processes whose\n"
           "                                 name RE matches whole\n"
           "  --collector.process.top=N      ... and for the N with the largest working set\n"
           "  --groups.expect=NAME,...       groups that always report, 0 when absent\n"
           "  --groups.max=N                 at most N groups by name, the rest in [other]\n"
           "                                 (default 500)\n"
           "  --groups.retention=DURATION    how long an empty group keeps reporting\n"
           "                                 (default 1h)\n"
           "  --series.max=N                 at most N series in all (default 6000)\n"
           "  --web.share-window=DURATION    scrapes that arrive while a scrape is built, or\n"
           "                                 this long after, share its result (default 1s)\n"
           "  --version                      show the version\n"
           "  --help                         show this text\n"
           "\n"
           "Exit status: 0 after a stop signal, 2 for a usage error, an unreadable or invalid\n"
           "web configuration or capture, or an address that cannot be listened on.\n";
}

std::string_view ExporterVersion() {
    return "ruroviz-exporter " RUROVIZ_VERSION
           "\n"
           "Copyright (C) 2026 the Ruroviz developers\n"
           "Licensed under the MIT licence.\n"
           "This is free software: you are free to change and redistribute it.\n"
           "There is NO WARRANTY, to the extent permitted by law.\n";
}

std::optional<std::chrono::seconds> ParseDuration(std::string_view text) {
    // The units of Prometheus's model.Duration that whole seconds can hold.
    struct Unit {
        char letter;
        std::int64_t seconds;
    };
    constexpr Unit kUnits[] = {{'d', 86400}, {'h', 3600}, {'m', 60}, {'s', 1}};
    if (text.empty()) {
        return std::nullopt;
    }
    std::int64_t total = 0;
    std::size_t next = 0;  // units must come in the order of kUnits
    while (!text.empty()) {
        std::int64_t count = 0;
        const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), count);
        if (error != std::errc() || end == text.data() + text.size() || count < 0) {
            return std::nullopt;
        }
        const char letter = *end;
        std::size_t i = next;
        while (i < std::size(kUnits) && kUnits[i].letter != letter) {
            ++i;
        }
        if (i == std::size(kUnits) || count > (INT64_MAX - total) / kUnits[i].seconds) {
            return std::nullopt;
        }
        total += count * kUnits[i].seconds;
        next = i + 1;
        text.remove_prefix(static_cast<std::size_t>(end - text.data()) + 1);
    }
    return std::chrono::seconds(total);
}

namespace {

std::optional<std::size_t> ParseCount(std::string_view text) {
    std::size_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

std::vector<std::string> SplitNames(std::string_view text) {
    std::vector<std::string> names;
    while (!text.empty()) {
        const auto comma = text.find(',');
        const auto name = text.substr(0, comma);
        if (!name.empty()) {
            names.emplace_back(name);
        }
        text.remove_prefix(comma == std::string_view::npos ? text.size() : comma + 1);
    }
    return names;
}

bool IsRegex(const std::string& text) {
    try {
        std::regex expression(text);
        return true;
    } catch (const std::regex_error&) {
        return false;
    }
}

using Setter = std::function<std::optional<std::string>(ExporterOptions&, std::string_view)>;

// A flag that takes a value; the setter says what is wrong with a value it refuses.
struct ValueFlag {
    std::string_view name;
    Setter set;
};

template <typename Field>
Setter Text(Field field) {
    return [field](ExporterOptions& o, std::string_view v) -> std::optional<std::string> {
        o.*field = std::string(v);
        return std::nullopt;
    };
}

template <typename Field>
Setter Expression(Field field) {
    return [field](ExporterOptions& o, std::string_view v) -> std::optional<std::string> {
        std::string text(v);
        if (!IsRegex(text)) {
            return "no valid regular expression";
        }
        o.*field = std::move(text);
        return std::nullopt;
    };
}

Setter Count(std::size_t ExporterOptions::*field, std::size_t minimum) {
    return [field, minimum](ExporterOptions& o, std::string_view v) -> std::optional<std::string> {
        const auto count = ParseCount(v);
        if (!count || *count < minimum) {
            return "expected a whole number of at least " + std::to_string(minimum);
        }
        o.*field = *count;
        return std::nullopt;
    };
}

const ValueFlag kValueFlags[] = {
    {"--web.listen-address", Text(&ExporterOptions::listenAddress)},
    {"--web.telemetry-path",
     [](ExporterOptions& o, std::string_view v) -> std::optional<std::string> {
         if (!v.starts_with('/') || v == "/" || v == "/capture") {
             return "expected a path that starts with '/', other than / and /capture";
         }
         o.telemetryPath = std::string(v);
         return std::nullopt;
     }},
    {"--web.config.file", Text(&ExporterOptions::webConfigFile)},
    {"--snapshot", Text(&ExporterOptions::snapshot)},
    {"--collector.modules.include", Expression(&ExporterOptions::modulesInclude)},
    {"--collector.process.include", Expression(&ExporterOptions::processInclude)},
    {"--collector.process.top", Count(&ExporterOptions::processTop, 0)},
    {"--groups.expect",
     [](ExporterOptions& o, std::string_view v) -> std::optional<std::string> {
         for (auto& name : SplitNames(v)) {
             o.expectedGroups.push_back(std::move(name));
         }
         return std::nullopt;
     }},
    {"--groups.max", Count(&ExporterOptions::groupsMax, 1)},
    {"--groups.retention",
     [](ExporterOptions& o, std::string_view v) -> std::optional<std::string> {
         const auto duration = ParseDuration(v);
         if (!duration) {
             return "expected a duration such as 90s, 15m or 1h";
         }
         o.groupsRetention = *duration;
         return std::nullopt;
     }},
    {"--series.max", Count(&ExporterOptions::seriesMax, 100)},
    {"--web.share-window",
     [](ExporterOptions& o, std::string_view v) -> std::optional<std::string> {
         const auto duration = ParseDuration(v);
         if (!duration) {
             return "expected a duration such as 0s or 1s";
         }
         o.shareWindow = *duration;
         return std::nullopt;
     }},
};

// The collectors that --collector.NAME turns on and --no-collector.NAME off.
struct Collector {
    std::string_view name;
    bool ExporterOptions::*on;
};

constexpr Collector kCollectors[] = {
    {"groups", &ExporterOptions::groups},
    {"drivers", &ExporterOptions::drivers},
    {"modules", &ExporterOptions::modules},
};

const Collector* FindCollector(std::string_view arg, bool& on) {
    for (const auto& [prefix, value] : {std::pair{std::string_view("--collector."), true},
                                        std::pair{std::string_view("--no-collector."), false}}) {
        if (!arg.starts_with(prefix)) {
            continue;
        }
        const auto name = arg.substr(prefix.size());
        for (const auto& collector : kCollectors) {
            if (collector.name == name) {
                on = value;
                return &collector;
            }
        }
    }
    return nullptr;
}

const ValueFlag* FindValueFlag(std::string_view name) {
    for (const auto& flag : kValueFlags) {
        if (flag.name == name) {
            return &flag;
        }
    }
    return nullptr;
}

}  // namespace

std::variant<ExporterOptions, UsageError> ParseExporterOptions(
    std::span<const std::string_view> args) {
    ExporterOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string_view arg = args[i];
        if (arg == "--help" || arg == "-h") {
            options.help = true;
            continue;
        }
        if (arg == "--version") {
            options.version = true;
            continue;
        }
        bool on = false;
        if (const Collector* collector = FindCollector(arg, on)) {
            options.*(collector->on) = on;
            continue;
        }
        const auto equals = arg.find('=');
        const std::string_view name = arg.substr(0, equals);
        const ValueFlag* flag = FindValueFlag(name);
        if (!flag) {
            return UsageError{"unknown flag '" + std::string(arg) + "'"};
        }
        std::string_view value;
        if (equals != std::string_view::npos) {
            value = arg.substr(equals + 1);
        } else if (i + 1 < args.size()) {
            value = args[++i];
        } else {
            return UsageError{std::string(name) + " needs a value"};
        }
        if (const auto problem = flag->set(options, value)) {
            return UsageError{std::string(name) + " '" + std::string(value) + "': " + *problem};
        }
    }
    if (options.modulesInclude && !options.modules) {
        options.modules = true;  // asking for some modules turns their collector on
    }
    return options;
}

}  // namespace ruroviz::exporter
