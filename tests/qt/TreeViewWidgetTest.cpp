// The tree drawn as its properties say, and its input in the tree events' values
// (offscreen; pictures read back from the rendered viewport).

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QHelpEvent>
#include <QImage>
#include <QScrollBar>
#include <QTest>
#include <QToolTip>
#include <algorithm>
#include <map>

#include "control/qt/Input.h"
#include "control/qt/TreeModel.h"
#include "control/qt/TreeViewWidget.h"
#include "tests/qt/QtFixtures.h"
#include "tests/support/KeyTable.h"

namespace ruroviz::qt {
namespace {

using test::RecordingEvents;

// Root (camera) > Child (hierarchy picture, with a Leaf) and Second (no children).
struct SmallTree {
    SmallTree() {
        auto& nodes = tree.Nodes();
        nodes.Add(std::nullopt, std::nullopt, "root", "Root", 1, 1);
        nodes.Add("root", Relationship::tvwChild, "child", "Child", 2, 2);
        nodes.Add("child", Relationship::tvwChild, std::nullopt, "Leaf", 3, 3);
        nodes.Add("root", Relationship::tvwChild, "second", "Second", 2, 2);
        nodes(1).SetExpanded(true);
        nodes(2).SetExpanded(true);
    }
    TreeView tree;
};

struct ShownView {
    explicit ShownView(TreeView& tree, TreeEvents* events = nullptr) : view(tree, events) {
        view.resize(320, 240);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    QModelIndex Of(std::string_view key) {
        return view.Model().IndexOfNode(view.Tree().Nodes().Find(key)->Index());
    }
    // Centre of the indentation column that holds `index`'s own line and box.
    int BranchCentre(const QModelIndex& index) {
        return view.visualRect(index).left() - view.indentation() + view.indentation() / 2;
    }
    TreeViewWidget view;
};

// The row's middle line, where lines and boxes are drawn.
int MiddleOf(const QRect& row) { return row.top() + row.height() / 2; }

bool IsColour(const QImage& image, int x, int y, QColor colour) {
    return QColor(image.pixel(x, y)).rgb() == colour.rgb();
}

int CountColour(const QImage& image, const QRect& area, QColor colour) {
    int count = 0;
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            count += IsColour(image, x, y, colour) ? 1 : 0;
        }
    }
    return count;
}

TEST(TreeViewWidget, StyleCodesNameWhatIsShown) {
    struct Case {
        std::int32_t style;
        StyleParts parts;
    };
    const Case cases[] = {
        {0, {false, false, false}}, {1, {false, false, true}}, {2, {false, true, false}},
        {3, {false, true, true}},   {4, {true, false, false}}, {5, {true, false, true}},
        {6, {true, true, false}},   {7, {true, true, true}},   {-1, {true, true, true}},
        {8, {true, true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StylePartsOf(c.style), c.parts) << "Style " << c.style;
    }
}

TEST(TreeViewWidget, DrawsLinesBoxesAndPicturesAsStyleAndLineStyleSay) {
    const QColor line(0x80, 0x80, 0x80);
    const QColor cyan(0x00, 0xFF, 0xFF);  // the hierarchy picture's diamond
    for (std::int32_t lineStyle : {0, 1}) {
        for (std::int32_t style = 0; style <= 7; ++style) {
            SmallTree small;
            small.tree.SetLineStyle(lineStyle);
            small.tree.SetStyle(style);
            ShownView shown(small.tree);
            const QImage image = shown.view.viewport()->grab().toImage();
            const StyleParts parts = StylePartsOf(style);
            const std::string where =
                "Style " + std::to_string(style) + ", LineStyle " + std::to_string(lineStyle);

            const QModelIndex root = shown.Of("root");
            EXPECT_EQ(shown.view.visualRect(root).left(),
                      lineStyle == 1 ? shown.view.indentation() : 0)
                << where;

            const QModelIndex child = shown.Of("child");
            const QRect childRect = shown.view.visualRect(child);
            EXPECT_EQ(CountColour(image, childRect, cyan) > 0, parts.pictures) << where;

            // The minus of Child's box (expanded, with a child) is drawn in the text colour.
            const int cx = shown.BranchCentre(child);
            const int cy = MiddleOf(childRect);
            const QColor text = shown.view.palette().color(QPalette::Text);
            EXPECT_EQ(IsColour(image, cx - 1, cy, text) && IsColour(image, cx + 1, cy, text),
                      parts.plusMinus)
                << where;

            // Second, the last child: the line from above down to its elbow and across.
            const QModelIndex second = shown.Of("second");
            const QRect secondRect = shown.view.visualRect(second);
            const int sx = shown.BranchCentre(second);
            const QRect vertical(sx, secondRect.top(), 1, secondRect.height() / 2 - 1);
            const QRect across(sx + 2, MiddleOf(secondRect), shown.view.indentation() / 2 - 3, 1);
            EXPECT_EQ(CountColour(image, vertical, line) > 0, parts.lines) << where;
            EXPECT_EQ(CountColour(image, across, line) > 0, parts.lines) << where;
        }
    }
}

TEST(TreeViewWidget, FrameFollowsBorderStyleAndAppearance) {
    struct Case {
        std::int32_t borderStyle;
        std::int32_t appearance;
        QFrame::Shape shape;
        QFrame::Shadow shadow;
    };
    const Case cases[] = {
        {0, 0, QFrame::NoFrame, QFrame::Plain},
        {0, 1, QFrame::NoFrame, QFrame::Plain},
        {1, 0, QFrame::Box, QFrame::Plain},
        {1, 1, QFrame::WinPanel, QFrame::Sunken},
    };
    for (const auto& c : cases) {
        TreeView tree;
        TreeViewWidget view(tree, nullptr);
        tree.SetBorderStyle(c.borderStyle);
        tree.SetAppearance(c.appearance);
        EXPECT_EQ(view.frameShape(), c.shape) << c.borderStyle << "/" << c.appearance;
        if (c.shape != QFrame::NoFrame) {
            EXPECT_EQ(view.frameShadow(), c.shadow) << c.borderStyle << "/" << c.appearance;
        }
    }
}

TEST(TreeViewWidget, PropertiesReachTheWidget) {
    TreeView tree;
    TreeViewWidget view(tree, nullptr);
    const double dpi = view.DotsPerInch();

    for (const float twips : {600.0f, 566.9291f, 1440.0f, 0.0f, -300.0f}) {
        tree.SetIndentation(twips);
        EXPECT_EQ(view.indentation(), std::max(0, static_cast<int>(twips * dpi / 1440.0 + 0.5)))
            << twips;
    }

    // HideSelection: without the focus the selection is drawn as none.
    EXPECT_TRUE(view.SelectionShown());
    tree.SetHideSelection(true);
    EXPECT_FALSE(view.SelectionShown());
    tree.SetHideSelection(false);
    EXPECT_TRUE(view.SelectionShown());

    tree.SetToolTipText("Prozesse und Treiber");
    EXPECT_EQ(view.toolTip(), QStringLiteral("Prozesse und Treiber"));
    tree.SetEnabled(false);
    EXPECT_FALSE(view.isEnabled());

    // The shared font: a change made through the object reaches the widget.
    const FontPtr first = tree.GetFont();
    first->SetSize(12.0f);
    first->SetBold(true);
    EXPECT_DOUBLE_EQ(view.font().pointSizeF(), 12.0);
    EXPECT_EQ(view.font().weight(), QFont::Bold);

    const FontPtr second = MakeFont({.name = "Courier", .size = 10.0f});
    tree.SetFont(second);
    EXPECT_DOUBLE_EQ(view.font().pointSizeF(), 10.0);
    first->SetSize(30.0f);  // no longer the tree's
    EXPECT_DOUBLE_EQ(view.font().pointSizeF(), 10.0);
    second->SetItalic(true);
    EXPECT_TRUE(view.font().italic());
}

TEST(TreeViewWidget, VisibleCountIsTheWholeRowsOfTheViewport) {
    SmallTree small;
    ShownView shown(small.tree);
    const int row = shown.view.visualRect(shown.Of("root")).height();
    EXPECT_EQ(shown.view.RowHeight(), row);
    for (const int height : {60, 157, 300}) {
        shown.view.resize(200, height);
        QApplication::processEvents();
        const int expected = shown.view.viewport()->height() / row;
        EXPECT_EQ(shown.view.VisibleRows(), expected) << height;
        EXPECT_EQ(small.tree.GetVisibleCount(), expected) << height;
    }
}

TEST(TreeViewWidget, MouseReachesTheEventsInTwipsWithButtonAndShiftBits) {
    struct Case {
        Qt::MouseButton button;
        Qt::KeyboardModifiers modifiers;
        const char* bits;  // "Button Shift"
        bool click;
    };
    const Case cases[] = {
        {Qt::LeftButton, Qt::NoModifier, "1 0", true},
        {Qt::LeftButton, Qt::ShiftModifier, "1 1", true},
        {Qt::RightButton, Qt::ControlModifier, "2 2", false},
        {Qt::MiddleButton, Qt::ControlModifier | Qt::AltModifier, "4 6", false},
    };
    for (const auto& c : cases) {
        SmallTree small;
        RecordingEvents events;
        ShownView shown(small.tree, &events);
        const QPoint at = shown.view.visualRect(shown.Of("child")).center();
        const double dpi = shown.view.DotsPerInch();
        // Appended, not " " + ...: GCC 12 misreads operator+ on a short literal as an
        // overlapping copy (-Wrestrict, GCC bug 105651) when optimising.
        std::string where = " ";
        where += std::to_string(static_cast<int>(at.x() * 1440 / dpi + 0.5));
        where += ' ';
        where += std::to_string(static_cast<int>(at.y() * 1440 / dpi + 0.5));
        QTest::mouseClick(shown.view.viewport(), c.button, c.modifiers, at);

        std::vector<std::string> expected = {std::string("MouseDown ") + c.bits + where,
                                             std::string("MouseUp ") + c.bits + where};
        if (c.click) {
            expected.push_back("NodeClick Child");
            expected.push_back("Click");
        }
        EXPECT_EQ(events.WithoutMoves(), expected) << c.bits;
    }
}

TEST(TreeViewWidget, ClickBelowTheNodesIsAClickOnNoNode) {
    SmallTree small;
    RecordingEvents events;
    ShownView shown(small.tree, &events);
    QTest::mouseClick(shown.view.viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(100, 200));
    const auto log = events.WithoutMoves();
    ASSERT_EQ(log.size(), 3u);
    EXPECT_EQ(log[2], "Click");
}

TEST(TreeViewWidget, DoubleClickRaisesDblClickAndTogglesTheNodeInTheTree) {
    SmallTree small;
    RecordingEvents events;
    ShownView shown(small.tree, &events);
    const QPoint at = shown.view.visualRect(shown.Of("child")).center();
    // Two clicks in quick succession, as the window system delivers them: the second press
    // becomes a double click, and its release is no further click.
    const auto send = [&](QEvent::Type type) {
        const Qt::MouseButtons held =
            type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::MouseButtons(Qt::LeftButton);
        QMouseEvent event(type, at, shown.view.viewport()->mapToGlobal(at), Qt::LeftButton, held,
                          Qt::NoModifier);
        QApplication::sendEvent(shown.view.viewport(), &event);
    };
    for (const auto type :
         {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonPress,
          QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease}) {
        send(type);
    }
    std::vector<std::string> names;
    for (const auto& entry : events.WithoutMoves()) {
        names.push_back(entry.substr(0, entry.find(' ')));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"MouseDown", "MouseUp", "NodeClick", "Click",
                                               "MouseDown", "DblClick", "MouseUp"}));
    EXPECT_FALSE(small.tree.ExpandedOf(small.tree.Nodes().Find("child")->Index()));
}

TEST(TreeViewWidget, KeysReachTheEventsASelectingKeyClicksTheNodeAndASwallowedKeyDoesNothing) {
    struct Case {
        const char* name;
        Qt::Key key;
        std::int16_t keyCodeAnswer;
        std::int16_t keyAsciiAnswer;
        const char* currentAfter;
        std::vector<std::string> log;
    };
    const Case cases[] = {
        {"b searches",
         Qt::Key_B,
         -1,
         -1,
         "Beta",
         {"KeyDown 66 0", "KeyPress 98", "NodeClick Beta", "KeyUp 66 0"}},
        {"b swallowed", Qt::Key_B, -1, 0, "Alpha", {"KeyDown 66 0", "KeyPress 98", "KeyUp 66 0"}},
        {"b made g",
         Qt::Key_B,
         -1,
         'g',
         "Gamma",
         {"KeyDown 66 0", "KeyPress 98", "NodeClick Gamma", "KeyUp 66 0"}},
        {"down moves",
         Qt::Key_Down,
         -1,
         -1,
         "Beta",
         {"KeyDown 40 0", "NodeClick Beta", "KeyUp 40 0"}},
        {"down swallowed", Qt::Key_Down, 0, -1, "Alpha", {"KeyDown 40 0", "KeyUp 40 0"}},
    };
    for (const auto& c : cases) {
        TreeView tree;
        for (const char* text : {"Alpha", "Beta", "Gamma"}) {
            tree.Nodes().Add(std::nullopt, std::nullopt, std::nullopt, text);
        }
        RecordingEvents events;
        events.keyCodeAnswer = c.keyCodeAnswer;
        events.keyAsciiAnswer = c.keyAsciiAnswer;
        ShownView shown(tree, &events);
        shown.view.setCurrentIndex(shown.view.Model().index(0, 0));
        QTest::keyClick(&shown.view, c.key);
        EXPECT_EQ(shown.view.currentIndex().data().toString().toStdString(), c.currentAfter)
            << c.name;
        EXPECT_EQ(events.log, c.log) << c.name;
    }
}

TEST(TreeViewWidget, TheFirstNodeIsCurrentFromTheStartSoTheFirstKeyMoves) {
    const std::pair<Qt::Key, const char*> cases[] = {
        {Qt::Key_End, "Second"}, {Qt::Key_Down, "Child"}, {Qt::Key_Home, "Root"}};
    for (const auto& [key, reached] : cases) {
        SmallTree small;
        RecordingEvents events;
        ShownView shown(small.tree, &events);
        EXPECT_EQ(shown.view.currentIndex(), shown.Of("root"));
        EXPECT_FALSE(shown.view.selectionModel()->hasSelection());  // nothing clicked yet
        QTest::keyClick(&shown.view, key);
        EXPECT_EQ(shown.view.currentIndex().data().toString().toStdString(), reached);
        EXPECT_EQ(events.WithoutMoves()[1], std::string("NodeClick ") + reached);
    }
    // A rebuild makes the first node current again.
    SmallTree small;
    ShownView shown(small.tree);
    QTest::keyClick(&shown.view, Qt::Key_End);
    small.tree.BeginUpdate();
    small.tree.Nodes().Clear();
    small.tree.Nodes().Add(std::nullopt, std::nullopt, "again", "Again");
    small.tree.EndUpdate();
    EXPECT_EQ(shown.view.currentIndex(), shown.Of("again"));
}

TEST(TreeViewWidget, CtrlCCopiesTheSelectedNodesTextAndCtrlShiftCItsFullPath) {
    SmallTree small;
    small.tree.SetPathSeparator("@");
    ShownView shown(small.tree);
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->setText(QStringLiteral("before"));
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("before"));  // no node selected yet

    shown.view.setCurrentIndex(shown.Of("child"));
    QTest::keyClick(&shown.view, Qt::Key_Down);  // "Leaf"
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Leaf"));
    QTest::keyClick(&shown.view, Qt::Key_C, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(clipboard->text(), QStringLiteral("Root@Child@Leaf"));
}

TEST(TreeViewWidget, ScrollsSidewaysToTheWidestNodeInViewWhichShowsItsWholeTextWhereCut) {
    SmallTree small;
    for (int filler = 0; filler < 40; ++filler) {
        small.tree.Nodes().Add(std::nullopt, std::nullopt, std::nullopt, "short", 1, 1);
    }
    const std::string wide = "C:\\" + std::string(200, 'x') + "\\program.exe";
    small.tree.Nodes().Add(std::nullopt, std::nullopt, "wide", wide, 3, 3);
    small.tree.SetToolTipText("the tree");
    ShownView shown(small.tree);
    auto& view = shown.view;
    const auto sideways = [&] {
        QApplication::processEvents();
        return view.horizontalScrollBar()->maximum();
    };
    EXPECT_EQ(sideways(), 0);  // the wide node is not in view yet

    view.scrollToBottom();
    const QRect place = view.NodeRect(shown.Of("wide"));
    ASSERT_TRUE(view.viewport()->rect().contains(QPoint(0, place.center().y())));
    // Not cut short: the node is as wide as its text, the view scrolls to its end.
    EXPECT_GT(place.right(), view.viewport()->width());
    EXPECT_GE(sideways() + view.viewport()->width(), place.right());

    // The cut node's tooltip is its text; a whole node's is the tree's ToolTipText.
    const auto tooltipAt = [&](const QPoint& at) {
        QHelpEvent help(QEvent::ToolTip, at, view.viewport()->mapToGlobal(at));
        QApplication::sendEvent(view.viewport(), &help);
        return QToolTip::isVisible() ? QToolTip::text() : QString();
    };
    EXPECT_EQ(tooltipAt(place.center()).toStdString(), wide);
    QToolTip::hideText();
    const QModelIndex above = view.indexAt(QPoint(0, place.center().y() - place.height()));
    EXPECT_EQ(tooltipAt(view.NodeRect(above).center()), QStringLiteral("the tree"));

    view.scrollToTop();
    EXPECT_EQ(sideways(), 0);
}

TEST(Input, QtValuesBecomeTheEventsValues) {
    const std::pair<int, std::int16_t> keys[] = {
        {Qt::Key_A, 0x41},     {Qt::Key_Z, 0x5A},       {Qt::Key_0, 0x30},
        {Qt::Key_F1, 0x70},    {Qt::Key_F12, 0x7B},     {Qt::Key_Return, 0x0D},
        {Qt::Key_Enter, 0x0D}, {Qt::Key_Escape, 0x1B},  {Qt::Key_Space, 0x20},
        {Qt::Key_Left, 0x25},  {Qt::Key_Down, 0x28},    {Qt::Key_Delete, 0x2E},
        {Qt::Key_Shift, 0x10}, {Qt::Key_Control, 0x11}, {Qt::Key_Alt, 0x12},
        {Qt::Key_Comma, 0xBC}, {Qt::Key_Exclam, 0x31},  {Qt::Key_unknown, 0},
    };
    for (const auto& [key, code] : keys) {
        EXPECT_EQ(VirtualKeyOf(key), code) << key;
        if (code != 0 && key != Qt::Key_Enter) {
            EXPECT_EQ(VirtualKeyOf(QtKeyOf(code)), code) << code;
        }
    }
    EXPECT_EQ(VirtualKeyOf(Qt::Key_5, true), 0x65);     // VK_NUMPAD5
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Plus, true), 0x6B);  // VK_ADD
    EXPECT_EQ(VirtualKeyOf(Qt::Key_Home, true), 0x24);  // not a keypad digit

    EXPECT_EQ(ShiftBitsOf(Qt::ShiftModifier | Qt::ControlModifier | Qt::AltModifier), 7);
    EXPECT_EQ(ShiftBitsOf(Qt::MetaModifier | Qt::KeypadModifier), 0);
    EXPECT_EQ(ButtonBitsOf(Qt::LeftButton | Qt::MiddleButton), 5);
    EXPECT_EQ(ButtonBitsOf(Qt::RightButton | Qt::BackButton), 2);
    EXPECT_FLOAT_EQ(PixelsToTwips(744, 96), 11160.0f);
    EXPECT_EQ(TwipsToPixels(7710, 96), 514);
    EXPECT_EQ(TwipsToPixels(432, 96), 29);  // 28.8 rounds up
    EXPECT_EQ(TwipsToPixels(11160, 144), 1116);
}

// The keyboard map of one key of the table (its layout's): the key's unshifted keysym.
class OneKeyMap final : public KeyboardMap {
  public:
    explicit OneKeyMap(const test::KeyCase& key) : key_(key) {}
    std::optional<std::uint32_t> BaseKeysym(std::uint32_t keycode, std::uint32_t) override {
        return keycode == key_.keycode ? std::optional<std::uint32_t>(key_.baseKeysym)
                                       : std::nullopt;
    }

  private:
    const test::KeyCase& key_;
};

Qt::KeyboardModifiers ModifiersOf(std::int16_t shift) {
    Qt::KeyboardModifiers modifiers;
    modifiers.setFlag(Qt::ShiftModifier, (shift & kShiftMask) != 0);
    modifiers.setFlag(Qt::ControlModifier, (shift & kCtrlMask) != 0);
    return modifiers;
}

std::vector<std::string> KeyEventsOf(const test::KeyCase& key) {
    std::vector<std::string> events = {"KeyDown " + std::to_string(key.keyCode) + " " +
                                       std::to_string(key.shift)};
    if (key.keyAscii >= 0) {
        events.push_back("KeyPress " + std::to_string(key.keyAscii));
    }
    events.push_back("KeyUp " + std::to_string(key.keyCode) + " " + std::to_string(key.shift));
    return events;
}

// The same keys give the same codes as in the Win32 view (tests/support/KeyTable.h), the
// key's place and unshifted character read from the display's keyboard map.
TEST(TreeViewWidget, KeysHaveTheCodesWindowsGivesThemAndKeyPressIsInCodePage1252) {
    for (const auto& key : test::kKeyCases) {
        SmallTree small;
        RecordingEvents events;
        ShownView shown(small.tree, &events);
        shown.view.SetKeyboardMap(std::make_unique<OneKeyMap>(key));
        const QString text = key.typed != 0 ? QString::fromUcs4(&key.typed, 1) : QString();
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, key.qtKey, ModifiersOf(key.shift), key.keycode, 0, 0, text);
            QApplication::sendEvent(&shown.view, &event);
        }
        std::vector<std::string> keys;
        std::copy_if(events.log.begin(), events.log.end(), std::back_inserter(keys),
                     [](const std::string& event) { return event.rfind("Key", 0) == 0; });
        EXPECT_EQ(keys, KeyEventsOf(key)) << key.name;
    }
}

// Where the display gives no keyboard map (offscreen, Wayland) the place and Qt's key
// decide; a character that can be placed nowhere is VK_PACKET, never 0.
TEST(Input, WithoutTheKeyboardMapTheKeysPlaceAndQtsKeyDecide) {
    const auto facts = [](int qtKey, std::uint32_t keycode, bool typesCharacter) {
        KeyFacts key;
        key.qtKey = qtKey;
        key.keycode = keycode;
        key.typesCharacter = typesCharacter;
        return key;
    };
    KeyFacts keypadFive = facts(Qt::Key_5, 84, true);
    keypadFive.keypad = true;
    const struct {
        KeyFacts key;
        std::int16_t code;
    } cases[] = {
        {facts(0xC4, 48, true), 0xDE},         // a-umlaut
        {facts(0xD6, 0, true), 0xC0},          // o-umlaut
        {facts(0x20AC, 26, true), 0x45},       // AltGr+e
        {facts(0x20AC, 0, true), kPacketKey},  // no place
        {facts(Qt::Key_Less, 0, true), 0xBC},  // US Shift+,
        {facts(Qt::Key_F3, 69, false), 0x72},
        {facts(Qt::Key_unknown, 0, false), 0},
        {keypadFive, 0x65},  // VK_NUMPAD5
    };
    for (const auto& c : cases) {
        EXPECT_EQ(VirtualKeyOf(c.key), c.code) << c.key.qtKey;
    }
}

}  // namespace
}  // namespace ruroviz::qt
