// A scrape of a capture: what the collectors read, what the exposition says, what the cap
// leaves out.

#include <gtest/gtest.h>

#include <string>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tools/ruroviz-exporter/ExporterOptions.h"
#include "tools/ruroviz-exporter/Scraper.h"

namespace ruroviz::exporter {
namespace {

// A Linux capture: two bash (one maps libc twice), a kernel thread, a process whose name
// needs the format's escapes and a repair, one that cannot be opened, and three drivers of
// which two are alike.
constexpr char kCapture[] = R"({"format": "ruroviz-snapshot", "version": 1,
 "system": {"pathSeparator": "/"},
 "processes": [
  {"id": 1, "handle": 8, "modules": [
     {"handle": 4096, "fileName": "/usr/bin/bash"},
     {"handle": 8192, "fileName": "/usr/lib/x86_64-linux-gnu/libc.so.6"},
     {"handle": 12288, "fileName": "/usr/lib/x86_64-linux-gnu/libc.so.6"}],
   "memoryCounters": {"WorkingSetSize": 4096000, "PeakWorkingSetSize": 5000000,
                      "PagefileUsage": 1000, "PageFaultCount": 7},
   "times": {"creation": 133500000000000000, "exit": 0, "kernel": 20000000, "user": 10000000},
   "native": {"handleCount": 4}},
  {"id": 2, "handle": 12, "imageName": "kthreadd",
   "native": {"basicInformation": {"UniqueProcessId": 2, "InheritedFromUniqueProcessId": 0}}},
  {"id": 30, "handle": 16, "imageName": "kworker/0:1",
   "native": {"basicInformation": {"UniqueProcessId": 30, "InheritedFromUniqueProcessId": 2}}},
  {"id": 40, "handle": 20, "modules": [
     {"handle": 4096, "fileName": "/usr/bin/bash"},
     {"handle": 8192, "fileName": "/usr/lib/x86_64-linux-gnu/libc.so.6"}],
   "memoryCounters": {"WorkingSetSize": 1000},
   "times": {"creation": 133500000010000000, "exit": 0, "kernel": 0, "user": 5000000}},
  {"id": 50, "handle": 24, "modules": [{"handle": 4096, "fileName": "/opt/a\"b\\c\nd\u00ff"}]},
  {"id": 60}
 ],
 "drivers": [
  {"imageBase": 0, "baseName": "ext4", "fileName": "/lib/modules/6.1/ext4.ko"},
  {"imageBase": 0, "baseName": "ext4", "fileName": "/lib/modules/6.1/ext4.ko"},
  {"imageBase": 18446744072639160320, "baseName": "vmlinux", "fileName": ""}]
})";

// The replay, counting the calls that only some collectors need.
class CountingServices : public snapshot::SnapshotServices {
  public:
    CountingServices() : SnapshotServices(snapshot::ParseSnapshot(kCapture, "capture")) {}
    int driverLists = 0;
    int moduleNames = 0;
    bool EnumDeviceDrivers(std::vector<std::uint64_t>& bases) override {
        ++driverLists;
        return SnapshotServices::EnumDeviceDrivers(bases);
    }
    std::string GetModuleFileNameExA(Handle process, Handle module) override {
        ++moduleNames;
        return SnapshotServices::GetModuleFileNameExA(process, module);
    }
};

ExporterOptions Options(std::vector<std::string_view> args) {
    return std::get<ExporterOptions>(ParseExporterOptions(args));
}

std::string Scrape(const ExporterOptions& options, CountingServices& services) {
    return Scraper(options, false).Scrape(services);
}

bool Has(const std::string& text, const std::string& line) {
    return text.find("\n" + line + "\n") != std::string::npos;
}

TEST(ExpositionTest, TheDefaultCollectorsSayWhatTheCaptureHolds) {
    CountingServices services;
    const std::string text = Scrape(Options({}), services);
    EXPECT_TRUE(Has(text, "ruroviz_processes 6")) << text;
    EXPECT_TRUE(Has(text, "ruroviz_processes_left_out 1"));
    EXPECT_TRUE(Has(text, "ruroviz_processes_short_form 2"));
    EXPECT_TRUE(Has(text, "ruroviz_drivers 3"));
    EXPECT_TRUE(Has(text, R"(ruroviz_build_info{os="linux",version=")" RUROVIZ_VERSION R"("} 1)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_group_processes{name="bash"} 2)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_group_processes{name="[kernel]"} 2)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_group_cpu_seconds_total{name="bash",mode="user"} 1.5)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_group_cpu_seconds_total{name="bash",mode="system"} 2)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_group_working_set_bytes{name="bash"} 4097000)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_group_handles{name="bash"} 4)"));
    // 2024-01-17T21:20:00Z: the older bash's start (FILETIME 133500000000000000).
    EXPECT_TRUE(Has(text, R"(ruroviz_group_oldest_start_time_seconds{name="bash"} 1705526400)"));
    // The name's file part, repaired (U+00FF is valid) and escaped by the format.
    EXPECT_TRUE(Has(text, "ruroviz_group_processes{name=\"a\\\"b\\\\c\\nd\u00ff\"} 1")) << text;
    // One series a driver, without its address.
    EXPECT_TRUE(Has(text, R"(ruroviz_driver_info{file="/lib/modules/6.1/ext4.ko",name="ext4"} 1)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_driver_info{file="",name="vmlinux"} 1)"));
    EXPECT_EQ(text.find("18446744072639160320"), std::string::npos);
    EXPECT_EQ(text.find("ruroviz_module_processes"), std::string::npos);
    EXPECT_EQ(text.find("ruroviz_process_info"), std::string::npos);
    EXPECT_EQ(text.back(), '\n');
    // The module list is read for the executable's name alone.
    EXPECT_EQ(services.moduleNames, 3);
    EXPECT_EQ(services.driverLists, 1);
}

TEST(ExpositionTest, ModulesCountProcessesNotMappings) {
    CountingServices services;
    const std::string text =
        Scrape(Options({"--collector.modules", "--no-collector.drivers"}), services);
    EXPECT_TRUE(
        Has(text, R"(ruroviz_module_processes{module="/usr/lib/x86_64-linux-gnu/libc.so.6"} 2)"))
        << text;
    EXPECT_TRUE(Has(text, R"(ruroviz_module_processes{module="/usr/bin/bash"} 2)"));
    EXPECT_EQ(services.driverLists, 0);
    EXPECT_EQ(text.find("ruroviz_drivers"), std::string::npos);

    CountingServices again;
    const std::string some = Scrape(Options({"--collector.modules.include=.*/libc\\..*"}), again);
    EXPECT_TRUE(
        Has(some, R"(ruroviz_module_processes{module="/usr/lib/x86_64-linux-gnu/libc.so.6"} 2)"));
    EXPECT_EQ(some.find(R"(module="/usr/bin/bash")"), std::string::npos);
}

TEST(ExpositionTest, SingleProcessesByNameAndByWorkingSet) {
    CountingServices services;
    const std::string text = Scrape(
        Options({"--collector.process.include=kworker.*", "--collector.process.top=1"}), services);
    EXPECT_TRUE(Has(text, R"(ruroviz_process_info{exe="",name="kworker/0:1",pid="30"} 1)")) << text;
    EXPECT_TRUE(Has(text, R"(ruroviz_process_info{exe="/usr/bin/bash",name="bash",pid="1"} 1)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_process_start_time_seconds{pid="1"} 1705526400)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_process_working_set_bytes{pid="1"} 4096000)"));
    EXPECT_EQ(text.find(R"(pid="40")"), std::string::npos);
}

// The cap leaves whole groups out, says how many series of each family it cut, and the
// total stays within it.
TEST(ExpositionTest, TheSeriesCapHoldsAndSaysWhatItCut) {
    CountingServices services;
    const std::string text = Scrape(
        Options({"--series.max=100",
                 "--groups.expect=" + std::string("e01,e02,e03,e04,e05,e06,e07,e08,e09,e10")}),
        services);
    std::size_t series = 0;
    for (std::size_t at = 0; (at = text.find('\n', at)) != std::string::npos; ++at) {
        series += at + 1 < text.size() && text[at + 1] != '#' ? 1 : 0;
    }
    EXPECT_LE(series, 100u);
    // 76 places: nine expected groups of 8 series (an empty one has no oldest start); the
    // tenth and the three others (9 series each) do not fit; the two drivers still do.
    EXPECT_TRUE(Has(text, R"(ruroviz_series_capped{family="ruroviz_group_processes"} 4)")) << text;
    EXPECT_TRUE(Has(text, R"(ruroviz_series_capped{family="ruroviz_group_cpu_seconds_total"} 8)"));
    EXPECT_TRUE(
        Has(text, R"(ruroviz_series_capped{family="ruroviz_group_oldest_start_time_seconds"} 3)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_series_capped{family="ruroviz_driver_info"} 0)"));
    EXPECT_TRUE(Has(text, R"(ruroviz_group_processes{name="e09"} 0)"));  // expected ones first
    EXPECT_EQ(text.find(R"(name="e10")"), std::string::npos);
    EXPECT_EQ(text.find(R"(name="bash")"), std::string::npos);
}

}  // namespace
}  // namespace ruroviz::exporter
