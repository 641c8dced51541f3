#pragma once

// Builds trees from snapshot texts, the fixtures of the builder's tests.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tools/ruroviz-print/TreeRender.h"
#include "tree/Builder.h"
#include "tree/TreeView.h"

namespace ruroviz::testing {

inline std::unique_ptr<snapshot::SnapshotServices> ServicesFrom(std::string_view json) {
    return std::make_unique<snapshot::SnapshotServices>(snapshot::ParseSnapshot(json, "fixture"));
}

struct BuiltTree {
    TreeView tree;
    RecordedMessages messages;
};

inline std::unique_ptr<BuiltTree> BuildTree(SystemServices& services) {
    auto built = std::make_unique<BuiltTree>();
    ProcessTreeBuilder(built->tree, services, built->messages).EnumProcess();
    return built;
}

inline std::unique_ptr<BuiltTree> BuildTree(std::string_view json) {
    auto services = ServicesFrom(json);
    return BuildTree(*services);
}

// The texts of the children of the node with `key`, in order.
inline std::vector<std::string> ChildTexts(const TreeView& tree, std::string_view key) {
    std::vector<std::string> texts;
    const auto node = tree.Nodes().Find(key);
    if (!node) {
        return texts;
    }
    for (auto at = tree.FirstChildIndex(node->Index()); at != 0; at = tree.NextIndex(at)) {
        texts.emplace_back(tree.TextOf(at));
    }
    return texts;
}

// The keys of the children of the node with `key` ("" for unkeyed children).
inline std::vector<std::string> ChildKeys(const TreeView& tree, std::string_view key) {
    std::vector<std::string> keys;
    const std::uint32_t parent = key.empty() ? 0 : tree.Nodes().Find(key)->Index();
    for (auto at = tree.FirstChildIndex(parent); at != 0; at = tree.NextIndex(at)) {
        keys.emplace_back(tree.KeyOf(at));
    }
    return keys;
}

// A snapshot text with the given processes and drivers (JSON fragments) on NT.
inline std::string NtSnapshot(std::string_view processes, std::string_view drivers = "[]",
                              std::string_view extraMembers = "") {
    std::string json = R"({"format": "ruroviz-snapshot", "version": 1, "processes": )";
    json += processes;
    json += R"(, "drivers": )";
    json += drivers;
    json += extraMembers;
    json += "}";
    return json;
}

}  // namespace ruroviz::testing
