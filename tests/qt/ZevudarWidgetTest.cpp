// The control as a widget in a host of its own: a failure inside an event reaches the
// host's toolkit and the program goes on.

#include <gtest/gtest.h>

#include <QTest>
#include <memory>

#include "control/Zevudar.h"
#include "control/qt/TreeModel.h"
#include "control/qt/ZevudarWidget.h"
#include "tests/qt/QtFixtures.h"
#include "tests/support/FailingHandlers.h"

namespace ruroviz::qt {
namespace {

// The control over the demo machine in a 400 x 300 widget of a window titled "host".
struct HostedWidget {
    HostedWidget() : services(test::DemoServices()), control(site, toolkit, *services) {
        host.setWindowTitle(QStringLiteral("host"));
        host.resize(400, 300);
        widget = new ZevudarWidget(control, &host);
        widget->setGeometry(0, 0, 400, 300);
        host.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&host));
    }
    TreeViewWidget& Tree() const { return widget->TreeWidget(); }
    // A click on the text of the node with `key`.
    void ClickOn(std::string_view key) {
        const QModelIndex index = Tree().Model().IndexOfNode(control.Nodes().Find(key)->Index());
        QTest::mouseClick(Tree().viewport(), Qt::LeftButton, Qt::NoModifier,
                          Tree().NodeRect(index).center());
    }

    test::RecordingSite site;
    test::RecordingToolkit toolkit;
    std::unique_ptr<snapshot::SnapshotServices> services;
    Zevudar control;
    QWidget host;
    ZevudarWidget* widget = nullptr;
};

TEST(ZevudarWidget, AFailingHandlerIsReportedThroughTheHostsToolkitAndTheProgramGoesOn) {
    for (const auto& c : test::kFailingCases) {
        HostedWidget hosted;
        test::FailingHandler failing(c.event, c.fail);
        hosted.control.SetEventSink(&failing);
        if (std::string_view(c.event) == "KeyDown") {
            QTest::keyClick(&hosted.Tree(), Qt::Key_Down);
        } else {
            hosted.ClickOn("r");
        }
        ASSERT_EQ(hosted.toolkit.boxes.size(), 1u) << c.report;
        EXPECT_EQ(hosted.toolkit.boxes[0].text, c.report);
        EXPECT_EQ(hosted.toolkit.boxes[0].title, "host");
        EXPECT_EQ(hosted.toolkit.boxes[0].icon, MessageIcon::Critical);
        // Alive: the next click is the control's as ever.
        hosted.control.SetEventSink(nullptr);
        hosted.ClickOn("d");
        EXPECT_EQ(hosted.control.NodeText(), "Device Driver") << c.report;
    }
}

TEST(ZevudarWidget, AClickInDesignModeIsRefusedWith382AndChangesNothing) {
    HostedWidget hosted;
    test::FailingHandler events("", [] {});
    hosted.control.SetEventSink(&events);
    test::SetKeptTexts(hosted.control);
    hosted.site.userMode = false;

    hosted.ClickOn("r");

    ASSERT_EQ(hosted.toolkit.boxes.size(), 1u);
    EXPECT_EQ(hosted.toolkit.boxes[0].text, "Laufzeitfehler '382'");
    EXPECT_EQ(hosted.control.NodeText(), test::kKeptNodeText);
    EXPECT_EQ(hosted.control.FullPath(), test::kKeptFullPath);
    EXPECT_EQ(hosted.control.ParentText(), test::kKeptParentText);
    EXPECT_TRUE(events.paths.empty());
    // The program goes on: in run mode again the click is taken.
    hosted.site.userMode = true;
    hosted.ClickOn("r");
    EXPECT_EQ(hosted.control.FullPath(), "Prozesse");
    EXPECT_EQ(events.paths, std::vector<std::string>{"Prozesse"});
}

}  // namespace
}  // namespace ruroviz::qt
