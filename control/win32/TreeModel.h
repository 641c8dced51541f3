#pragma once

// The tree view model in a common-controls TreeView, item by item as the view needs them.
// A node's item is inserted when its parent is first expanded (the top level at once);
// every item asks for its children's existence (I_CHILDRENCALLBACK), so a node shows its
// plus/minus box as soon as it has children, also one that gets them after the build.
// Texts are the nodes' own, shown through the wide-character API; item data (lParam) is
// the node's 1-based index.
//
// A rebuild inside BeginUpdate/EndUpdate arrives as one TreeReset: the items are deleted
// once and the top level inserted anew. Nodes added one by one outside a batch are
// inserted where their parent's children are already shown. Expansion goes both ways:
// the tree's Expanded state opens and closes items, the user's opening and closing is
// recorded in the tree. Sorted siblings compare their texts without regard to letter
// case, as the common controls sort; equal texts keep their order of insertion.

#include <windows.h>
// The common controls need <windows.h> first.
#include <commctrl.h>

#include <cstdint>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "tree/TreeView.h"

namespace ruroviz::win32 {

class TreeModel : private TreeViewObserver {
  public:
    // `tree` must outlive the model; `treeWindow` is the TreeView window it fills.
    TreeModel(TreeView& tree, HWND treeWindow);
    ~TreeModel() override;
    TreeModel(const TreeModel&) = delete;
    TreeModel& operator=(const TreeModel&) = delete;

    TreeView& Tree() const { return tree_; }
    // The item of node `node`; nullptr where it is not inserted (yet).
    HTREEITEM ItemOf(std::uint32_t node) const;
    // The node of an item's data (lParam).
    static std::uint32_t NodeOf(LPARAM data) { return static_cast<std::uint32_t>(data); }
    // Whether the children of `node` have been inserted.
    bool ChildrenInserted(std::uint32_t node) const { return populated_.contains(node); }
    // Items inserted since the last reset, and the resets so far.
    std::size_t InsertedItems() const { return items_.size(); }
    int Resets() const { return resets_; }
    // True while the items are being replaced (selection notices then are no user's).
    bool Resetting() const { return resetting_; }

    // The TreeView's notifications, forwarded by the window that receives them.
    void OnGetDispInfo(NMTVDISPINFOW& info) const;
    void OnItemExpanding(const NMTREEVIEWW& change);
    void OnItemExpanded(const NMTREEVIEWW& change);

  private:
    void TreeReset() override;
    void NodeAdded(std::uint32_t index) override;
    void NodeExpandedChanged(std::uint32_t index) override;
    void EnsureVisibleRequested(std::uint32_t index) override;
    void PropertyChanged(TreeProperty property) override;

    HTREEITEM Insert(std::uint32_t node, HTREEITEM parent, HTREEITEM after);
    void InsertChildren(std::uint32_t node);
    // Opens the items of `node`'s children whose nodes the tree has expanded.
    void OpenExpandedChildren(std::uint32_t node);
    void Open(std::uint32_t node);
    void SortChildren(std::uint32_t node);
    void SortAll();
    static int CALLBACK Compare(LPARAM a, LPARAM b, LPARAM model);

    TreeView& tree_;
    HWND window_;
    bool sorted_;
    bool resetting_ = false;
    bool fromView_ = false;
    int resets_ = 0;
    std::unordered_map<std::uint32_t, HTREEITEM> items_;
    std::unordered_set<std::uint32_t> populated_;
    std::unordered_map<std::uint32_t, std::uint32_t> positions_;  // while unsorting
};

}  // namespace ruroviz::win32
