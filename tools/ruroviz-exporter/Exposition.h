#pragma once

// The metric families of one scrape, in the text exposition format 0.0.4, with every
// series counted against one budget: whatever does not fit is left out whole (a group's
// or a process's series together) and counted in ruroviz_series_capped{family}.

#include <cstddef>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "tools/ruroviz-exporter/Groups.h"
#include "tools/ruroviz-exporter/HostFacts.h"

namespace ruroviz::exporter {

struct ExpositionSettings {
    std::size_t seriesMax = 6000;
    bool groups = true;
    bool drivers = true;
    bool modules = false;
    std::optional<std::regex> modulesInclude;
    std::optional<std::regex> processInclude;
    std::size_t processTop = 0;
};

struct ScrapeFigures {
    const HostFacts* host = nullptr;
    const std::vector<GroupRow>* groups = nullptr;  // null: the group collector is off
    double durationSeconds = 0;                     // reading the facts and grouping them
    std::string version;
};

// The text of the exposition; ends with a newline.
std::string WriteExposition(const ScrapeFigures& figures, const ExpositionSettings& settings);

// The processes the single-process collector reports: those whose name `include` matches
// whole, and the `top` with the largest working set; by pid.
std::vector<const ProcessFacts*> ChosenProcesses(const std::vector<ProcessFacts>& processes,
                                                 const std::optional<std::regex>& include,
                                                 std::size_t top);

}  // namespace ruroviz::exporter
