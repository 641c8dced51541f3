/*
 * Turns a JSON snapshot text into a built process tree. The text is parsed into services that
 * answer from the snapshot, and the builder reads those services while it fills the tree and the
 * messages of one BuiltTree.
 */
#pragma once

// Builds trees from snapshot texts, the fixtures of the builder's tests.

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "sysinfo/snapshot/SnapshotReader.h"
#include "sysinfo/snapshot/SnapshotServices.h"
#include "tests/support/TreeQueries.h"
#include "tree/Builder.h"
#include "tree/RecordedMessages.h"
#include "tree/TreeView.h"

namespace ruroviz::test {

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

// The services are destroyed on return, so the tree and messages handed back have to stand on
// their own.
inline std::unique_ptr<BuiltTree> BuildTree(std::string_view json) {
    auto services = ServicesFrom(json);
    return BuildTree(*services);
}

// A snapshot text with the given processes and drivers (JSON fragments) on NT.
inline std::string NtSnapshot(std::string_view processes, std::string_view drivers = "[]",
                              std::string_view extraMembers = "") {
    // `extraMembers` is pasted in directly after the drivers, so a non-empty one has to begin with
    // its own comma.
    std::string json = R"({"format": "ruroviz-snapshot", "version": 1, "processes": )";
    json += processes;
    json += R"(, "drivers": )";
    json += drivers;
    json += extraMembers;
    json += "}";
    return json;
}

}  // namespace ruroviz::test
