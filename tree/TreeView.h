#pragma once

// The tree view: nodes with key, text, parent, image, selected image and expanded state,
// kept in the order they were added, and the appearance properties a view draws. It works
// headless; a view attaches as an observer and draws what the model says.
//
// Nodes(1) is the first node added since the last Clear and Nodes(Count) the last. Lookup
// by index and by key are both O(1). Texts and keys live in an arena owned by the tree, so
// a node costs a fixed 64 bytes plus its texts and, if keyed, a slot of the key index.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "tree/Font.h"
#include "tree/KeyIndex.h"
#include "tree/TreeProperty.h"
#include "tree/TreeViewDefaults.h"

namespace ruroviz {

// The relationship codes of the tree view's Add (ComctlLib's tvwFirst ... tvwChild).
enum class Relationship : int {
    tvwFirst = 0,
    tvwLast = 1,
    tvwNext = 2,
    tvwPrevious = 3,
    tvwChild = 4,
};

// A failure of the tree view, with the number a host reports.
class TreeError : public std::runtime_error {
  public:
    TreeError(int number, const std::string& message)
        : std::runtime_error(message), number_(number) {}
    int Number() const { return number_; }

  private:
    int number_;
};

// The tree view's error numbers.
inline constexpr int kErrIndexOutOfBounds = 35600;  // Nodes(i) with i = 0 or i > Count
inline constexpr int kErrElementNotFound = 35601;   // the relative key names no node
inline constexpr int kErrKeyNotUnique = 35602;      // a node with this key exists already
inline constexpr int kErrNodeRemoved = 35605;       // the node was removed by Clear
inline constexpr int kErrInvalidArgument = 380;     // a relationship code out of range

class TreeView;

// A handle to one node. It stays valid until the tree is cleared; using it afterwards
// fails with kErrNodeRemoved. The texts it hands out are the caller's own copies, so a
// host may keep them across a rebuild (the tree's storage of them goes with Clear).
class Node {
  public:
    std::uint32_t Index() const;
    std::string Text() const;
    std::string Key() const;  // empty for a node without a key
    bool HasKey() const;
    int Image() const;
    int SelectedImage() const;
    std::optional<Node> Parent() const;
    std::optional<Node> Child() const;  // the first child
    std::optional<Node> LastChild() const;
    std::optional<Node> Next() const;
    std::optional<Node> Previous() const;
    std::uint32_t Children() const;
    bool Expanded() const;
    void SetExpanded(bool expanded) const;
    // The texts from the root down to this node, joined by the tree's PathSeparator.
    std::string FullPath() const;
    // Expands every ancestor and asks the views to scroll the node into view. True where an
    // ancestor had to be expanded.
    bool EnsureVisible() const;

    bool operator==(const Node& other) const = default;

  private:
    friend class TreeView;
    Node(const TreeView* tree, std::uint32_t index, std::uint64_t generation)
        : tree_(const_cast<TreeView*>(tree)), index_(index), generation_(generation) {}
    std::uint32_t Checked() const;

    TreeView* tree_;
    std::uint32_t index_;
    std::uint64_t generation_;
};

// What a view learns from the model. Indexes are the nodes' 1-based indexes; 0 stands for
// the top level. Inside BeginUpdate/EndUpdate only TreeReset arrives, once, at the end,
// followed by EnsureVisibleRequested for the last node revealed inside the batch.
class TreeViewObserver {
  public:
    virtual ~TreeViewObserver() = default;
    virtual void TreeReset() {}
    virtual void NodeAboutToBeAdded(std::uint32_t /*parent*/, std::uint32_t /*row*/) {}
    virtual void NodeAdded(std::uint32_t /*index*/) {}
    virtual void NodeExpandedChanged(std::uint32_t /*index*/) {}
    virtual void EnsureVisibleRequested(std::uint32_t /*index*/) {}
    virtual void PropertyChanged(TreeProperty /*property*/) {}
    virtual void RefreshRequested() {}
    // The number of nodes that fit in the visible area, where the view knows it.
    virtual std::optional<std::int32_t> VisibleCount() { return std::nullopt; }
};

class TreeView {
  public:
    // The node collection of the tree; handed out by reference, never copied.
    class NodeCollection {
      public:
        NodeCollection(const NodeCollection&) = delete;
        NodeCollection& operator=(const NodeCollection&) = delete;

        // Relative: the key of an existing node; with Relationship tvwChild the new node
        // becomes its last child. Without a relative the node becomes the last root.
        Node Add(std::optional<std::string_view> Relative, std::optional<Relationship> Relationship,
                 std::optional<std::string_view> Key, std::string_view Text,
                 std::optional<int> Image = std::nullopt,
                 std::optional<int> SelectedImage = std::nullopt);
        void Clear();
        std::int32_t Count() const;
        Node Item(std::int32_t index) const;  // 1-based
        Node operator()(std::int32_t index) const { return Item(index); }
        std::optional<Node> Find(std::string_view key) const;
        TreeView& Tree() const { return tree_; }

      private:
        friend class TreeView;
        explicit NodeCollection(TreeView& tree) : tree_(tree) {}
        TreeView& tree_;
    };

    TreeView();
    ~TreeView();
    TreeView(const TreeView&) = delete;
    TreeView& operator=(const TreeView&) = delete;

    NodeCollection& Nodes() { return nodes_; }
    const NodeCollection& Nodes() const { return nodes_; }

    // Batches many changes into one TreeReset for the observers (nestable).
    void BeginUpdate();
    void EndUpdate();

    void AddObserver(TreeViewObserver* observer);
    void RemoveObserver(TreeViewObserver* observer);

    // Appearance properties. Each set notifies the observers with the property's name.
    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);
    const FontPtr& GetFont() const { return font_; }
    void SetFont(FontPtr font);  // by reference: the tree holds the same object
    std::int32_t BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(std::int32_t value);
    std::int32_t Appearance() const { return appearance_; }
    void SetAppearance(std::int32_t value);
    bool HideSelection() const { return hideSelection_; }
    void SetHideSelection(bool value);
    float Indentation() const { return indentation_; }  // twips
    void SetIndentation(float value);
    std::int32_t LineStyle() const { return lineStyle_; }
    void SetLineStyle(std::int32_t value);
    const std::string& PathSeparator() const { return pathSeparator_; }
    void SetPathSeparator(std::string value);
    bool Sorted() const { return sorted_; }
    void SetSorted(bool value);
    std::int32_t Style() const { return style_; }
    void SetStyle(std::int32_t value);
    const std::string& ToolTipText() const { return toolTipText_; }
    void SetToolTipText(std::string value);
    float Width() const { return width_; }  // twips
    void SetWidth(float value);
    float Height() const { return height_; }  // twips
    void SetHeight(float value);

    // Asks the views for a complete repaint.
    void Refresh();
    // The number of nodes that fit in the visible area: the view's count where a view is
    // attached; otherwise the whole rows of the tree's height (see RowHeightTwips).
    std::int32_t GetVisibleCount() const;
    // Headless row height: the larger of a 16-pixel picture (240 twips) and 1.25 times the
    // font's size (20 twips per point), rounded up.
    std::int32_t RowHeightTwips() const;

    // Index-based access for views (no staleness checks). Index 0 is the top level. The
    // texts point into the tree's storage: valid until the next Clear, not to be kept.
    std::uint32_t Size() const { return static_cast<std::uint32_t>(count_); }
    std::uint32_t ParentIndex(std::uint32_t index) const { return At(index).parent; }
    std::uint32_t FirstChildIndex(std::uint32_t index) const { return At(index).firstChild; }
    std::uint32_t LastChildIndex(std::uint32_t index) const { return At(index).lastChild; }
    std::uint32_t NextIndex(std::uint32_t index) const { return At(index).next; }
    std::uint32_t PreviousIndex(std::uint32_t index) const { return At(index).previous; }
    std::uint32_t ChildCount(std::uint32_t index) const { return At(index).childCount; }
    std::string_view TextOf(std::uint32_t index) const;
    std::string_view KeyOf(std::uint32_t index) const;
    int ImageOf(std::uint32_t index) const { return At(index).image; }
    int SelectedImageOf(std::uint32_t index) const { return At(index).selectedImage; }
    bool ExpandedOf(std::uint32_t index) const { return At(index).expanded; }
    void SetExpandedOf(std::uint32_t index, bool expanded);
    std::string FullPathOf(std::uint32_t index) const;
    Node NodeAt(std::uint32_t index) const { return Node(this, index, generation_); }

  private:
    friend class Node;
    friend class NodeCollection;

    // Trivial, so that a fresh chunk is not written twice; Append sets every field. 48
    // bytes: a large tree's nodes are most of its memory, and a build writes each once.
    struct NodeData {
        const char* text;  // the text, and the key right after it
        std::uint32_t textLength;
        std::uint32_t keyLength;  // 0: no key
        std::uint32_t parent;
        std::uint32_t firstChild;
        std::uint32_t lastChild;
        std::uint32_t next;
        std::uint32_t previous;
        std::uint32_t childCount;
        std::int16_t image;
        std::int16_t selectedImage;
        bool expanded;
    };
    static_assert(sizeof(NodeData) <= 48);

    // Fixed-size chunks: nodes never move, so texts and handles stay put while the tree
    // grows, and growth never copies what is there.
    static constexpr std::size_t kChunkNodes = 1024;  // 48 KiB: reused by malloc, never mapped anew
    static constexpr std::size_t kArenaChunk = 64 * 1024;

    NodeData& At(std::uint32_t index) { return chunks_[index / kChunkNodes][index % kChunkNodes]; }
    const NodeData& At(std::uint32_t index) const {
        return chunks_[index / kChunkNodes][index % kChunkNodes];
    }
    auto KeyReader() const {
        return [this](std::uint32_t index) { return KeyOf(index); };
    }
    std::uint32_t ResolveRelative(std::string_view key);
    // Copies `text` and `key` into the arena, one after the other; where the text begins.
    const char* Store(std::string_view text, std::string_view key);
    // `keyHash` is KeyIndex::Hash of a non-empty `key`, which the tree does not hold yet.
    std::uint32_t Append(std::uint32_t parent, std::uint32_t before, std::string_view key,
                         std::uint32_t keyHash, std::string_view text, int image,
                         int selectedImage);
    std::uint32_t RowOf(std::uint32_t index) const;
    void NotifyProperty(TreeProperty property);
    bool InBatch() const { return batchDepth_ > 0; }
    bool EnsureVisibleOf(std::uint32_t index);

    NodeCollection nodes_;
    std::vector<std::unique_ptr<NodeData[]>> chunks_;
    std::size_t count_ = 0;  // real nodes; slot 0 is the top level
    std::vector<std::unique_ptr<char[]>> arena_;
    std::size_t arenaUsed_ = kArenaChunk;
    KeyIndex keys_;
    // The relatives resolved last, most recent first: builders add under a few parents in
    // turn (a process's categories), and a key found here costs no look into the index,
    // whose slots and keys lie far apart in a large tree. Nodes go only with Clear, so an
    // entry stays right until then.
    struct Relative {
        std::string_view key;
        std::uint32_t index = 0;
    };
    static constexpr std::size_t kRecentRelatives = 8;
    std::array<Relative, kRecentRelatives> recentRelatives_{};
    std::uint64_t generation_ = 1;
    int batchDepth_ = 0;
    bool batchChanged_ = false;
    std::uint32_t batchVisible_ = 0;  // the last node revealed inside the batch
    std::vector<TreeViewObserver*> observers_;

    bool enabled_ = tree_default::kEnabled;
    FontPtr font_;
    std::int32_t borderStyle_ = tree_default::kBorderStyle;
    std::int32_t appearance_ = tree_default::kAppearance;
    bool hideSelection_ = tree_default::kHideSelection;
    float indentation_ = tree_default::kIndentation;
    std::int32_t lineStyle_ = tree_default::kLineStyle;
    std::string pathSeparator_{tree_default::kPathSeparator};
    bool sorted_ = tree_default::kSorted;
    std::int32_t style_ = tree_default::kStyle;
    std::string toolTipText_{tree_default::kToolTipText};
    float width_ = 0.0f;
    float height_ = 0.0f;
};

}  // namespace ruroviz
