#include "tools/ruroviz-print/SnapshotDiff.h"

#include <charconv>
#include <map>
#include <nlohmann/json.hpp>
#include <unordered_map>
#include <utility>

#include "sysinfo/PsApi.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tools/ruroviz-print/TextLine.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"

namespace ruroviz {

namespace {

using snapshot::ProcessRecord;
using snapshot::Snapshot;

// Joins the parts of an identity; no node text holds it in practice, and a clash only
// merges two items of one process.
constexpr char kPart = '\x1f';

void BuildTree(const Snapshot& data, std::string_view pathSeparator, TreeView& tree) {
    tree.SetPathSeparator(std::string(pathSeparator));
    snapshot::SnapshotServices services(data);
    RecordedMessages messages;
    ProcessTreeBuilder(tree, services, messages).EnumProcess();
}

// The number after `prefix` in a key such as "C12" or "C12B3"; nullopt for any other key.
std::optional<std::size_t> NumberAfter(std::string_view key, std::string_view prefix) {
    if (!key.starts_with(prefix)) {
        return std::nullopt;
    }
    key.remove_prefix(prefix.size());
    std::size_t number = 0;
    const auto [end, error] = std::from_chars(key.data(), key.data() + key.size(), number);
    if (error != std::errc() || end != key.data() + key.size() || key.empty()) {
        return std::nullopt;
    }
    return number;
}

// A leaf's label is its text up to the first ": " ("WorkingSetSize: "); its value is the
// rest ("389120 Byte", "&H1A4").
std::pair<std::string_view, std::string_view> SplitLeaf(std::string_view text) {
    const auto colon = text.find(": ");
    if (colon == std::string_view::npos) {
        return {text, {}};
    }
    return {text.substr(0, colon + 2), text.substr(colon + 2)};
}

// A module or a leaf of one process, named so that it can be found in the other capture.
struct Item {
    std::string identity;
    std::string module;  // the identity of the module it belongs to; empty: none
    std::uint32_t node = 0;
    bool isModule = false;
    std::uint64_t base = 0;
    std::string value;  // a leaf's value text
};

struct ProcessItems {
    std::vector<Item> items;  // in tree order
    std::unordered_map<std::string, std::size_t> byIdentity;
};

class ItemCollector {
  public:
    ItemCollector(const TreeView& tree, const ProcessRecord& record, std::string processKey)
        : tree_(tree), record_(record), moduleCategory_(std::move(processKey) + "B") {}

    ProcessItems Collect(std::uint32_t processNode) {
        Walk(processNode, {}, {});
        for (std::size_t i = 0; i < items_.items.size(); ++i) {
            items_.byIdentity.emplace(items_.items[i].identity, i);
        }
        return std::move(items_);
    }

  private:
    void Walk(std::uint32_t parent, const std::string& identity, const std::string& module) {
        std::map<std::string_view, std::size_t> labels;  // occurrences among the siblings
        const bool inModuleCategory = tree_.KeyOf(parent) == moduleCategory_;
        for (auto at = tree_.FirstChildIndex(parent); at != 0; at = tree_.NextIndex(at)) {
            const std::string_view key = tree_.KeyOf(at);
            const std::string_view text = tree_.TextOf(at);
            if (key.empty()) {
                const auto [label, value] = SplitLeaf(text);
                const std::size_t occurrence = labels[label]++;
                items_.items.push_back(
                    {identity + kPart + std::string(label) + kPart + std::to_string(occurrence),
                     module, at, false, 0, std::string(value)});
            } else if (inModuleCategory) {
                AddModule(at, NumberAfter(key, moduleCategory_));
            } else {
                Walk(at, identity + kPart + std::string(text), module);
            }
        }
    }

    void AddModule(std::uint32_t node, std::optional<std::size_t> position) {
        std::string fileName;
        std::uint64_t base = 0;
        if (position && record_.modules && *position >= 1 && *position <= record_.modules->size()) {
            const auto& module = (*record_.modules)[*position - 1];
            fileName = module.fileName.value_or("");
            base = module.info ? module.info->lpBaseOfDll : 0;
        }
        std::string identity = std::string(1, '\x1e') + fileName + kPart + std::to_string(base);
        items_.items.push_back({identity, {}, node, true, base, {}});
        Walk(node, identity, identity);
    }

    const TreeView& tree_;
    const ProcessRecord& record_;
    std::string moduleCategory_;
    ProcessItems items_;
};

struct ProcessNode {
    std::uint32_t node = 0;
    const ProcessRecord* record = nullptr;
    std::string key;
};

using ProcessIdentity = std::pair<ProcessId, std::uint64_t>;  // id, creation time

ProcessIdentity IdentityOf(const ProcessRecord& record) {
    return {record.id, record.times ? record.times->creation : 0};
}

// The process nodes of a tree with the records they were built from: key "C" i is the
// process at position i of the enumeration.
std::vector<ProcessNode> ProcessNodes(const TreeView& tree, const Snapshot& data) {
    std::vector<ProcessNode> nodes;
    const auto root = tree.Nodes().Find("r");
    if (!root || !data.processes) {
        return nodes;
    }
    for (auto at = tree.FirstChildIndex(root->Index()); at != 0; at = tree.NextIndex(at)) {
        const auto position = NumberAfter(tree.KeyOf(at), "C");
        if (position && *position < data.processes->size()) {
            nodes.push_back({at, &(*data.processes)[*position], std::string(tree.KeyOf(at))});
        }
    }
    return nodes;
}

class Differ {
  public:
    Differ(const Snapshot& older, const Snapshot& newer, std::string_view pathSeparator)
        : older_(older), newer_(newer) {
        BuildTree(older, pathSeparator, oldTree_);
        BuildTree(newer, pathSeparator, newTree_);
    }

    std::vector<DiffEntry> Run() {
        const auto oldProcesses = ProcessNodes(oldTree_, older_);
        const auto newProcesses = ProcessNodes(newTree_, newer_);
        std::map<ProcessIdentity, const ProcessNode*> oldByIdentity;
        std::map<ProcessIdentity, const ProcessNode*> newByIdentity;
        for (const auto& process : oldProcesses) {
            oldByIdentity.emplace(IdentityOf(*process.record), &process);
        }
        for (const auto& process : newProcesses) {
            newByIdentity.emplace(IdentityOf(*process.record), &process);
        }
        for (const auto& process : oldProcesses) {
            if (!newByIdentity.contains(IdentityOf(*process.record))) {
                AddProcess(DiffChange::Removed, oldTree_, process);
            }
        }
        for (const auto& process : newProcesses) {
            const auto old = oldByIdentity.find(IdentityOf(*process.record));
            if (old == oldByIdentity.end()) {
                AddProcess(DiffChange::Added, newTree_, process);
            } else {
                CompareProcess(*old->second, process);
            }
        }
        CompareDrivers();
        return std::move(entries_);
    }

  private:
    void AddProcess(DiffChange change, const TreeView& tree, const ProcessNode& process) {
        entries_.push_back({change,
                            DiffNode::Process,
                            tree.FullPathOf(process.node),
                            process.record->id,
                            std::nullopt,
                            {},
                            {}});
    }

    void CompareProcess(const ProcessNode& older, const ProcessNode& newer) {
        const ProcessItems oldItems =
            ItemCollector(oldTree_, *older.record, older.key).Collect(older.node);
        const ProcessItems newItems =
            ItemCollector(newTree_, *newer.record, newer.key).Collect(newer.node);
        const ProcessId id = newer.record->id;
        const auto missing = [](const ProcessItems& items, const Item& item) {
            return !items.byIdentity.contains(item.identity);
        };
        // A leaf counts only where its module is in both captures.
        const auto inBothModules = [&](const Item& item) {
            return item.module.empty() || (oldItems.byIdentity.contains(item.module) &&
                                           newItems.byIdentity.contains(item.module));
        };
        for (const Item& item : oldItems.items) {
            if (item.isModule && missing(newItems, item)) {
                Add(DiffChange::Removed, DiffNode::Module, oldTree_, item, id, item.base);
            }
        }
        for (const Item& item : newItems.items) {
            if (item.isModule && missing(oldItems, item)) {
                Add(DiffChange::Added, DiffNode::Module, newTree_, item, id, item.base);
            }
        }
        for (const Item& item : newItems.items) {
            if (item.isModule || !inBothModules(item)) {
                continue;
            }
            const auto old = oldItems.byIdentity.find(item.identity);
            if (old == oldItems.byIdentity.end()) {
                Add(DiffChange::Added, DiffNode::Leaf, newTree_, item, id, std::nullopt);
            } else if (const Item& before = oldItems.items[old->second];
                       before.value != item.value) {
                DiffEntry& entry =
                    Add(DiffChange::Changed, DiffNode::Leaf, oldTree_, before, id, std::nullopt);
                entry.oldValue = before.value;
                entry.newValue = item.value;
            }
        }
        for (const Item& item : oldItems.items) {
            if (!item.isModule && inBothModules(item) && missing(newItems, item)) {
                Add(DiffChange::Removed, DiffNode::Leaf, oldTree_, item, id, std::nullopt);
            }
        }
    }

    DiffEntry& Add(DiffChange change, DiffNode node, const TreeView& tree, const Item& item,
                   ProcessId id, std::optional<std::uint64_t> base) {
        return entries_.emplace_back(
            DiffEntry{change, node, tree.FullPathOf(item.node), id, base, {}, {}});
    }

    struct DriverNode {
        std::uint32_t node = 0;
        std::uint64_t base = 0;
    };

    // The drivers by identity: names, image base, and which of equal ones it is.
    static std::map<std::string, DriverNode> Drivers(const TreeView& tree, const Snapshot& data,
                                                     std::vector<std::string>& order) {
        std::map<std::string, DriverNode> drivers;
        const auto root = tree.Nodes().Find("d");
        if (!root || !data.drivers) {
            return drivers;
        }
        std::map<std::string, std::size_t> seen;
        for (auto at = tree.FirstChildIndex(root->Index()); at != 0; at = tree.NextIndex(at)) {
            const auto position = NumberAfter(tree.KeyOf(at), "X");
            if (!position || *position < 1 || *position > data.drivers->size()) {
                continue;
            }
            const auto& record = (*data.drivers)[*position - 1];
            std::string identity = record.baseName.value_or("") + kPart +
                                   record.fileName.value_or("") + kPart +
                                   std::to_string(record.imageBase);
            identity += kPart + std::to_string(seen[identity]++);
            drivers.emplace(identity, DriverNode{at, record.imageBase});
            order.push_back(std::move(identity));
        }
        return drivers;
    }

    void CompareDrivers() {
        std::vector<std::string> oldOrder;
        std::vector<std::string> newOrder;
        const auto oldDrivers = Drivers(oldTree_, older_, oldOrder);
        const auto newDrivers = Drivers(newTree_, newer_, newOrder);
        for (const auto& identity : oldOrder) {
            if (!newDrivers.contains(identity)) {
                AddDriver(DiffChange::Removed, oldTree_, oldDrivers.at(identity));
            }
        }
        for (const auto& identity : newOrder) {
            if (!oldDrivers.contains(identity)) {
                AddDriver(DiffChange::Added, newTree_, newDrivers.at(identity));
            }
        }
    }

    void AddDriver(DiffChange change, const TreeView& tree, const DriverNode& driver) {
        entries_.push_back({change,
                            DiffNode::Driver,
                            tree.FullPathOf(driver.node),
                            std::nullopt,
                            driver.base,
                            {},
                            {}});
    }

    const Snapshot& older_;
    const Snapshot& newer_;
    TreeView oldTree_;
    TreeView newTree_;
    std::vector<DiffEntry> entries_;
};

// In the order of DiffChange and DiffNode.
struct ChangeNames {
    const char* sign;
    const char* change;
};
constexpr ChangeNames kChangeNames[] = {{"+", "added"}, {"-", "removed"}, {"~", "changed"}};
constexpr const char* kNodeNames[] = {"process", "module", "leaf", "driver"};

const ChangeNames& NamesOf(DiffChange change) { return kChangeNames[static_cast<int>(change)]; }
const char* NodeName(DiffNode node) { return kNodeNames[static_cast<int>(node)]; }

}  // namespace

std::vector<DiffEntry> DiffSnapshots(const Snapshot& older, const Snapshot& newer,
                                     std::string_view pathSeparator) {
    return Differ(older, newer, pathSeparator).Run();
}

std::string DiffLine(const DiffEntry& entry) {
    std::string line = NamesOf(entry.change).sign;
    line += ' ';
    line += entry.path;
    if (entry.change == DiffChange::Changed) {
        line += " -> " + entry.newValue;
    }
    std::vector<std::string> details;
    if (entry.processId) {
        details.push_back("ProcessID: &H" + HexText(*entry.processId));
    }
    if (entry.base) {
        const char* label =
            entry.node == DiffNode::Driver ? "ImageBaseAdress: &H" : "BaseOfDll: &H";
        details.push_back(label + HexText(*entry.base));
    }
    for (std::size_t i = 0; i < details.size(); ++i) {
        line += i == 0 ? " (" : ", ";
        line += details[i];
    }
    if (!details.empty()) {
        line += ')';
    }
    return line;
}

std::string RenderDiffText(const std::vector<DiffEntry>& entries) {
    std::string out;
    for (const DiffEntry& entry : entries) {
        AppendTextLine(out, DiffLine(entry));
    }
    return out;
}

std::string RenderDiffJson(const std::vector<DiffEntry>& entries, const Snapshot& older,
                           const Snapshot& newer) {
    using nlohmann::ordered_json;
    ordered_json changes = ordered_json::array();
    for (const DiffEntry& entry : entries) {
        ordered_json change;
        change["change"] = NamesOf(entry.change).change;
        change["node"] = NodeName(entry.node);
        change["path"] = entry.path;
        if (entry.processId) {
            change["processId"] = *entry.processId;
        }
        if (entry.base) {
            change["base"] = *entry.base;
        }
        if (entry.change == DiffChange::Changed) {
            change["old"] = entry.oldValue;
            change["new"] = entry.newValue;
        }
        changes.push_back(std::move(change));
    }
    ordered_json document;
    document["format"] = "ruroviz-diff";
    document["version"] = 1;
    document["old"] = {{"capturedAt", older.capturedAt}};
    document["new"] = {{"capturedAt", newer.capturedAt}};
    document["changes"] = std::move(changes);
    // Linux paths are bytes: each byte that is not UTF-8 becomes U+FFFD.
    return document.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) + "\n";
}

}  // namespace ruroviz
