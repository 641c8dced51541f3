/*
 * Keeps the published descriptions of members and events in two fixed tables and looks up help
 * texts in them. Rows for delegated properties are copied from the delegated table through
 * Published, so their name, type and help text are kept in one place; the other rows are written
 * out here. The position of a row is the declaration order that callers of the two table functions
 * see.
 */
#include "control/Members.h"

#include <array>

#include "control/DelegatedProperties.h"

namespace ruroviz {

namespace {

constexpr auto P = MemberKind::Property;
constexpr auto M = MemberKind::Method;
constexpr auto F = MemberKind::Function;

// A delegated property as the control publishes it: its name, type and help text.
MemberInfo Published(TreeProperty id) {
    // Dereferenced without a test, so `id` must have a row in the delegated table. FindDelegated
    // gives nullptr for Width and Height, for example, and those cannot be listed this way.
    const DelegatedProperty& property = *FindDelegated(id);
    return {property.Name(), P, property.type, property.description};
}

using T = TreeProperty;

// Filled by calls to FindDelegated, which is not constexpr, so this may happen while the program
// starts; it works then because the delegated table is constant-initialised. The size is fixed:
// one row too many does not compile, but one too few leaves an empty entry at the end.
const std::array<MemberInfo, 24> kMembers{{
    Published(T::Enabled),
    Published(T::Font),
    Published(T::BorderStyle),
    {"Refresh", M, "()", "Forces a complete repaint of a form or control."},
    Published(T::Appearance),
    {"GetVisibleCount", M, "() As Long",
     "Returns the number of Node objects that fit in the internal area of a TreeView "
     "control."},
    Published(T::HideSelection),
    Published(T::Indentation),
    Published(T::LineStyle),
    Published(T::Nodes),
    Published(T::PathSeparator),
    Published(T::Sorted),
    Published(T::Style),
    Published(T::ToolTipText),
    {"EnumProcess", M, "()", ""},
    {"NodeText", P, "String", ""},
    {"FullPath", P, "String", ""},
    {"ParentText", P, "String", ""},
    {"ShowLast", M, "()", ""},
    {"ShowRootOnly", M, "()", ""},
    {"About", M, "()", ""},
    {"GetDdkInfos", M, "(ByRef hProc As Long, ByRef pid As Long, ByRef Ausgangsknoten As String)",
     ""},
    {"AddDdkNode", F, "(ByRef Ausgangsknoten As String, ByRef NodeText As String) As String", ""},
    {"AddDdkInfo", M, "(ByRef Ausgangsknoten As String, ByRef Info As String)", ""},
}};

// All rows are literals, so this table needs no code at start-up. As with the members, its size
// has to change together with the rows.
constexpr std::array<EventInfo, 9> kEvents{{
    {"Click", "", "Occurs when the user presses and then releases a mouse button over an object."},
    {"DblClick", "",
     "Occurs when you press and release a mouse button and then press and release it again "
     "over an object."},
    {"KeyDown", "KeyCode As Integer, Shift As Integer",
     "Occurs when the user presses a key while an object has the focus."},
    {"KeyPress", "KeyAscii As Integer", "Occurs when the user presses and releases an ANSI key."},
    {"KeyUp", "KeyCode As Integer, Shift As Integer",
     "Occurs when the user releases a key while an object has the focus."},
    {"MouseDown", "Button As Integer, Shift As Integer, x As Single, y As Single",
     "Occurs when the user presses the mouse button while an object has the focus."},
    {"MouseMove", "Button As Integer, Shift As Integer, x As Single, y As Single",
     "Occurs when the user moves the mouse."},
    {"MouseUp", "Button As Integer, Shift As Integer, x As Single, y As Single",
     "Occurs when the user releases the mouse button while an object has the focus."},
    {"NodeClick", "NodePfad As String", ""},
}};

}  // namespace

std::span<const MemberInfo> ZevudarMemberTable() { return kMembers; }

std::span<const EventInfo> ZevudarEventTable() { return kEvents; }

// Members are searched before events, so a member would hide an event of the same name. An empty
// result does not tell whether the name exists: "EnumProcess" is found but has no text, and an
// unknown name gives the same answer.
std::string_view ZevudarHelpText(std::string_view name) {
    for (const auto& member : kMembers) {
        if (member.name == name) {
            return member.description;
        }
    }
    for (const auto& event : kEvents) {
        if (event.name == name) {
            return event.description;
        }
    }
    return {};
}

}  // namespace ruroviz
