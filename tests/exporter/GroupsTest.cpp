// Groups across scrapes: monotonic counters, expected groups, retention, the limit.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/ruroviz-exporter/Groups.h"

namespace ruroviz::exporter {
namespace {

using namespace std::chrono_literals;

ProcessFacts Process(ProcessId pid, std::string name, double userSeconds = 0,
                     std::uint64_t creationTicks = 133'000'000'000'000'000) {
    ProcessFacts facts;
    facts.pid = pid;
    facts.name = std::move(name);
    facts.userSeconds = userSeconds;
    facts.creationTicks = creationTicks + pid;
    facts.workingSet = 1000;
    return facts;
}

const GroupRow* Find(const std::vector<GroupRow>& rows, std::string_view name) {
    for (const auto& row : rows) {
        if (row.name == name) {
            return &row;
        }
    }
    return nullptr;
}

std::vector<std::string> Names(const std::vector<GroupRow>& rows) {
    std::vector<std::string> names;
    for (const auto& row : rows) {
        names.push_back(row.name);
    }
    return names;
}

const GroupTable::Clock::time_point kStart{};

TEST(GroupsTest, GroupsByNameWithKernelThreadsInOne) {
    GroupTable table({});
    auto worker = Process(10, "kworker/0:1");
    worker.kernelThread = true;
    auto other = Process(11, "kworker/1:0-events");
    other.kernelThread = true;
    const auto rows = table.Update(
        {Process(1, "bash"), Process(2, "bash"), worker, other, Process(3, "sshd")}, kStart);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"[kernel]", "bash", "sshd"}));
    EXPECT_EQ(Find(rows, "bash")->processes, 2u);
    EXPECT_EQ(Find(rows, "bash")->workingSet, 2000u);
    EXPECT_EQ(Find(rows, "[kernel]")->processes, 2u);
}

// A member that exits takes nothing away; one that arrives brings what it has used; a
// reused pid (another start time) is another process.
TEST(GroupsTest, CpuSecondsOnlyGrow) {
    GroupTable table({});
    EXPECT_DOUBLE_EQ(
        Find(table.Update({Process(1, "w", 5), Process(2, "w", 3)}, kStart), "w")->userSeconds, 8);
    EXPECT_DOUBLE_EQ(Find(table.Update({Process(1, "w", 6)}, kStart + 15s), "w")->userSeconds, 9);
    EXPECT_DOUBLE_EQ(
        Find(table.Update({Process(1, "w", 6), Process(2, "w", 1, 1)}, kStart + 30s), "w")
            ->userSeconds,
        10);
    // A figure that goes back (never, from a live system) is not subtracted.
    EXPECT_DOUBLE_EQ(
        Find(table.Update({Process(1, "w", 2), Process(2, "w", 1, 1)}, kStart + 45s), "w")
            ->userSeconds,
        10);
    EXPECT_DOUBLE_EQ(
        Find(table.Update({Process(1, "w", 7), Process(2, "w", 1, 1)}, kStart + 60s), "w")
            ->userSeconds,
        11);
}

TEST(GroupsTest, ExpectedGroupsReportZeroFromTheFirstScrape) {
    GroupTable table({{"sshd", "cron"}, 500, 1h});
    auto rows = table.Update({Process(1, "bash")}, kStart);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"cron", "sshd", "bash"}));
    EXPECT_EQ(Find(rows, "sshd")->processes, 0u);
    EXPECT_EQ(Find(rows, "sshd")->oldestStart, 0);
    rows = table.Update({Process(1, "bash"), Process(2, "sshd")}, kStart + 15s);
    EXPECT_EQ(Find(rows, "sshd")->processes, 1u);
    EXPECT_GT(Find(rows, "sshd")->oldestStart, 0);
    rows = table.Update({}, kStart + 10h);  // long gone: still there, with 0
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"cron", "sshd"}));
    EXPECT_EQ(Find(rows, "sshd")->processes, 0u);
}

TEST(GroupsTest, AnEmptyGroupLeavesAfterTheRetention) {
    GroupTable table({{}, 500, 10min});
    table.Update({Process(1, "job")}, kStart);
    auto rows = table.Update({}, kStart + 10min);
    ASSERT_TRUE(Find(rows, "job"));
    EXPECT_EQ(Find(rows, "job")->processes, 0u);
    EXPECT_TRUE(table.Update({}, kStart + 10min + 1s).empty());
    // Back again: a new group, its counter from what its members used.
    rows = table.Update({Process(2, "job", 4)}, kStart + 11min);
    EXPECT_DOUBLE_EQ(Find(rows, "job")->userSeconds, 4);
}

TEST(GroupsTest, TheRestGoesToOtherBeyondTheLimit) {
    GroupTable table({{"keep"}, 2, 1min});
    auto rows = table.Update(
        {Process(1, "a"), Process(2, "b"), Process(3, "c"), Process(4, "d"), Process(5, "keep")},
        kStart);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"keep", "[other]", "a", "b"}));
    EXPECT_EQ(Find(rows, "[other]")->processes, 2u);
    // Once "a" has left, "c" finds room; "d" stays in [other].
    rows = table.Update({Process(2, "b"), Process(3, "c"), Process(4, "d")}, kStart + 2min);
    EXPECT_EQ(Names(rows), (std::vector<std::string>{"keep", "[other]", "b", "c"}));
    EXPECT_EQ(Find(rows, "[other]")->processes, 1u);
}

TEST(GroupsTest, GroupNamesAreLabelValues) {
    GroupTable table({});
    const auto rows = table.Update({Process(1,
                                            "bad\xFF"
                                            "name")},
                                   kStart);
    EXPECT_EQ(rows.at(0).name,
              "bad\xEF\xBF\xBD"
              "name");
}

}  // namespace
}  // namespace ruroviz::exporter
