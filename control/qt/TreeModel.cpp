/*
 * Answers a QTreeView's questions from the TreeView and turns the tree's notices into Qt's model
 * signals. ChildrenOf fills two caches together, children_ (parent to ordered children) and rows_
 * (node to row), and the index functions read them. An insertion depends on a fixed order of
 * notices: NodeAboutToBeAdded caches the siblings, then NodeAdded announces the row and updates
 * both caches. Reset empties them whenever the order or the whole tree changes.
 */
#include "control/qt/TreeModel.h"

#include <algorithm>

#include "control/SortOrder.h"
#include "control/qt/Pictures.h"
#include "control/qt/Text.h"

namespace ruroviz::qt {

namespace {

// A null pixmap becomes an invalid variant, so the delegate can tell "no picture" with isValid().
QVariant PictureVariant(int index) {
    const QPixmap& picture = Picture(index);
    if (picture.isNull()) {
        return {};
    }
    return picture;
}

}  // namespace

TreeModel::TreeModel(TreeView& tree, QObject* parent)
    : QAbstractItemModel(parent), tree_(tree), sorted_(tree.Sorted()) {
    tree_.AddObserver(this);
}

TreeModel::~TreeModel() { tree_.RemoveObserver(this); }

bool TreeModel::Before(std::uint32_t a, std::uint32_t b) const {
    return LessIgnoringCase(tree_.TextOf(a), tree_.TextOf(b));
}

// Parent 0 stands for the top level, and index 0 ends a chain of siblings.
const std::vector<std::uint32_t>& TreeModel::ChildrenOf(std::uint32_t parent) const {
    auto found = children_.find(parent);
    if (found != children_.end()) {
        return found->second;
    }
    std::vector<std::uint32_t> children;
    children.reserve(tree_.ChildCount(parent));
    for (auto at = tree_.FirstChildIndex(parent); at != 0; at = tree_.NextIndex(at)) {
        children.push_back(at);
    }
    if (sorted_) {
        // The stable sort keeps nodes with equal texts in the tree's own order; NodeAdded puts a
        // new node after its equals to match.
        std::stable_sort(children.begin(), children.end(),
                         [this](std::uint32_t a, std::uint32_t b) { return Before(a, b); });
    }
    for (std::uint32_t row = 0; row < children.size(); ++row) {
        rows_[children[row]] = row;
    }
    return children_.emplace(parent, std::move(children)).first->second;
}

std::uint32_t TreeModel::RowOf(std::uint32_t node) const {
    auto found = rows_.find(node);
    if (found == rows_.end()) {
        // Ordering the parent's children enters all of their rows, this node's included, so the
        // second search finds it. The node must therefore be in the tree.
        ChildrenOf(tree_.ParentIndex(node));
        found = rows_.find(node);
    }
    return found->second;
}

std::uint32_t TreeModel::NodeOf(const QModelIndex& index) const {
    return index.isValid() ? static_cast<std::uint32_t>(index.internalId()) : 0;
}

QModelIndex TreeModel::IndexOfNode(std::uint32_t node) const {
    if (node == 0 || node > tree_.Size()) {
        return {};
    }
    // The node's number travels as the internal id, from which NodeOf reads it back.
    return createIndex(static_cast<int>(RowOf(node)), 0, static_cast<quintptr>(node));
}

QModelIndex TreeModel::index(int row, int column, const QModelIndex& parent) const {
    if (row < 0 || column != 0 || parent.column() > 0) {
        return {};
    }
    const auto& children = ChildrenOf(NodeOf(parent));
    if (static_cast<std::size_t>(row) >= children.size()) {
        return {};
    }
    return createIndex(row, 0, static_cast<quintptr>(children[static_cast<std::size_t>(row)]));
}

QModelIndex TreeModel::parent(const QModelIndex& child) const {
    return IndexOfNode(tree_.ParentIndex(NodeOf(child)));
}

int TreeModel::rowCount(const QModelIndex& parent) const {
    if (parent.column() > 0) {
        return 0;
    }
    const std::uint32_t node = NodeOf(parent);
    // The cached count takes precedence: while NodeAdded runs, the tree already counts the new
    // node, but the view must see the old number until beginInsertRows. Without a cache the tree's
    // count is enough and nothing gets sorted.
    const auto found = children_.find(node);
    return static_cast<int>(found != children_.end() ? found->second.size()
                                                     : tree_.ChildCount(node));
}

int TreeModel::columnCount(const QModelIndex& parent) const { return parent.column() > 0 ? 0 : 1; }

bool TreeModel::hasChildren(const QModelIndex& parent) const { return rowCount(parent) > 0; }

QVariant TreeModel::data(const QModelIndex& index, int role) const {
    const std::uint32_t node = NodeOf(index);
    if (node == 0) {
        return {};
    }
    switch (role) {
        case Qt::DisplayRole:
            return FromText(tree_.TextOf(node));
        case Qt::DecorationRole:
            return PictureVariant(tree_.ImageOf(node));
        case SelectedDecorationRole:
            return PictureVariant(tree_.SelectedImageOf(node));
        case NodeIndexRole:
            return static_cast<unsigned int>(node);
        default:
            return {};
    }
}

Qt::ItemFlags TreeModel::flags(const QModelIndex& index) const {
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    // Not ItemNeverHasChildren: a node without children may receive some later.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable;
}

void TreeModel::SetExpanded(const QModelIndex& index, bool expanded) {
    const std::uint32_t node = NodeOf(index);
    if (node == 0) {
        return;
    }
    // The flag keeps NodeExpandedChanged from sending the view's own change back to it as a
    // signal.
    fromView_ = true;
    tree_.SetExpandedOf(node, expanded);
    fromView_ = false;
}

void TreeModel::Reset() {
    beginResetModel();
    // Both caches must go together, and between the begin and end calls, since the view asks again
    // as soon as the reset ends.
    children_.clear();
    rows_.clear();
    sorted_ = tree_.Sorted();
    endResetModel();
}

void TreeModel::TreeReset() { Reset(); }

void TreeModel::NodeAboutToBeAdded(std::uint32_t parent, std::uint32_t /*row*/) {
    // Order the siblings now, before the tree holds the new node, so that rowCount stays
    // what the view knew until the insertion is announced in NodeAdded.
    ChildrenOf(parent);
}

void TreeModel::NodeAdded(std::uint32_t node) {
    const std::uint32_t parent = tree_.ParentIndex(node);
    // The entry exists because NodeAboutToBeAdded has ordered this parent's children.
    auto& children = children_.at(parent);
    std::size_t row = 0;
    if (sorted_) {
        // With the texts "a", "b", "b", "c" a new "b" gets row 3, behind its equals.
        row = static_cast<std::size_t>(
            std::upper_bound(children.begin(), children.end(), node,
                             [this](std::uint32_t a, std::uint32_t b) { return Before(a, b); }) -
            children.begin());
    } else if (const auto previous = tree_.PreviousIndex(node); previous != 0) {
        row = rows_.at(previous) + 1;
    }
    // IndexOfNode may order the grandparent's children and so add an entry to children_; the
    // reference held here survives that, as unordered_map does not move its elements.
    beginInsertRows(IndexOfNode(parent), static_cast<int>(row), static_cast<int>(row));
    children.insert(children.begin() + static_cast<std::ptrdiff_t>(row), node);
    // Rows before the new one keep their numbers; the new node and those behind it are renumbered.
    for (std::size_t at = row; at < children.size(); ++at) {
        rows_[children[at]] = static_cast<std::uint32_t>(at);
    }
    endInsertRows();
}

void TreeModel::NodeExpandedChanged(std::uint32_t node) {
    if (!fromView_) {
        emit TreeExpandedChanged(IndexOfNode(node), tree_.ExpandedOf(node));
    }
}

void TreeModel::EnsureVisibleRequested(std::uint32_t node) {
    emit TreeEnsureVisible(IndexOfNode(node));
}

void TreeModel::PropertyChanged(TreeProperty property) {
    // Comparing with sorted_ avoids a reset, and with it the loss of the view's state, when Sorted
    // is set to the value it had.
    if (property == TreeProperty::Sorted && tree_.Sorted() != sorted_) {
        Reset();
    }
}

}  // namespace ruroviz::qt
