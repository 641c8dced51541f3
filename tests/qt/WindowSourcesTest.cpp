// The Qt window over its sources and its "Suchen" box (offscreen): the title and the icon,
// a program's snapshot read while the event loop turns, a hanging program under the wait
// cursor that "Be&enden" still ends, and finding a node through the box. And the check
// that comes before QApplication: whether a display can be opened at all.

#include <gtest/gtest.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QListWidget>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <memory>

#include "control/qt/TreeModel.h"
#include "host/CommandSource.h"
#include "host/qt/DisplayCheck.h"
#include "host/qt/FindBox.h"
#include "host/qt/Form1Window.h"
#include "host/qt/QtHostToolkit.h"
#include "host/qt/QtOptions.h"
#include "tests/qt/EventLoop.h"
#include "tests/qt/QtFixtures.h"

namespace ruroviz::qt {
namespace {

// The macro must be a string literal, since it is joined with the path when compiling. The file is
// thus found whatever the working directory is.
const std::string kDemo = RUROVIZ_SOURCE_DIR "/data/demo-snapshot.json";

using test::PostToQt;
using test::TurnUntil;

// The order of the members matters: the form is built on the toolkit and the window on the form,
// and they are destroyed in reverse.
struct SourceWindow {
    explicit SourceWindow(std::unique_ptr<WindowSource> source)
        : form(toolkit, std::move(source)), window(form) {
        // The window needs the form and the form needs the toolkit, so the toolkit can learn of
        // the window only here. Load comes last, when all three are connected and the window is on
        // screen.
        toolkit.SetWindow(&window);
        window.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        form.Load();
    }
    std::uint32_t Processes() const {
        const auto& tree = form.Zevudar1.Tree();
        // Index 0 stands for the level above all nodes. Its first child is the top node, whose
        // children are counted as the processes.
        return tree.ChildCount(tree.FirstChildIndex(0));
    }
    QtHostToolkit toolkit;
    Form1 form;
    Form1Window window;
};

TEST(Form1WindowSources, TitledAfterTheSourceWithTheDesktopsIcon) {
    SourceWindow window(MakeSnapshotFileSource(kDemo));
    EXPECT_EQ(window.window.windowTitle(), QStringLiteral("Ruroviz - demo-snapshot.json"));
    // The loop has not turned since Load, so a file must be read completely within that call.
    EXPECT_GT(window.Processes(), 5u);
    const QIcon icon = window.window.windowIcon();
    ASSERT_FALSE(icon.isNull());
    EXPECT_EQ(icon.availableSizes(), (QList<QSize>{{16, 16}, {32, 32}, {48, 48}, {64, 64}}));
    // Whole pixels: each of picture 2's pixels is a 2 x 2 block at 32.
    const QImage small = icon.pixmap(16, 16).toImage();
    const QImage large = icon.pixmap(32, 32).toImage();
    for (int y = 0; y < 16; ++y) {
        for (int x = 0; x < 16; ++x) {
            // Compares the lower right pixel of each 2 x 2 block: pixel (3, 5) of the small
            // picture is looked for at (7, 11) in the large one. Smooth scaling would mix
            // neighbouring colours and fail here.
            ASSERT_EQ(large.pixel(2 * x + 1, 2 * y + 1), small.pixel(x, y)) << x << "," << y;
        }
    }
}

TEST(Form1WindowSources, AProgramsSnapshotIsReadWhileTheLoopTurns) {
    SourceWindow window(MakeCommandSource({"cat", {kDemo}}, PostToQt));
    EXPECT_EQ(window.window.windowTitle(), QStringLiteral("Ruroviz - cat"));
    // The result arrives through PostToQt and the loop has not turned since Load, so the reading
    // must still be under way here.
    EXPECT_TRUE(window.toolkit.WaitCursorShown());
    ASSERT_TRUE(TurnUntil([&] { return !window.form.Reading(); }));
    EXPECT_FALSE(window.toolkit.WaitCursorShown());
    // No override cursor may remain on Qt's stack: each one set has to be taken back.
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
    EXPECT_GT(window.Processes(), 5u);
}

TEST(Form1WindowSources, AHangingProgramShowsTheWaitCursorAndBeendenStillEnds) {
    // Started outside the block so that it also measures the window's destruction. The program
    // would run for 600 seconds, so a destructor that waited for its end would go past the limit
    // of 60.
    QElapsedTimer timer;
    timer.start();
    {
        SourceWindow window(MakeCommandSource({"sleep", {"600"}}, PostToQt));
        QTest::qWait(200);
        EXPECT_TRUE(window.form.Reading());
        ASSERT_NE(QGuiApplication::overrideCursor(), nullptr);
        EXPECT_EQ(QGuiApplication::overrideCursor()->shape(), Qt::WaitCursor);
        // The buttons answer meanwhile: "Be&enden" closes the window.
        QTest::mouseClick(window.window.btnCommand(5), Qt::LeftButton);
        EXPECT_FALSE(window.window.isVisible());
    }
    // The program went with the window; the cursor is the arrow again.
    EXPECT_LT(timer.elapsed(), 60000);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Form1WindowSources, AFailingProgramsBoxNamesItAndItsLastErrorLine) {
    // The box is answered as soon as it shows.
    QString text;
    // A modal box runs its own event loop and holds up the code that opened it, so a timer firing
    // inside that loop has to answer it. It repeats because the moment the box appears is not
    // known.
    QTimer answer;
    QObject::connect(&answer, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            box->accept();
        }
    });
    answer.start(20);
    SourceWindow window(
        MakeCommandSource({"sh", {"-c", "echo 'no route to host' >&2; exit 255"}}, PostToQt));
    // Waits for both conditions, so the test does not depend on whether the reading ends before or
    // after the box is answered.
    ASSERT_TRUE(TurnUntil([&] { return !window.form.Reading() && !text.isEmpty(); }));
    EXPECT_EQ(text, QStringLiteral("sh ended with exit status 255: no route to host"));
    EXPECT_EQ(window.Processes(), 0u);
    EXPECT_EQ(QGuiApplication::overrideCursor(), nullptr);
}

TEST(Form1WindowSources, TheFindBoxListsTheMatchesAndGoesToTheChosenOne) {
    SourceWindow window(MakeSnapshotFileSource(kDemo));
    QStringList lines;
    // Fires inside the modal loop of the box that the key sequence below opens. That call returns
    // only when the box has closed, so `lines` is filled by then.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<FindBox*>(QApplication::activeModalWidget());
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->windowTitle(), QStringLiteral("Suchen"));
        // Typed in capitals, while the line found reads "ntdll.dll": the search must ignore case.
        QTest::keyClicks(&box->Field(), QStringLiteral("NTDLL.dll"));
        QTest::keyClick(&box->Field(), Qt::Key_Return);
        for (int row = 0; row < box->List().count(); ++row) {
            lines << box->List().item(row)->text();
        }
        // Rows are numbered from 0, so this picks the second match, the same one as Matches()[1]
        // below.
        box->List().setCurrentRow(1);
        QTest::keyClick(&box->List(), Qt::Key_Return);
    });
    QTest::keySequence(&window.window, QKeySequence::Find);
    ASSERT_GE(lines.size(), 2);
    EXPECT_EQ(lines[0], QString::fromUtf8("ntdll.dll \xE2\x80\x94 smss.exe, ProcessID: &H14"));

    // The chosen line's node is selected, in view, and was clicked.
    auto& tree = window.window.Zevudar1().TreeWidget();
    const auto chosen = window.form.Matches()[1].index;
    EXPECT_EQ(tree.Model().NodeOf(tree.currentIndex()), chosen);
    EXPECT_TRUE(tree.selectionModel()->isSelected(tree.currentIndex()));
    // The control's FullPath is empty until a node is clicked, so an equal path shows that the
    // choice counted as a click.
    EXPECT_EQ(window.form.Zevudar1.FullPath(), window.form.Zevudar1.Tree().FullPathOf(chosen));

    // F3, once the window is active again: the next match.
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window.window));
    QTest::keyClick(&window.window, Qt::Key_F3);
    EXPECT_EQ(tree.Model().NodeOf(tree.currentIndex()), window.form.Matches()[2].index);
}

TEST(Form1WindowSources, TheFindBoxSaysWhenNothingMatchesAndStaysOpen) {
    SourceWindow window(MakeSnapshotFileSource(kDemo));
    // Built directly and opened with show(), so the test goes on without a modal loop. The
    // callback fails the test if the box goes to any match.
    FindBox box(
        window.form, [](std::size_t) { ADD_FAILURE() << "went to a match"; }, &window.window);
    box.show();
    QTest::keyClicks(&box.Field(), QStringLiteral("no such text anywhere"));
    QTest::keyClick(&box.Field(), Qt::Key_Return);
    ASSERT_EQ(box.List().count(), 1);
    EXPECT_EQ(box.List().item(0)->text(), QStringLiteral("Nicht gefunden"));
    EXPECT_EQ(box.List().item(0)->flags(), Qt::NoItemFlags);
    // The row has no flags and so cannot be activated by hand; emitting the signal checks that the
    // box itself ignores it.
    emit box.List().activated(box.List().model()->index(0, 0));
    EXPECT_TRUE(box.isVisible());
    EXPECT_EQ(window.form.Zevudar1.FullPath(), "");
}

TEST(DisplayCheck, FollowsQtsChoiceOfPlatform) {
    struct Case {
        std::vector<std::string> arguments;
        DisplayEnvironment env;  // DISPLAY, WAYLAND_DISPLAY, QT_QPA_PLATFORM
        bool can;
    };
    // With no platform named, either display variable is enough. A named one counts only with its
    // own variable: xcb needs DISPLAY, wayland needs WAYLAND_DISPLAY, offscreen and minimal need
    // neither. In a list such as "wayland;xcb" one usable entry suffices, and text after a colon
    // does not change the choice.
    const Case cases[] = {
        {{}, {"", "", ""}, false},
        {{}, {":0", "", ""}, true},
        {{}, {"", "wayland-0", ""}, true},
        {{}, {"", "", "offscreen"}, true},
        {{}, {"", "", "minimal"}, true},
        {{}, {"", "", "offscreen:fontengine=freetype"}, true},
        {{}, {"", "", "xcb"}, false},
        {{}, {":0", "", "xcb"}, true},
        {{}, {":0", "", "wayland"}, false},
        {{}, {":0", "", "wayland;xcb"}, true},
        {{}, {"", "wayland-0", "wayland-egl"}, true},
        {{"-platform", "offscreen"}, {"", "", ""}, true},
        {{"--platform", "offscreen"}, {"", "", ""}, true},
        {{"-platform", "xcb"}, {"", "", "offscreen"}, false},  // the option over the variable
        {{"-display", ":1"}, {"", "", ""}, true},
        {{"-platform"}, {"", "", ""}, false},  // no name given
        {{"snap.json"}, {"", "", ""}, false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CanOpenDisplay(c.arguments, c.env), c.can)
            << c.env.display << "|" << c.env.waylandDisplay << "|" << c.env.platform << "|"
            << (c.arguments.empty() ? "" : c.arguments[0]);
    }
}

// Qt's options go to Qt, with their values; the window's, and anything after "--" or
// "--command", to the window, so that it can refuse what it does not know before Qt starts.
TEST(QtOptions, SplitsQtsOptionsFromTheWindowsOwn) {
    using Arguments = std::vector<std::string>;
    const struct {
        Arguments arguments;
        Arguments qt;
        Arguments ours;
    } cases[] = {
        {{"-platform", "offscreen", "snap.json"}, {"-platform", "offscreen"}, {"snap.json"}},
        {{"--platform", "xcb", "-reverse", "--all"}, {"--platform", "xcb", "-reverse"}, {"--all"}},
        {{"-style=fusion", "-display", ":1"}, {"-style=fusion", "-display", ":1"}, {}},
        {{"--", "-platform", "x"}, {}, {"--", "-platform", "x"}},
        {{"--command", "ssh", "-name", "h"}, {}, {"--command", "ssh", "-name", "h"}},
        {{"--bogus", "-platform"}, {}, {"--bogus", "-platform"}},
        {{"-x"}, {}, {"-x"}},
    };
    for (const auto& c : cases) {
        const SplitArguments split = SplitQtArguments(c.arguments);
        EXPECT_EQ(split.qt, c.qt) << c.arguments.front();
        EXPECT_EQ(split.ours, c.ours) << c.arguments.front();
    }
}

}  // namespace
}  // namespace ruroviz::qt
