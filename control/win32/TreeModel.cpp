#include "control/win32/TreeModel.h"

#include <string>

#include "control/SortOrder.h"
#include "control/win32/Pictures.h"
#include "sysinfo/win32/AnsiText.h"

namespace ruroviz::win32 {

namespace {

// Drawing is held back while many items change, and shown once afterwards.
class RedrawHeldBack {
  public:
    explicit RedrawHeldBack(HWND window) : window_(window) {
        SendMessageW(window_, WM_SETREDRAW, FALSE, 0);
    }
    ~RedrawHeldBack() {
        SendMessageW(window_, WM_SETREDRAW, TRUE, 0);
        InvalidateRect(window_, nullptr, TRUE);
    }
    RedrawHeldBack(const RedrawHeldBack&) = delete;
    RedrawHeldBack& operator=(const RedrawHeldBack&) = delete;

  private:
    HWND window_;
};

}  // namespace

TreeModel::TreeModel(TreeView& tree, HWND treeWindow)
    : tree_(tree), window_(treeWindow), sorted_(tree.Sorted()) {
    tree_.AddObserver(this);
    TreeReset();
    resets_ = 0;
}

TreeModel::~TreeModel() { tree_.RemoveObserver(this); }

HTREEITEM TreeModel::ItemOf(std::uint32_t node) const {
    const auto found = items_.find(node);
    return found != items_.end() ? found->second : nullptr;
}

HTREEITEM TreeModel::Insert(std::uint32_t node, HTREEITEM parent, HTREEITEM after) {
    const std::wstring text = WideOf(tree_.TextOf(node));
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN | TVIF_PARAM;
    insert.item.pszText = const_cast<wchar_t*>(text.c_str());
    insert.item.iImage = ListPositionOf(tree_.ImageOf(node));
    insert.item.iSelectedImage = ListPositionOf(tree_.SelectedImageOf(node));
    insert.item.cChildren = I_CHILDRENCALLBACK;
    insert.item.lParam = static_cast<LPARAM>(node);
    auto* item = reinterpret_cast<HTREEITEM>(
        SendMessageW(window_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    if (item != nullptr) {
        items_[node] = item;
    }
    return item;
}

void TreeModel::InsertChildren(std::uint32_t node) {
    if (!populated_.insert(node).second) {
        return;
    }
    HTREEITEM parent = node == 0 ? TVI_ROOT : ItemOf(node);
    for (auto at = tree_.FirstChildIndex(node); at != 0; at = tree_.NextIndex(at)) {
        Insert(at, parent, TVI_LAST);
    }
    if (sorted_) {
        SortChildren(node);
    }
}

void TreeModel::OpenExpandedChildren(std::uint32_t node) {
    for (auto at = tree_.FirstChildIndex(node); at != 0; at = tree_.NextIndex(at)) {
        if (tree_.ExpandedOf(at)) {
            Open(at);
        }
    }
}

void TreeModel::Open(std::uint32_t node) {
    HTREEITEM item = ItemOf(node);
    if (item == nullptr) {
        return;  // its parent is closed: opened with the parent (OpenExpandedChildren)
    }
    InsertChildren(node);
    const UINT state = static_cast<UINT>(
        SendMessageW(window_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_EXPANDED));
    if ((state & TVIS_EXPANDED) == 0) {
        fromView_ = true;
        SendMessageW(window_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item));
        fromView_ = false;
    }
    OpenExpandedChildren(node);
}

void TreeModel::TreeReset() {
    resetting_ = true;
    {
        const RedrawHeldBack held(window_);
        SendMessageW(window_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
        items_.clear();
        populated_.clear();
        sorted_ = tree_.Sorted();
        InsertChildren(0);
        OpenExpandedChildren(0);
    }
    resetting_ = false;
    ++resets_;
}

void TreeModel::NodeAdded(std::uint32_t node) {
    const std::uint32_t parent = tree_.ParentIndex(node);
    if (parent != 0 && ItemOf(parent) != nullptr) {
        // Its plus/minus box may appear now: the item asks again when it is drawn.
        RECT place{};
        *reinterpret_cast<HTREEITEM*>(&place) = ItemOf(parent);
        if (SendMessageW(window_, TVM_GETITEMRECT, FALSE, reinterpret_cast<LPARAM>(&place))) {
            InvalidateRect(window_, &place, TRUE);
        }
    }
    if (!ChildrenInserted(parent)) {
        return;  // inserted with its siblings when the parent opens
    }
    const std::uint32_t previous = tree_.PreviousIndex(node);
    HTREEITEM after = previous != 0 ? ItemOf(previous) : TVI_FIRST;
    Insert(node, parent == 0 ? TVI_ROOT : ItemOf(parent), after != nullptr ? after : TVI_LAST);
    if (sorted_) {
        SortChildren(parent);
    }
}

void TreeModel::NodeExpandedChanged(std::uint32_t node) {
    if (fromView_) {
        return;
    }
    if (tree_.ExpandedOf(node)) {
        Open(node);
    } else if (HTREEITEM item = ItemOf(node)) {
        fromView_ = true;
        SendMessageW(window_, TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item));
        fromView_ = false;
    }
}

void TreeModel::EnsureVisibleRequested(std::uint32_t node) {
    // The tree has expanded the ancestors; open any whose items were not shown yet, from
    // the top down, so that the node has an item.
    std::vector<std::uint32_t> chain;
    for (auto at = tree_.ParentIndex(node); at != 0; at = tree_.ParentIndex(at)) {
        chain.push_back(at);
    }
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        Open(*it);
    }
    if (HTREEITEM item = ItemOf(node)) {
        SendMessageW(window_, TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(item));
    }
}

void TreeModel::PropertyChanged(TreeProperty property) {
    if (property == TreeProperty::Sorted && tree_.Sorted() != sorted_) {
        sorted_ = tree_.Sorted();
        SortAll();
    }
}

void TreeModel::OnGetDispInfo(NMTVDISPINFOW& info) const {
    if ((info.item.mask & TVIF_CHILDREN) != 0) {
        info.item.cChildren = tree_.ChildCount(NodeOf(info.item.lParam)) > 0 ? 1 : 0;
    }
}

void TreeModel::OnItemExpanding(const NMTREEVIEWW& change) {
    if ((change.action & TVE_EXPAND) != 0) {
        InsertChildren(NodeOf(change.itemNew.lParam));
    }
}

void TreeModel::OnItemExpanded(const NMTREEVIEWW& change) {
    if (fromView_ || resetting_) {
        return;
    }
    const std::uint32_t node = NodeOf(change.itemNew.lParam);
    const bool expanded = (change.itemNew.state & TVIS_EXPANDED) != 0;
    fromView_ = true;
    tree_.SetExpandedOf(node, expanded);
    fromView_ = false;
    if (expanded) {
        OpenExpandedChildren(node);
    }
}

int CALLBACK TreeModel::Compare(LPARAM a, LPARAM b, LPARAM model) {
    const auto& self = *reinterpret_cast<const TreeModel*>(model);
    const std::uint32_t x = NodeOf(a);
    const std::uint32_t y = NodeOf(b);
    if (self.sorted_) {
        const auto tx = self.tree_.TextOf(x);
        const auto ty = self.tree_.TextOf(y);
        if (LessIgnoringCase(tx, ty)) {
            return -1;
        }
        if (LessIgnoringCase(ty, tx)) {
            return 1;
        }
    }
    const auto rx = self.positions_.find(x);
    const auto ry = self.positions_.find(y);
    if (rx != self.positions_.end() && ry != self.positions_.end()) {
        return rx->second < ry->second ? -1 : (rx->second > ry->second ? 1 : 0);
    }
    return x < y ? -1 : (x > y ? 1 : 0);  // the order of insertion
}

void TreeModel::SortChildren(std::uint32_t node) {
    TVSORTCB sort{};
    sort.hParent = node == 0 ? TVI_ROOT : ItemOf(node);
    sort.lpfnCompare = &TreeModel::Compare;
    sort.lParam = reinterpret_cast<LPARAM>(this);
    SendMessageW(window_, TVM_SORTCHILDRENCB, 0, reinterpret_cast<LPARAM>(&sort));
}

void TreeModel::SortAll() {
    const RedrawHeldBack held(window_);
    for (const std::uint32_t node : populated_) {
        if (!sorted_) {
            // Back to the tree's own order of siblings, which a node added in front of
            // another (tvwFirst, tvwPrevious) does not share with the order of indexes.
            std::uint32_t position = 0;
            for (auto at = tree_.FirstChildIndex(node); at != 0; at = tree_.NextIndex(at)) {
                positions_[at] = position++;
            }
        }
        SortChildren(node);
        positions_.clear();
    }
}

}  // namespace ruroviz::win32
