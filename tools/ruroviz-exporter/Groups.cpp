#include "tools/ruroviz-exporter/Groups.h"

#include <algorithm>
#include <utility>

#include "tools/ruroviz-exporter/LabelValue.h"

namespace ruroviz::exporter {

namespace {

double Growth(double now, double before) { return now > before ? now - before : 0; }

void ClearGauges(GroupRow& row) {
    row.processes = 0;
    row.workingSet = 0;
    row.peakWorkingSet = 0;
    row.privateBytes = 0;
    row.handles = 0;
    row.oldestStart = 0;
}

}  // namespace

GroupTable::GroupTable(GroupSettings settings) : settings_(std::move(settings)) {
    for (const auto& name : settings_.expected) {
        Group group;
        group.row.name = LabelValue(name);
        group.row.expected = true;
        groups_.emplace(group.row.name, std::move(group));
    }
}

std::string GroupTable::GroupName(const ProcessFacts& facts) {
    return facts.kernelThread ? std::string(kKernelGroup) : LabelValue(facts.name);
}

GroupTable::Group& GroupTable::Admit(const std::string& name, Clock::time_point now) {
    if (const auto it = groups_.find(name); it != groups_.end()) {
        return it->second;
    }
    const bool room = named_ < settings_.max;
    const std::string& admitted = room ? name : std::string(kOtherGroup);
    auto [it, added] = groups_.try_emplace(admitted);
    if (added) {
        it->second.row.name = admitted;
        it->second.lastMember = now;
        if (admitted != kOtherGroup) {
            ++named_;
        }
    }
    return it->second;
}

std::vector<GroupRow> GroupTable::Update(const std::vector<ProcessFacts>& processes,
                                         Clock::time_point now) {
    // Groups empty for longer than the retention leave first, so that their places serve
    // this scrape's processes.
    for (auto it = groups_.begin(); it != groups_.end();) {
        Group& group = it->second;
        if (!group.row.expected && now - group.lastMember > settings_.retention) {
            if (group.row.name != kOtherGroup) {
                --named_;
            }
            it = groups_.erase(it);
            continue;
        }
        ClearGauges(group.row);
        ++it;
    }
    std::unordered_map<MemberKey, Member, MemberKeyHash> members;
    members.reserve(processes.size());
    for (const ProcessFacts& facts : processes) {
        Group& group = Admit(GroupName(facts), now);
        GroupRow& row = group.row;
        const MemberKey key{facts.pid, facts.creationTicks};
        const Member current{facts.userSeconds, facts.systemSeconds,
                             static_cast<double>(facts.pageFaults)};
        Member before;  // a new process brings everything it has used so far
        if (const auto it = members_.find(key); it != members_.end()) {
            before = it->second;
        }
        row.userSeconds += Growth(current.userSeconds, before.userSeconds);
        row.systemSeconds += Growth(current.systemSeconds, before.systemSeconds);
        row.pageFaults += Growth(current.pageFaults, before.pageFaults);
        // Never below what was counted: a figure that went back (a reused pid with the
        // same start tick) counts from where it stood.
        members[key] = Member{std::max(current.userSeconds, before.userSeconds),
                              std::max(current.systemSeconds, before.systemSeconds),
                              std::max(current.pageFaults, before.pageFaults)};
        ++row.processes;
        row.workingSet += facts.workingSet;
        row.peakWorkingSet += facts.peakWorkingSet;
        row.privateBytes += facts.privateBytes;
        row.handles += facts.handles;
        const double start = UnixSeconds(facts.creationTicks);
        if (start > 0 && (row.oldestStart == 0 || start < row.oldestStart)) {
            row.oldestStart = start;
        }
        group.lastMember = now;
    }
    members_ = std::move(members);

    std::vector<GroupRow> rows;
    rows.reserve(groups_.size());
    for (const auto& [name, group] : groups_) {
        rows.push_back(group.row);
    }
    std::sort(rows.begin(), rows.end(), [](const GroupRow& a, const GroupRow& b) {
        return a.expected != b.expected ? a.expected : a.name < b.name;
    });
    return rows;
}

}  // namespace ruroviz::exporter
