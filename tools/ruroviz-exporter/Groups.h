#pragma once

// Processes grouped by the name the tree gives them, across scrapes:
// - a group's CPU seconds and page faults only grow: each member's growth since the last
//   scrape is added, so a member that exits takes nothing away;
// - the expected groups always report, with 0 processes while none runs;
// - any other group reports while it has members and for `retention` after its last one
//   left, then leaves (its series end, with no stale series kept for ever);
// - at most `max` groups besides [other]: a process whose group finds no room counts in
//   [other] until a place frees.
// Kernel threads make one group, [kernel]. The state held is one record per live process
// and per reporting group.

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "tools/ruroviz-exporter/HostFacts.h"

namespace ruroviz::exporter {

inline constexpr std::string_view kOtherGroup = "[other]";
inline constexpr std::string_view kKernelGroup = "[kernel]";

struct GroupSettings {
    std::vector<std::string> expected;
    std::size_t max = 500;
    std::chrono::seconds retention{3600};
};

struct GroupRow {
    std::string name;  // a label value already (LabelValue)
    bool expected = false;
    std::size_t processes = 0;
    double userSeconds = 0;    // counter
    double systemSeconds = 0;  // counter
    double pageFaults = 0;     // counter
    std::uint64_t workingSet = 0;
    std::uint64_t peakWorkingSet = 0;
    std::uint64_t privateBytes = 0;
    std::uint64_t handles = 0;
    double oldestStart = 0;  // Unix seconds; 0 while the group is empty
};

class GroupTable {
  public:
    using Clock = std::chrono::steady_clock;

    explicit GroupTable(GroupSettings settings);

    // The groups after this scrape's processes, expected ones first, then by name.
    std::vector<GroupRow> Update(const std::vector<ProcessFacts>& processes, Clock::time_point now);

    // The group a process with these facts counts in, were it new now.
    static std::string GroupName(const ProcessFacts& facts);

  private:
    struct Group {
        GroupRow row;
        Clock::time_point lastMember;
    };
    struct MemberKey {
        ProcessId pid;
        std::uint64_t creationTicks;
        bool operator==(const MemberKey&) const = default;
    };
    struct MemberKeyHash {
        std::size_t operator()(const MemberKey& key) const {
            return std::hash<std::uint64_t>()(key.pid * 0x9E3779B97F4A7C15ull ^ key.creationTicks);
        }
    };
    // What a process had used at the last scrape.
    struct Member {
        double userSeconds = 0;
        double systemSeconds = 0;
        double pageFaults = 0;
    };

    Group& Admit(const std::string& name, Clock::time_point now);

    GroupSettings settings_;
    std::unordered_map<std::string, Group> groups_;
    std::size_t named_ = 0;  // groups besides [other] that are not expected
    std::unordered_map<MemberKey, Member, MemberKeyHash> members_;
};

}  // namespace ruroviz::exporter
