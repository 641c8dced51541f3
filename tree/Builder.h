#pragma once

// The process tree builder: fills a tree view from the system services. "Prozesse" gets a
// branch per process that can be opened, with the categories "Eigenschaften", "Module",
// "Memory", "Time" and "DDK"; "Device Driver" gets a node per loaded driver.
// Its keys, texts and leaf tables: tree/TreeShape.h.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "sysinfo/SystemServices.h"
#include "tree/MessageBox.h"
#include "tree/TreeShape.h"
#include "tree/TreeView.h"

namespace ruroviz {

class ProcessTreeBuilder {
  public:
    ProcessTreeBuilder(TreeView& tree, SystemServices& services, MessageBoxService& messages)
        : tree_(tree), services_(services), messages_(messages) {}

    // Clears the tree and builds it anew.
    void EnumProcess();

    // How many processes the last EnumProcess left out because the system refused to open
    // them (other users' processes without privilege); those that exited meanwhile are not
    // counted.
    std::size_t ProcessesWithoutAccess() const { return withoutAccess_; }

    // The native information of one process under Ausgangsknoten: four groups, 32 leaves.
    // `pid` is not read.
    void GetDdkInfos(const Handle& hProc, const ProcessId& pid, std::string_view Ausgangsknoten);
    // Adds the group node "<Ausgangsknoten>|<NodeText>" and returns that key; a failed
    // insertion is ignored and the key returned all the same. Empty NodeText: adds nothing
    // and returns empty text.
    std::string AddDdkNode(std::string_view Ausgangsknoten, std::string_view NodeText);
    // Adds an info leaf under Ausgangsknoten; a failed insertion reaches the caller.
    void AddDdkInfo(std::string_view Ausgangsknoten, std::string_view Info);

  private:
    void AddProcess(std::size_t position, ProcessId id);
    void AddFullForm(const std::string& key, ProcessId id, Handle process, Handle firstModule);
    void AddShortForm(const std::string& key, ProcessId id, Handle process);
    void AddProcessLeaves(const std::string& key, ProcessId id, Handle process, Handle firstModule,
                          const std::string& exePath);
    void AddModuleNodes(const std::string& moduleKey, Handle process, const std::string& exePath,
                        std::string_view processIdText);
    void AddDriverNodes();
    void AddCategory(const std::string& processKey, shape::Category category);
    // Adds an info leaf "<label><value>" under `parent`.
    void AddLeaf(std::string_view parent, std::string_view label, std::string_view value,
                 std::string_view unit = {});
    // Adds "<label><value in hexadecimal>" under a native information group.
    void AddDdkLeaf(std::string_view group, std::string_view label, std::uint64_t value);
    void ShowPlatformNotice();

    TreeView& tree_;
    SystemServices& services_;
    MessageBoxService& messages_;
    std::string separator_;
    std::string text_;  // reused for every leaf text
    std::size_t withoutAccess_ = 0;
};

}  // namespace ruroviz
