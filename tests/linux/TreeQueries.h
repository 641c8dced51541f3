#pragma once

// Small queries over a built tree for the backend tests.

#include <optional>
#include <string>
#include <vector>

#include "tests/support/TreeQueries.h"
#include "tree/MessageBox.h"
#include "tree/TreeView.h"

namespace ruroviz::testing_tree {

// Message boxes are recorded, never shown.
class RecordingMessages : public MessageBoxService {
  public:
    MessageResult ShowMessageBox(const MessageBoxRequest& request) override {
        shown.push_back(request);
        return MessageResult::Ok;
    }
    std::vector<MessageBoxRequest> shown;
};

// The key of the process branch whose first property leaf names `pid`.
inline std::optional<std::string> ProcessKeyOf(const TreeView& tree, std::uint64_t pid) {
    char hex[24];
    std::snprintf(hex, sizeof hex, "%llX", static_cast<unsigned long long>(pid));
    const std::string leaf = std::string("ProcessID: &H") + hex;
    for (const std::string& key : ChildKeys(tree, "r")) {
        const auto properties = ChildTexts(tree, key + "A");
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

}  // namespace ruroviz::testing_tree
