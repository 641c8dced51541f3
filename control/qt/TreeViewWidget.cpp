#include "control/qt/TreeViewWidget.h"

#include <QClipboard>
#include <QFocusEvent>
#include <QFont>
#include <QGuiApplication>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPalette>
#include <QProxyStyle>
#include <QStyledItemDelegate>
#include <QToolTip>
#include <algorithm>

#include "control/AnsiCodePage.h"
#include "control/qt/Input.h"
#include "control/qt/Pictures.h"
#include "control/qt/Text.h"
#include "control/qt/TreeModel.h"
#include "tree/TreeViewDefaults.h"

namespace ruroviz::qt {

namespace {

const QColor kLineColour(0x80, 0x80, 0x80);
constexpr int kBoxSize = 9;  // the plus/minus box, pixels, as the common controls draw it

QIcon SamePictureInEveryMode(const QPixmap& picture) {
    QIcon icon;
    for (const auto mode : {QIcon::Normal, QIcon::Selected, QIcon::Active, QIcon::Disabled}) {
        icon.addPixmap(picture, mode);
    }
    return icon;
}

// Shows a node's picture, or its selected picture while it is selected; no picture where
// the Style has none. Pictures are drawn as they are, not tinted by the selection.
class NodeDelegate : public QStyledItemDelegate {
  public:
    explicit NodeDelegate(const TreeViewWidget& view) : QStyledItemDelegate(nullptr), view_(view) {}

    // The selection covers the node's picture and text, not the rest of the row.
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override {
        QStyleOptionViewItem narrowed(option);
        narrowed.rect.setWidth(std::min(option.rect.width(), sizeHint(option, index).width()));
        QStyledItemDelegate::paint(painter, narrowed, index);
    }

  protected:
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override {
        QStyledItemDelegate::initStyleOption(option, index);
        if (!view_.SelectionShown()) {
            option->state &= ~QStyle::State_Selected;
        }
        if (!view_.Parts().pictures) {
            option->features &= ~QStyleOptionViewItem::HasDecoration;
            option->icon = QIcon();
            option->decorationSize = QSize(0, 0);
            return;
        }
        const bool selected = view_.selectionModel() && view_.selectionModel()->isSelected(index);
        const QVariant picture =
            index.data(selected ? TreeModel::SelectedDecorationRole : Qt::DecorationRole);
        if (picture.isValid()) {
            option->icon = SamePictureInEveryMode(picture.value<QPixmap>());
            option->features |= QStyleOptionViewItem::HasDecoration;
            option->decorationSize = QSize(kPictureSize, kPictureSize);
        }
    }

  private:
    const TreeViewWidget& view_;
};

// The platform's style, except that a selection never covers the lines and boxes.
class TreeStyle : public QProxyStyle {
  public:
    int styleHint(StyleHint hint, const QStyleOption* option, const QWidget* widget,
                  QStyleHintReturn* returnData) const override {
        if (hint == QStyle::SH_ItemView_ShowDecorationSelected) {
            return 0;
        }
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

QFont QtFontOf(const Font& font) {
    QFont qfont(FromText(font.Name()));
    qfont.setPointSizeF(font.Size() > 0.0f ? font.Size() : 8.25);
    qfont.setWeight(static_cast<QFont::Weight>(std::clamp(font.Weight(), 1, 1000)));
    qfont.setItalic(font.Italic());
    qfont.setUnderline(font.Underline());
    qfont.setStrikeOut(font.Strikethrough());
    return qfont;
}

// Dotted lines as the common controls draw them: every other pixel, in a checkerboard
// anchored at the viewport's origin so that the dots of neighbouring rows line up.
void DottedVertical(QPainter& painter, int x, int top, int bottom) {
    painter.fillRect(QRect(x, top, 1, bottom - top + 1), QBrush(kLineColour, Qt::Dense4Pattern));
}

void DottedHorizontal(QPainter& painter, int left, int right, int y) {
    painter.fillRect(QRect(left, y, right - left + 1, 1), QBrush(kLineColour, Qt::Dense4Pattern));
}

void PlusMinusBox(QPainter& painter, int cx, int cy, bool expanded, const QPalette& palette) {
    const QRect box(cx - kBoxSize / 2, cy - kBoxSize / 2, kBoxSize - 1, kBoxSize - 1);
    painter.fillRect(box, palette.color(QPalette::Base));
    painter.setPen(kLineColour);
    painter.drawRect(box);
    painter.setPen(palette.color(QPalette::Text));
    painter.drawLine(cx - 2, cy, cx + 2, cy);
    if (!expanded) {
        painter.drawLine(cx, cy - 2, cx, cy + 2);
    }
}

// The keys that move the selection from one node to another.
bool IsMovingKey(int key) {
    constexpr int kMoving[] = {Qt::Key_Up,  Qt::Key_Down,   Qt::Key_Home,
                               Qt::Key_End, Qt::Key_PageUp, Qt::Key_PageDown};
    return std::find(std::begin(kMoving), std::end(kMoving), key) != std::end(kMoving);
}

bool HasNextSibling(const QModelIndex& index) {
    return index.row() + 1 < index.model()->rowCount(index.parent());
}

}  // namespace

StyleParts StylePartsOf(std::int32_t style) {
    if (style < 0 || style > 7) {
        style = tree_default::kStyle;
    }
    return {.lines = (style & 4) != 0, .plusMinus = (style & 2) != 0, .pictures = (style & 1) != 0};
}

TreeViewWidget::TreeViewWidget(TreeView& tree, TreeEvents* events, QWidget* parent)
    : QTreeView(parent),
      tree_(tree),
      events_(events),
      keyboard_(MakeDisplayKeyboardMap()),
      model_(new TreeModel(tree, this)) {
    setModel(model_);
    auto* style = new TreeStyle;
    style->setParent(this);
    setStyle(style);
    setItemDelegate(new NodeDelegate(*this));
    itemDelegate()->setParent(this);
    setHeaderHidden(true);
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setIconSize(QSize(kPictureSize, kPictureSize));
    // As the common controls' tree: no expanding animation, no hot tracking of the row
    // under the mouse; MouseMove is raised without a button held, too.
    setAnimated(false);
    setAttribute(Qt::WA_Hover, false);
    viewport()->setMouseTracking(true);
    // One column as wide as the widest node in view (FitColumn): texts are never cut short,
    // the view scrolls sideways instead. Measuring only the rows in view keeps expanding a
    // node among thousands of shown ones as cheap as its children.
    setTextElideMode(Qt::ElideNone);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Fixed);
    header()->setResizeContentsPrecision(0);

    connect(this, &QTreeView::expanded, this, &TreeViewWidget::OnViewExpanded);
    connect(this, &QTreeView::collapsed, this, &TreeViewWidget::OnViewCollapsed);
    connect(model_, &TreeModel::TreeExpandedChanged, this, &TreeViewWidget::OnTreeExpandedChanged);
    connect(model_, &TreeModel::TreeEnsureVisible, this,
            [this](const QModelIndex& index) { scrollTo(index); });
    connect(model_, &QAbstractItemModel::modelReset, this, [this] {
        SyncExpansion({});
        MakeFirstNodeCurrent();
    });
    connect(model_, &QAbstractItemModel::rowsInserted, this, [this] { MakeFirstNodeCurrent(); });

    tree_.AddObserver(this);
    ApplyAll();
    SyncExpansion({});
    MakeFirstNodeCurrent();
}

TreeViewWidget::~TreeViewWidget() { tree_.RemoveObserver(this); }

void TreeViewWidget::ApplyAll() {
    setEnabled(tree_.Enabled());
    ListenToFont();
    ApplyFont();
    ApplyFrame();
    ApplyIndentation();
    ApplyStyle();
    ApplySelectionLook();
    setToolTip(FromText(tree_.ToolTipText()));
}

void TreeViewWidget::PropertyChanged(TreeProperty property) {
    switch (property) {
        case TreeProperty::Enabled:
            setEnabled(tree_.Enabled());
            return;
        case TreeProperty::Font:
            ListenToFont();
            ApplyFont();
            return;
        case TreeProperty::BorderStyle:
        case TreeProperty::Appearance:
            ApplyFrame();
            return;
        case TreeProperty::HideSelection:
            ApplySelectionLook();
            return;
        case TreeProperty::Indentation:
            ApplyIndentation();
            return;
        case TreeProperty::LineStyle:
        case TreeProperty::Style:
            ApplyStyle();
            return;
        case TreeProperty::ToolTipText:
            setToolTip(FromText(tree_.ToolTipText()));
            return;
        // Sorted is the model's; the rest change nothing drawn here.
        case TreeProperty::Sorted:
        case TreeProperty::Nodes:
        case TreeProperty::PathSeparator:
        case TreeProperty::Width:
        case TreeProperty::Height:
            return;
    }
}

void TreeViewWidget::RefreshRequested() {
    viewport()->repaint();
    repaint();
}

std::optional<std::int32_t> TreeViewWidget::VisibleCount() { return VisibleRows(); }

std::int32_t TreeViewWidget::VisibleRows() const {
    const int row = RowHeight();
    return row > 0 ? viewport()->height() / row : 0;
}

int TreeViewWidget::RowHeight() const {
    const QModelIndex first = model_->index(0, 0);
    if (first.isValid()) {
        return std::max(1, indexRowSizeHint(first));
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.features |= QStyleOptionViewItem::HasDisplay;
    option.text = QStringLiteral("Xg");
    if (parts_.pictures) {
        option.features |= QStyleOptionViewItem::HasDecoration;
        option.decorationSize = QSize(kPictureSize, kPictureSize);
    }
    return std::max(
        1, style()->sizeFromContents(QStyle::CT_ItemViewItem, &option, QSize(), this).height());
}

double TreeViewWidget::DotsPerInch() const { return logicalDpiX(); }

void TreeViewWidget::ApplyFrame() {
    // BorderStyle 0: no border. 1: a single border, sunken in 3-D (Appearance 1) or a flat
    // line (Appearance 0).
    if (tree_.BorderStyle() == 0) {
        setFrameStyle(QFrame::NoFrame);
    } else if (tree_.Appearance() == 0) {
        setFrameStyle(QFrame::Box | QFrame::Plain);
        setLineWidth(1);
    } else {
        setFrameStyle(QFrame::WinPanel | QFrame::Sunken);
        setLineWidth(2);
    }
}

void TreeViewWidget::ListenToFont() {
    fontToken_ = tree_.GetFont()->Listen([this] { ApplyFont(); });
}

void TreeViewWidget::ApplyFont() {
    setFont(QtFontOf(*tree_.GetFont()));
    viewport()->update();
}

void TreeViewWidget::ApplyIndentation() {
    setIndentation(std::max(0, TwipsToPixels(tree_.Indentation(), DotsPerInch())));
}

void TreeViewWidget::ApplyStyle() {
    parts_ = StylePartsOf(tree_.Style());
    setRootIsDecorated(RootLinesOf(tree_.LineStyle()));
    setIconSize(parts_.pictures ? QSize(kPictureSize, kPictureSize) : QSize(0, 0));
    scheduleDelayedItemsLayout();
    viewport()->update();
}

void TreeViewWidget::ApplySelectionLook() {
    const bool shown = !tree_.HideSelection() || hasFocus();
    if (shown != selectionShown_) {
        selectionShown_ = shown;
        viewport()->update();
    }
}

void TreeViewWidget::focusInEvent(QFocusEvent* event) {
    QTreeView::focusInEvent(event);
    ApplySelectionLook();
}

void TreeViewWidget::focusOutEvent(QFocusEvent* event) {
    QTreeView::focusOutEvent(event);
    ApplySelectionLook();
}

// Lines and boxes in the indentation left of a node: for each ancestor with a sibling
// below it a vertical line; for the node an elbow to its picture and, where it has
// children, the plus/minus box.
void TreeViewWidget::drawBranches(QPainter* painter, const QRect& rect,
                                  const QModelIndex& index) const {
    if ((!parts_.lines && !parts_.plusMinus) || indentation() <= 0) {
        return;
    }
    const int indent = indentation();
    const int top = rect.top();
    const int bottom = rect.bottom();
    const int cy = top + rect.height() / 2;
    int column = rect.right() + 1 - indent;
    painter->save();
    painter->setPen(kLineColour);

    const int cx = column + indent / 2;
    if (parts_.lines) {
        const bool firstOfAll = !index.parent().isValid() && index.row() == 0;
        DottedVertical(*painter, cx, firstOfAll ? cy : top, HasNextSibling(index) ? bottom : cy);
        DottedHorizontal(*painter, cx, column + indent - 2, cy);
        for (QModelIndex at = index.parent(); at.isValid() && column - indent >= rect.left();
             at = at.parent()) {
            column -= indent;
            if (HasNextSibling(at)) {
                DottedVertical(*painter, column + indent / 2, top, bottom);
            }
        }
    }
    if (parts_.plusMinus && model_->hasChildren(index)) {
        PlusMinusBox(*painter, cx, cy, isExpanded(index), palette());
    }
    painter->restore();
}

void TreeViewWidget::SyncExpansion(const QModelIndex& parent) {
    const int rows = model_->rowCount(parent);
    for (int row = 0; row < rows; ++row) {
        const QModelIndex child = model_->index(row, 0, parent);
        if (tree_.ExpandedOf(model_->NodeOf(child)) && !isExpanded(child)) {
            expand(child);  // OnViewExpanded follows into its children
        }
    }
}

void TreeViewWidget::OnViewExpanded(const QModelIndex& index) {
    model_->SetExpanded(index, true);
    SyncExpansion(index);
}

void TreeViewWidget::OnViewCollapsed(const QModelIndex& index) {
    model_->SetExpanded(index, false);
}

void TreeViewWidget::OnTreeExpandedChanged(const QModelIndex& index, bool expanded) {
    if (!index.isValid()) {
        return;
    }
    // A node whose parent is collapsed is remembered by the tree and shown expanded when
    // its parent opens (SyncExpansion); only what is visible is told to the view now.
    for (QModelIndex at = index.parent(); at.isValid(); at = at.parent()) {
        if (!isExpanded(at)) {
            return;
        }
    }
    if (expanded) {
        expand(index);
    } else {
        collapse(index);
    }
}

// The first key already moves from the first node (with no current node it would only
// make the first node current). Current is not selected: nothing is clicked yet.
void TreeViewWidget::MakeFirstNodeCurrent() {
    if (currentIndex().isValid()) {
        return;
    }
    if (const QModelIndex first = model_->index(0, 0); first.isValid()) {
        selectionModel()->setCurrentIndex(first, QItemSelectionModel::NoUpdate);
    }
}

QRect TreeViewWidget::NodeRect(const QModelIndex& index) const {
    if (!index.isValid()) {
        return {};
    }
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    option.rect = visualRect(index);
    QRect rect = option.rect;
    rect.setWidth(std::min(rect.width(), itemDelegate()->sizeHint(option, index).width()));
    return rect;
}

void TreeViewWidget::FitColumn() {
    // Measuring lays the nodes out, which may come back here: measured once.
    if (fittingColumn_) {
        return;
    }
    fittingColumn_ = true;
    const int width = std::max(viewport()->width(), sizeHintForColumn(0));
    if (header()->count() > 0 && header()->sectionSize(0) != width) {
        header()->resizeSection(0, width);
    }
    fittingColumn_ = false;
}

void TreeViewWidget::updateGeometries() {
    FitColumn();
    QTreeView::updateGeometries();
}

void TreeViewWidget::scrollContentsBy(int dx, int dy) {
    QTreeView::scrollContentsBy(dx, dy);
    if (dy != 0) {
        FitColumn();  // other rows came into view
    }
}

bool TreeViewWidget::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::ToolTip) {
        const auto* help = static_cast<QHelpEvent*>(event);
        const QModelIndex index = indexAt(help->pos());
        const QRect node = NodeRect(index);
        if (node.contains(help->pos()) && !viewport()->rect().contains(node)) {
            QToolTip::showText(help->globalPos(), index.data().toString(), viewport(), node);
            return true;
        }
    }
    return QTreeView::viewportEvent(event);
}

std::uint32_t TreeViewWidget::SelectedNode() const {
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? 0 : model_->NodeOf(selected.front());
}

bool TreeViewWidget::CopyToClipboard(const QKeyEvent& event) {
    const bool path =
        event.key() == Qt::Key_C && event.modifiers() == (Qt::ControlModifier | Qt::ShiftModifier);
    if (!path && !event.matches(QKeySequence::Copy)) {
        return false;
    }
    if (const std::uint32_t node = SelectedNode(); node != 0) {
        QGuiApplication::clipboard()->setText(
            FromText(path ? tree_.FullPathOf(node) : std::string(tree_.TextOf(node))));
    }
    return true;
}

// The key goes to the tree; where it selected a node, that is a click on the node for the
// control, as with the mouse.
void TreeViewWidget::ForwardKey(QKeyEvent* event) {
    if (CopyToClipboard(*event)) {
        event->accept();
        return;
    }
    const QPersistentModelIndex before(currentIndex());
    const bool wasSelected = before.isValid() && selectionModel()->isSelected(before);
    QTreeView::keyPressEvent(event);
    const QModelIndex now = currentIndex();
    // Home or Up on the first node, not yet selected, selects it (the tree does not move).
    if (IsMovingKey(event->key()) && now.isValid() && !selectionModel()->isSelected(now)) {
        selectionModel()->select(now, QItemSelectionModel::ClearAndSelect);
    }
    if (now.isValid() && selectionModel()->isSelected(now) && (before != now || !wasSelected)) {
        Raise(
            [&](TreeEvents& events) { events.Tree_NodeClick(tree_.NodeAt(model_->NodeOf(now))); });
    }
}

bool TreeViewWidget::InBranchArea(const QModelIndex& index, const QPoint& at) const {
    return index.isValid() && at.x() < visualRect(index).left();
}

template <typename Relay>
void TreeViewWidget::Raise(Relay relay) {
    if (events_ == nullptr) {
        return;
    }
    try {
        relay(*events_);
    } catch (const std::exception& error) {
        if (onError_) {
            onError_(error);
        }
    }
}

template <typename Relay>
TreeViewWidget::RaisedMouse TreeViewWidget::RaiseMouse(QMouseEvent* event, std::int16_t button,
                                                       Relay relay) {
    const double dpi = DotsPerInch();
    std::int16_t shift = ShiftBitsOf(event->modifiers());
    float x = PixelsToTwips(event->position().x(), dpi);
    float y = PixelsToTwips(event->position().y(), dpi);
    const std::int16_t before = button;
    const float x0 = x;
    const float y0 = y;
    Raise([&](TreeEvents& events) { relay(events, button, shift, x, y); });
    RaisedMouse raised;
    if (before != 0 && button == 0) {
        raised.swallowed = true;
        return raised;
    }
    if (button == before && x == x0 && y == y0) {
        return raised;
    }
    const QPointF at(x * dpi / kTwipsPerInch, y * dpi / kTwipsPerInch);
    Qt::MouseButton changed = event->button();
    if (button != before && event->type() != QEvent::MouseMove) {
        changed = (button & kLeftButton)    ? Qt::LeftButton
                  : (button & kRightButton) ? Qt::RightButton
                                            : Qt::MiddleButton;
    }
    Qt::MouseButtons held = event->buttons();
    if (event->type() == QEvent::MouseButtonPress) {
        held = (held & ~event->button()) | changed;
    }
    raised.changed = std::make_unique<QMouseEvent>(event->type(), at, viewport()->mapToGlobal(at),
                                                   changed, held, event->modifiers());
    return raised;
}

void TreeViewWidget::mousePressEvent(QMouseEvent* event) {
    if (inDoubleClick_) {
        // Qt's own handling of a double click may press again: no second MouseDown.
        QTreeView::mousePressEvent(event);
        return;
    }
    doubleClicked_ = false;
    auto raised = RaiseMouse(event, ButtonBitsOf(event->button()),
                             [](TreeEvents& events, auto& b, auto& s, auto& x, auto& y) {
                                 events.Tree_MouseDown(b, s, x, y);
                             });
    if (raised.swallowed) {
        event->accept();
        return;
    }
    QMouseEvent* forwarded = raised.changed ? raised.changed.get() : event;
    const QPoint at = forwarded->position().toPoint();
    const QModelIndex index = indexAt(at);
    pressed_ = QPersistentModelIndex(
        forwarded->button() == Qt::LeftButton && visualRect(index).contains(at) ? index
                                                                                : QModelIndex());
    if (!parts_.plusMinus && InBranchArea(index, at)) {
        event->accept();  // without plus/minus boxes the indentation is no button
        return;
    }
    QTreeView::mousePressEvent(forwarded);
}

void TreeViewWidget::mouseReleaseEvent(QMouseEvent* event) {
    auto raised = RaiseMouse(event, ButtonBitsOf(event->button()),
                             [](TreeEvents& events, auto& b, auto& s, auto& x, auto& y) {
                                 events.Tree_MouseUp(b, s, x, y);
                             });
    QMouseEvent* forwarded = raised.changed ? raised.changed.get() : event;
    if (!raised.swallowed) {
        QTreeView::mouseReleaseEvent(forwarded);
    }
    const bool click =
        !raised.swallowed && forwarded->button() == Qt::LeftButton && !doubleClicked_;
    const QModelIndex pressed = pressed_;
    pressed_ = QPersistentModelIndex();
    if (!click) {
        return;
    }
    const QPoint at = forwarded->position().toPoint();
    if (pressed.isValid() && indexAt(at) == pressed && visualRect(pressed).contains(at)) {
        Raise([&](TreeEvents& events) {
            events.Tree_NodeClick(tree_.NodeAt(model_->NodeOf(pressed)));
        });
    }
    Raise([](TreeEvents& events) { events.Tree_Click(); });
}

void TreeViewWidget::mouseMoveEvent(QMouseEvent* event) {
    auto raised = RaiseMouse(event, ButtonBitsOf(event->buttons()),
                             [](TreeEvents& events, auto& b, auto& s, auto& x, auto& y) {
                                 events.Tree_MouseMove(b, s, x, y);
                             });
    if (!raised.swallowed) {
        QTreeView::mouseMoveEvent(raised.changed ? raised.changed.get() : event);
    }
}

void TreeViewWidget::mouseDoubleClickEvent(QMouseEvent* event) {
    doubleClicked_ = true;
    Raise([](TreeEvents& events) { events.Tree_DblClick(); });
    inDoubleClick_ = true;
    QTreeView::mouseDoubleClickEvent(event);
    inDoubleClick_ = false;
}

void TreeViewWidget::keyPressEvent(QKeyEvent* event) {
    std::int16_t keyCode = VirtualKeyOf(KeyFactsOf(*event, keyboard_.get()));
    std::int16_t shift = ShiftBitsOf(event->modifiers());
    const std::int16_t originalCode = keyCode;
    Raise([&](TreeEvents& events) { events.Tree_KeyDown(keyCode, shift); });
    if (originalCode != 0 && keyCode == 0) {
        event->accept();  // the host swallowed the key
        return;
    }
    const int key = keyCode == originalCode ? event->key() : QtKeyOf(keyCode);
    QString text = event->text();
    // KeyPress carries the character's code in the ANSI code page; other keys raise none.
    if (const auto code = KeyAsciiOf(*event); code && events_ != nullptr) {
        std::int16_t keyAscii = *code;
        Raise([&](TreeEvents& events) { events.Tree_KeyPress(keyAscii); });
        const auto changed = keyAscii == *code ? std::optional<char32_t>()
                             : keyAscii >= 0 && keyAscii <= 0xFF
                                 ? CharacterOfCp1252Code(static_cast<std::uint8_t>(keyAscii))
                                 : std::nullopt;
        // Swallowed, or changed to a code that is no character: the tree gets nothing.
        if (keyAscii == 0 || (keyAscii != *code && !changed)) {
            event->accept();
            return;
        }
        if (changed) {
            text = QString::fromUcs4(&*changed, 1);
        }
    }
    if (key == event->key() && text == event->text()) {
        ForwardKey(event);
        return;
    }
    QKeyEvent changed(QEvent::KeyPress, key, event->modifiers(), text, event->isAutoRepeat(),
                      static_cast<quint16>(event->count()));
    ForwardKey(&changed);
    event->setAccepted(changed.isAccepted());
}

void TreeViewWidget::keyReleaseEvent(QKeyEvent* event) {
    std::int16_t keyCode = VirtualKeyOf(KeyFactsOf(*event, keyboard_.get()));
    std::int16_t shift = ShiftBitsOf(event->modifiers());
    const std::int16_t originalCode = keyCode;
    Raise([&](TreeEvents& events) { events.Tree_KeyUp(keyCode, shift); });
    if (originalCode != 0 && keyCode == 0) {
        event->accept();
        return;
    }
    QTreeView::keyReleaseEvent(event);
}

}  // namespace ruroviz::qt
