#pragma once

// The tree view model as a Qt item model, for a QTreeView. Nothing is copied: every answer
// is read from the TreeView when the view asks for it. The one thing kept is, per parent
// whose rows the view has asked for, the order of its children (so that row -> node and
// node -> row are O(1), and siblings can be sorted when the tree's Sorted is on). Expanding
// a node therefore costs its children, never the whole tree.
//
// A rebuild inside BeginUpdate/EndUpdate arrives as one TreeReset: one model reset. Nodes
// added one by one outside a batch arrive as row insertions. The model is one of the
// tree's observers; the view that shows it is another (TreeViewWidget).

#include <QAbstractItemModel>
#include <cstdint>
#include <unordered_map>
#include <vector>

#include "tree/TreeView.h"

namespace ruroviz::qt {

class TreeModel : public QAbstractItemModel, private TreeViewObserver {
    Q_OBJECT
  public:
    // The selected image of a node (DecorationRole is its image).
    static constexpr int SelectedDecorationRole = Qt::UserRole + 1;
    // The node's 1-based index in the tree (an unsigned int).
    static constexpr int NodeIndexRole = Qt::UserRole + 2;

    explicit TreeModel(TreeView& tree, QObject* parent = nullptr);
    ~TreeModel() override;

    QModelIndex index(int row, int column, const QModelIndex& parent = {}) const override;
    QModelIndex parent(const QModelIndex& child) const override;
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    bool hasChildren(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;

    TreeView& Tree() const { return tree_; }
    // The tree's node behind `index`; 0 for the invalid index (the top level).
    std::uint32_t NodeOf(const QModelIndex& index) const;
    // The model index of tree node `node` (0: the invalid index).
    QModelIndex IndexOfNode(std::uint32_t node) const;
    // The view's expanding and collapsing, recorded in the tree.
    void SetExpanded(const QModelIndex& index, bool expanded);
    // Parents whose children the model has ordered so far (what a view has looked at).
    std::size_t CachedParents() const { return children_.size(); }

  signals:
    // The tree's expanded state of a node changed (not through SetExpanded).
    void TreeExpandedChanged(const QModelIndex& index, bool expanded);
    // The tree asks for `index` to be scrolled into view.
    void TreeEnsureVisible(const QModelIndex& index);

  private:
    void TreeReset() override;
    void NodeAboutToBeAdded(std::uint32_t parent, std::uint32_t row) override;
    void NodeAdded(std::uint32_t index) override;
    void NodeExpandedChanged(std::uint32_t index) override;
    void EnsureVisibleRequested(std::uint32_t index) override;
    void PropertyChanged(TreeProperty property) override;

    const std::vector<std::uint32_t>& ChildrenOf(std::uint32_t parent) const;
    std::uint32_t RowOf(std::uint32_t node) const;
    bool Before(std::uint32_t a, std::uint32_t b) const;
    void Reset();

    TreeView& tree_;
    bool sorted_;
    bool fromView_ = false;
    mutable std::unordered_map<std::uint32_t, std::vector<std::uint32_t>> children_;
    mutable std::unordered_map<std::uint32_t, std::uint32_t> rows_;
};

}  // namespace ruroviz::qt
