#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "control/Members.h"
#include "control/PropertyBag.h"
#include "control/Zevudar.h"
#include "tests/support/Recorders.h"
#include "tests/support/TwoProcessSnapshot.h"

namespace ruroviz {
namespace {

using test::RecordingSink;
using test::RecordingSite;
using test::RecordingToolkit;
using test::TwoProcessSystem;
using Strings = std::vector<std::string>;

// A control on the two-process system, built, with its recorders.
struct Placed {
    // The platform id has to be given here, because the control builds its tree during
    // construction and the system must know its platform by then.
    explicit Placed(std::uint64_t platformId = kVerPlatformWin32Nt) : system(platformId) {}
    TwoProcessSystem system;
    RecordingSite site;
    RecordingToolkit toolkit;
    RecordingSink sink;
    // Stays the last member: it is built from the three objects declared above it, and members are
    // constructed in declaration order and destroyed in reverse, so those objects exist for the
    // control's whole life.
    Zevudar control{site, toolkit, system};

    // The key must be in the tree, since the result of Find is dereferenced without a test.
    Node NodeWithKey(std::string_view key) { return *control.Nodes().Find(key); }
    // Scans by item number, which starts at 1 and follows the order of adding. Where several nodes
    // share a text, the one with the lowest number is returned. A text that is not there throws,
    // which ends the test as failed instead of going on with a wrong node.
    Node NodeWithText(std::string_view text) {
        auto& nodes = control.Nodes();
        for (std::int32_t i = 1; i <= nodes.Count(); ++i) {
            if (nodes.Item(i).Text() == text) {
                return nodes.Item(i);
            }
        }
        throw std::runtime_error("no node " + std::string(text));
    }
};

// Whole lists are compared, so adding, dropping, renaming or moving a member or event in the
// tables fails here and the lists must be changed along with them.
TEST(ZevudarMembers, PublishesTheMembersAndEventsInDeclarationOrder) {
    Strings members;
    for (const auto& member : ZevudarMemberTable()) {
        members.emplace_back(member.name);
    }
    EXPECT_EQ(
        members,
        (Strings{"Enabled",         "Font",          "BorderStyle", "Refresh",     "Appearance",
                 "GetVisibleCount", "HideSelection", "Indentation", "LineStyle",   "Nodes",
                 "PathSeparator",   "Sorted",        "Style",       "ToolTipText", "EnumProcess",
                 "NodeText",        "FullPath",      "ParentText",  "ShowLast",    "ShowRootOnly",
                 "About",           "GetDdkInfos",   "AddDdkNode",  "AddDdkInfo"}));
    Strings events;
    for (const auto& event : ZevudarEventTable()) {
        events.emplace_back(event.name);
    }
    EXPECT_EQ(events, (Strings{"Click", "DblClick", "KeyDown", "KeyPress", "KeyUp", "MouseDown",
                               "MouseMove", "MouseUp", "NodeClick"}));
    // GetVisibleCount is a method that returns the count; AddDdkNode the one function.
    std::vector<MemberKind> kinds;
    // The names form the outer loop, so the kinds come out in the order of this list and not in
    // table order, where Refresh stands before GetVisibleCount. A name missing from the table, or
    // listed twice, changes the number of kinds and fails the comparison.
    for (const char* name : {"GetVisibleCount", "Refresh", "AddDdkNode", "Sorted"}) {
        for (const auto& member : ZevudarMemberTable()) {
            if (member.name == name) {
                kinds.push_back(member.kind);
            }
        }
    }
    EXPECT_EQ(kinds, (std::vector<MemberKind>{MemberKind::Method, MemberKind::Method,
                                              MemberKind::Function, MemberKind::Property}));

    EXPECT_EQ(ZevudarHelpText("Font"), "Returns a Font object.");
    EXPECT_EQ(ZevudarHelpText("HideSelection"),
              "Determines whether the selected item will display as selected when the TreeView "
              "loses focus");
    EXPECT_EQ(ZevudarHelpText("ToolTipText"),
              "Gibt den Text zurück, der angezeigt wird, wenn die Maus über dem Steuerelement "
              "verweilt, oder legt den Text fest.");
    EXPECT_EQ(ZevudarHelpText("MouseMove"), "Occurs when the user moves the mouse.");
    // An empty text has two causes: NodeText and NodeClick are published but have no help, while
    // "font" matches no entry because the lookup respects letter case.
    EXPECT_EQ(ZevudarHelpText("NodeText"), "");
    EXPECT_EQ(ZevudarHelpText("NodeClick"), "");
    EXPECT_EQ(ZevudarHelpText("font"), "");
}

TEST(ZevudarProperties, EachSetterReachesTheTreeAndSendsOneNotice) {
    struct Case {
        std::string name;
        std::function<void(Zevudar&)> set;
        // Gets both the control and its tree, so a value that reached just one of the two is
        // noticed.
        std::function<bool(const Zevudar&, const TreeView&)> took;
    };
    // The values differ from what a fresh control holds (for instance Enabled starts true,
    // Appearance 1 and Style 7), so a setter that did nothing would fail its case.
    const Case cases[] = {
        {"Enabled", [](Zevudar& c) { c.SetEnabled(false); },
         [](const Zevudar& c, const TreeView& t) { return !t.Enabled() && !c.Enabled(); }},
        {"BorderStyle", [](Zevudar& c) { c.SetBorderStyle(-7); },
         [](const Zevudar& c, const TreeView& t) {
             // A value as odd as -7 comes back unchanged: the setter passes numbers on without
             // checking a range.
             return t.BorderStyle() == -7 && c.BorderStyle() == -7;
         }},
        {"Appearance", [](Zevudar& c) { c.SetAppearance(0); },
         [](const Zevudar& c, const TreeView& t) {
             return t.Appearance() == 0 && c.Appearance() == 0;
         }},
        {"HideSelection", [](Zevudar& c) { c.SetHideSelection(true); },
         [](const Zevudar& c, const TreeView& t) {
             return t.HideSelection() && c.HideSelection();
         }},
        {"Indentation", [](Zevudar& c) { c.SetIndentation(283.5f); },
         [](const Zevudar& c, const TreeView& t) {
             // 283.5 has an exact float representation, so comparing with == is sound here.
             return t.Indentation() == 283.5f && c.Indentation() == 283.5f;
         }},
        {"LineStyle", [](Zevudar& c) { c.SetLineStyle(1); },
         [](const Zevudar& c, const TreeView& t) {
             return t.LineStyle() == 1 && c.LineStyle() == 1;
         }},
        {"PathSeparator", [](Zevudar& c) { c.SetPathSeparator("::"); },
         [](const Zevudar& c, const TreeView& t) {
             return t.PathSeparator() == "::" && c.PathSeparator() == "::";
         }},
        {"Sorted", [](Zevudar& c) { c.SetSorted(true); },
         [](const Zevudar& c, const TreeView& t) { return t.Sorted() && c.Sorted(); }},
        {"Style", [](Zevudar& c) { c.SetStyle(100000); },
         [](const Zevudar& c, const TreeView& t) {
             // 100000 does not fit in 16 bits, so a narrower type anywhere on the way to the tree
             // would show.
             return t.Style() == 100000 && c.Style() == 100000;
         }},
        {"ToolTipText", [](Zevudar& c) { c.SetToolTipText("Prozesse"); },
         [](const Zevudar& c, const TreeView& t) {
             return t.ToolTipText() == "Prozesse" && c.ToolTipText() == "Prozesse";
         }},
    };
    const auto members = ZevudarMemberTable();
    for (const auto& c : cases) {
        // A new control for each case keeps the notices of earlier cases out of the comparison
        // below, which expects exactly one.
        Placed placed;
        c.set(placed.control);
        EXPECT_TRUE(c.took(placed.control, placed.control.Tree())) << c.name;
        EXPECT_EQ(placed.site.notices, Strings{c.name});
        // The notice names a property the control publishes.
        const auto published = std::find_if(members.begin(), members.end(),
                                            [&](const MemberInfo& m) { return m.name == c.name; });
        ASSERT_NE(published, members.end()) << c.name;
        EXPECT_EQ(published->kind, MemberKind::Property) << c.name;
    }
}

TEST(ZevudarProperties, FontIsTheTreesSharedObject) {
    Placed placed;
    auto& control = placed.control;
    // Compares the pointers, not the font descriptions, so a getter that handed out an equal copy
    // would fail.
    EXPECT_EQ(control.Font(), control.Tree().GetFont());

    control.Font()->SetSize(12.0f);  // a change through the object: no notice
    EXPECT_EQ(control.Tree().GetFont()->Size(), 12.0f);
    EXPECT_TRUE(placed.site.notices.empty());

    const FontPtr mine = MakeFont({"Courier New", 10.0f});
    control.SetFont(mine);
    EXPECT_EQ(control.Tree().GetFont(), mine);  // the same object, not a copy
    mine->SetBold(true);
    EXPECT_TRUE(control.Font()->Bold());
    EXPECT_EQ(placed.site.notices, Strings{"Font"});

    // The refusal happens before anything is changed: the font set earlier stays in place, and the
    // notice list still holds just the entry from that earlier call.
    EXPECT_THROW(control.SetFont(nullptr), TreeError);
    EXPECT_EQ(control.Font(), mine);
    EXPECT_EQ(placed.site.notices, Strings{"Font"});  // refused: no notice
}

TEST(ZevudarProperties, NodesIsTheTreesOwnCollection) {
    Placed placed;
    auto& control = placed.control;
    EXPECT_EQ(&control.Nodes(), &control.Tree().Nodes());
    const auto before = control.Nodes().Count();
    // Changing the contents of the collection is not a change of the Nodes property, hence no
    // notice, though the tree sees the new node at once.
    control.Nodes().Add(std::nullopt, std::nullopt, "mine", "Host node");
    EXPECT_EQ(control.Tree().Nodes().Count(), before + 1);
    EXPECT_TRUE(placed.site.notices.empty());

    TreeView other;
    try {
        // SetNodes cannot swap the collection. It accepts the control's own and refuses one that
        // belongs to another tree, with an error that names the property.
        control.SetNodes(other.Nodes());
        ADD_FAILURE() << "another tree's collection was accepted";
    } catch (const TreeError& error) {
        EXPECT_EQ(error.Number(), kErrInvalidArgument);
        EXPECT_NE(std::string(error.what()).find("Nodes"), std::string::npos);
    }
    EXPECT_TRUE(placed.site.notices.empty());

    // Assigning the collection the control already has changes nothing, yet it counts as a set and
    // sends its notice.
    control.SetNodes(control.Nodes());
    EXPECT_EQ(placed.site.notices, Strings{"Nodes"});
}

TEST(ZevudarPersistence, RestoringAnEmptyBagGivesTheDefaultsAndOneFontNotice) {
    Placed placed;
    auto& control = placed.control;
    auto& tree = control.Tree();
    // These go straight to the tree, past the control's setters, so that no notices pile up before
    // the restore. The values all differ from the defaults checked below, so an entry that the
    // restore left alone would keep its old value and be caught.
    tree.SetEnabled(false);
    tree.SetBorderStyle(1);
    tree.SetAppearance(0);
    tree.SetHideSelection(true);
    tree.SetIndentation(1.0f);
    tree.SetLineStyle(1);
    tree.SetPathSeparator("@");
    tree.SetSorted(true);
    tree.SetStyle(1);
    tree.SetToolTipText("tip");
    // Changed after the control was created: a missing Font entry must take the ambient font the
    // site has at the time of the restore, not the one from creation.
    placed.site.ambient = FontDescription{"Arial", 10.0f, 700, 0, true};

    control.UserControl_ReadProperties(PropertyBag());

    EXPECT_TRUE(control.Enabled());
    EXPECT_TRUE(SameFont(control.Font()->Description(), placed.site.ambient));
    EXPECT_EQ(control.BorderStyle(), 0);
    EXPECT_EQ(control.Appearance(), 1);
    EXPECT_FALSE(control.HideSelection());
    EXPECT_EQ(control.Indentation(), 600.0f);
    EXPECT_EQ(control.LineStyle(), 0);
    EXPECT_EQ(control.PathSeparator(), "|");
    EXPECT_FALSE(control.Sorted());
    EXPECT_EQ(control.Style(), 7);
    EXPECT_EQ(control.ToolTipText(), "");
    EXPECT_EQ(control.NodeText(), "");
    EXPECT_EQ(control.FullPath(), "");
    EXPECT_EQ(control.ParentText(), "");
    // The restore changes many properties but announces the font alone; the other values reach the
    // tree without the notices their setters would send.
    EXPECT_EQ(placed.site.notices, Strings{"Font"});
}

TEST(ZevudarPersistence, SavesOnlyWhatDiffersFromTheDefaultsAndRestoresIt) {
    Placed saved;
    saved.control.SetBorderStyle(1);
    // The equality check after restoring needs the saved text to read back as exactly this float,
    // so the written form "566.9291" must not lose digits.
    saved.control.SetIndentation(566.9291f);
    saved.control.SetLineStyle(1);
    saved.control.SetPathSeparator("@");
    PropertyBag bag;
    saved.control.UserControl_WriteProperties(bag);

    // Entries equal to their default are left out of the bag, which is why a changed default would
    // alter what older saved text means: a missing Style, for example, is restored as 7.
    EXPECT_EQ(bag.ToText(),
              "BorderStyle = Long 1\n"
              "Indentation = Single 566.9291\n"
              "LineStyle = Long 1\n"
              "PathSeparator = String \"@\"\n");

    Placed restored;
    restored.control.UserControl_ReadProperties(PropertyBag::FromText(bag.ToText()));
    EXPECT_EQ(restored.control.BorderStyle(), 1);
    EXPECT_EQ(restored.control.Indentation(), 566.9291f);
    EXPECT_EQ(restored.control.LineStyle(), 1);
    EXPECT_EQ(restored.control.PathSeparator(), "@");
    EXPECT_EQ(restored.control.Style(), 7);
}

TEST(ZevudarPersistence, SavesEveryEntryInOrderWhenNoneIsADefault) {
    Placed placed;
    auto& control = placed.control;
    control.SetEnabled(false);
    // Changing the shared font object is enough to have it saved, since it then no longer matches
    // the ambient font that serves as its default.
    control.Font()->SetItalic(true);
    control.SetBorderStyle(1);
    control.SetAppearance(0);
    control.SetHideSelection(true);
    control.SetIndentation(100.0f);
    control.SetLineStyle(1);
    control.SetPathSeparator("\\");
    control.SetSorted(true);
    control.SetStyle(6);
    control.SetToolTipText("tip");
    // One click fills NodeText, FullPath and ParentText together. It must follow SetPathSeparator,
    // because the full path is put together with the separator in force at the click, here giving
    // "Prozesse\notepad.exe\Memory".
    control.Tree_NodeClick(placed.NodeWithText("Memory"));

    PropertyBag bag;
    control.UserControl_WriteProperties(bag);
    Strings keys;
    for (const auto& entry : bag.Entries()) {
        keys.push_back(entry.key);
    }
    EXPECT_EQ(keys, (Strings{"Enabled", "Font", "BorderStyle", "Appearance", "HideSelection",
                             "Indentation", "LineStyle", "PathSeparator", "Sorted", "Style",
                             "ToolTipText", "NodeText", "FullPath", "ParentText"}));
    EXPECT_EQ(TypeOf(*bag.Find("BorderStyle")), PropertyType::Long);
    EXPECT_EQ(TypeOf(*bag.Find("Indentation")), PropertyType::Single);

    Placed restored;
    restored.control.UserControl_ReadProperties(PropertyBag::FromText(bag.ToText()));
    PropertyBag again;
    restored.control.UserControl_WriteProperties(again);
    // Saving the restored control and comparing the texts covers all fourteen entries at once, the
    // font included, and also shows that a backslash survives being written and read.
    EXPECT_EQ(again.ToText(), bag.ToText());
    EXPECT_EQ(restored.control.FullPath(), "Prozesse\\notepad.exe\\Memory");
}

// Each property saved alone, at a value no other saved property holds: the bag says that
// property's own value, and reading it back sets that property and no other.
TEST(ZevudarPersistence, EachPropertySavesAndRestoresItsOwnValue) {
    struct Case {
        std::string line;  // the bag's text
        std::function<void(Zevudar&)> set;
        std::function<bool(const Zevudar&)> restored;
    };
    const Case cases[] = {
        {"Enabled = Boolean False\n", [](Zevudar& c) { c.SetEnabled(false); },
         [](const Zevudar& c) { return !c.Enabled(); }},
        {"BorderStyle = Long 1\n", [](Zevudar& c) { c.SetBorderStyle(1); },
         [](const Zevudar& c) { return c.BorderStyle() == 1; }},
        {"Appearance = Long 0\n", [](Zevudar& c) { c.SetAppearance(0); },
         [](const Zevudar& c) { return c.Appearance() == 0; }},
        {"HideSelection = Boolean True\n", [](Zevudar& c) { c.SetHideSelection(true); },
         [](const Zevudar& c) { return c.HideSelection(); }},
        {"Indentation = Single 100\n", [](Zevudar& c) { c.SetIndentation(100.0f); },
         [](const Zevudar& c) { return c.Indentation() == 100.0f; }},
        {"LineStyle = Long 1\n", [](Zevudar& c) { c.SetLineStyle(1); },
         [](const Zevudar& c) { return c.LineStyle() == 1; }},
        {"PathSeparator = String \"/\"\n", [](Zevudar& c) { c.SetPathSeparator("/"); },
         [](const Zevudar& c) { return c.PathSeparator() == "/"; }},
        {"Sorted = Boolean True\n", [](Zevudar& c) { c.SetSorted(true); },
         [](const Zevudar& c) { return c.Sorted(); }},
        {"Style = Long 6\n", [](Zevudar& c) { c.SetStyle(6); },
         [](const Zevudar& c) { return c.Style() == 6; }},
        {"ToolTipText = String \"tip\"\n", [](Zevudar& c) { c.SetToolTipText("tip"); },
         [](const Zevudar& c) { return c.ToolTipText() == "tip"; }},
    };
    Placed defaults;
    PropertyBag nothing;
    defaults.control.UserControl_WriteProperties(nothing);
    ASSERT_EQ(nothing.ToText(), "");
    for (const Case& c : cases) {
        Placed saved;
        c.set(saved.control);
        PropertyBag bag;
        saved.control.UserControl_WriteProperties(bag);
        EXPECT_EQ(bag.ToText(), c.line);

        Placed restored;
        restored.control.UserControl_ReadProperties(PropertyBag::FromText(c.line));
        EXPECT_TRUE(c.restored(restored.control)) << c.line;
        PropertyBag again;
        restored.control.UserControl_WriteProperties(again);
        EXPECT_EQ(again.ToText(), c.line) << "no other property changed";
    }
}

TEST(ZevudarPersistence, AKeyInAnotherLetterCaseIsRestored) {
    Placed placed;
    // Both entries would fall back to their defaults, 0 and "|", if keys were matched by exact
    // case. The Integer is widened to the Long property on the way.
    placed.control.UserControl_ReadProperties(
        PropertyBag::FromText("borderstyle = Integer 1\nPATHSEPARATOR = String \"/\"\n"));
    EXPECT_EQ(placed.control.BorderStyle(), 1);
    EXPECT_EQ(placed.control.PathSeparator(), "/");
}

TEST(ZevudarPersistence, AHandWrittenBagOfOtherValueKindsIsConverted) {
    Placed placed;
    // The conversions follow the Visual Basic rules: True becomes -1 and not 1, False becomes 0,
    // and a nonzero number such as 5 becomes True. Rounding to whole numbers takes the even
    // neighbour at a half, so 6.5 gives 6.
    placed.control.UserControl_ReadProperties(PropertyBag::FromText(
        "Enabled = Integer 0\nBorderStyle = Boolean True\nSorted = Long 5\n"
        "Indentation = Boolean False\nStyle = Single 6.5\nToolTipText = String \"after\"\n"));
    EXPECT_FALSE(placed.control.Enabled());
    EXPECT_EQ(placed.control.BorderStyle(), -1);
    EXPECT_TRUE(placed.control.Sorted());
    EXPECT_EQ(placed.control.Indentation(), 0.0f);
    EXPECT_EQ(placed.control.Style(), 6);  // half to even
    EXPECT_EQ(placed.control.ToolTipText(), "after") << "every later entry is restored";
}

TEST(ZevudarPersistence, AFailingEntryStopsTheRestAndReachesTheCaller) {
    Placed placed;
    // Numbers and Booleans convert into each other, but a text is refused for a numeric property
    // even when it looks like a number.
    const auto bag = PropertyBag::FromText(
        "Enabled = Boolean False\nBorderStyle = String \"1\"\nLineStyle = Long 1\n");
    try {
        placed.control.UserControl_ReadProperties(bag);
        ADD_FAILURE() << "a text BorderStyle was accepted";
    } catch (const PropertyBagError& error) {
        EXPECT_NE(std::string(error.what()).find("\"BorderStyle\""), std::string::npos);
    }
    // There is no rollback: entries handled before the failure keep their restored values, so a
    // caller that catches the error holds a partly restored control.
    EXPECT_FALSE(placed.control.Enabled());    // before the failing entry
    EXPECT_EQ(placed.control.LineStyle(), 0);  // after it: not processed
    // The bag has no Font entry, yet the notice is there: the ambient font had been applied before
    // BorderStyle failed.
    EXPECT_EQ(placed.site.notices, Strings{"Font"});
}

TEST(ZevudarPersistence, RestoredSelectedNodeTextsBypassTheDesignModeCheck) {
    Placed placed;
    // With the site in design mode the setters of FullPath and ParentText throw. The restore has
    // to store these texts directly, or a saved control could not be opened in the designer; that
    // is also why no notices for them appear.
    placed.site.userMode = false;
    placed.control.UserControl_ReadProperties(PropertyBag::FromText(
        "NodeText = String \"Module\"\nFullPath = String \"Prozesse|x|Module\"\n"
        "ParentText = String \"x\"\n"));
    EXPECT_EQ(placed.control.NodeText(), "Module");
    EXPECT_EQ(placed.control.FullPath(), "Prozesse|x|Module");
    EXPECT_EQ(placed.control.ParentText(), "x");
    EXPECT_EQ(placed.site.notices, Strings{"Font"});
}

TEST(ZevudarPersistence, ResizeGivesTheTreeTheControlsSize) {
    Placed placed;
    // The size goes to the tree unscaled and in the same units. It is not among the published
    // properties, so the host gets no notice.
    placed.control.SetSize(3000.0f, 2000.0f);
    EXPECT_EQ(placed.control.Tree().Width(), 3000.0f);
    EXPECT_EQ(placed.control.Tree().Height(), 2000.0f);
    EXPECT_TRUE(placed.site.notices.empty());
}

TEST(ZevudarEventsRelay, EveryTreeEventReachesTheHostWithItsArguments) {
    Placed placed;
    auto& control = placed.control;
    control.SetEventSink(&placed.sink);
    // Variables instead of literals, because the relays take references that the host may write
    // through. No handler is set on the sink here, so the values stay the same from call to call.
    std::int16_t code = 65;
    std::int16_t shift = 1;
    std::int16_t button = 2;
    float x = 150.0f;
    float y = 300.0f;
    control.Tree_Click();
    control.Tree_DblClick();
    control.Tree_KeyDown(code, shift);
    control.Tree_KeyPress(code);
    control.Tree_KeyUp(code, shift);
    control.Tree_MouseDown(button, shift, x, y);
    control.Tree_MouseMove(button, shift, x, y);
    control.Tree_MouseUp(button, shift, x, y);
    EXPECT_EQ(placed.sink.events,
              (Strings{"Click", "DblClick", "KeyDown 65 1", "KeyPress 65", "KeyUp 65 1",
                       "MouseDown 2 1 150 300", "MouseMove 2 1 150 300", "MouseUp 2 1 150 300"}));

    // A null sink detaches the host. The count below stays at the eight events recorded before.
    control.SetEventSink(nullptr);
    control.Tree_KeyPress(code);  // no sink: nowhere, no failure
    EXPECT_EQ(placed.sink.events.size(), 8u);
}

TEST(ZevudarEventsRelay, WhatTheHostWritesIsWhatTheTreeFinds) {
    Placed placed;
    placed.control.SetEventSink(&placed.sink);
    placed.sink.onKeyPress = [](std::int16_t& ascii) { ascii = 0; };
    // Gives all four arguments values other than those passed in, so a relay that handed the host
    // copies, or passed back just some of them, would be caught.
    placed.sink.onMouseDown = [](std::int16_t& button, std::int16_t& shift, float& x, float& y) {
        button = 4;
        shift = 0;
        x = -1.5f;
        y = 2.5f;
    };
    std::int16_t ascii = 'a';
    placed.control.Tree_KeyPress(ascii);
    EXPECT_EQ(ascii, 0);

    std::int16_t button = 1;
    std::int16_t shift = 2;
    float x = 10.0f;
    float y = 20.0f;
    placed.control.Tree_MouseDown(button, shift, x, y);
    EXPECT_EQ(button, 4);
    EXPECT_EQ(shift, 0);
    EXPECT_EQ(x, -1.5f);
    EXPECT_EQ(y, 2.5f);
}

TEST(ZevudarNodeClick, SetsTheThreeTextsWithNoticesThenRaisesNodeClick) {
    struct Case {
        std::string node;
        std::string separator;
        std::string fullPath;
        std::string parentText;
    };
    // A root has no parent, so its path is its own text without a separator and its parent text is
    // empty. For "Module" the chain is Prozesse, notepad.exe, Module, joined by "@", and the
    // parent text is the middle one. The "--" case shows that a separator may be longer than one
    // character.
    const Case cases[] = {
        {"Prozesse", "|", "Prozesse", ""},
        {"Module", "@", "Prozesse@notepad.exe@Module", "notepad.exe"},
        {"ntoskrnl.exe", "--", "Device Driver--ntoskrnl.exe", "Device Driver"},
    };
    for (const auto& c : cases) {
        Placed placed;
        auto& control = placed.control;
        // Set on the tree and not through the control, which would add a PathSeparator notice to
        // the lists compared below.
        control.Tree().SetPathSeparator(c.separator);
        control.SetEventSink(&placed.sink);
        Strings seenByHandler;
        // Copies the texts at the moment of the event, since checking them after the click could
        // not tell whether they were set before or after the handler ran.
        placed.sink.onNodeClick = [&](std::string& path) {
            // When the host's handler runs, the texts are set and the notices sent.
            seenByHandler = {control.FullPath(), control.NodeText(), control.ParentText()};
            EXPECT_EQ(placed.site.notices, (Strings{"FullPath", "NodeText", "ParentText"}));
            path = "overwritten by the host";
        };

        control.Tree_NodeClick(placed.NodeWithText(c.node));

        EXPECT_EQ(placed.sink.events, Strings{"NodeClick " + c.fullPath});
        EXPECT_EQ(seenByHandler, (Strings{c.fullPath, c.node, c.parentText}));
        EXPECT_EQ(control.FullPath(), c.fullPath);  // the handler's write is discarded
        EXPECT_EQ(placed.site.notices, (Strings{"FullPath", "NodeText", "ParentText"}));
    }
}

TEST(ZevudarNodeClick, ANodeRemovedByTheHostsNoticeHandlerFailsCleanly) {
    Placed placed;
    placed.control.SetEventSink(&placed.sink);
    // A host that rebuilds the tree when it hears of the first change.
    placed.site.onNotice = [&](std::string_view name) {
        if (name == "FullPath") {
            placed.control.EnumProcess();
        }
    };
    try {
        placed.control.Tree_NodeClick(placed.NodeWithText("Module"));
        ADD_FAILURE() << "a removed node was read";
    } catch (const TreeError& error) {
        EXPECT_EQ(error.Number(), kErrNodeRemoved);
    }
    // What was stored before the error stays: FullPath has its new value, NodeText was not reached
    // and NodeClick is not raised.
    EXPECT_EQ(placed.control.FullPath(), "Prozesse|notepad.exe|Module");
    EXPECT_EQ(placed.control.NodeText(), "");
    EXPECT_TRUE(placed.sink.events.empty());
}

TEST(ZevudarDesignMode, FullPathAndParentTextAreRefusedNodeTextIsNot) {
    Placed placed;
    auto& control = placed.control;
    // Stored while the site is still in user mode, so that a refused set can be told from one that
    // cleared or replaced the text. The notices of these two calls are cleared before the real
    // check.
    control.SetFullPath("old path");
    control.SetParentText("old parent");
    placed.site.notices.clear();
    placed.site.userMode = false;

    const std::function<void()> refused[] = {[&] { control.SetFullPath("new"); },
                                             [&] { control.SetParentText("new"); }};
    for (const auto& set : refused) {
        try {
            set();
            ADD_FAILURE() << "set accepted in design mode";
        } catch (const ControlError& error) {
            EXPECT_EQ(error.Number(), 382);
        }
    }
    EXPECT_EQ(control.FullPath(), "old path");
    EXPECT_EQ(control.ParentText(), "old parent");
    EXPECT_TRUE(placed.site.notices.empty());

    control.SetNodeText("Module");
    EXPECT_EQ(control.NodeText(), "Module");
    EXPECT_EQ(placed.site.notices, Strings{"NodeText"});
}

TEST(ZevudarDesignMode, ANodeClickStopsAtFullPath) {
    Placed placed;
    placed.control.SetEventSink(&placed.sink);
    placed.site.userMode = false;
    // The click assigns FullPath first, and design mode refuses it. The exception therefore leaves
    // before NodeText, although that property on its own would be accepted, and before the event.
    EXPECT_THROW(placed.control.Tree_NodeClick(placed.NodeWithText("Module")), ControlError);
    EXPECT_EQ(placed.control.FullPath(), "");
    EXPECT_EQ(placed.control.NodeText(), "");
    EXPECT_TRUE(placed.site.notices.empty());
    EXPECT_TRUE(placed.sink.events.empty());
}

TEST(ZevudarCommands, CreationBuildsTheTreeOnce) {
    Placed placed;
    EXPECT_EQ(placed.system.Builds(), 1);
    EXPECT_EQ(placed.control.Nodes().Item(1).Text(), "Prozesse");
    EXPECT_EQ(placed.NodeWithKey("C1").Text(), "notepad.exe");
    EXPECT_EQ(placed.NodeWithKey("C0").Text(), "System");
    EXPECT_TRUE(placed.toolkit.boxes.empty());
}

TEST(ZevudarCommands, ShowRootOnlyCollapsesOnlyTheProcessRoot) {
    Placed placed;
    auto& control = placed.control;
    placed.NodeWithKey("C1").EnsureVisible();  // expands "Prozesse"
    placed.NodeWithKey("X1").EnsureVisible();  // expands "Device Driver"
    // EnsureVisible opens the ancestors of a node but not the node itself, so C1 has to be
    // expanded separately. Its flag must survive while the closed root above it hides it.
    placed.NodeWithKey("C1").SetExpanded(true);

    control.ShowRootOnly();
    EXPECT_FALSE(placed.NodeWithKey("r").Expanded());
    EXPECT_TRUE(placed.NodeWithKey("d").Expanded());
    EXPECT_TRUE(placed.NodeWithKey("C1").Expanded());
    EXPECT_TRUE(placed.site.notices.empty());
}

TEST(ZevudarCommands, ShowLastRevealsTheNodeAddedLast) {
    struct Case {
        std::uint64_t platformId;
        std::string lastText;
        Strings expandedKeys;
    };
    // On NT the last node is a detail line below X1, which is below "d", so revealing it opens
    // those two. Elsewhere the last node is the second root; it has no ancestors and nothing is
    // opened.
    const Case cases[] = {
        {kVerPlatformWin32Nt, "BaseFileName: \\SystemRoot\\System32\\ntoskrnl.exe", {"d", "X1"}},
        {kVerPlatformWin32Windows, "Device Driver", {}},
    };
    for (const auto& c : cases) {
        Placed placed(c.platformId);
        auto& nodes = placed.control.Nodes();
        const Node last = nodes.Item(nodes.Count());
        EXPECT_EQ(last.Text(), c.lastText);
        placed.control.ShowLast();
        Strings expanded;
        // Collects all expanded nodes in item order, so the comparison also fails if some
        // unrelated branch was opened.
        for (std::int32_t i = 1; i <= nodes.Count(); ++i) {
            if (nodes.Item(i).Expanded()) {
                expanded.emplace_back(nodes.Item(i).Key());
            }
        }
        EXPECT_EQ(expanded, c.expandedKeys);
        EXPECT_TRUE(placed.site.notices.empty());
    }
}

TEST(ZevudarCommands, OffNtTheTreeHasTheTwoRootsAndTheNotice) {
    Placed placed(kVerPlatformWin32Windows);
    ASSERT_EQ(placed.control.Nodes().Count(), 2);
    // Collapsing a root without children is no error, and it shows no further box: the count below
    // is one in all.
    placed.control.ShowRootOnly();
    EXPECT_FALSE(placed.NodeWithKey("r").Expanded());
    ASSERT_EQ(placed.toolkit.boxes.size(), 1u);
    EXPECT_EQ(placed.toolkit.boxes[0].title, "Hinweis");
}

TEST(ZevudarCommands, ShowLastFindsTheLastOfMoreThan32767Nodes) {
    Placed placed;
    auto& nodes = placed.control.Nodes();
    nodes.Clear();
    nodes.Add(std::nullopt, std::nullopt, "top", "top");
    for (int i = 0; i < 40000; ++i) {
        nodes.Add("top", Relationship::tvwChild, std::nullopt, "leaf");
    }
    // The last node gets a root of its own so that the opened root tells which item was found.
    // There are 1 + 40000 + 2 = 40003 nodes, and an index limited to 32767 would land on a leaf
    // under "top" and open that instead.
    nodes.Add(std::nullopt, std::nullopt, "root", "root");
    nodes.Add("root", Relationship::tvwChild, std::nullopt, "last");
    placed.control.ShowLast();
    EXPECT_TRUE(nodes.Find("root")->Expanded());
    EXPECT_FALSE(nodes.Find("top")->Expanded());
}

TEST(ZevudarCommands, OnAnEmptyTreeShowLastAndShowRootOnlyFail) {
    Placed placed;
    // Item numbers start at 1 and the count is now 0, so no number is valid and both commands end
    // in the index error instead of doing nothing.
    placed.control.Nodes().Clear();
    const std::function<void()> commands[] = {[&] { placed.control.ShowLast(); },
                                              [&] { placed.control.ShowRootOnly(); }};
    for (const auto& command : commands) {
        try {
            command();
            ADD_FAILURE() << "a node of the empty tree was found";
        } catch (const TreeError& error) {
            EXPECT_EQ(error.Number(), kErrIndexOutOfBounds);
        }
    }
    EXPECT_EQ(placed.control.Nodes().Count(), 0);
}

TEST(ZevudarCommands, EveryBuildClosesTheProcessHandlesItOpened) {
    Placed placed;
    EXPECT_EQ(placed.system.OpenHandleCount(), 0u) << "left open by the build at creation";
    placed.control.EnumProcess();
    EXPECT_EQ(placed.system.OpenHandleCount(), 0u) << "left open by a rebuild";
    EXPECT_FALSE(placed.system.CloseHandle(TwoProcessSystem::kNotepadHandle))
        << "a handle closed twice";
}

TEST(ZevudarCommands, TheSelectedNodeTextsSurviveARebuild) {
    Placed placed;
    placed.control.Tree_NodeClick(placed.NodeWithText("Memory"));
    // Neither collapsing the root nor rebuilding touches the texts. They are the control's own
    // copies, so they outlive the node they came from. Just the rebuild adds to the build count,
    // making it 2.
    placed.control.ShowRootOnly();
    placed.control.EnumProcess();
    EXPECT_EQ(placed.system.Builds(), 2);
    EXPECT_EQ(placed.control.NodeText(), "Memory");
    EXPECT_EQ(placed.control.FullPath(), "Prozesse|notepad.exe|Memory");
    EXPECT_EQ(placed.control.ParentText(), "notepad.exe");
}

TEST(ZevudarCommands, GetVisibleCountCountsWholeRowsWithoutAView) {
    struct Case {
        float height;
        float fontSize;
        std::int32_t rows;
    };
    // Rows are the larger of picture and font height, and partly shown rows do not count. At 8.25
    // pt the font needs 1.25 x 8.25 x 20 = 206.25 twips, less than the picture's 240, so 2399 /
    // 240 gives 9 and 7455 / 240 gives 31. At 24 pt the row is 600 and 2400 / 600 gives 4.
    const Case cases[] = {
        {0.0f, 8.25f, 0},     // not yet sized
        {2399.0f, 8.25f, 9},  // rows of 240 twips: a 16-pixel picture is taller
        {2400.0f, 8.25f, 10}, {7455.0f, 8.25f, 31},
        {2400.0f, 24.0f, 4},  // rows of 1.25 x 24 pt = 600 twips
    };
    for (const auto& c : cases) {
        Placed placed;
        placed.control.Font()->SetSize(c.fontSize);
        placed.control.SetSize(1000.0f, c.height);
        // Leaves the notice check below to cover GetVisibleCount and Refresh alone.
        placed.site.notices.clear();
        EXPECT_EQ(placed.control.GetVisibleCount(), c.rows) << c.height << " " << c.fontSize;
        placed.control.Refresh();
        EXPECT_TRUE(placed.site.notices.empty());
        EXPECT_EQ(placed.control.NodeText(), "");
    }
}

TEST(ZevudarCommands, RefreshAndGetVisibleCountAskAnAttachedView) {
    // The object is declared before the control, so it outlives the tree that holds its address
    // while attached.
    struct View : TreeViewObserver {
        int repaints = 0;
        void RefreshRequested() override { ++repaints; }
        // Differs from the 10 rows that 2400 / 240 would give, so the checks can tell the view's
        // answer from the computed one, which returns once the view is removed.
        std::optional<std::int32_t> VisibleCount() override { return 17; }
    } view;
    Placed placed;
    placed.control.SetSize(1000.0f, 2400.0f);
    placed.control.Tree().AddObserver(&view);
    EXPECT_EQ(placed.control.GetVisibleCount(), 17);
    placed.control.Refresh();
    EXPECT_EQ(view.repaints, 1);
    placed.control.Tree().RemoveObserver(&view);
    EXPECT_EQ(placed.control.GetVisibleCount(), 10);
}

TEST(ZevudarCommands, AboutShowsThreeParagraphsInAnInformationBox) {
    Placed placed;
    placed.control.About();
    ASSERT_EQ(placed.toolkit.boxes.size(), 1u);
    const auto& box = placed.toolkit.boxes[0];
    EXPECT_EQ(box.title, "Zevudar - ActiveX");
    EXPECT_EQ(box.icon, MessageIcon::Information);
    EXPECT_EQ(box.buttons, MessageButtons::Ok);

    Strings paragraphs;
    std::string_view text = box.text;
    // Cuts the text at each blank line: with "a\r\n\r\nb" the break is found at 1, "a" is kept and
    // 1 + 4 characters are dropped, leaving "b". The part after the last break is added after the
    // loop, as no break follows it.
    for (auto at = text.find("\r\n\r\n"); at != std::string_view::npos;
         at = text.find("\r\n\r\n")) {
        paragraphs.emplace_back(text.substr(0, at));
        text.remove_prefix(at + 4);
    }
    paragraphs.emplace_back(text);
    ASSERT_EQ(paragraphs.size(), 3u) << box.text;
    for (const auto& paragraph : paragraphs) {
        EXPECT_FALSE(paragraph.empty());
        // Stray line ends must not remain inside a paragraph. A break of three line ends instead
        // of two would leave one at the start of the next paragraph and fail here.
        EXPECT_EQ(paragraph.find('\n'), std::string::npos);
        EXPECT_EQ(paragraph.find('\r'), std::string::npos);
    }
    EXPECT_NE(paragraphs[0].find("Zevudar"), std::string::npos);
    EXPECT_NE(paragraphs[2].find("Copyright"), std::string::npos);
    // Free to redistribute: the licence, not a reservation of all rights.
    EXPECT_NE(paragraphs[2].find("Licensed under the MIT licence."), std::string::npos);
}

TEST(ZevudarCommands, DdkMembersForwardToTheBuilder) {
    Placed placed;
    std::string parent = "r";
    std::string text = "Extra";
    const std::string key = placed.control.AddDdkNode(parent, text);
    EXPECT_EQ(key, "r|Extra");
    std::string group = key;
    std::string info = "Info: &H0";
    placed.control.AddDdkInfo(group, info);
    EXPECT_EQ(placed.NodeWithKey("r|Extra").Child()->Text(), "Info: &H0");

    Handle handle = TwoProcessSystem::kNotepadHandle;
    ProcessId pid = TwoProcessSystem::kNotepadPid;
    std::string under = "r|Extra";
    placed.control.GetDdkInfos(handle, pid, under);
    EXPECT_EQ(placed.NodeWithKey("r|Extra").Children(), 5u);  // the leaf and four groups
}

}  // namespace
}  // namespace ruroviz
