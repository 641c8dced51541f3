#include "tools/ruroviz-exporter/Exposition.h"

#include <prometheus/metric_family.h>
#include <prometheus/text_serializer.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <utility>

#include "tools/ruroviz-exporter/LabelValue.h"

namespace ruroviz::exporter {

namespace {

using prometheus::ClientMetric;
using prometheus::MetricFamily;
using prometheus::MetricType;
using Labels = std::vector<ClientMetric::Label>;

// The families, in the order they are written.
struct FamilySpec {
    std::string_view name;
    std::string_view help;
    MetricType type;
};

constexpr FamilySpec kHostFamilies[] = {
    {"ruroviz_build_info", "The exporter's version and the system the figures come from.",
     MetricType::Gauge},
    {"ruroviz_processes", "Processes the system listed.", MetricType::Gauge},
    {"ruroviz_processes_short_form",
     "Processes whose module list could not be read (kernel threads among them).",
     MetricType::Gauge},
    {"ruroviz_processes_left_out",
     "Processes that could not be opened (other users' without privilege, or gone).",
     MetricType::Gauge},
    {"ruroviz_drivers", "Loaded drivers (kernel modules).", MetricType::Gauge},
    {"ruroviz_scrape_duration_seconds", "Time spent reading and grouping the figures.",
     MetricType::Gauge},
    {"ruroviz_series_capped",
     "Series of each family left out of this scrape to stay within --series.max.",
     MetricType::Gauge},
};

// A group's figures, one family each.
struct GroupFamily {
    FamilySpec spec;
    double (*value)(const GroupRow&);
    std::string_view mode = {};  // the mode label of the CPU seconds
};

const GroupFamily kGroupFamilies[] = {
    {{"ruroviz_group_processes", "Processes of the group.", MetricType::Gauge},
     [](const GroupRow& r) { return static_cast<double>(r.processes); }},
    {{"ruroviz_group_cpu_seconds_total",
      "CPU time the group's processes used, by mode; members that exit take nothing away.",
      MetricType::Counter},
     [](const GroupRow& r) { return r.userSeconds; },
     "user"},
    {{"ruroviz_group_cpu_seconds_total", "", MetricType::Counter},
     [](const GroupRow& r) { return r.systemSeconds; },
     "system"},
    {{"ruroviz_group_working_set_bytes", "Resident memory of the group's processes.",
      MetricType::Gauge},
     [](const GroupRow& r) { return static_cast<double>(r.workingSet); }},
    {{"ruroviz_group_peak_working_set_bytes",
      "The sum of the group's processes' peak resident memory.", MetricType::Gauge},
     [](const GroupRow& r) { return static_cast<double>(r.peakWorkingSet); }},
    {{"ruroviz_group_private_bytes", "Private writable memory of the group's processes.",
      MetricType::Gauge},
     [](const GroupRow& r) { return static_cast<double>(r.privateBytes); }},
    {{"ruroviz_group_page_faults_total", "Page faults of the group's processes.",
      MetricType::Counter},
     [](const GroupRow& r) { return r.pageFaults; }},
    {{"ruroviz_group_handles", "Open handles (file descriptors) of the group's processes.",
      MetricType::Gauge},
     [](const GroupRow& r) { return static_cast<double>(r.handles); }},
    {{"ruroviz_group_oldest_start_time_seconds",
      "Start of the group's oldest process, in seconds since 1970 (absent while empty).",
      MetricType::Gauge},
     [](const GroupRow& r) { return r.oldestStart; }},
};

// The host's series are few and fixed, and always written: its families' (seven) and one
// ruroviz_series_capped for each family the budget holds (seventeen).
constexpr std::size_t kHostSeries = 24;

constexpr FamilySpec kDriverFamily = {"ruroviz_driver_info", "A loaded driver (kernel module).",
                                      MetricType::Gauge};
constexpr FamilySpec kModuleFamily = {"ruroviz_module_processes", "Processes that map the module.",
                                      MetricType::Gauge};

// One process's figures, one family each.
struct ProcessFamily {
    FamilySpec spec;
    double (*value)(const ProcessFacts&);
    std::string_view mode = {};
};

const ProcessFamily kProcessFamilies[] = {
    {{"ruroviz_process_start_time_seconds",
      "The process's start, in seconds since 1970: with the pid, its identity.", MetricType::Gauge},
     [](const ProcessFacts& p) { return UnixSeconds(p.creationTicks); }},
    {{"ruroviz_process_cpu_seconds_total", "CPU time the process used, by mode.",
      MetricType::Counter},
     [](const ProcessFacts& p) { return p.userSeconds; },
     "user"},
    {{"ruroviz_process_cpu_seconds_total", "", MetricType::Counter},
     [](const ProcessFacts& p) { return p.systemSeconds; },
     "system"},
    {{"ruroviz_process_working_set_bytes", "Resident memory of the process.", MetricType::Gauge},
     [](const ProcessFacts& p) { return static_cast<double>(p.workingSet); }},
    {{"ruroviz_process_private_bytes", "Private writable memory of the process.",
      MetricType::Gauge},
     [](const ProcessFacts& p) { return static_cast<double>(p.privateBytes); }},
    {{"ruroviz_process_page_faults_total", "Page faults of the process.", MetricType::Counter},
     [](const ProcessFacts& p) { return static_cast<double>(p.pageFaults); }},
    {{"ruroviz_process_handles", "Open handles (file descriptors) of the process.",
      MetricType::Gauge},
     [](const ProcessFacts& p) { return static_cast<double>(p.handles); }},
};
constexpr FamilySpec kProcessInfoFamily = {
    "ruroviz_process_info", "A process with series of its own: its name and executable.",
    MetricType::Gauge};

// The families being filled, by name, in the order they were first asked for.
class Families {
  public:
    MetricFamily& Of(const FamilySpec& spec) {
        const auto [it, added] = index_.try_emplace(std::string(spec.name), families_.size());
        if (added) {
            MetricFamily family;
            family.name = spec.name;
            family.help = spec.help;
            family.type = spec.type;
            families_.push_back(std::move(family));
        }
        return families_[it->second];
    }

    void Add(const FamilySpec& spec, Labels labels, double value) {
        ClientMetric metric;
        metric.label = std::move(labels);
        if (spec.type == MetricType::Counter) {
            metric.counter.value = value;
        } else {
            metric.gauge.value = value;
        }
        Of(spec).metric.push_back(std::move(metric));
    }

    std::vector<MetricFamily> Take() {
        std::erase_if(families_, [](const MetricFamily& f) { return f.metric.empty(); });
        return std::move(families_);
    }

  private:
    std::vector<MetricFamily> families_;
    std::map<std::string, std::size_t> index_;
};

// Series handed out against --series.max; what is refused is counted by family.
class SeriesBudget {
  public:
    explicit SeriesBudget(std::size_t left) : left_(left) {}

    // Whether a unit of `families.size()` series fits; if not, each is counted as capped.
    template <typename Names>
    bool Take(const Names& families) {
        const std::size_t count = std::size(families);
        if (count <= left_) {
            left_ -= count;
            return true;
        }
        for (const std::string_view name : families) {
            ++capped_[std::string(name)];
        }
        return false;
    }

    void Declare(std::string_view family) { capped_.try_emplace(std::string(family), 0); }
    const std::map<std::string, std::size_t>& Capped() const { return capped_; }

  private:
    std::size_t left_;
    std::map<std::string, std::size_t> capped_;
};

Labels Label(std::string_view name, std::string value) {
    return Labels{{std::string(name), std::move(value)}};
}

Labels WithMode(Labels labels, std::string_view mode) {
    if (!mode.empty()) {
        labels.push_back({"mode", std::string(mode)});
    }
    return labels;
}

void AddGroups(Families& out, SeriesBudget& budget, const std::vector<GroupRow>& rows) {
    std::vector<std::string_view> names;
    for (const auto& family : kGroupFamilies) {
        names.push_back(family.spec.name);
        budget.Declare(family.spec.name);
    }
    for (const auto& family : kGroupFamilies) {
        out.Of(family.spec);  // the families keep their order, whatever comes first
    }
    for (const GroupRow& row : rows) {
        const bool empty = row.processes == 0;
        auto unit = names;
        if (empty) {
            unit.pop_back();  // no oldest start without a member
        }
        if (!budget.Take(unit)) {
            continue;
        }
        for (const auto& family : kGroupFamilies) {
            if (empty &&
                family.spec.name == kGroupFamilies[std::size(kGroupFamilies) - 1].spec.name) {
                continue;
            }
            out.Add(family.spec, WithMode(Label("name", row.name), family.mode), family.value(row));
        }
    }
}

void AddDrivers(Families& out, SeriesBudget& budget, const std::vector<DriverFacts>& drivers) {
    budget.Declare(kDriverFamily.name);
    std::set<std::pair<std::string, std::string>> distinct;
    for (const DriverFacts& driver : drivers) {
        distinct.emplace(LabelValue(driver.name), LabelValue(driver.file));
    }
    const std::string_view unit[] = {kDriverFamily.name};
    for (const auto& [name, file] : distinct) {
        if (budget.Take(unit)) {
            out.Add(kDriverFamily, Labels{{"file", file}, {"name", name}}, 1);
        }
    }
}

void AddModules(Families& out, SeriesBudget& budget, const std::vector<ProcessFacts>& processes,
                const std::optional<std::regex>& include) {
    budget.Declare(kModuleFamily.name);
    std::map<std::string, std::size_t> mapping;
    std::set<std::string> own;
    for (const ProcessFacts& process : processes) {
        own.clear();
        for (const std::string& path : process.modules) {
            if (!include || std::regex_match(path, *include)) {
                own.insert(LabelValue(path));
            }
        }
        for (const std::string& module : own) {
            ++mapping[module];
        }
    }
    const std::string_view unit[] = {kModuleFamily.name};
    for (const auto& [module, count] : mapping) {
        if (budget.Take(unit)) {
            out.Add(kModuleFamily, Label("module", module), static_cast<double>(count));
        }
    }
}

void AddProcesses(Families& out, SeriesBudget& budget, const std::vector<ProcessFacts>& processes,
                  const ExpositionSettings& settings) {
    std::vector<std::string_view> unit{kProcessInfoFamily.name};
    budget.Declare(kProcessInfoFamily.name);
    out.Of(kProcessInfoFamily);
    for (const auto& family : kProcessFamilies) {
        unit.push_back(family.spec.name);
        budget.Declare(family.spec.name);
        out.Of(family.spec);
    }
    for (const ProcessFacts* process :
         ChosenProcesses(processes, settings.processInclude, settings.processTop)) {
        if (!budget.Take(unit)) {
            continue;
        }
        const std::string pid = std::to_string(process->pid);
        out.Add(kProcessInfoFamily,
                Labels{{"exe", LabelValue(process->executable)},
                       {"name", LabelValue(process->name)},
                       {"pid", pid}},
                1);
        for (const auto& family : kProcessFamilies) {
            out.Add(family.spec, WithMode(Label("pid", pid), family.mode), family.value(*process));
        }
    }
}

std::size_t ShortForms(const HostFacts& host) {
    return static_cast<std::size_t>(
        std::count_if(host.processes.begin(), host.processes.end(),
                      [](const ProcessFacts& p) { return p.shortForm; }));
}

}  // namespace

std::vector<const ProcessFacts*> ChosenProcesses(const std::vector<ProcessFacts>& processes,
                                                 const std::optional<std::regex>& include,
                                                 std::size_t top) {
    std::vector<const ProcessFacts*> chosen;
    std::vector<const ProcessFacts*> rest;
    for (const ProcessFacts& process : processes) {
        (include && std::regex_match(process.name, *include) ? chosen : rest).push_back(&process);
    }
    const std::size_t largest = std::min(top, rest.size());
    std::partial_sort(rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(largest), rest.end(),
                      [](const ProcessFacts* a, const ProcessFacts* b) {
                          return a->workingSet != b->workingSet ? a->workingSet > b->workingSet
                                                                : a->pid < b->pid;
                      });
    chosen.insert(chosen.end(), rest.begin(), rest.begin() + static_cast<std::ptrdiff_t>(largest));
    std::sort(chosen.begin(), chosen.end(),
              [](const ProcessFacts* a, const ProcessFacts* b) { return a->pid < b->pid; });
    return chosen;
}

std::string WriteExposition(const ScrapeFigures& figures, const ExpositionSettings& settings) {
    const HostFacts& host = *figures.host;
    Families out;
    SeriesBudget budget(settings.seriesMax > kHostSeries ? settings.seriesMax - kHostSeries : 0);
    for (const auto& spec : kHostFamilies) {
        out.Of(spec);
    }
    out.Add(kHostFamilies[0], Labels{{"os", host.os}, {"version", figures.version}}, 1);
    out.Add(kHostFamilies[1], {}, static_cast<double>(host.enumerated));
    out.Add(kHostFamilies[2], {}, static_cast<double>(ShortForms(host)));
    out.Add(kHostFamilies[3], {}, static_cast<double>(host.leftOut));
    if (settings.drivers && host.driversRead) {
        out.Add(kHostFamilies[4], {}, static_cast<double>(host.drivers.size()));
    }
    out.Add(kHostFamilies[5], {}, figures.durationSeconds);

    if (settings.groups && figures.groups) {
        AddGroups(out, budget, *figures.groups);
    }
    if (settings.drivers) {
        AddDrivers(out, budget, host.drivers);
    }
    if (settings.modules) {
        AddModules(out, budget, host.processes, settings.modulesInclude);
    }
    if (settings.processInclude || settings.processTop > 0) {
        AddProcesses(out, budget, host.processes, settings);
    }
    for (const auto& [family, count] : budget.Capped()) {
        out.Add(kHostFamilies[6], Label("family", family), static_cast<double>(count));
    }

    std::ostringstream text;
    prometheus::TextSerializer().Serialize(text, out.Take());
    return std::move(text).str();
}

}  // namespace ruroviz::exporter
