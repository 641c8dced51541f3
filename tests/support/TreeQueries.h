#pragma once

// Queries over a built tree that the tests of every layer share.

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "tree/TreeShape.h"
#include "tree/TreeView.h"

namespace ruroviz::test {

// The index of the node with `key`, 0 for the empty key (the top level); nullopt where no
// node has the key.
inline std::optional<std::uint32_t> IndexOf(const TreeView& tree, std::string_view key) {
    if (key.empty()) {
        return 0u;
    }
    const auto node = tree.Nodes().Find(key);
    return node ? std::optional(node->Index()) : std::nullopt;
}

// The texts of the children of the node with `key`, in order (none where there is no
// such node).
inline std::vector<std::string> ChildTexts(const TreeView& tree, std::string_view key) {
    std::vector<std::string> texts;
    if (const auto parent = IndexOf(tree, key)) {
        for (auto at = tree.FirstChildIndex(*parent); at != 0; at = tree.NextIndex(at)) {
            texts.emplace_back(tree.TextOf(at));
        }
    }
    return texts;
}

// The keys of the children of the node with `key` ("" for unkeyed children).
inline std::vector<std::string> ChildKeys(const TreeView& tree, std::string_view key) {
    std::vector<std::string> keys;
    if (const auto parent = IndexOf(tree, key)) {
        for (auto at = tree.FirstChildIndex(*parent); at != 0; at = tree.NextIndex(at)) {
            keys.emplace_back(tree.KeyOf(at));
        }
    }
    return keys;
}

// The key of the process branch whose first property leaf names `pid`.
inline std::optional<std::string> ProcessKeyOf(const TreeView& tree, std::uint64_t pid) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(pid));
    const std::string leaf = std::string(shape::label::kProcessId) + hex;
    for (const std::string& key : ChildKeys(tree, shape::kProcessRootKey)) {
        const auto properties =
            ChildTexts(tree, shape::CategoryKey(key, shape::Category::Properties));
        if (!properties.empty() && properties.front() == leaf) {
            return key;
        }
    }
    return std::nullopt;
}

inline bool Contains(const std::vector<std::string>& texts, std::string_view text) {
    for (const auto& t : texts) {
        if (t == text) {
            return true;
        }
    }
    return false;
}

}  // namespace ruroviz::test
