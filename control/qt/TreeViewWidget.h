#pragma once

// The tree view drawn as its properties say, over a TreeModel: BorderStyle and Appearance
// (the frame), HideSelection, Indentation (twips), LineStyle and Style (lines, plus/minus
// boxes, pictures), Sorted (through the model), ToolTipText, Enabled and Font (the shared
// font object: a change made through it redraws). Its mouse and keyboard input goes to a
// TreeEvents sink (the control) in the values the tree's events carry; a value the receiver
// writes back is honoured where Qt allows. A failure inside a relay cannot pass through
// Qt's event loop: it goes to the error handler (none: it is dropped), and the event goes
// on as far as it had come.

#include <QMouseEvent>
#include <QPersistentModelIndex>
#include <QTreeView>
#include <cstdint>
#include <exception>
#include <functional>
#include <memory>
#include <optional>

#include "control/TreeEvents.h"
#include "control/qt/Input.h"
#include "tree/TreeView.h"

namespace ruroviz::qt {

class TreeModel;

// What a Style code shows besides the text. The codes are the common controls' tvw*
// styles: 0 text only, 1 picture and text, 2 plus/minus and text, 3 plus/minus, picture
// and text, 4 lines and text, 5 lines, picture and text, 6 lines, plus/minus and text,
// 7 lines, plus/minus, picture and text. A code outside 0 to 7 shows as 7, the default.
struct StyleParts {
    bool lines = true;
    bool plusMinus = true;
    bool pictures = true;
    bool operator==(const StyleParts&) const = default;
};
StyleParts StylePartsOf(std::int32_t style);

// LineStyle 1 (tvwRootLines) draws lines and plus/minus boxes at the top level too;
// 0 (tvwTreeLines) only from the second level down.
inline bool RootLinesOf(std::int32_t lineStyle) { return lineStyle == 1; }

// As the common controls' tree view it is for the keyboard: the first node is the current
// one from the start, so the first key already moves; Ctrl+C copies the selected node's text
// and Ctrl+Shift+C its full path (with the tree's PathSeparator) to the clipboard. It scrolls
// sideways as far as the widest node in view reaches, and a node cut at the edge shows its
// whole text as a tooltip (elsewhere the tooltip is ToolTipText).
class TreeViewWidget : public QTreeView, private TreeViewObserver {
    Q_OBJECT
  public:
    using ErrorHandler = std::function<void(const std::exception&)>;

    // `tree` and `events` (may be nullptr) must outlive the widget.
    TreeViewWidget(TreeView& tree, TreeEvents* events, QWidget* parent = nullptr);
    ~TreeViewWidget() override;

    // Where a failure inside a relay goes.
    void SetErrorHandler(ErrorHandler handler) { onError_ = std::move(handler); }
    // The keyboard map key codes are read through: the display's (MakeDisplayKeyboardMap)
    // from the start; nullptr: none.
    void SetKeyboardMap(std::unique_ptr<KeyboardMap> map) { keyboard_ = std::move(map); }

    TreeModel& Model() const { return *model_; }
    TreeView& Tree() const { return tree_; }
    StyleParts Parts() const { return parts_; }
    // Whole rows that fit in the viewport.
    std::int32_t VisibleRows() const;
    // Row height in pixels, also for an empty tree.
    int RowHeight() const;
    // Dots per inch for twips, the screen's logical resolution.
    double DotsPerInch() const;
    // Whether the selection is drawn as such right now (HideSelection without focus: not).
    bool SelectionShown() const { return selectionShown_; }
    // Where `index`'s picture and text are drawn, in viewport coordinates.
    QRect NodeRect(const QModelIndex& index) const;

  protected:
    void drawBranches(QPainter* painter, const QRect& rect,
                      const QModelIndex& index) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    // The column is as wide as the widest node in view, at least as wide as the viewport.
    void updateGeometries() override;
    void scrollContentsBy(int dx, int dy) override;

  private:
    void PropertyChanged(TreeProperty property) override;
    void RefreshRequested() override;
    std::optional<std::int32_t> VisibleCount() override;

    void ApplyAll();
    void ApplyFrame();
    void ApplyFont();
    void ListenToFont();
    void ApplyIndentation();
    void ApplyStyle();
    void ApplySelectionLook();
    void SyncExpansion(const QModelIndex& parent);
    void OnViewExpanded(const QModelIndex& index);
    void OnViewCollapsed(const QModelIndex& index);
    void OnTreeExpandedChanged(const QModelIndex& index, bool expanded);
    bool InBranchArea(const QModelIndex& index, const QPoint& at) const;
    void MakeFirstNodeCurrent();
    void FitColumn();
    // The tree's node behind the selection; 0 for none.
    std::uint32_t SelectedNode() const;
    // Ctrl+C, Ctrl+Shift+C: whether `event` was one of them (and was handled).
    bool CopyToClipboard(const QKeyEvent& event);
    void ForwardKey(QKeyEvent* event);
    // A mouse event after its relay: swallowed where the receiver set the button to 0;
    // rewritten where it changed the button or the position.
    struct RaisedMouse {
        bool swallowed = false;
        std::unique_ptr<QMouseEvent> changed;
    };
    template <typename Relay>
    RaisedMouse RaiseMouse(QMouseEvent* event, std::int16_t button, Relay relay);
    // Calls `relay` with the sink, where there is one; a failure goes to the error handler.
    template <typename Relay>
    void Raise(Relay relay);

    TreeView& tree_;
    TreeEvents* events_;
    ErrorHandler onError_;
    std::unique_ptr<KeyboardMap> keyboard_;
    TreeModel* model_;
    StyleParts parts_;
    std::shared_ptr<void> fontToken_;
    QPersistentModelIndex pressed_;
    bool doubleClicked_ = false;
    bool inDoubleClick_ = false;
    bool selectionShown_ = true;
    bool fittingColumn_ = false;
};

}  // namespace ruroviz::qt
