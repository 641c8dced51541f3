#include "tools/ruroviz-print/SnapshotDiff.h"

#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "tools/ruroviz-print/BranchReplay.h"
#include "tools/ruroviz-print/LeafCopies.h"
#include "tree/TreeShape.h"

namespace ruroviz {

namespace {

using snapshot::ProcessRecord;
using snapshot::Snapshot;

// Joins the parts of an identity; no node text holds it in practice, and a clash only
// merges two modules or drivers.
constexpr char kPart = '\x1f';

// What tells a process from an earlier one with the same id: the creation time the
// capture records for it, else the one its Time leaves were built from; nullopt where the
// capture has neither (an older capture's short form).
std::optional<std::uint64_t> CreationOf(const ProcessRecord& record) {
    if (record.identity) {
        return record.identity->creation;
    }
    if (record.times) {
        return record.times->creation;
    }
    return std::nullopt;
}

// A leaf's label is its text up to the first ": " ("WorkingSetSize: "); its value is the
// rest ("389120 Byte", "&H1A4").
std::pair<std::string_view, std::string_view> SplitLeaf(std::string_view text) {
    const auto end = text.find(shape::kLabelEnd);
    if (end == std::string_view::npos) {
        return {text, {}};
    }
    const auto value = end + shape::kLabelEnd.size();
    return {text.substr(0, value), text.substr(value)};
}

// A child of a branch node: a group (a keyed node: category, DDK group, module) or a leaf.
struct Child {
    std::uint32_t node = 0;
    bool group = false;
    std::string_view label;        // a group's text, a leaf's label
    std::string_view value;        // a leaf's value
    std::uint32_t occurrence = 0;  // among the siblings of the same label
    bool matched = false;
};

bool SameKind(const Child& a, const Child& b) { return a.group == b.group && a.label == b.label; }

std::vector<Child> ChildrenOf(const TreeView& tree, std::uint32_t parent) {
    std::vector<Child> children;
    for (auto at = tree.FirstChildIndex(parent); at != 0; at = tree.NextIndex(at)) {
        Child child{at, !tree.KeyOf(at).empty(), tree.TextOf(at), {}, 0, false};
        if (!child.group) {
            std::tie(child.label, child.value) = SplitLeaf(child.label);
        }
        children.push_back(child);
    }
    // Labels repeat rarely and groups are small, except the module list of a process
    // with very many modules: counted through a map there.
    constexpr std::size_t kLinearAtMost = 64;
    if (children.size() <= kLinearAtMost) {
        for (std::size_t i = 0; i < children.size(); ++i) {
            for (std::size_t k = 0; k < i; ++k) {
                children[i].occurrence += SameKind(children[k], children[i]);
            }
        }
    } else {
        std::unordered_map<std::string_view, std::uint32_t> seen[2];
        for (Child& child : children) {
            child.occurrence = seen[child.group][child.label]++;
        }
    }
    return children;
}

bool SameChild(const Child& a, const Child& b) {
    return SameKind(a, b) && a.occurrence == b.occurrence;
}

// The position in `olds` of the unmatched child that is `wanted`, trying `hint` first
// (both captures list their children in the same order, as a rule).
std::optional<std::size_t> MatchOf(std::vector<Child>& olds, const Child& wanted,
                                   std::size_t hint) {
    if (hint < olds.size() && !olds[hint].matched && SameChild(olds[hint], wanted)) {
        return hint;
    }
    for (std::size_t i = 0; i < olds.size(); ++i) {
        if (!olds[i].matched && SameChild(olds[i], wanted)) {
            return i;
        }
    }
    return std::nullopt;
}

// A module's identity: its file and its base, and which of equal ones it is.
std::string ModuleIdentity(BranchReplay& side, std::uint32_t module,
                           std::unordered_map<std::string, std::uint32_t>& seen) {
    const ModuleFacts facts = side.ModuleOf(module).value_or(ModuleFacts{});
    std::string identity = facts.fileName;
    identity += kPart;
    identity += std::to_string(facts.base);
    identity += kPart;
    identity += std::to_string(seen[identity]++);
    return identity;
}

// A driver's identity: its names and its image base, and which of equal ones it is.
std::string DriverIdentity(const BranchReplay& side, std::uint32_t driver,
                           std::unordered_map<std::string, std::uint32_t>& seen) {
    const DriverFacts facts = side.DriverOf(driver).value_or(DriverFacts{});
    std::string identity = facts.baseName;
    identity += kPart;
    identity += facts.fileName;
    identity += kPart;
    identity += std::to_string(facts.base);
    identity += kPart;
    identity += std::to_string(seen[identity]++);
    return identity;
}

// The processes of one capture that the comparison looks at, by id.
std::unordered_map<ProcessId, const ProcessRecord*> ProcessesById(
    const Snapshot& data, const DiffOptions& options, std::optional<ProcessId> leftOut,
    std::vector<const ProcessRecord*>& order) {
    std::unordered_map<ProcessId, const ProcessRecord*> byId;
    if (!data.processes) {
        return byId;
    }
    for (const ProcessRecord& record : *data.processes) {
        if ((options.onlyProcess && record.id != *options.onlyProcess) ||
            (leftOut && record.id == *leftOut)) {
            continue;
        }
        byId.emplace(record.id, &record);
        order.push_back(&record);
    }
    return byId;
}

class Differ {
  public:
    Differ(Snapshot older, Snapshot newer, const DiffOptions& options)
        : options_(options),
          older_(std::move(older), options.pathSeparator),
          newer_(std::move(newer), options.pathSeparator) {}

    DiffResult Run() {
        std::vector<const ProcessRecord*> olderOrder;
        std::vector<const ProcessRecord*> newerOrder;
        const auto olderById =
            ProcessesById(older_.Data(), options_, options_.olderLeftOut, olderOrder);
        const auto newerById =
            ProcessesById(newer_.Data(), options_, options_.newerLeftOut, newerOrder);
        std::unordered_set<ProcessId> inBoth;
        for (const ProcessRecord* process : olderOrder) {
            const auto newer = newerById.find(process->id);
            if (newer != newerById.end() && SameProcess(*process, *newer->second)) {
                inBoth.insert(process->id);
            } else {
                AddWhole(DiffChange::Removed, older_, older_.BuildProcess(process->id),
                         process->id);
            }
        }
        for (const ProcessRecord* process : newerOrder) {
            if (inBoth.contains(process->id)) {
                CompareProcess(process->id);
            } else {
                AddWhole(DiffChange::Added, newer_, newer_.BuildProcess(process->id), process->id);
            }
        }
        if (!options_.onlyProcess) {
            CompareDrivers();
        }
        DiffResult result;
        result.olderCapturedAt = older_.Data().capturedAt;
        result.newerCapturedAt = newer_.Data().capturedAt;
        result.differ = !entries_.empty();
        result.entries = std::move(entries_);
        return result;
    }

  private:
    // What is known of the process being compared while its leaves are.
    struct ProcessContext {
        ProcessId id = 0;
        bool sameForm = true;  // both captures show it in full, or both in the short form
        bool nameChanged = false;
        std::vector<ChangedLeaf> originals;  // the changed leaves others may repeat
    };

    bool SameProcess(const ProcessRecord& older, const ProcessRecord& newer) {
        const auto olderCreation = CreationOf(older);
        const auto newerCreation = CreationOf(newer);
        if (olderCreation && newerCreation) {
            return *olderCreation == *newerCreation;
        }
        const std::uint32_t olderNode = older_.BuildProcess(older.id);
        const std::uint32_t newerNode = newer_.BuildProcess(newer.id);
        return olderNode != 0 && newerNode != 0 &&
               older_.Tree().TextOf(olderNode) == newer_.Tree().TextOf(newerNode);
    }

    DiffEntry& Add(DiffChange change, DiffNode node, const BranchReplay& side, std::uint32_t at,
                   std::optional<ProcessId> id) {
        return entries_.emplace_back(DiffEntry{.change = change,
                                               .node = node,
                                               .path = side.Tree().FullPathOf(at),
                                               .processId = id,
                                               .base = std::nullopt,
                                               .oldValue = {},
                                               .newValue = {},
                                               .details = std::nullopt});
    }

    void AddWhole(DiffChange change, const BranchReplay& side, std::uint32_t node, ProcessId id) {
        if (node != 0) {
            Add(change, DiffNode::Process, side, node, id);
        }
    }

    void CompareProcess(ProcessId id) {
        const std::uint32_t olderNode = older_.BuildProcess(id);
        const std::uint32_t newerNode = newer_.BuildProcess(id);
        if (olderNode == 0 || newerNode == 0) {
            // In one tree only: the other capture could not open it.
            AddWhole(DiffChange::Removed, older_, olderNode, id);
            AddWhole(DiffChange::Added, newer_, newerNode, id);
            return;
        }
        ProcessContext process;
        process.id = id;
        process.nameChanged = AddNameChange(olderNode, newerNode, id);
        const std::uint32_t olderModules = ModuleCategoryOf(older_.Tree(), olderNode);
        const std::uint32_t newerModules = ModuleCategoryOf(newer_.Tree(), newerNode);
        process.sameForm = (olderModules != 0) == (newerModules != 0);
        if (!process.sameForm) {
            Add(DiffChange::Changed, DiffNode::Process, older_, olderNode, id).details =
                olderModules != 0 ? DiffDetails::NoLongerReadable : DiffDetails::ReadableNow;
        }
        std::vector<std::pair<std::uint32_t, std::uint32_t>> modulesInBoth;
        if (olderModules != 0 && newerModules != 0) {
            modulesInBoth = CompareModules(olderModules, newerModules, id);
        }
        if (!options_.structureOnly) {
            CompareCategories(olderNode, newerNode, newerModules, modulesInBoth, process);
        }
    }

    // An exec: the same process under another name. True where the name changed.
    bool AddNameChange(std::uint32_t olderNode, std::uint32_t newerNode, ProcessId id) {
        const std::string_view olderName = older_.Tree().TextOf(olderNode);
        const std::string_view newerName = newer_.Tree().TextOf(newerNode);
        if (olderName == newerName) {
            return false;
        }
        DiffEntry& entry = Add(DiffChange::Changed, DiffNode::Process, older_, olderNode, id);
        entry.oldValue = olderName;
        entry.newValue = newerName;
        return true;
    }

    // The "Module" category of a process node; 0 in the short form.
    static std::uint32_t ModuleCategoryOf(const TreeView& tree, std::uint32_t process) {
        const std::string key = shape::CategoryKey(tree.KeyOf(process), shape::Category::Modules);
        for (auto at = tree.FirstChildIndex(process); at != 0; at = tree.NextIndex(at)) {
            if (tree.KeyOf(at) == key) {
                return at;
            }
        }
        return 0;
    }

    // The leaves of the categories both branches show, the modules' of the modules in both.
    void CompareCategories(
        std::uint32_t olderNode, std::uint32_t newerNode, std::uint32_t newerModules,
        const std::vector<std::pair<std::uint32_t, std::uint32_t>>& modulesInBoth,
        ProcessContext& process) {
        auto olderCategories = ChildrenOf(older_.Tree(), olderNode);
        const auto newerCategories = ChildrenOf(newer_.Tree(), newerNode);
        for (std::size_t j = 0; j < newerCategories.size(); ++j) {
            const Child& category = newerCategories[j];
            const auto i = MatchOf(olderCategories, category, j);
            if (!i) {
                continue;  // a category of one form only: the details line says it
            }
            olderCategories[*i].matched = true;
            if (category.node != newerModules) {
                CompareGroup(olderCategories[*i].node, category.node, std::string(category.label),
                             process);
                continue;
            }
            for (const auto& [olderModule, newerModule] : modulesInBoth) {
                CompareGroup(olderModule, newerModule, std::string(kModulePlace), process);
            }
        }
    }

    // The modules unloaded and loaded; returns the pairs of those in both, in the newer
    // capture's order.
    std::vector<std::pair<std::uint32_t, std::uint32_t>> CompareModules(std::uint32_t older,
                                                                        std::uint32_t newer,
                                                                        ProcessId id) {
        const TreeView& olderTree = older_.Tree();
        const TreeView& newerTree = newer_.Tree();
        std::unordered_map<std::string, std::uint32_t> seen;
        std::unordered_map<std::string, std::uint32_t> olderModules;
        for (auto at = olderTree.FirstChildIndex(older); at != 0; at = olderTree.NextIndex(at)) {
            olderModules.emplace(ModuleIdentity(older_, at, seen), at);
        }
        seen.clear();
        std::vector<std::pair<std::uint32_t, std::uint32_t>> inBoth;
        std::vector<std::uint32_t> loaded;
        std::unordered_set<std::uint32_t> kept;
        for (auto at = newerTree.FirstChildIndex(newer); at != 0; at = newerTree.NextIndex(at)) {
            const auto found = olderModules.find(ModuleIdentity(newer_, at, seen));
            if (found == olderModules.end()) {
                loaded.push_back(at);
            } else {
                inBoth.emplace_back(found->second, at);
                kept.insert(found->second);
            }
        }
        for (auto at = olderTree.FirstChildIndex(older); at != 0; at = olderTree.NextIndex(at)) {
            if (!kept.contains(at)) {
                AddModule(DiffChange::Removed, older_, at, id);
            }
        }
        for (const std::uint32_t at : loaded) {
            AddModule(DiffChange::Added, newer_, at, id);
        }
        return inBoth;
    }

    void AddModule(DiffChange change, BranchReplay& side, std::uint32_t at, ProcessId id) {
        const auto facts = side.ModuleOf(at);
        Add(change, DiffNode::Module, side, at, id).base =
            facts ? std::optional(facts->base) : std::nullopt;
    }

    // The leaves of two nodes that stand for the same thing (a category, a group, a
    // module), at `place` within their process, and of the groups under them.
    void CompareGroup(std::uint32_t older, std::uint32_t newer, const std::string& place,
                      ProcessContext& process) {
        auto olders = ChildrenOf(older_.Tree(), older);
        const auto newers = ChildrenOf(newer_.Tree(), newer);
        for (std::size_t j = 0; j < newers.size(); ++j) {
            const Child& child = newers[j];
            const auto i = MatchOf(olders, child, j);
            if (!i) {
                AddUnmatched(DiffChange::Added, newer_, child, process);
                continue;
            }
            Child& before = olders[*i];
            before.matched = true;
            if (child.group) {
                CompareGroup(before.node, child.node,
                             place + std::string(kPlaceSeparator) + std::string(child.label),
                             process);
            } else if (before.value != child.value) {
                AddChangedLeaf(before, child, place, process);
            }
        }
        for (const Child& child : olders) {
            if (!child.matched) {
                AddUnmatched(DiffChange::Removed, older_, child, process);
            }
        }
    }

    // A leaf or group that only one capture has: listed where both show the process in the
    // same form (otherwise the details line says it).
    void AddUnmatched(DiffChange change, const BranchReplay& side, const Child& child,
                      const ProcessContext& process) {
        if (!process.sameForm) {
            return;
        }
        if (!child.group) {
            Add(change, DiffNode::Leaf, side, child.node, process.id);
            return;
        }
        for (const Child& inner : ChildrenOf(side.Tree(), child.node)) {
            AddUnmatched(change, side, inner, process);
        }
    }

    void AddChangedLeaf(const Child& before, const Child& after, const std::string& place,
                        ProcessContext& process) {
        if (process.nameChanged && IsExecutablePath(place, before.label)) {
            return;  // the name's line says which executable it runs now
        }
        const ChangedLeaf change{place, before.label};
        if (RepeatsAChange(change, process.originals, older_.Facts(), newer_.Facts())) {
            return;
        }
        if (IsOriginal(change)) {
            process.originals.push_back(change);
        }
        DiffEntry& entry =
            Add(DiffChange::Changed, DiffNode::Leaf, older_, before.node, process.id);
        entry.oldValue = before.value;
        entry.newValue = after.value;
    }

    void CompareDrivers() {
        const std::uint32_t older = older_.BuildDrivers();
        const std::uint32_t newer = newer_.BuildDrivers();
        const TreeView& olderTree = older_.Tree();
        const TreeView& newerTree = newer_.Tree();
        std::unordered_map<std::string, std::uint32_t> seen;
        std::unordered_set<std::string> newerDrivers;
        for (auto at = newerTree.FirstChildIndex(newer); at != 0; at = newerTree.NextIndex(at)) {
            newerDrivers.insert(DriverIdentity(newer_, at, seen));
        }
        seen.clear();
        std::unordered_set<std::string> olderDrivers;
        for (auto at = olderTree.FirstChildIndex(older); at != 0; at = olderTree.NextIndex(at)) {
            std::string identity = DriverIdentity(older_, at, seen);
            if (!newerDrivers.contains(identity)) {
                AddDriver(DiffChange::Removed, older_, at);
            }
            olderDrivers.insert(std::move(identity));
        }
        seen.clear();
        for (auto at = newerTree.FirstChildIndex(newer); at != 0; at = newerTree.NextIndex(at)) {
            if (!olderDrivers.contains(DriverIdentity(newer_, at, seen))) {
                AddDriver(DiffChange::Added, newer_, at);
            }
        }
    }

    void AddDriver(DiffChange change, const BranchReplay& side, std::uint32_t at) {
        const auto facts = side.DriverOf(at);
        Add(change, DiffNode::Driver, side, at, std::nullopt).base =
            facts ? std::optional(facts->base) : std::nullopt;
    }

    const DiffOptions& options_;
    BranchReplay older_;
    BranchReplay newer_;
    std::vector<DiffEntry> entries_;
};

}  // namespace

DiffResult DiffSnapshots(Snapshot older, Snapshot newer, const DiffOptions& options) {
    return Differ(std::move(older), std::move(newer), options).Run();
}

}  // namespace ruroviz
