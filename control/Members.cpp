#include "control/Members.h"

#include <array>

namespace ruroviz {

namespace {

constexpr auto P = MemberKind::Property;
constexpr auto M = MemberKind::Method;
constexpr auto F = MemberKind::Function;

constexpr std::array<MemberInfo, 24> kMembers{{
    {"Enabled", P, "Boolean",
     "Gibt einen Wert zurück, der bestimmt, ob ein Objekt auf vom Benutzer erzeugte "
     "Ereignisse reagieren kann, oder legt diesen fest."},
    {"Font", P, "Font", "Returns a Font object."},
    {"BorderStyle", P, "Long", "Returns/sets the border style for an object."},
    {"Refresh", M, "()", "Forces a complete repaint of a form or control."},
    {"Appearance", P, "Long",
     "Returns/sets whether or not controls, Forms or an MDIForm are painted at run time with "
     "3-D effects."},
    {"GetVisibleCount", M, "() As Long",
     "Returns the number of Node objects that fit in the internal area of a TreeView "
     "control."},
    {"HideSelection", P, "Boolean",
     "Determines whether the selected item will display as selected when the TreeView loses "
     "focus"},
    {"Indentation", P, "Single",
     "Returns/sets the width of the indentation for a TreeView control."},
    {"LineStyle", P, "Long", "Returns/sets the style of lines displayed between Node objects."},
    {"Nodes", P, "Nodes", "Returns a reference to a collection of Node objects."},
    {"PathSeparator", P, "String",
     "Returns/sets the delimiter string used for the path returned by the FullPath property."},
    {"Sorted", P, "Boolean",
     "Indicates whether the elements of a control are automatically sorted alphabetically."},
    {"Style", P, "Long",
     "Displays a hierarchical list of Node objects, each of which consists of a label and an "
     "optional bitmap."},
    {"ToolTipText", P, "String",
     "Gibt den Text zurück, der angezeigt wird, wenn die Maus über dem Steuerelement "
     "verweilt, oder legt den Text fest."},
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
