// The Qt window of Form1 on the demo snapshot (offscreen): its measures, its buttons and
// what they do, a click on a node as the host sees it, and the toolkit's message boxes.

#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <optional>

#include "control/qt/Input.h"
#include "control/qt/TreeModel.h"
#include "host/qt/FindBox.h"
#include "host/qt/Form1Window.h"
#include "host/qt/QtHostToolkit.h"
#include "tests/qt/QtFixtures.h"
#include "tests/support/FailingHandlers.h"
#include "tests/support/Form1Design.h"

namespace ruroviz::qt {
namespace {

using test::RecordingToolkit;

// Records the control's NodeClick and its keys; answers KeyPress with `keyAsciiAnswer` and
// KeyDown with `keyCodeAnswer` (-1: leaves them).
class HostEvents final : public ZevudarEvents {
  public:
    void NodeClick(std::string& NodePfad) override { paths.push_back(NodePfad); }
    void KeyDown(std::int16_t& KeyCode, std::int16_t& Shift) override {
        keys.push_back("KeyDown " + std::to_string(KeyCode) + " " + std::to_string(Shift));
        if (keyCodeAnswer >= 0) {
            KeyCode = keyCodeAnswer;
        }
    }
    void KeyPress(std::int16_t& KeyAscii) override {
        keys.push_back("KeyPress " + std::to_string(KeyAscii));
        if (keyAsciiAnswer >= 0) {
            KeyAscii = keyAsciiAnswer;
        }
    }
    void KeyUp(std::int16_t& KeyCode, std::int16_t& Shift) override {
        keys.push_back("KeyUp " + std::to_string(KeyCode) + " " + std::to_string(Shift));
    }
    std::vector<std::string> paths;
    std::vector<std::string> keys;
    std::int16_t keyAsciiAnswer = -1;
    std::int16_t keyCodeAnswer = -1;
};

struct DemoWindow {
    DemoWindow() : services(test::DemoServices()), form(toolkit, *services), window(form) {
        form.SetPropertyChangedListener(
            [this](std::string_view name) { notices.emplace_back(name); });
        form.Zevudar1.SetEventSink(&events);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
    }
    TreeViewWidget& Tree() { return window.Zevudar1().TreeWidget(); }
    QModelIndex Of(std::string_view key) {
        const auto node = form.Zevudar1.Nodes().Find(key);
        return Tree().Model().IndexOfNode(node->Index());
    }

    std::unique_ptr<snapshot::SnapshotServices> services;
    RecordingToolkit toolkit;
    Form1 form;
    Form1Window window;
    HostEvents events;
    std::vector<std::string> notices;
};

TEST(Form1Window, IsFixedTitledAndLaidOutInTwipsAtTheScreensResolution) {
    DemoWindow demo;
    auto& window = demo.window;
    const double dpi = window.DotsPerInch();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Ruroviz"));
    const QSize client(TwipsToPixels(test::kDesignedClientWidth, dpi),
                       TwipsToPixels(test::kDesignedClientHeight, dpi));
    EXPECT_EQ(window.size(), client);
    EXPECT_EQ(window.minimumSize(), client);  // not resizable
    EXPECT_EQ(window.maximumSize(), client);
    const Qt::WindowFlags flags = window.windowFlags();
    EXPECT_FALSE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_EQ(window.Zevudar1().geometry(), PixelRectOf(test::kDesignedZevudar1, dpi));
    EXPECT_EQ(window.Zevudar1().TreeWidget().geometry(),
              QRect(QPoint(0, 0), window.Zevudar1().size()));
    // The control learns its size in twips.
    EXPECT_NEAR(demo.form.Zevudar1.Tree().Width(), test::kDesignedZevudar1.width, 1440.0 / dpi);
}

TEST(Form1Window, ButtonsHaveTheirCaptionsPlacesAndTabOrder) {
    DemoWindow demo;
    const auto order = demo.window.TabOrder();
    ASSERT_EQ(order.size(), std::size(test::kDesignedButtons) + 1);
    test::ExpectButtonsAsDesigned(
        demo.window.DotsPerInch(), [&](int index) -> std::optional<test::ShownButton> {
            const QPushButton* button = demo.window.btnCommand(index);
            if (button == nullptr) {
                return std::nullopt;
            }
            const QRect place = button->geometry();
            const auto tab = std::find(order.begin(), order.end(), button);
            return test::ShownButton{
                button->text().toStdString(),
                {place.x(), place.y(), place.width(), place.height()},
                button->isDefault() || button->autoDefault(),
                tab == order.end() ? std::nullopt
                                   : std::optional<std::size_t>(std::size_t(tab - order.begin()))};
        });
    EXPECT_EQ(order[4], &demo.window.Zevudar1());

    // The Tab key walks that order, into the control's tree and round to the first again.
    demo.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&demo.window));
    order[0]->setFocus();
    std::vector<QWidget*> walked{QApplication::focusWidget()};
    for (int step = 0; step < 5; ++step) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        walked.push_back(QApplication::focusWidget());
    }
    EXPECT_EQ(walked, (std::vector<QWidget*>{order[0], order[1], order[2], order[3],
                                             &demo.window.Zevudar1().TreeWidget(), order[0]}));
}

TEST(Form1Window, ButtonsDoWhatForm1Says) {
    DemoWindow demo;
    QTest::mouseClick(demo.window.btnCommand(2), Qt::LeftButton);
    ASSERT_EQ(demo.toolkit.boxes.size(), 1u);
    EXPECT_EQ(demo.toolkit.boxes[0].title, "Eigenschaften");
    EXPECT_EQ(demo.toolkit.boxes[0].text, "NodeText: \r\nFullPath: \r\nParentText: \r\n");
    EXPECT_EQ(demo.toolkit.boxes[0].icon, MessageIcon::Information);
    EXPECT_EQ(demo.toolkit.boxes[0].buttons, MessageButtons::Ok);

    int resets = 0;
    QObject::connect(&demo.Tree().Model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    QTest::mouseClick(demo.window.btnCommand(0), Qt::LeftButton);
    EXPECT_EQ(demo.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
    EXPECT_EQ(resets, 1);

    QTest::mouseClick(demo.window.btnCommand(4), Qt::LeftButton);
    ASSERT_EQ(demo.toolkit.boxes.size(), 2u);
    EXPECT_EQ(demo.toolkit.boxes[1].title, "Zevudar - ActiveX");

    EXPECT_EQ(demo.toolkit.ends, 0);
    QTest::mouseClick(demo.window.btnCommand(5), Qt::LeftButton);
    EXPECT_EQ(demo.toolkit.ends, 1);
}

TEST(Form1Window, ClickOnANodeGivesTheThreeNoticesNodeClickAndTheAtPath) {
    DemoWindow demo;
    demo.form.Zevudar1.Nodes().Find("C2A")->EnsureVisible();
    const QModelIndex category = demo.Of("C2A");
    const QRect place = demo.Tree().visualRect(category);
    ASSERT_TRUE(demo.Tree().viewport()->rect().contains(place.center()));
    demo.notices.clear();

    QTest::mouseClick(demo.Tree().viewport(), Qt::LeftButton, Qt::NoModifier, place.center());

    EXPECT_EQ(demo.notices, (std::vector<std::string>{"FullPath", "NodeText", "ParentText"}));
    const std::string process(demo.form.Zevudar1.Tree().TextOf(
        demo.form.Zevudar1.Tree().ParentIndex(demo.form.Zevudar1.Nodes().Find("C2A")->Index())));
    const std::string path = "Prozesse@" + process + "@Eigenschaften";
    EXPECT_EQ(demo.events.paths, std::vector<std::string>{path});
    EXPECT_EQ(demo.form.Zevudar1.ParentText(), process);
    EXPECT_TRUE(demo.Tree().selectionModel()->isSelected(category));

    QTest::mouseClick(demo.window.btnCommand(2), Qt::LeftButton);
    ASSERT_EQ(demo.toolkit.boxes.size(), 1u);
    EXPECT_EQ(demo.toolkit.boxes[0].text, "NodeText: Eigenschaften\r\nFullPath: " + path +
                                              "\r\nParentText: " + process + "\r\n");
}

TEST(Form1Window, AKeyTheHostSetsToZeroNeverReachesTheTree) {
    for (const bool swallow : {false, true}) {
        DemoWindow demo;
        demo.events.keyAsciiAnswer = swallow ? 0 : -1;
        auto& tree = demo.Tree();
        tree.setCurrentIndex(demo.Of("r"));
        QTest::keyClick(&tree, Qt::Key_D);  // keyboard search: "Device Driver"
        EXPECT_EQ(tree.currentIndex().data().toString(),
                  swallow ? QStringLiteral("Prozesse") : QStringLiteral("Device Driver"));
    }
}

TEST(Form1Window, GetVisibleCountIsTheViewportsWholeRows) {
    DemoWindow demo;
    auto& tree = demo.Tree();
    const int row = tree.visualRect(demo.Of("r")).height();
    EXPECT_EQ(demo.form.Zevudar1.GetVisibleCount(), tree.viewport()->height() / row);
    EXPECT_GT(demo.form.Zevudar1.GetVisibleCount(), 10);
}

TEST(Form1Window, ShowLastScrollsTheLastNodeIntoViewAndRefreshRepaints) {
    DemoWindow demo;
    auto& control = demo.form.Zevudar1;
    control.ShowLast();
    const auto last = control.Nodes()(control.Nodes().Count());
    const QRect place = demo.Tree().visualRect(demo.Tree().Model().IndexOfNode(last.Index()));
    EXPECT_TRUE(demo.Tree().viewport()->rect().contains(place)) << last.Text();

    int paints = 0;
    struct PaintCounter : QObject {
        explicit PaintCounter(int& count) : count_(count) {}
        bool eventFilter(QObject*, QEvent* event) override {
            count_ += event->type() == QEvent::Paint ? 1 : 0;
            return false;
        }
        int& count_;
    } counter(paints);
    demo.Tree().viewport()->installEventFilter(&counter);
    control.Refresh();  // at once, not at the next turn of the event loop
    EXPECT_GE(paints, 1);
    demo.Tree().viewport()->removeEventFilter(&counter);
}

TEST(Form1Window, TheWholeFrameIsCentredAndATooLargeOneKeepsItsTitleBarOnTheScreen) {
    struct Case {
        const char* name;
        QSize client;
        QMargins frame;
        QRect available;
        QPoint expected;
    };
    const Case cases[] = {
        {"no frame", {744, 514}, {}, {0, 0, 1280, 1024}, {268, 255}},
        // frame 746 x 535 at (267, 244): the client 1 right and 20 down inside it
        {"title bar", {744, 514}, {1, 20, 1, 1}, {0, 0, 1280, 1024}, {268, 264}},
        {"panel above", {744, 514}, {1, 20, 1, 1}, {0, 30, 1280, 994}, {268, 279}},
        {"too large", {1488, 1028}, {2, 40, 2, 2}, {0, 0, 1280, 1024}, {2, 40}},
        {"too wide only", {1488, 514}, {1, 20, 1, 1}, {100, 0, 1180, 1024}, {101, 264}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CentredClientPosition(c.client, c.frame, c.available), c.expected) << c.name;
    }
}

TEST(Form1Window, EnterOnAFocusedButtonPressesItAndTheFirstFocusIsDrawn) {
    DemoWindow demo;
    demo.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&demo.window));
    EXPECT_TRUE(demo.window.btnCommand(0)->hasFocus());
    EXPECT_TRUE(demo.window.testAttribute(Qt::WA_KeyboardFocusChange));

    QPushButton* information = demo.window.btnCommand(2);
    information->setFocus();
    QTest::keyClick(information, Qt::Key_Return);
    QTest::keyClick(information, Qt::Key_Enter, Qt::KeypadModifier);
    QTest::keyClick(information, Qt::Key_Space);
    EXPECT_EQ(demo.toolkit.boxes.size(), 3u);
    QTest::keyClick(information, Qt::Key_Return, Qt::ControlModifier);  // not a plain Enter
    EXPECT_EQ(demo.toolkit.boxes.size(), 3u);
}

TEST(Form1Window, ANodeReachedWithTheKeyboardIsWhatInformationenShows) {
    DemoWindow demo;
    auto& tree = demo.Tree();
    const auto information = [&] { QTest::keyClick(demo.window.btnCommand(2), Qt::Key_Space); };
    tree.setFocus();
    QTest::keyClick(&tree, Qt::Key_End);  // the first key already moves
    information();
    QTest::keyClick(&tree, Qt::Key_Home);
    information();
    QTest::keyClick(&tree, Qt::Key_Right);  // opens "Prozesse"
    QTest::keyClick(&tree, Qt::Key_Down);
    information();
    const std::string first(tree.Model().index(0, 0, demo.Of("r")).data().toString().toStdString());
    ASSERT_EQ(demo.toolkit.boxes.size(), 3u);
    EXPECT_EQ(demo.toolkit.boxes[0].text,
              "NodeText: Device Driver\r\nFullPath: Device Driver\r\nParentText: \r\n");
    EXPECT_EQ(demo.toolkit.boxes[1].text,
              "NodeText: Prozesse\r\nFullPath: Prozesse\r\nParentText: \r\n");
    EXPECT_EQ(demo.toolkit.boxes[2].text, "NodeText: " + first + "\r\nFullPath: Prozesse@" + first +
                                              "\r\nParentText: Prozesse\r\n");
}

// A failure, of the start, a command or an event, is shown as the Win32 window shows it:
// through the toolkit, titled "Ruroviz", with the host's error text.
TEST(Form1Window, AFailureIsShownWithTheHostsErrorTextAndTheWindowGoesOn) {
    DemoWindow demo;
    demo.window.ReportError(ControlError(382));
    test::FailingHandler failing("KeyDown", [] { throw std::runtime_error("KeyDown failed"); });
    demo.form.Zevudar1.SetEventSink(&failing);
    QTest::keyClick(&demo.Tree(), Qt::Key_Down);
    ASSERT_EQ(demo.toolkit.boxes.size(), 2u);
    EXPECT_EQ(demo.toolkit.boxes[0].title, "Ruroviz");
    EXPECT_EQ(demo.toolkit.boxes[0].text, "Laufzeitfehler '382'");
    EXPECT_EQ(demo.toolkit.boxes[0].icon, MessageIcon::Critical);
    EXPECT_EQ(demo.toolkit.boxes[1].title, "Ruroviz");
    EXPECT_EQ(demo.toolkit.boxes[1].text, "KeyDown failed");
    QTest::mouseClick(demo.window.btnCommand(2), Qt::LeftButton);  // "Informationen"
    EXPECT_EQ(demo.toolkit.boxes.size(), 3u);
}

// Ctrl+F and F3 in the tree: the host has the whole key first; the box opens once it is up,
// unless the host swallowed it; Escape closes the box, and its release is the box's.
TEST(Form1Window, FindKeysReachTheHostFirstAndTheBoxKeepsTheKeyThatClosesIt) {
    const struct {
        Qt::Key key;
        Qt::KeyboardModifiers modifiers;
        std::int16_t swallow;  // KeyCode answer: -1 leaves it
        std::vector<std::string> keys;
    } cases[] = {
        {Qt::Key_F, Qt::ControlModifier, -1, {"KeyDown 70 2", "KeyPress 6", "KeyUp 70 2"}},
        {Qt::Key_F3, Qt::NoModifier, -1, {"KeyDown 114 0", "KeyUp 114 0"}},
        {Qt::Key_F, Qt::ControlModifier, 0, {"KeyDown 70 2", "KeyUp 70 2"}},
        {Qt::Key_F3, Qt::NoModifier, 0, {"KeyDown 114 0", "KeyUp 114 0"}},
    };
    for (const auto& c : cases) {
        DemoWindow demo;
        demo.events.keyCodeAnswer = c.swallow;
        auto& tree = demo.Tree();
        tree.setFocus();
        bool opened = false;
        QTimer::singleShot(0, [&] {
            if (auto* box = qobject_cast<FindBox*>(QApplication::activeModalWidget())) {
                opened = true;
                QTest::keyPress(&box->Field(), Qt::Key_Escape);  // its release comes later
            }
        });
        for (const auto type : {QEvent::KeyPress, QEvent::KeyRelease}) {
            QKeyEvent event(type, c.key, c.modifiers, c.key == Qt::Key_F ? "\x06" : "");
            QApplication::sendEvent(&tree, &event);
        }
        if (opened) {  // the release of the Escape that closed the box, where the focus is
            QKeyEvent escapeUp(QEvent::KeyRelease, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(&tree, &escapeUp);
        }
        QCoreApplication::processEvents();  // the timer's look, where no box took it
        EXPECT_EQ(opened, c.swallow != 0) << c.key << " " << c.swallow;
        EXPECT_EQ(demo.events.keys, c.keys) << c.key << " " << c.swallow;
    }
}

// Presses the OK button of the box that opens next, after `look` has seen it.
template <typename Look>
void WhenTheBoxOpens(Look look) {
    QTimer::singleShot(0, [look] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        look(*box);
        box->button(QMessageBox::Ok)->click();
    });
}

TEST(QtHostToolkit, ABoxIsWideEnoughForItsTitleAndItsTextCanBeSelectedAndCopied) {
    QWidget owner;
    const QString text = QStringLiteral("NodeText: \nFullPath: \nParentText: \n");
    WhenTheBoxOpens([&](QMessageBox& box) {
        EXPECT_GE(box.width(), TitleBarWidth(QStringLiteral("Eigenschaften"), box.font()));
        EXPECT_TRUE(box.textInteractionFlags() & Qt::TextSelectableByMouse);
        QGuiApplication::clipboard()->clear();
        QTest::keyClick(&box, Qt::Key_C, Qt::ControlModifier);
        EXPECT_EQ(QGuiApplication::clipboard()->text(), text);
    });
    EXPECT_EQ(ShowModalBox(&owner, QMessageBox::Information, QStringLiteral("Eigenschaften"), text,
                           QMessageBox::Ok),
              QMessageBox::Ok);
    EXPECT_GT(TitleBarWidth(QStringLiteral("Eigenschaften"), owner.font()),
              QFontMetrics(owner.font()).horizontalAdvance(QStringLiteral("Eigenschaften")));
}

TEST(QtHostToolkit, MapsIconsButtonsAndLineBreaks) {
    const std::pair<MessageIcon, QMessageBox::Icon> icons[] = {
        {MessageIcon::None, QMessageBox::NoIcon},
        {MessageIcon::Critical, QMessageBox::Critical},
        {MessageIcon::Question, QMessageBox::Question},
        {MessageIcon::Exclamation, QMessageBox::Warning},
        {MessageIcon::Information, QMessageBox::Information},
    };
    for (const auto& [icon, qt] : icons) {
        EXPECT_EQ(QtIconOf(icon), qt);
    }
    EXPECT_EQ(QtButtonsOf(MessageButtons::Ok), QMessageBox::Ok);
    EXPECT_EQ(QtButtonsOf(MessageButtons::YesNoCancel),
              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    EXPECT_EQ(ResultOf(QMessageBox::No), MessageResult::No);
    EXPECT_EQ(ResultOf(QMessageBox::Ok), MessageResult::Ok);
    EXPECT_EQ(MessageTextOf("NodeText: a\r\nFullPath: b\r\n"),
              QStringLiteral("NodeText: a\nFullPath: b\n"));
}

TEST(QtHostToolkit, ShowsTheWaitCursorAroundARefresh) {
    QtHostToolkit toolkit;
    toolkit.SetMousePointer(kPointerHourglass);
    ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
    toolkit.SetMousePointer(kPointerHourglass);  // once is enough
    toolkit.SetMousePointer(kPointerDefault);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_FALSE(toolkit.WaitCursorShown());
}

}  // namespace
}  // namespace ruroviz::qt
