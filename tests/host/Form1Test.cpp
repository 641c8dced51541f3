#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>
#include <string>
#include <vector>

#include "control/PropertyBag.h"
#include "host/ErrorReport.h"
#include "host/Form1.h"
#include "host/Form1Layout.h"
#include "host/StoredDesign.h"
#include "tests/support/Recorders.h"
#include "tests/support/TwoProcessSnapshot.h"

namespace ruroviz {
namespace {

using test::RecordingToolkit;
using test::TwoProcessSystem;
using Strings = std::vector<std::string>;

struct Window {
    TwoProcessSystem system;
    RecordingToolkit toolkit;
    Form1 form{toolkit, system};
    Strings notices;

    Window() {
        form.SetPropertyChangedListener(
            [this](std::string_view name) { notices.emplace_back(name); });
    }
    void Click(std::string_view key) {
        form.Zevudar1.Tree_NodeClick(*form.Zevudar1.Nodes().Find(key));
    }
};

TEST(Form1, CreatesTheControlWithTheStoredDesignAndItsPlace) {
    Window window;
    const auto& control = window.form.Zevudar1;
    EXPECT_EQ(window.system.Builds(), 1);
    EXPECT_EQ(control.Nodes().Find("C1")->Text(), "notepad.exe");

    EXPECT_EQ(control.BorderStyle(), 1);
    EXPECT_EQ(control.Indentation(), 566.9291f);
    EXPECT_EQ(control.LineStyle(), 1);
    EXPECT_EQ(control.PathSeparator(), "@");
    EXPECT_EQ(control.Font()->Description(), (FontDescription{"MS Sans Serif", 8.25f, 400, 0}));
    EXPECT_EQ(control.Appearance(), 1);
    EXPECT_EQ(control.Style(), 7);
    EXPECT_TRUE(control.Enabled());

    EXPECT_EQ(control.Tree().Width(), 9255.0f);
    EXPECT_EQ(control.Tree().Height(), 7455.0f);
    EXPECT_TRUE(window.form.UserMode());
    EXPECT_TRUE(window.toolkit.boxes.empty());
}

TEST(Form1, SavingTheRestoredControlGivesBackTheStoredDesign) {
    Window window;
    PropertyBag saved;
    window.form.Zevudar1.UserControl_WriteProperties(saved);
    // The font equals the ambient font, so it is not stored again.
    auto design = PropertyBag::FromText(form1::StoredDesign());
    design.WriteProperty("Font", window.form.AmbientFont(), window.form.AmbientFont());
    EXPECT_EQ(saved.ToText(), design.ToText());
}

TEST(Form1, InformationShowsTheClickedNodesTexts) {
    struct Case {
        std::string clicked;  // key; empty: no click
        std::string text;
    };
    const Case cases[] = {
        {"", "NodeText: \r\nFullPath: \r\nParentText: \r\n"},
        {"r", "NodeText: Prozesse\r\nFullPath: Prozesse\r\nParentText: \r\n"},
        {"C1A",
         "NodeText: Eigenschaften\r\nFullPath: Prozesse@notepad.exe@Eigenschaften\r\n"
         "ParentText: notepad.exe\r\n"},
    };
    for (const auto& c : cases) {
        Window window;
        if (!c.clicked.empty()) {
            window.Click(c.clicked);
        }
        window.form.btnCommand_Click(2);
        ASSERT_EQ(window.toolkit.boxes.size(), 1u);
        const auto& box = window.toolkit.boxes[0];
        EXPECT_EQ(box.title, "Eigenschaften");
        EXPECT_EQ(box.text, c.text);
        EXPECT_EQ(box.icon, MessageIcon::Information);
        EXPECT_EQ(box.buttons, MessageButtons::Ok);
    }
}

TEST(Form1, RefreshRebuildsUnderTheHourglassAndKeepsTheClickedNode) {
    Window window;
    auto& control = window.form.Zevudar1;
    control.Nodes().Find("C1")->EnsureVisible();
    window.Click("C1C");
    window.notices.clear();

    window.form.btnCommand_Click(0);

    EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
    EXPECT_EQ(window.system.Builds(), 2);
    EXPECT_FALSE(control.Nodes().Find("r")->Expanded());  // the former expansion is gone
    EXPECT_TRUE(window.notices.empty());
    window.form.btnCommand_Click(2);
    EXPECT_EQ(window.toolkit.boxes.back().text,
              "NodeText: Memory\r\nFullPath: Prozesse@notepad.exe@Memory\r\n"
              "ParentText: notepad.exe\r\n");
}

TEST(Form1, AFailedRefreshReachesTheCallerAndSetsThePointerBack) {
    Window window;
    window.form.Zevudar1.Nodes().Clear();
    EXPECT_THROW(window.form.btnCommand_Click(0), TreeError);
    EXPECT_EQ(window.toolkit.pointers, (std::vector<int>{kPointerHourglass, kPointerDefault}));
    EXPECT_EQ(window.system.Builds(), 1);
}

TEST(Form1, AboutAndEndAndTheUnusedIndexes) {
    struct Case {
        int index;
        std::size_t boxes;
        int ends;
    };
    const Case cases[] = {{4, 1, 0}, {5, 0, 1}, {1, 0, 0}, {3, 0, 0}, {-1, 0, 0}, {6, 0, 0}};
    for (const auto& c : cases) {
        Window window;
        window.form.btnCommand_Click(c.index);
        EXPECT_EQ(window.toolkit.boxes.size(), c.boxes) << c.index;
        EXPECT_EQ(window.toolkit.ends, c.ends) << c.index;
        EXPECT_TRUE(window.toolkit.pointers.empty());
        EXPECT_EQ(window.system.Builds(), 1);
        if (c.boxes == 1) {
            EXPECT_EQ(window.toolkit.boxes[0].title, "Zevudar - ActiveX");
        }
    }
}

TEST(Form1, ForwardsTheControlsNotices) {
    Window window;
    window.Click("r");
    EXPECT_EQ(window.notices, (Strings{"FullPath", "NodeText", "ParentText"}));
}

TEST(Form1Layout, ButtonsReadTopToBottomBesideTheControlInsideTheWindow) {
    std::vector<form1::ButtonLayout> byTop(form1::kButtons.begin(), form1::kButtons.end());
    std::sort(byTop.begin(), byTop.end(),
              [](const auto& a, const auto& b) { return a.rect.top < b.rect.top; });
    Strings captions;
    for (const auto& button : byTop) {
        captions.emplace_back(button.caption);
        EXPECT_GE(button.rect.left, form1::kZevudar1.left + form1::kZevudar1.width);
        EXPECT_LE(button.rect.left + button.rect.width, form1::kWindow.clientWidth);
    }
    EXPECT_EQ(captions, (Strings{"&Aktualisieren", "&Informationen", "Ü&ber...", "Be&enden"}));
    EXPECT_LE(form1::kZevudar1.top + form1::kZevudar1.height, form1::kWindow.clientHeight);
    // Tab order: 0, 4, 5, 2, then the control.
    EXPECT_EQ(form1::kButtons[0].index, 0);
    EXPECT_EQ(form1::kButtons[1].index, 4);
    EXPECT_EQ(form1::kButtons[2].index, 5);
    EXPECT_EQ(form1::kButtons[3].index, 2);
}

}  // namespace
}  // namespace ruroviz

namespace ruroviz {
namespace {

// What the host's error box says: the control's own errors by number alone, the tree
// view's with its description, anything else by its description.
TEST(ErrorReport, NamesTheNumberOfTheControlsAndTheTreesErrors) {
    EXPECT_EQ(ErrorReportText(ControlError(382)), "Laufzeitfehler '382'");
    EXPECT_EQ(ErrorReportText(TreeError(35602, "Key is not unique in collection")),
              "Laufzeitfehler '35602':\r\n\r\nKey is not unique in collection");
    EXPECT_EQ(ErrorReportText(std::runtime_error("read /proc/7/maps: denied")),
              "read /proc/7/maps: denied");
}

}  // namespace
}  // namespace ruroviz
