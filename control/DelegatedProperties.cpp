/*
 * Holds one constant table that says, for each delegated property, how to get its default, read
 * its present value and apply a stored one. The three steps are lambdas without captures, so they
 * convert to the plain function pointers of SavedProperty and the table can be built at compile
 * time. Defaults come from tree_default, except the font, which the site is asked for on each
 * call. A restore step first converts the value with the To... functions, which throw before the
 * tree or the control is touched. The node collection has no saved entry, so callers test `saved`
 * before using it.
 */
#include "control/DelegatedProperties.h"

#include <array>

#include "control/Zevudar.h"
#include "tree/TreeViewDefaults.h"

namespace ruroviz {

namespace {

using V = PropertyValue;
using Site = const ContainerSite&;
using Tree = const TreeView&;
using K = std::string_view;
namespace def = tree_default;

// Makes the std::string that PropertyValue holds for texts. A string_view does not turn into a
// std::string by itself, so the defaults of PathSeparator and ToolTipText go through here.
V Text(std::string_view text) { return V(std::string(text)); }

// Constant-initialised, so the member table may read it while the program starts.
constexpr std::array<DelegatedProperty, 12> kDelegated{{
    {TreeProperty::Enabled, "Boolean",
     "Gibt einen Wert zurück, der bestimmt, ob ein Objekt auf vom Benutzer erzeugte "
     "Ereignisse reagieren kann, oder legt diesen fest.",
     SavedProperty{[](Site) { return V(def::kEnabled); }, [](Tree t) { return V(t.Enabled()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetEnabled(ToBoolean(v, k)); }}},
    {TreeProperty::Font, "Font", "Returns a Font object.",
     SavedProperty{[](Site s) { return V(s.AmbientFont()); },
                   [](Tree t) { return V(t.GetFont()->Description()); },
                   [](Zevudar& c, const V& v, K k) { c.SetFont(MakeFont(ToFont(v, k))); }}},
    {TreeProperty::BorderStyle, "Long", "Returns/sets the border style for an object.",
     SavedProperty{[](Site) { return V(def::kBorderStyle); },
                   [](Tree t) { return V(t.BorderStyle()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetBorderStyle(ToLong(v, k)); }}},
    {TreeProperty::Appearance, "Long",
     "Returns/sets whether or not controls, Forms or an MDIForm are painted at run time with "
     "3-D effects.",
     SavedProperty{[](Site) { return V(def::kAppearance); },
                   [](Tree t) { return V(t.Appearance()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetAppearance(ToLong(v, k)); }}},
    {TreeProperty::HideSelection, "Boolean",
     "Determines whether the selected item will display as selected when the TreeView loses "
     "focus",
     SavedProperty{
         [](Site) { return V(def::kHideSelection); }, [](Tree t) { return V(t.HideSelection()); },
         [](Zevudar& c, const V& v, K k) { c.Tree().SetHideSelection(ToBoolean(v, k)); }}},
    {TreeProperty::Indentation, "Single",
     "Returns/sets the width of the indentation for a TreeView control.",
     SavedProperty{[](Site) { return V(def::kIndentation); },
                   [](Tree t) { return V(t.Indentation()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetIndentation(ToSingle(v, k)); }}},
    {TreeProperty::LineStyle, "Long",
     "Returns/sets the style of lines displayed between Node objects.",
     SavedProperty{[](Site) { return V(def::kLineStyle); }, [](Tree t) { return V(t.LineStyle()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetLineStyle(ToLong(v, k)); }}},
    {TreeProperty::Nodes, "Nodes", "Returns a reference to a collection of Node objects.",
     std::nullopt},
    {TreeProperty::PathSeparator, "String",
     "Returns/sets the delimiter string used for the path returned by the FullPath property.",
     SavedProperty{[](Site) { return Text(def::kPathSeparator); },
                   [](Tree t) { return V(t.PathSeparator()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetPathSeparator(ToString(v, k)); }}},
    {TreeProperty::Sorted, "Boolean",
     "Indicates whether the elements of a control are automatically sorted alphabetically.",
     SavedProperty{[](Site) { return V(def::kSorted); }, [](Tree t) { return V(t.Sorted()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetSorted(ToBoolean(v, k)); }}},
    {TreeProperty::Style, "Long",
     "Displays a hierarchical list of Node objects, each of which consists of a label and an "
     "optional bitmap.",
     SavedProperty{[](Site) { return V(def::kStyle); }, [](Tree t) { return V(t.Style()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetStyle(ToLong(v, k)); }}},
    {TreeProperty::ToolTipText, "String",
     "Gibt den Text zurück, der angezeigt wird, wenn die Maus über dem Steuerelement "
     "verweilt, oder legt den Text fest.",
     SavedProperty{[](Site) { return Text(def::kToolTipText); },
                   [](Tree t) { return V(t.ToolTipText()); },
                   [](Zevudar& c, const V& v, K k) { c.Tree().SetToolTipText(ToString(v, k)); }}},
}};

}  // namespace

// The span points at the static table, so it and the addresses of its entries stay valid while the
// program runs.
std::span<const DelegatedProperty> DelegatedProperties() { return kDelegated; }

// Searches from the front; each id has one row, so the first match is the only one. The pointer
// leads into the static table and must not be deleted.
const DelegatedProperty* FindDelegated(TreeProperty id) {
    for (const auto& property : kDelegated) {
        if (property.id == id) {
            return &property;
        }
    }
    // Reached for an id without a row. A caller that may pass such an id has to test the result
    // before using it, while the member table asks only for ids that have a row.
    return nullptr;
}

}  // namespace ruroviz
