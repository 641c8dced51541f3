#include "tree/TreeView.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace ruroviz {

namespace {

[[noreturn]] void ThrowRemoved() { throw TreeError(kErrNodeRemoved, "The node has been removed"); }

}  // namespace

// ---------------------------------------------------------------------------------------
// Node

std::uint32_t Node::Checked() const {
    if (tree_ == nullptr || generation_ != tree_->generation_ || index_ == 0 ||
        index_ > tree_->count_) {
        ThrowRemoved();
    }
    return index_;
}

std::uint32_t Node::Index() const { return Checked(); }
std::string Node::Text() const { return std::string(tree_->TextOf(Checked())); }
std::string Node::Key() const { return std::string(tree_->KeyOf(Checked())); }
bool Node::HasKey() const { return tree_->At(Checked()).keyLength != 0; }
int Node::Image() const { return tree_->ImageOf(Checked()); }
int Node::SelectedImage() const { return tree_->SelectedImageOf(Checked()); }
std::uint32_t Node::Children() const { return tree_->ChildCount(Checked()); }
bool Node::Expanded() const { return tree_->ExpandedOf(Checked()); }
void Node::SetExpanded(bool expanded) const { tree_->SetExpandedOf(Checked(), expanded); }
std::string Node::FullPath() const { return tree_->FullPathOf(Checked()); }
bool Node::EnsureVisible() const { return tree_->EnsureVisibleOf(Checked()); }

namespace {
std::optional<Node> Linked(const TreeView& tree, std::uint32_t index) {
    if (index == 0) {
        return std::nullopt;
    }
    return tree.NodeAt(index);
}
}  // namespace

std::optional<Node> Node::Parent() const { return Linked(*tree_, tree_->ParentIndex(Checked())); }
std::optional<Node> Node::Child() const {
    return Linked(*tree_, tree_->FirstChildIndex(Checked()));
}
std::optional<Node> Node::LastChild() const {
    return Linked(*tree_, tree_->LastChildIndex(Checked()));
}
std::optional<Node> Node::Next() const { return Linked(*tree_, tree_->NextIndex(Checked())); }
std::optional<Node> Node::Previous() const {
    return Linked(*tree_, tree_->PreviousIndex(Checked()));
}

// ---------------------------------------------------------------------------------------
// NodeCollection

Node TreeView::NodeCollection::Add(std::optional<std::string_view> Relative,
                                   std::optional<ruroviz::Relationship> Relationship,
                                   std::optional<std::string_view> Key, std::string_view Text,
                                   std::optional<int> Image, std::optional<int> SelectedImage) {
    TreeView& tree = tree_;
    const std::string_view key = Key.value_or(std::string_view());
    // The key's hash first: what the index reads of it is fetched while the relative is
    // resolved.
    const std::uint32_t keyHash = key.empty() ? 0 : KeyIndex::Hash(key);
    if (!key.empty()) {
        tree.keys_.Prefetch(keyHash);
    }
    if (Relationship &&
        (static_cast<int>(*Relationship) < 0 || static_cast<int>(*Relationship) > 4)) {
        throw TreeError(kErrInvalidArgument, "Invalid relationship");
    }

    // Where the new node goes: under `parent`, in front of `before` (0: at the end).
    std::uint32_t parent = 0;
    std::uint32_t before = 0;
    if (Relative) {
        const std::uint32_t relative = tree.ResolveRelative(*Relative);
        const NodeData& r = tree.At(relative);
        switch (Relationship.value_or(ruroviz::Relationship::tvwNext)) {
            case ruroviz::Relationship::tvwChild:
                parent = relative;
                break;
            case ruroviz::Relationship::tvwFirst:
                parent = r.parent;
                before = tree.At(parent).firstChild;
                break;
            case ruroviz::Relationship::tvwLast:
                parent = r.parent;
                break;
            case ruroviz::Relationship::tvwNext:
                parent = r.parent;
                before = r.next;
                break;
            case ruroviz::Relationship::tvwPrevious:
                parent = r.parent;
                before = relative;
                break;
        }
    } else if (Relationship == ruroviz::Relationship::tvwFirst) {
        before = tree.At(0).firstChild;
    }
    if (!key.empty() && tree.keys_.Holds(key, keyHash, tree.KeyReader())) {
        throw TreeError(kErrKeyNotUnique,
                        "Key is not unique in collection: \"" + std::string(key) + "\"");
    }
    const std::uint32_t index = tree.Append(parent, before, key, keyHash, Text, Image.value_or(0),
                                            SelectedImage.value_or(0));
    return tree.NodeAt(index);
}

void TreeView::NodeCollection::Clear() {
    TreeView& tree = tree_;
    tree.keys_.Clear();
    tree.arena_.clear();
    tree.arenaUsed_ = kArenaChunk;
    tree.chunks_.resize(1);
    tree.At(0) = NodeData{};
    tree.count_ = 0;
    tree.recentRelatives_.fill({});
    tree.batchVisible_ = 0;
    ++tree.generation_;
    if (tree.InBatch()) {
        tree.batchChanged_ = true;
    } else {
        for (auto* observer : tree.observers_) {
            observer->TreeReset();
        }
    }
}

std::int32_t TreeView::NodeCollection::Count() const {
    return static_cast<std::int32_t>(tree_.count_);
}

Node TreeView::NodeCollection::Item(std::int32_t index) const {
    if (index < 1 || static_cast<std::size_t>(index) > tree_.count_) {
        throw TreeError(kErrIndexOutOfBounds, "Index out of bounds: " + std::to_string(index) +
                                                  " (the tree has " + std::to_string(tree_.count_) +
                                                  " nodes)");
    }
    return tree_.NodeAt(static_cast<std::uint32_t>(index));
}

std::optional<Node> TreeView::NodeCollection::Find(std::string_view key) const {
    const std::uint32_t index = tree_.keys_.Find(key, tree_.KeyReader());
    if (index == 0) {
        return std::nullopt;
    }
    return tree_.NodeAt(index);
}

// ---------------------------------------------------------------------------------------
// TreeView

TreeView::TreeView() : nodes_(*this), font_(MakeFont()) {
    chunks_.push_back(std::make_unique_for_overwrite<NodeData[]>(kChunkNodes));
    At(0) = NodeData{};
}

TreeView::~TreeView() = default;

std::uint32_t TreeView::ResolveRelative(std::string_view key) {
    for (std::size_t i = 0; i < recentRelatives_.size(); ++i) {
        const Relative found = recentRelatives_[i];
        if (found.index != 0 && found.key == key) {
            // Kept in front, so that the parent of a run of additions is found first.
            std::copy_backward(recentRelatives_.begin(), recentRelatives_.begin() + i,
                               recentRelatives_.begin() + i + 1);
            recentRelatives_[0] = found;
            return found.index;
        }
    }
    const std::uint32_t index = keys_.Find(key, KeyReader());
    if (index == 0) {
        throw TreeError(kErrElementNotFound,
                        "Element not found: no node has the key \"" + std::string(key) + "\"");
    }
    std::copy_backward(recentRelatives_.begin(), recentRelatives_.end() - 1,
                       recentRelatives_.end());
    recentRelatives_[0] = {KeyOf(index), index};
    return index;
}

const char* TreeView::Store(std::string_view text, std::string_view key) {
    const std::size_t size = text.size() + key.size();
    if (size == 0) {
        return nullptr;
    }
    char* at = nullptr;
    if (size > kArenaChunk - arenaUsed_) {
        const std::size_t chunk = std::max(kArenaChunk, size);
        arena_.push_back(std::make_unique_for_overwrite<char[]>(chunk));
        at = arena_.back().get();
        // An oversized text takes a chunk of its own; the next text opens a fresh one.
        arenaUsed_ = chunk > kArenaChunk ? kArenaChunk : size;
    } else {
        at = arena_.back().get() + arenaUsed_;
        arenaUsed_ += size;
    }
    if (!text.empty()) {
        std::memcpy(at, text.data(), text.size());
    }
    if (!key.empty()) {
        std::memcpy(at + text.size(), key.data(), key.size());
    }
    return at;
}

std::uint32_t TreeView::Append(std::uint32_t parent, std::uint32_t before, std::string_view key,
                               std::uint32_t keyHash, std::string_view text, int image,
                               int selectedImage) {
    if (count_ + 1 >= chunks_.size() * kChunkNodes) {
        chunks_.push_back(std::make_unique_for_overwrite<NodeData[]>(kChunkNodes));
    }
    const bool notify = !InBatch() && !observers_.empty();
    if (notify) {
        const std::uint32_t row = before == 0 ? At(parent).childCount : RowOf(before);
        for (auto* observer : observers_) {
            observer->NodeAboutToBeAdded(parent, row);
        }
    }

    const auto index = static_cast<std::uint32_t>(count_ + 1);
    NodeData& node = At(index);
    node = NodeData{};
    node.text = Store(text, key);
    node.textLength = static_cast<std::uint32_t>(text.size());
    node.keyLength = static_cast<std::uint32_t>(key.size());
    if (!key.empty()) {
        keys_.Insert(keyHash, index);
    }
    node.image = static_cast<std::int16_t>(image);
    node.selectedImage = static_cast<std::int16_t>(selectedImage);
    node.parent = parent;

    NodeData& p = At(parent);
    if (before == 0) {
        node.previous = p.lastChild;
        if (p.lastChild != 0) {
            At(p.lastChild).next = index;
        } else {
            p.firstChild = index;
        }
        p.lastChild = index;
    } else {
        NodeData& b = At(before);
        node.next = before;
        node.previous = b.previous;
        if (b.previous != 0) {
            At(b.previous).next = index;
        } else {
            p.firstChild = index;
        }
        b.previous = index;
    }
    ++p.childCount;
    ++count_;

    if (notify) {
        for (auto* observer : observers_) {
            observer->NodeAdded(index);
        }
    } else if (InBatch()) {
        batchChanged_ = true;
    }
    return index;
}

std::uint32_t TreeView::RowOf(std::uint32_t index) const {
    std::uint32_t row = 0;
    for (std::uint32_t at = At(index).previous; at != 0; at = At(at).previous) {
        ++row;
    }
    return row;
}

std::string_view TreeView::TextOf(std::uint32_t index) const {
    const NodeData& node = At(index);
    return {node.text, node.textLength};
}

std::string_view TreeView::KeyOf(std::uint32_t index) const {
    const NodeData& node = At(index);
    return {node.text + node.textLength, node.keyLength};
}

void TreeView::SetExpandedOf(std::uint32_t index, bool expanded) {
    NodeData& node = At(index);
    if (node.expanded == expanded) {
        return;
    }
    node.expanded = expanded;
    if (!InBatch()) {
        for (auto* observer : observers_) {
            observer->NodeExpandedChanged(index);
        }
    }
}

bool TreeView::EnsureVisibleOf(std::uint32_t index) {
    bool expandedAny = false;
    for (std::uint32_t at = At(index).parent; at != 0; at = At(at).parent) {
        if (!At(at).expanded) {
            SetExpandedOf(at, true);
            expandedAny = true;
        }
    }
    if (InBatch()) {
        batchVisible_ = index;  // asked of the views once the batch has reached them
    } else {
        for (auto* observer : observers_) {
            observer->EnsureVisibleRequested(index);
        }
    }
    return expandedAny;
}

std::string TreeView::FullPathOf(std::uint32_t index) const {
    std::vector<std::uint32_t> chain;
    for (std::uint32_t at = index; at != 0; at = At(at).parent) {
        chain.push_back(at);
    }
    std::string path;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it) {
        if (it != chain.rbegin()) {
            path += pathSeparator_;
        }
        path += TextOf(*it);
    }
    return path;
}

void TreeView::BeginUpdate() { ++batchDepth_; }

void TreeView::EndUpdate() {
    if (batchDepth_ == 0) {
        return;
    }
    if (--batchDepth_ == 0 && batchChanged_) {
        batchChanged_ = false;
        for (auto* observer : observers_) {
            observer->TreeReset();
        }
    }
    if (batchDepth_ == 0 && batchVisible_ != 0) {
        const std::uint32_t index = std::exchange(batchVisible_, 0);
        for (auto* observer : observers_) {
            observer->EnsureVisibleRequested(index);
        }
    }
}

void TreeView::AddObserver(TreeViewObserver* observer) {
    if (std::find(observers_.begin(), observers_.end(), observer) == observers_.end()) {
        observers_.push_back(observer);
    }
}

void TreeView::RemoveObserver(TreeViewObserver* observer) { std::erase(observers_, observer); }

void TreeView::NotifyProperty(TreeProperty property) {
    for (auto* observer : observers_) {
        observer->PropertyChanged(property);
    }
}

void TreeView::SetEnabled(bool value) {
    enabled_ = value;
    NotifyProperty(TreeProperty::Enabled);
}
void TreeView::SetFont(FontPtr font) {
    if (!font) {
        throw TreeError(kErrInvalidArgument, "Font: a font object is required");
    }
    font_ = std::move(font);
    NotifyProperty(TreeProperty::Font);
}
void TreeView::SetBorderStyle(std::int32_t value) {
    borderStyle_ = value;
    NotifyProperty(TreeProperty::BorderStyle);
}
void TreeView::SetAppearance(std::int32_t value) {
    appearance_ = value;
    NotifyProperty(TreeProperty::Appearance);
}
void TreeView::SetHideSelection(bool value) {
    hideSelection_ = value;
    NotifyProperty(TreeProperty::HideSelection);
}
void TreeView::SetIndentation(float value) {
    indentation_ = value;
    NotifyProperty(TreeProperty::Indentation);
}
void TreeView::SetLineStyle(std::int32_t value) {
    lineStyle_ = value;
    NotifyProperty(TreeProperty::LineStyle);
}
void TreeView::SetPathSeparator(std::string value) {
    pathSeparator_ = std::move(value);
    NotifyProperty(TreeProperty::PathSeparator);
}
void TreeView::SetSorted(bool value) {
    sorted_ = value;
    NotifyProperty(TreeProperty::Sorted);
}
void TreeView::SetStyle(std::int32_t value) {
    style_ = value;
    NotifyProperty(TreeProperty::Style);
}
void TreeView::SetToolTipText(std::string value) {
    toolTipText_ = std::move(value);
    NotifyProperty(TreeProperty::ToolTipText);
}
void TreeView::SetWidth(float value) {
    width_ = value;
    NotifyProperty(TreeProperty::Width);
}
void TreeView::SetHeight(float value) {
    height_ = value;
    NotifyProperty(TreeProperty::Height);
}

void TreeView::Refresh() {
    for (auto* observer : observers_) {
        observer->RefreshRequested();
    }
}

std::int32_t TreeView::RowHeightTwips() const {
    constexpr std::int32_t kPictureTwips = 16 * 15;  // 16 pixels at 15 twips per pixel
    const auto fontTwips = static_cast<std::int32_t>(std::ceil(font_->Size() * 20.0f * 1.25f));
    return std::max(kPictureTwips, fontTwips);
}

std::int32_t TreeView::GetVisibleCount() const {
    for (auto* observer : observers_) {
        if (auto count = observer->VisibleCount()) {
            return *count;
        }
    }
    if (height_ <= 0.0f) {
        return 0;
    }
    return static_cast<std::int32_t>(height_ / static_cast<float>(RowHeightTwips()));
}

}  // namespace ruroviz
